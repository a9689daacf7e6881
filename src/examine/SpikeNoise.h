#pragma once
// The noise about each value of a channel, read from distances of the
// values about it (SpikeDistances): robust to the faults the test must
// find, following a level that changes every hundred values, the change
// itself found value by value. The rounding of the texts is known noise and
// is added.

#include "SpikeBlocks.h"

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

// The standard deviation the test judges each value of [from, to) by: the
// noise from value to value (second differences across one value), but
// never under a share of that across the reference's reach where the
// signal curves faster than the median of the neighbours can follow (an
// oscillation of a few values' period, the peaks of a fast hum, the
// corner of a flank cut at a rail), with the rounding added.
class TestNoise {
public:
    // Values this far inside the span (or at the channel's ends) are told
    // the same as if the span were the whole channel.
    static constexpr size_t kMargin = 12 * kBlock;

    // steps, across: the distances across one value and across reach
    // values of the values [first, first + steps.size()) of a channel;
    // first and from multiples of kBlock, [from, to) kMargin inside that
    // span but at the channel's ends. quantum: the step of the texts (0
    // when unknown).
    TestNoise(const std::vector<double>& steps, const std::vector<double>& across, size_t first, size_t from, size_t to,
              double quantum, size_t reach);

    // The standard deviation at value i, from ≤ i < to, rounding included;
    // 0 only where the values tell no noise and the step is unknown.
    double At(size_t i) const { return sigma_[i - from_]; }
    // The least of At over i's block.
    double Least(size_t i) const { return least_[(i - from_) / kBlock]; }

private:
    size_t from_;
    std::vector<double> sigma_, least_;
};

}  // namespace trevalon::spikes
