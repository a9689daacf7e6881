#include "ColumnRuns.h"

#include <algorithm>

namespace trevalon {

namespace {

// A run p1 … pk in one column, entered by a line that ends at p1 and left by
// one from pk, draws rows [lo, hi] of it: the vertical lines between its
// points cover that range but for pk's row, which the line leaving pk draws.
// p1 → lo → hi → pk covers the same, and so does p1 → hi → lo → pk. With no
// line leaving pk (the last point given), its row is drawn only if the run
// reached that row before and went on from it, and of the two orders the
// one that draws it exactly then is taken.
template <class V>
int Reduce(const V* xs, const V* ys, int n, V* outX, V* outY)
{
    int out = 0;
    int i = 0;
    while (i < n) {
        const V column = xs[i], first = ys[i];
        int j = i + 1;
        if (j == n || xs[j] != column) {
            outX[out] = column;
            outY[out++] = first;
            i = j;
            continue;
        }
        V lo = first, hi = first;
        for (; j < n && xs[j] == column; ++j) {
            const V v = ys[j];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        const V last = ys[j - 1];
        // Down first when p1 lies above pk: the shorter way, on which an
        // extreme that is p1 or pk falls away, so that a run of two or three
        // points never comes out longer.
        bool down = first <= last;
        if (j == n && lo < hi && (last == lo || last == hi)) {
            int t = j - 1;
            while (ys[t] == last) --t;  // stops: not every row is last's
            bool before = false;
            for (int k = i; k < t && !before; ++k) before = ys[k] == last;
            // Ending lo → hi → pk leaves out hi when pk is hi; hi → lo → pk
            // leaves out lo when pk is lo.
            down = last == hi ? !before : before;
        }
        outX[out] = column;
        outY[out++] = first;
        V at = first;
        auto to = [&](V v) {
            if (v == at) return;  // a line of no length draws nothing
            outX[out] = column;
            outY[out++] = v;
            at = v;
        };
        if (down) {
            to(lo);
            to(hi);
        } else {
            to(hi);
            to(lo);
        }
        to(last);
        i = j;
    }
    return out;
}

// Runs of a point or two save nothing and cost a mispredicted branch each:
// finding runs paid from about 80 % of the steps in the column on, and
// asking for 7 in 8 keeps clear of the losses below that.
constexpr int kSample = 32;

template <class V>
bool Pays(const V* xs, int n)
{
    const int k = std::min(n, kSample);
    int same = 0;
    for (int i = 1; i < k; ++i) same += xs[i] == xs[i - 1];
    return 8 * same >= 7 * (k - 1);
}

}  // namespace

int ReduceColumnRuns(const int* xs, const int* ys, int n, int* outX, int* outY)
{
    return Reduce(xs, ys, n, outX, outY);
}

int ReduceColumnRuns(const Coord* xs, const Coord* ys, int n, Coord* outX, Coord* outY)
{
    return Reduce(xs, ys, n, outX, outY);
}

bool ColumnRunsPay(const int* xs, int n) { return Pays(xs, n); }
bool ColumnRunsPay(const Coord* xs, int n) { return Pays(xs, n); }

}  // namespace trevalon
