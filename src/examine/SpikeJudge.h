#pragma once
// Which values of a channel are spikes: those further from the median of
// their neighbours than the sensitivity times the noise, unless they
// carry on the line of the values on one side of them (the edge of a
// step, the corner of a triangle, the first value of a ramp).

#include "SpikeNoise.h"

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

struct Judged {
    size_t at;         // index among the values
    double reference;  // what its neighbours tell (ReferenceOf)
    double deviation;  // (value − reference) in noise standard deviations
};

// x: the values, gaps left out, finite and small enough that sums of a few
// of them stay finite; quantum: the step of their texts (0 when unknown);
// h: the neighbours on each side, bounded to 1 … 64. In index order.
std::vector<Judged> JudgeValues(const std::vector<double>& x, double quantum, double sensitivity, int h);

// What the 2h values about i (i itself left out) tell of it: their median,
// each carried to i along their repeated-median slope. Near the ends the
// window keeps its size, shifted inwards (all other values when there are
// fewer). x.size() ≥ 2, 1 ≤ h ≤ 64.
double ReferenceOf(const std::vector<double>& x, size_t i, int h);

}  // namespace trevalon::spikes
