/*
 * Computes second differences and block slopes for one span of a channel at a time. Both read x
 * beyond the span where they need neighbours and clamp only at the ends of the whole channel,
 * which keeps results the same however it is cut up. Output is indexed from the start of the span.
 */
#include "SpikeDistances.h"

#include "SpikeBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trevalon::spikes {

namespace {

// A block's slope is taken across it and kSpan values either side, and
// the median of those over the blocks this far either side.
constexpr size_t kSpan = 4;
constexpr size_t kSlopeReach = 3;

}  // namespace

void SecondDifferences(const std::vector<double>& x, size_t lag, size_t from, size_t to, std::vector<double>& out)
{
    const size_t n = x.size();
    out.assign(to - from, 0);
    // Also keeps n - lag and n - lag - 1 below from wrapping.
    if (lag == 0 || n < 2 * lag + 1) return;
    const size_t inner = std::max(from, lag), end = std::min(to, n - lag);
    for (size_t i = inner; i < end; ++i) out[i - from] = std::fabs((x[i - lag] - x[i]) - (x[i] - x[i + lag]));
    auto nearest = [&](size_t i) {
        // With n = 10 and lag = 2 the whole differences are those of 2 to 7: index 0 takes that of
        // 2, index 9 that of 7.
        const size_t c = std::clamp(i, lag, n - lag - 1);
        out[i - from] = std::fabs((x[c - lag] - x[c]) - (x[c] - x[c + lag]));
    };
    for (size_t i = from; i < std::min(to, lag); ++i) nearest(i);
    for (size_t i = std::max(from, n - lag); i < to; ++i) nearest(i);
}

// (h + 1) / 2 rounded up, at least 1: h = 4 and h = 5 both give 3.
size_t ReachOf(int h) { return static_cast<size_t>(std::max(h, 1) + 2) / 2; }

void BlockSlopes(const std::vector<double>& x, size_t from, size_t to, std::vector<double>& out)
{
    const size_t n = x.size(), nb = (n + kBlock - 1) / kBlock;
    const size_t lo = from - std::min<size_t>(from, kSlopeReach), hi = std::min(nb, to + kSlopeReach);
    // Each block's slope across it and kSpan values either side.
    std::array<double, 2 * kSlopeReach + 1> around;
    std::vector<double> typical(hi - lo, 0);
    for (size_t b = lo; b < hi && n >= 2; ++b) {
        // Block 1 runs from value 12 to 35, or to the last value if that comes sooner. With n >=
        // 2, last lies beyond first, so the division is sound.
        const size_t first = b * kBlock - std::min(b * kBlock, kSpan), last = std::min(b * kBlock + kBlock - 1 + kSpan, n - 1);
        typical[b - lo] = (x[last] - x[first]) / static_cast<double>(last - first);
    }
    out.assign(to - from, 0);
    for (size_t b = from; b < to; ++b) {
        const size_t a = b - std::min<size_t>(b, kSlopeReach), e = std::min(nb, b + kSlopeReach + 1);
        // Copied because MedianOf may reorder its input, and the next block needs typical in
        // order. Block 0 has at most four slopes to take, its own and three after it.
        std::copy(typical.begin() + static_cast<std::ptrdiff_t>(a - lo), typical.begin() + static_cast<std::ptrdiff_t>(e - lo), around.begin());
        out[b - from] = MedianOf(around.data(), e - a);
    }
}

}  // namespace trevalon::spikes
