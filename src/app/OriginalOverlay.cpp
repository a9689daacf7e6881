#include "app/OriginalOverlay.h"

#include "data/LineNumbers.h"

#include <algorithm>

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
    LineReader reader;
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
    // A series whose channels changed nowhere in the window has nothing to
    // look for (most of them, beside a correction of one channel).
    if (!any_.Has(channel) && !any_.Has(common)) return;
    const auto touches = [&](const TChannelSet& s) { return s.Has(channel) || s.Has(common); };
    std::vector<float> xs, ys;
    const auto flush = [&] {
        if (xs.size() > 1) model.DrawGraph(canvas, static_cast<int>(xs.size()), xs.data(), ys.data());
        xs.clear();
        ys.clear();
    };
    for (size_t j = 0; j < rows_.size();) {
        if (!touches(rows_[j].second)) {
            ++j;
            continue;
        }
        // Changed data whose stretches, one data beyond each end, meet are
        // drawn as one line.
        const size_t begin = j;
        int last = rows_[j].first;
        for (++j; j < rows_.size(); ++j) {
            if (!touches(rows_[j].second)) continue;
            if (rows_[j].first > last + 2) break;
            last = rows_[j].first;
        }
        const int lo = std::max(rows_[begin].first - 1, 0), hi = std::min(last + 1, count_ - 1);
        size_t at = begin;  // the next changed data at or after i
        for (int i = lo; i <= hi; ++i) {
            while (at < j && rows_[at].first < i) ++at;
            const TChannelSet* set = at < j && rows_[at].first == i ? &rows_[at].second : nullptr;
            float px = 0, py = 0;
            if (!original(channel, i, set && set->Has(channel), false, x[i], px) ||
                !original(common, i, set && set->Has(common), true, y[i], py)) {
                flush();
                continue;
            }
            xs.push_back(px);
            ys.push_back(py);
        }
        flush();
    }
}

}  // namespace trevalon
