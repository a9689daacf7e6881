#pragma once
// One data of the record now against the same data as loaded: the values
// whose texts differ. Only a data whose row-store entry was edited can
// differ; a data added since is held against empty texts. Any number of
// threads may compare at once, each with its own scratch, while nothing
// changes the record.

#include "data/Differences.h"
#include "data/Fields.h"
#include "data/MeasureSet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace trevalon {

// A set of channels 1..128 (a record has at most 100).
class TChannelSet {
public:
    bool Has(int c) const { return c >= 1 && c <= 128 && (bits_[(c - 1) >> 6] >> ((c - 1) & 63) & 1); }
    // c in 1..128.
    void Add(int c) { bits_[(c - 1) >> 6] |= uint64_t{1} << ((c - 1) & 63); }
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

// Calls f(channel, before, after) for each value of data k (1..N) whose
// text differs from the loaded one, channel by channel.
template <typename F>
void ForEachChangedValue(const TMeasureSet& set, int k, TCompareScratch& scratch, F&& f)
{
    if (!set.DataEdited(k)) return;
    const int loaded = set.LoadedDataNumber(k);
    const int channels = set.ChannelCount();
    const std::string_view before = loaded ? set.LoadedDataLine(loaded, scratch.loaded) : EmptyRow(channels);
    ForEachDifferentField(before, set.DataLine(k, scratch.now), [&](int c, std::string_view x, std::string_view y) {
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
