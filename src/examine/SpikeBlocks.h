#pragma once
// Medians for the spike test: of small sets, and of the blocks of 16
// values that the test reads the noise from.

#include <array>
#include <cstddef>

namespace trevalon::spikes {

inline constexpr size_t kBlock = 16;

inline double MidPoint(double a, double b) { return a + (b - a) / 2; }

// The median of v[0, c), c ≤ kBlock, by a fixed network of comparisons
// (no branch on the values to guess wrong); v is sorted on return.
double MedianOfBlock(std::array<double, kBlock>& v, size_t c);

// The medians of d[16k, 16k + 16) (the last block may be shorter) into
// out[k], for count values of d; two blocks at a time where the processor
// can.
void BlockMedians(const double* d, size_t count, double* out);

// The median of v[0, c), c ≥ 1 (the mean of the middle two for even c); v
// may be reordered.
double MedianOf(double* v, size_t c);

}  // namespace trevalon::spikes
