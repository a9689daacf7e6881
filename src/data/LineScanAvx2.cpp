// Built with AVX2 and POPCNT; called only where the processor has them.
#include "LineScanChunks.h"

#include <immintrin.h>

namespace trevalon::detail {

// Supplies ScanChunks with 32-byte compares, two to a 64-byte chunk; the line state and the bytes
// left over at the end are handled there.
const char* ScanLinesAvx2(const char* p, const char* end, const int* limit, LineFn fn, void* ctx, const char** stop)
{
    const __m256i sub = _mm256_set1_epi8(kSub);
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    auto mask = [](__m256i a, __m256i b, __m256i x) {
        // movemask gives a signed int: without the cast to uint32_t, a match at byte 31 would also
        // set bits 32 to 63 when widened.
        const uint64_t lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, x)));
        const uint64_t hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, x)));
        return lo | (hi << 32);
    };
    auto load = [&](const char* q) {
        // Chunks start wherever p does, so the loads cannot assume 32-byte alignment.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        return Masks{mask(a, b, comma), mask(a, b, cr), mask(a, b, lf), mask(a, b, sub)};
    };
    auto popcount = [](uint64_t x) { return static_cast<size_t>(_mm_popcnt_u64(x)); };
    return ScanChunks(p, end, limit, fn, ctx, stop, load, popcount);
}

}  // namespace trevalon::detail
