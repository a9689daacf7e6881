#pragma once
// One data of the record now against the same data as loaded: the values
// whose texts differ. Only a data whose row-store entry was edited can
// differ; a data added since is held against empty texts. Any number of
// threads may compare at once, each with its own scratch, while nothing
// changes the record.

#include "data/Differences.h"
#include "data/Fields.h"
#include "data/MeasureSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace trevalon {

// A set of channels 1..128 (a record has at most 100).
class TChannelSet {
public:
    bool Has(int c) const { return c >= 1 && c <= 128 && (bits_[(c - 1) >> 6] >> ((c - 1) & 63) & 1); }
    // c in 1..128.
    void Add(int c) { bits_[(c - 1) >> 6] |= uint64_t{1} << ((c - 1) & 63); }
    void Join(const TChannelSet& other)
    {
        bits_[0] |= other.bits_[0];
        bits_[1] |= other.bits_[1];
    }
    bool Empty() const { return (bits_[0] | bits_[1]) == 0; }
    int Count() const;
    // The first channel above c, the last below c; 0 when there is none.
    int After(int c) const;
    int Before(int c) const;
    bool operator==(const TChannelSet&) const = default;

private:
    uint64_t bits_[2] = {0, 0};
};

struct TCompareScratch {
    std::string loaded, now;
};

// What a drawing of the original under the record needs of the changes.
class IChangedRows {
public:
    virtual ~IChangedRows() = default;
    // Calls f(k, channels) for each data k in first .. last (within 1..N),
    // in order, that holds a value whose text differs from the original's.
    virtual void ForEachChangedRow(int first, int last,
                                   const std::function<void(int k, const TChannelSet& channels)>& f) const = 0;
    // Channel c's text at data k in the original (Shift-JIS); the view
    // lives until the record changes.
    virtual std::string_view OriginalText(int c, int k) const = 0;
};

// ForEachDifferentField over the fields between the longest equal start
// and the longest equal end only: a line changed in one place costs two
// runs of comparing bytes. (Lines of different field counts are walked
// whole.)
template <typename F>
void ForEachDifferentFieldBetween(std::string_view a, std::string_view b, F&& f)
{
    const size_t n = std::min(a.size(), b.size());
    size_t same = 0;
    while (same + 8 <= n && std::memcmp(a.data() + same, b.data() + same, 8) == 0) same += 8;
    while (same < n && a[same] == b[same]) ++same;
    if (same == a.size() && same == b.size()) return;
    size_t tail = 0;  // equal bytes at the end, not reaching into the equal start
    const size_t most = n - same;
    while (tail + 8 <= most && std::memcmp(a.data() + a.size() - tail - 8, b.data() + b.size() - tail - 8, 8) == 0)
        tail += 8;
    while (tail < most && a[a.size() - tail - 1] == b[b.size() - tail - 1]) ++tail;
    // Whole fields: from the start of the field where they part to the
    // comma before the fields the end shares.
    const size_t start = std::string_view(a.data(), same).rfind(',') + 1;  // 0 when there is none
    const size_t comma = a.substr(a.size() - tail).find(',');
    const size_t cut = comma == std::string_view::npos ? 0 : tail - comma;
    const std::string_view x = a.substr(start, a.size() - cut - start), y = b.substr(start, b.size() - cut - start);
    if (CountCommas(x.data(), x.size()) != CountCommas(y.data(), y.size())) {
        ForEachDifferentField(a, b, f);  // not as many fields: each walked in turn
        return;
    }
    const int skipped = static_cast<int>(CountCommas(a.data(), start));
    ForEachDifferentField(x, y, [&](int c, std::string_view p, std::string_view q) { f(c + skipped, p, q); });
}

// Calls f(channel, before, after) for each value of data k (1..N) whose
// text differs from the loaded one, channel by channel.
template <typename F>
void ForEachChangedValue(const TMeasureSet& set, int k, TCompareScratch& scratch, F&& f)
{
    if (!set.DataEdited(k)) return;
    const int loaded = set.LoadedDataNumber(k);
    const int channels = set.ChannelCount();
    const std::string_view before = loaded ? set.LoadedDataLine(loaded, scratch.loaded) : EmptyRow(channels);
    ForEachDifferentFieldBetween(before, set.DataLine(k, scratch.now), [&](int c, std::string_view x, std::string_view y) {
        if (c <= channels) f(c, x, y);
    });
}

inline TChannelSet ChangedValues(const TMeasureSet& set, int k, TCompareScratch& scratch)
{
    TChannelSet changed;
    ForEachChangedValue(set, k, scratch, [&](int c, std::string_view, std::string_view) { changed.Add(c); });
    return changed;
}

}  // namespace trevalon
