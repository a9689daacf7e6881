#pragma once
// How far each value of a channel lies from the median of its neighbours,
// itself left out: the distances the noise is read from, and the first
// sieve of the spike test.

#include <cstddef>
#include <vector>

namespace trevalon::spikes {

// |x[i] − median of the 2h values about i, x[i] left out| for every i;
// near the ends the window keeps its size, shifted inwards (all the other
// values where there are fewer). x finite, 1 ≤ h ≤ 64.
std::vector<double> LeaveOutResiduals(const std::vector<double>& x, int h);

// The variance of the median of m independent standard Gaussian values
// (within a few per cent): what the reference adds to the noise of a
// residual.
double MedianVariance(size_t m);

}  // namespace trevalon::spikes
