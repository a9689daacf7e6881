#pragma once
// One channel's numbers and what the whole-record check shows of them.
// Pure functions: any number of threads may call them at once on the same
// data set while nothing changes it.

#include <span>
#include <vector>

namespace trevalon {

class TMeasureSet;

// The values of channel c (1..C) at data 1..N, data k at index k − 1: the
// number StrictNumber takes from the text, NaN where it takes none (an
// empty cell, blanks, any other text). A channel outside 1..C gives N NaN.
std::vector<double> ChannelNumbers(const TMeasureSet& data, int c);

struct TChannelStats {
    int numbers = 0;     // cells holding a number
    int nonNumbers = 0;  // cells that do not (NaN)
    // Of the numbers; NaN when there are none. The deviation is the sample
    // standard deviation (n − 1); NaN for fewer than two numbers.
    double minimum = 0, maximum = 0, mean = 0, deviation = 0;
};

// Of values as ChannelNumbers gives them. The mean and deviation are
// taken in blocks, each about its own mean (two passes), the blocks merged
// in turn, all of it less the first number: an offset far larger than the
// spread costs no digits.
TChannelStats ChannelStatsOf(std::span<const double> values);

}  // namespace trevalon
