#include "SpikeResiduals.h"

#include "SpikeBlocks.h"

#include <algorithm>
#include <cmath>

namespace trevalon::spikes {

namespace {

// Sorted w[0, m) with o replaced by v, into out[0, m). No branch on the
// values: on noise a binary search and a shift guess wrong half the time,
// and this is most of the work.
void Replace(const double* w, double* out, std::ptrdiff_t m, double o, double v)
{
    std::ptrdiff_t j = 0, k = 0;  // o's place, and v's among the others
    for (std::ptrdiff_t p = 0; p < m; ++p) {
        j += w[p] < o;
        k += w[p] < v;
    }
    k -= o < v;
    for (std::ptrdiff_t p = 0; p < m; ++p) {
        // Before v's place the values up to o's shift down one, after it
        // those from o's shift up one.
        out[p] = p < k ? w[p + (p >= j)] : p > k ? w[p - (p <= j)] : v;
    }
}

}  // namespace

double MedianVariance(size_t m)
{
    // π / 2m for many values; the offset fits the exact variances of 2 to
    // 128 values.
    constexpr double kPi = 3.14159265358979323846;
    return m == 0 ? 0 : kPi / (2 * (static_cast<double>(m) + 1.33));
}

std::vector<double> LeaveOutResiduals(const std::vector<double>& x, int h)
{
    const size_t n = x.size();
    std::vector<double> out(n, 0);
    if (n < 2) return out;
    const size_t w = std::min<size_t>(2 * static_cast<size_t>(h) + 1, n), others = w - 1;
    std::vector<double> a(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(w)), b(w);
    std::sort(a.begin(), a.end());
    double* window = a.data();
    double* other = b.data();
    size_t start = 0;  // of the window
    const auto m = static_cast<std::ptrdiff_t>(w);
    for (size_t i = 0; i < n; ++i) {
        const size_t want = std::min(i - std::min<size_t>(i, static_cast<size_t>(h)), n - w);
        if (want != start) {
            Replace(window, other, m, x[start], x[start + w]);
            std::swap(window, other);
            start = want;
        }
        // Its place in the window; the others are the window without it.
        std::ptrdiff_t at = 0;
        for (std::ptrdiff_t p = 0; p < m; ++p) at += window[p] < x[i];
        auto nth = [&](size_t k) { return window[k + (static_cast<std::ptrdiff_t>(k) >= at)]; };
        const double median = others % 2 ? nth(others / 2) : MidPoint(nth(others / 2 - 1), nth(others / 2));
        out[i] = std::fabs(x[i] - median);
    }
    return out;
}

}  // namespace trevalon::spikes
