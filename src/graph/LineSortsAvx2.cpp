// Built with AVX2 and POPCNT; called only where the processor has them.
// Nothing here comes from a header with templates or inline functions that
// other files share: none of it may stand in for their plain builds.
#include "LineSorts.h"

#include <immintrin.h>

namespace trevalon::detail {

namespace {

// For each mask of 8 lanes, the lanes it keeps in order, a byte each.
struct KeptLanes {
    uint64_t lanes[256];
};
constexpr KeptLanes kKept = [] {
    KeptLanes kept{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (mask & (1u << lane)) kept.lanes[mask] |= uint64_t{lane} << (8 * k++);
        }
    }
    return kept;
}();

// Lanes of v above below and below beyond.
inline __m256i Within(__m256i v, __m256i below, __m256i beyond)
{
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, below), _mm256_cmpgt_epi32(beyond, v));
}

inline unsigned Mask(__m256i lanes) { return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes))); }

// The lanes of v that mask keeps, stored together at out (8 written);
// returns how many.
inline int Keep(__m256i v, unsigned mask, int32_t* out)
{
    const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kKept.lanes[mask])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(v, order));
    return __builtin_popcount(mask);
}

}  // namespace

// Pixel m of a line stands j(m) = floor((2mb + a) / 2a) minor steps along,
// as the walk has it: for a ≤ 7, ((2mb + a) · ceil(2^16 / 2a)) >> 16.
void SortStepsAvx2(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
    // The box's first and last columns and rows.
    const __m256i left = _mm256_set1_epi32(box.left), right = _mm256_set1_epi32(box.right - 1);
    const __m256i top = _mm256_set1_epi32(box.top), bottom = _mm256_set1_epi32(box.bottom - 1);
    const __m256i stride = _mm256_set1_epi32(box.stride);
    const __m256i m2 = _mm256_set1_epi32(-2), p2 = _mm256_set1_epi32(2);
    const __m256i below = _mm256_set1_epi32(-kSortReach - 1), beyond = _mm256_set1_epi32(kSortReach + 1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i muls = _mm256_setr_epi32(0, 32768, 16384, 10923, 8192, 6554, 5462, 4682);
    __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i eight = _mm256_set1_epi32(8);
    int32_t* pixels = out.pixels;
    int* others = out.others;
    int pc = out.pixelCount, oc = out.otherCount;
    int i = first;
    for (; i + 8 <= last; i += 8) {
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i - 1));
        const __m256i fy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + i - 1));
        const __m256i tx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i));
        const __m256i ty = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + i));
        // Beyond each edge, the start and the end.
        const __m256i fl = _mm256_cmpgt_epi32(left, fx), fr = _mm256_cmpgt_epi32(fx, right);
        const __m256i ft = _mm256_cmpgt_epi32(top, fy), fb = _mm256_cmpgt_epi32(fy, bottom);
        const __m256i tl = _mm256_cmpgt_epi32(left, tx), tr = _mm256_cmpgt_epi32(tx, right);
        const __m256i tt = _mm256_cmpgt_epi32(top, ty), tb = _mm256_cmpgt_epi32(ty, bottom);
        const __m256i fromOut = _mm256_or_si256(_mm256_or_si256(fl, fr), _mm256_or_si256(ft, fb));
        const __m256i toOut = _mm256_or_si256(_mm256_or_si256(tl, tr), _mm256_or_si256(tt, tb));
        const __m256i unseen = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(fl, tl), _mm256_and_si256(fr, tr)),
                                               _mm256_or_si256(_mm256_and_si256(ft, tt), _mm256_and_si256(fb, tb)));
        const __m256i dx = _mm256_sub_epi32(tx, fx), dy = _mm256_sub_epi32(ty, fy);
        const __m256i one = _mm256_and_si256(Within(dx, m2, p2), Within(dy, m2, p2));
        const __m256i near = _mm256_and_si256(Within(dx, below, beyond), Within(dy, below, beyond));
        const __m256i known = _mm256_andnot_si256(fromOut, _mm256_or_si256(one, _mm256_andnot_si256(toOut, near)));
        __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(fy, stride), fx);
        pc += Keep(at, Mask(known), pixels + pc);
        oc += Keep(index, ~(Mask(known) | Mask(unseen)) & 0xFFu, others + oc);
        index = _mm256_add_epi32(index, eight);
        // The pixels after the first, of the lines that have them: a steps
        // along the major axis, b along the minor.
        const __m256i ax = _mm256_abs_epi32(dx), ay = _mm256_abs_epi32(dy);
        const __m256i yMajor = _mm256_cmpgt_epi32(ay, ax);
        const __m256i a = _mm256_max_epi32(ax, ay), b2 = _mm256_slli_epi32(_mm256_min_epi32(ax, ay), 1);
        const __m256i sx = _mm256_sub_epi32(_mm256_cmpgt_epi32(zero, dx), _mm256_cmpgt_epi32(dx, zero));
        const __m256i sy = _mm256_sub_epi32(_mm256_and_si256(_mm256_cmpgt_epi32(dy, zero), stride),
                                            _mm256_and_si256(_mm256_cmpgt_epi32(zero, dy), stride));
        const __m256i major = _mm256_blendv_epi8(sx, sy, yMajor), minor = _mm256_blendv_epi8(sy, sx, yMajor);
        const __m256i mul = _mm256_permutevar8x32_epi32(muls, a);
        __m256i sum = a, j = zero;  // 2mb + a and j(m)
#pragma GCC unroll 8
        for (int m = 1; m < kSortReach; ++m) {
            sum = _mm256_add_epi32(sum, b2);
            const __m256i jm = _mm256_srli_epi32(_mm256_mullo_epi32(sum, mul), 16);
            at = _mm256_add_epi32(_mm256_add_epi32(at, major), _mm256_and_si256(_mm256_cmpgt_epi32(jm, j), minor));
            j = jm;
            pc += Keep(at, Mask(_mm256_and_si256(known, _mm256_cmpgt_epi32(a, _mm256_set1_epi32(m)))), pixels + pc);
        }
    }
    out.pixelCount = pc;
    out.otherCount = oc;
    SortStepsPlain(xs, ys, i, last, box, out);
}

}  // namespace trevalon::detail
