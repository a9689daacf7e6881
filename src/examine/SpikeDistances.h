#pragma once
// The distances the spike test reads the noise from, one per value of a
// channel: second differences x[i−L] − 2x[i] + x[i+L], in which slopes
// cancel. Across one value (L = 1) they tell the noise from value to value;
// across the reach of the reference's median (L about h / 2) they also
// tell where the signal curves faster than the median can follow. Each over
// a span of values [from, to) of the channel, written into out (out[k] for
// value from + k), so that a long channel is read a piece at a time; the
// results do not depend on the pieces.

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

// |x[i−L] − 2x[i] + x[i+L]|, L ≥ 1; values within L of either end take the
// nearest whole one's (all 0 for fewer than 2L + 1 values). Sums of three
// of x must stay finite.
void SecondDifferences(const std::vector<double>& x, size_t lag, size_t from, size_t to, std::vector<double>& out);

// The lag across which the median of 2h values deviates from a curving
// signal as a second difference does: the others' middle values lie about
// (h + 1) / 2 away.
size_t ReachOf(int h);

// The signal's slope about each block of kBlock values, blocks [from, to):
// the median of the slopes across the 7 blocks about it (each across its
// block and 4 values either side). A step or a spike tilts one or two.
void BlockSlopes(const std::vector<double>& x, size_t from, size_t to, std::vector<double>& out);

}  // namespace trevalon::spikes
