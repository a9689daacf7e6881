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
    // The σ of a block's windows: centred, and each side's (−1 for none).
    struct Windows {
        std::vector<double> centre, left, right;
    };
    // Mean clipped distance over blocks [from, to) (clamped to the data),
    // of all or of those not 0 (live); false where there are none.
    bool Mean(std::ptrdiff_t from, std::ptrdiff_t to, bool live, double& mean) const;
    // The level of the windows about value i, that of its nearest
    // distances, and whether most of the distances beside it are not 0.
    double Level(size_t i, const Windows& w) const;
    double Near(size_t i) const;
    bool Lively(size_t i) const;

    const std::vector<double>& d_;
    size_t first_, total_, block0_;
    std::ptrdiff_t blocks_;  // in the channel
    double spread_, quantum_;
    std::ptrdiff_t lag_;
    bool near_;
    // Per block of the span: the sum of its clipped distances (and of
    // those not 0, cut by the typical of those), how many and how many of
    // them are 0, the σ of its windows from all and from those not 0, the
    // least of the first, whether a share of the centred window's are 0
    // (values held, as on a rail), and whether the others are then many
    // steps of the texts (the held values lie beside noise, not under it).
    std::vector<double> sums_, liveSums_;
    std::vector<unsigned> counts_, zeros_;
    Windows all_, live_;
    std::vector<double> least_;
    std::vector<char> held_, railed_;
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
