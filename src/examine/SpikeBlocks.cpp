/*
 * Sorts small sets by lists of compare-and-swap pairs worked out at compile time, and finds the
 * middle of larger ones by selection. A set shorter than its network is filled up with infinity,
 * which sorts behind the values, so the middle is indexed by the real count c. That count must be
 * at least 1, since (c - 1) / 2 wraps for 0.
 */
#include "SpikeBlocks.h"

#include <algorithm>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevalon::spikes {

namespace {

// Batcher's odd-even merge sort of N inputs (N a power of two).
template <size_t N, size_t Size>
constexpr auto MakeNetwork()
{
    std::array<std::pair<unsigned char, unsigned char>, Size> net{};
    size_t c = 0;
    const int n = static_cast<int>(N);
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < k && i + j + k < n; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        net[c++] = {static_cast<unsigned char>(i + j), static_cast<unsigned char>(i + j + k)};
    return net;
}
constexpr auto kNetwork16 = MakeNetwork<16, 63>();
constexpr auto kNetwork8 = MakeNetwork<8, 19>();
// A real pair's second index is at least 1, so a zero in the last slot would mean that Size
// exceeds the pairs made; a Size too small already fails in constant evaluation.
static_assert(kBlock == 16 && kNetwork16.back().second != 0 && kNetwork8.back().second != 0);

template <typename T, size_t N, typename Net>
void Sort(std::array<T, N>& v, const Net& net)
{
#pragma GCC unroll 64
    for (size_t k = 0; k < net.size(); ++k) {
        const auto [a, b] = net[k];
        const T lo = std::min(v[a], v[b]), hi = std::max(v[a], v[b]);
        v[a] = lo, v[b] = hi;
    }
}

}  // namespace

double MedianOfBlock(std::array<double, kBlock>& v, size_t c)
{
    for (size_t k = c; k < kBlock; ++k) v[k] = std::numeric_limits<double>::infinity();
    Sort(v, kNetwork16);
    // For c = 5 both indices are 2, for c = 6 they are 2 and 3: the padding is not reached.
    return MidPoint(v[(c - 1) / 2], v[c / 2]);
}

void BlockMedians(const double* d, size_t count, double* out)
{
    const size_t whole = count / kBlock;
    size_t b = 0;
#if defined(__SSE2__)
    // Two blocks side by side in each register.
    for (; b + 2 <= whole; b += 2) {
        const double* p = d + b * kBlock;
        __m128d v[kBlock];
        // _mm_set_pd takes the high half first: block b lies in the low half, b + 1 in the high,
        // which lo[0] and lo[1] below rely on.
        for (size_t e = 0; e < kBlock; ++e) v[e] = _mm_set_pd(p[kBlock + e], p[e]);
#pragma GCC unroll 64
        for (size_t k = 0; k < kNetwork16.size(); ++k) {
            const auto [x, y] = kNetwork16[k];
            const __m128d lo = _mm_min_pd(v[x], v[y]), hi = _mm_max_pd(v[x], v[y]);
            v[x] = lo, v[y] = hi;
        }
        alignas(16) double lo[2], hi[2];
        _mm_store_pd(lo, v[kBlock / 2 - 1]);
        _mm_store_pd(hi, v[kBlock / 2]);
        out[b] = MidPoint(lo[0], hi[0]);
        out[b + 1] = MidPoint(lo[1], hi[1]);
    }
#endif
    // Whatever the pairs left, one block at a time: for count = 40 the pairs cover blocks 0 and 1,
    // and block 2 comes here with c = 8.
    std::array<double, kBlock> v;
    for (; b * kBlock < count; ++b) {
        const size_t c = std::min(kBlock, count - b * kBlock);
        std::copy(d + b * kBlock, d + b * kBlock + c, v.begin());
        out[b] = MedianOfBlock(v, c);
    }
}

double MedianOf(double* v, size_t c)
{
    if (c <= 8) {
        std::array<double, 8> w;
        std::fill(std::copy(v, v + c, w.begin()), w.end(), std::numeric_limits<double>::infinity());
        Sort(w, kNetwork8);
        return MidPoint(w[(c - 1) / 2], w[c / 2]);
    }
    if (c <= kBlock) {
        std::array<double, kBlock> w;
        std::copy(v, v + c, w.begin());
        return MedianOfBlock(w, c);
    }
    const size_t m = c / 2;
    // Afterwards nothing before v[m] is larger than it, so for even c the lower middle value is
    // the largest of that front part: for c = 18, v[9] and the maximum of v[0, 9).
    std::nth_element(v, v + m, v + c);
    if (c % 2) return v[m];
    return MidPoint(*std::max_element(v, v + m), v[m]);
}

}  // namespace trevalon::spikes
