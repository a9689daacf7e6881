#include "SpikeBlocks.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace trevalon::spikes {

namespace {

// Batcher's odd-even merge sort of 16 inputs.
constexpr auto MakeNetwork()
{
    std::array<std::pair<unsigned char, unsigned char>, 63> net{};
    size_t c = 0;
    const int n = static_cast<int>(kBlock);
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < k && i + j + k < n; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        net[c++] = {static_cast<unsigned char>(i + j), static_cast<unsigned char>(i + j + k)};
    return net;
}
constexpr auto kNetwork = MakeNetwork();
static_assert(kBlock == 16 && kNetwork.back().second != 0);

}  // namespace

double MedianOfBlock(std::array<double, kBlock>& v, size_t c)
{
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(c), v.end(), std::numeric_limits<double>::infinity());
    for (const auto& [a, b] : kNetwork) {
        const double lo = std::min(v[a], v[b]), hi = std::max(v[a], v[b]);
        v[a] = lo, v[b] = hi;
    }
    return MidPoint(v[(c - 1) / 2], v[c / 2]);
}

double MedianOf(double* v, size_t c)
{
    const size_t m = c / 2;
    std::nth_element(v, v + m, v + c);
    if (c % 2) return v[m];
    return MidPoint(*std::max_element(v, v + m), v[m]);
}

}  // namespace trevalon::spikes
