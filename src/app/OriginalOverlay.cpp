#include "app/OriginalOverlay.h"

#include "data/Cores.h"
#include "data/LineNumbers.h"

#include <algorithm>
#include <cstdint>

namespace trevalon {

TChangedWindow::TChangedWindow(const IChangedRows& changes, int first, int count)
    : changes_(changes), first_(first), count_(count)
{
    if (count <= 0) return;
    changes.ForEachChangedRow(first, first + count - 1, [&](int k, const TChannelSet& channels) {
        rows_.emplace_back(k - first, channels);
        any_.Join(channels);
    });
}

void TChangedWindow::Draw(const GraphModel& model, ICanvas& canvas, int channel, int common, const float* x,
                          const float* y) const
{
    // A series whose channels changed nowhere in the window has nothing to
    // look for (most of them, beside a correction of one channel).
    if (!any_.Has(channel) && !any_.Has(common)) return;
    const auto touches = [&](const TChannelSet& s) { return s.Has(channel) || s.Has(common); };
    // The stretches to draw: changed data whose stretches, one data beyond
    // each end, meet are one line (window indices lo .. hi; rows_[begin,
    // end) the changed data among them).
    struct Stretch {
        int lo, hi;
        size_t begin, end;
    };
    std::vector<Stretch> stretches;
    for (size_t j = 0; j < rows_.size();) {
        if (!touches(rows_[j].second)) {
            ++j;
            continue;
        }
        const size_t begin = j;
        int last = rows_[j].first;
        for (++j; j < rows_.size(); ++j) {
            if (!touches(rows_[j].second)) continue;
            if (rows_[j].first > last + 2) break;
            last = rows_[j].first;
        }
        stretches.push_back({std::max(rows_[begin].first - 1, 0), std::min(last + 1, count_ - 1), begin, j});
    }
    // The points, the original's numbers where its texts differ, read on
    // every core in pieces (a correction of 100,000 data took 20 ms on one).
    struct Piece {
        size_t stretch;
        int lo, hi;
    };
    constexpr int kPiece = 8192;
    std::vector<Piece> pieces;
    size_t points = 0;
    std::vector<size_t> offsets;  // of each stretch's points
    for (size_t t = 0; t < stretches.size(); ++t) {
        offsets.push_back(points);
        for (int lo = stretches[t].lo; lo <= stretches[t].hi; lo += kPiece)
            pieces.push_back({t, lo, std::min(lo + kPiece - 1, stretches[t].hi)});
        points += static_cast<size_t>(stretches[t].hi - stretches[t].lo + 1);
    }
    std::vector<float> xs(points), ys(points);
    std::vector<uint8_t> drawn(points);  // 0: a gap
    const int threads = std::min(CoreCount(), static_cast<int>(pieces.size()));
    std::vector<LineReader> readers(static_cast<size_t>(std::max(threads, 1)));
    RunOnCores(static_cast<int>(pieces.size()), threads, [&](int p, int thread) {
        const Piece& piece = pieces[static_cast<size_t>(p)];
        const Stretch& st = stretches[piece.stretch];
        LineReader& reader = readers[static_cast<size_t>(thread)];
        const int field = 0;
        // The original number of channel c at window index i: the one drawn
        // now where the text is the original's; false for a gap.
        const auto original = [&](int c, int i, bool changed, bool asCommon, float now, float& value) {
            if (!changed) {
                value = now;
                return true;
            }
            FieldKind kind;
            reader.Read(changes_.OriginalText(c, first_ + i), {&field, 1}, &value, &kind);
            return kind == FieldKind::Number || (kind == FieldKind::Empty && !asCommon);
        };
        // The next changed data at or after the piece's start.
        size_t at = static_cast<size_t>(
            std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(st.begin),
                             rows_.begin() + static_cast<std::ptrdiff_t>(st.end), piece.lo,
                             [](const std::pair<int, TChannelSet>& r, int i) { return r.first < i; }) -
            rows_.begin());
        for (int i = piece.lo; i <= piece.hi; ++i) {
            while (at < st.end && rows_[at].first < i) ++at;
            const TChannelSet* set = at < st.end && rows_[at].first == i ? &rows_[at].second : nullptr;
            const size_t o = offsets[piece.stretch] + static_cast<size_t>(i - st.lo);
            drawn[o] = original(channel, i, set && set->Has(channel), false, x[i], xs[o]) &&
                       original(common, i, set && set->Has(common), true, y[i], ys[o]);
        }
    });
    // Each stretch drawn in order, broken at its gaps.
    for (size_t t = 0; t < stretches.size(); ++t) {
        const size_t from = offsets[t], to = from + static_cast<size_t>(stretches[t].hi - stretches[t].lo + 1);
        for (size_t a = from; a < to;) {
            if (!drawn[a]) {
                ++a;
                continue;
            }
            size_t b = a;
            while (b < to && drawn[b]) ++b;
            if (b - a > 1) model.DrawGraph(canvas, static_cast<int>(b - a), xs.data() + a, ys.data() + a);
            a = b;
        }
    }
}

}  // namespace trevalon
