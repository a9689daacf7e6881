/*
 * Finds lines, commas and CR bytes in a block of text or in one line. ScanLines picks the AVX2
 * scanner or the plain one; both hand ScanChunks a loader of 64-byte masks and a bit counter, so
 * they share the same line logic. ScanLine runs ScalarByte over a single line.
 */
#include "LineScanChunks.h"

namespace trevalon {

#ifdef __x86_64__
namespace detail {
const char* ScanLinesAvx2(const char* p, const char* end, const int* limit, LineFn fn, void* ctx, const char** stop);
}
#endif

namespace {

const char* ScanLinesPortable(const char* p, const char* end, const int* limit, LineFn fn, void* ctx,
                              const char** stop)
{
    // Bit i stands for byte q[i]; ScanChunks turns bit positions back into addresses.
    auto load = [](const char* q) {
        Masks m{0, 0, 0, 0};
        for (unsigned i = 0; i < 64; ++i) {
            const uint64_t bit = uint64_t{1} << i;
            m.comma |= q[i] == ',' ? bit : 0;
            m.cr |= q[i] == '\r' ? bit : 0;
            m.lf |= q[i] == '\n' ? bit : 0;
            m.sub |= q[i] == kSub ? bit : 0;
        }
        return m;
    };
    auto popcount = [](uint64_t x) { return static_cast<size_t>(__builtin_popcountll(x)); };
    return ScanChunks(p, end, limit, fn, ctx, stop, load, popcount);
}

}  // namespace

LineScan ScanLine(const char* p, size_t len, int limit)
{
    // The bytes must hold no LF: ScalarByte would then call fn, which is null here.
    Line line{p, Need(&limit)};
    for (const char* q = p; q < p + len; ++q) ScalarByte(line, q, &limit, nullptr, nullptr);
    const bool trailingCr = len > 0 && p[len - 1] == '\r';
    return LineScan{line.cut, line.commas, line.crs > (trailingCr ? 1u : 0u)};
}

const char* ScanLines(const char* p, const char* end, const int* limit, LineFn fn, void* ctx, const char** stop)
{
#ifdef __x86_64__
    // Asked once and kept; POPCNT is tested too because the AVX2 scanner counts bits with it.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2) return detail::ScanLinesAvx2(p, end, limit, fn, ctx, stop);
#endif
    return ScanLinesPortable(p, end, limit, fn, ctx, stop);
}

}  // namespace trevalon
