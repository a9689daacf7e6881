#pragma once
// One channel's numbers and what the whole-record check shows of them.
// Pure functions: any number of threads may call them at once on the same
// data set while nothing changes it.

#include <span>
#include <vector>

namespace trevalon {

class TMeasureSet;

struct TChannelStats {
    int numbers = 0;     // cells holding a number
    int nonNumbers = 0;  // cells that do not (NaN)
    // Of the numbers; NaN when there are none. The deviation is the sample
    // standard deviation (n − 1); NaN for fewer than two numbers.
    double minimum = 0, maximum = 0, mean = 0, deviation = 0;
};

// Of a channel's values as ReadChannelNumbers (examine/Spikes.h) gives
// them. The mean and deviation are
// taken in blocks, each about its own mean (two passes), the blocks merged
// in turn, all of it less the first number: an offset far larger than the
// spread costs no digits.
TChannelStats ChannelStatsOf(std::span<const double> values);

}  // namespace trevalon
