#pragma once
// The noise about each value of a channel, read from distances of the
// values about it (SpikeDistances), in blocks and windows of blocks: robust
// to the faults the test must find, following a level that changes every
// hundred values, the change itself found value by value. The rounding of
// the texts is known noise and is added.

#include "SpikeBlocks.h"

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

class NoiseScale {
public:
    // Values this far inside the span (or at the channel's ends) are told
    // the same as if the span were the whole channel.
    static constexpr size_t kMargin = 12 * kBlock;

    // d[k]: the distance of value first + k of a channel of total values,
    // finite and ≥ 0; first a multiple of kBlock. spread: the distances'
    // standard deviation where the noise's is 1; quantum: the step of the
    // texts (0 when unknown); lag: a fault in value i moves the distances
    // of values i − lag and i + lag too; near: whether a value's noise is
    // never taken under that of its nearest distances.
    NoiseScale(const std::vector<double>& d, size_t first, size_t total, double spread, double quantum,
               std::ptrdiff_t lag, bool near);

    // The standard deviation of the noise at value i of the channel,
    // rounding included. 0 only where the values tell no noise and the
    // step is unknown.
    double At(size_t i) const;
    // A bound under At(j) for every j of i's block.
    double Least(size_t i) const { return least_[i / kBlock - block0_]; }

private:
    double Sigma(double mean) const;
    double Distance(std::ptrdiff_t j) const { return d_[static_cast<size_t>(j) - first_]; }
    // Mean clipped distance over blocks [from, to) (clamped to the data);
    // false where there are none.
    bool Mean(std::ptrdiff_t from, std::ptrdiff_t to, double& mean) const;
    // The level of the windows about value i, and that of its nearest
    // distances.
    double Level(size_t i) const;
    double Near(size_t i) const;

    const std::vector<double>& d_;
    size_t first_, total_, block0_;
    std::ptrdiff_t blocks_;  // in the channel
    double spread_, quantum_;
    std::ptrdiff_t lag_;
    bool near_;
    // Per block of the span: the sum of its clipped distances, how many and
    // how many of them are 0, the σ of the centred window and of each
    // side's (−1 for none), the least of them, and whether a share of the
    // centred window's are 0 (values held, as on a rail).
    std::vector<double> sums_;
    std::vector<unsigned> counts_, zeros_;
    std::vector<double> centre_, left_, right_, least_;
    std::vector<char> held_;
};

// The noise the test judges by: that from value to value (second
// differences across one value), but never under a share of that across
// the reference's reach. Where the signal curves faster than the median of
// the neighbours can follow (an oscillation of a few values' period, the
// peaks of a fast hum), the first sees little noise, and the test would
// list the signal itself.
class TestNoise {
public:
    TestNoise(const NoiseScale& steps, const NoiseScale& reach) : steps_(steps), fit_(reach) {}
    double At(size_t i) const;
    double Least(size_t i) const;

private:
    const NoiseScale& steps_;
    const NoiseScale& fit_;
};

}  // namespace trevalon::spikes
