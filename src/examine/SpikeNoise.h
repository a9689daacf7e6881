#pragma once
// The noise about each value of a channel, read from how far the values
// about it lie from the median of their own neighbours (each left out of
// its own): slopes cancel in that distance, and where the median cannot
// follow the signal (an oscillation of a few values' period) the distance
// shows it as the test will meet it. The rounding of the texts is known
// noise and is added.

#include "SpikeBlocks.h"

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

class NoiseScale {
public:
    // d: the distances of the values (LeaveOutResiduals), finite and ≥ 0;
    // spread: their standard deviation where the noise's is 1; quantum:
    // the step of the texts (0 when unknown).
    NoiseScale(const std::vector<double>& d, double spread, double quantum);

    // The standard deviation of the noise at value i (0 ≤ i < d.size()),
    // rounding included. 0 only where the values tell no noise and the
    // step is unknown.
    double At(size_t i) const;
    // A bound under At(i) for every i of block i / kBlock.
    double Least(size_t block) const { return least_[block]; }

private:
    double Sigma(double mean) const;
    // Mean clipped distance over blocks [from, to) (clamped to the data);
    // false where there are none.
    bool Mean(std::ptrdiff_t from, std::ptrdiff_t to, double& mean) const;
    // The level of the windows about value i, and that of its nearest
    // distances.
    double Level(size_t i) const;
    double Near(size_t i) const;

    const std::vector<double>& d_;
    double spread_, quantum_;
    std::vector<double> clip_;                   // per block: where a distance is cut
    std::vector<double> sums_;                   // per block: sum of clipped distances
    std::vector<unsigned> counts_;               // per block: how many
    std::vector<double> centre_, left_, right_;  // per block: σ of the three windows, −1 for none
    std::vector<double> least_;
};

}  // namespace trevalon::spikes
