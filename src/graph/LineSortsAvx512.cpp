// Built with AVX-512 (F, BW, VL), AVX2 and POPCNT; called only where the
// processor has them. Nothing here comes from a header with templates or
// inline functions that other files share.
#include "LineSorts.h"

#include <immintrin.h>

// GCC 12 takes the intrinsics' undefined inputs for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace trevalon::detail {

namespace {

// The lanes of v that mask keeps, stored together at out (16 written);
// returns how many.
inline int Keep16(__m512i v, __mmask16 mask, int32_t* out)
{
    // Compressing moves the kept lanes to the front and zeroes the rest, so mask 0b1010 puts lanes
    // 1 and 3 at out[0] and out[1] and returns 2. All sixteen lanes are stored; the caller
    // advances by the count, and the next store overwrites the zeros.
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(mask, v));
    return __builtin_popcount(mask);
}

}  // namespace

// SortStepsAvx2 sixteen lines at a time.
void SortStepsAvx512(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
    const __m512i left = _mm512_set1_epi32(box.left), right = _mm512_set1_epi32(box.right - 1);
    const __m512i top = _mm512_set1_epi32(box.top), bottom = _mm512_set1_epi32(box.bottom - 1);
    const __m512i stride = _mm512_set1_epi32(box.stride);
    const __m512i p1 = _mm512_set1_epi32(1), p2 = _mm512_set1_epi32(2);
    const __m512i reach = _mm512_set1_epi32(kSortReach), span = _mm512_set1_epi32(2 * kSortReach);
    const __m512i zero = _mm512_setzero_si512();
    // Entry a is 2^16 / 2a rounded up, as 65536 / 6 gives 10923 for a = 3. Entry 0 serves lines of
    // no length, which have no later pixels.
    const __m512i muls = _mm512_setr_epi32(0, 32768, 16384, 10923, 8192, 6554, 5462, 4682, 0, 0, 0, 0, 0, 0, 0, 0);
    __m512i index = _mm512_add_epi32(_mm512_set1_epi32(first),
                                     _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i sixteen = _mm512_set1_epi32(16);
    int32_t* pixels = out.pixels;
    int* others = out.others;
    // Counting goes on from what out already holds, so entries the caller put there stay.
    int pc = out.pixelCount, oc = out.otherCount;
    int i = first;
    for (; i + 16 <= last; i += 16) {
        // Starts are read one point before the ends, hence first ≥ 1.
        const __m512i fx = _mm512_loadu_si512(xs + i - 1), fy = _mm512_loadu_si512(ys + i - 1);
        const __m512i tx = _mm512_loadu_si512(xs + i), ty = _mm512_loadu_si512(ys + i);
        const __mmask16 fl = _mm512_cmpgt_epi32_mask(left, fx), fr = _mm512_cmpgt_epi32_mask(fx, right);
        const __mmask16 ft = _mm512_cmpgt_epi32_mask(top, fy), fb = _mm512_cmpgt_epi32_mask(fy, bottom);
        const __mmask16 tl = _mm512_cmpgt_epi32_mask(left, tx), tr = _mm512_cmpgt_epi32_mask(tx, right);
        const __mmask16 tt = _mm512_cmpgt_epi32_mask(top, ty), tb = _mm512_cmpgt_epi32_mask(ty, bottom);
        const __mmask16 fromOut = fl | fr | ft | fb, toOut = tl | tr | tt | tb;
        const __mmask16 unseen = (fl & tl) | (fr & tr) | (ft & tt) | (fb & tb);
        const __m512i dx = _mm512_sub_epi32(tx, fx), dy = _mm512_sub_epi32(ty, fy);
        // |d| ≤ r as d + r ≤ 2r unsigned, differences that wrap included.
        const __mmask16 one = _mm512_cmple_epu32_mask(_mm512_add_epi32(dx, p1), p2) &
                              _mm512_cmple_epu32_mask(_mm512_add_epi32(dy, p1), p2);
        const __mmask16 near = _mm512_cmple_epu32_mask(_mm512_add_epi32(dx, reach), span) &
                               _mm512_cmple_epu32_mask(_mm512_add_epi32(dy, reach), span);
        // A one-step line needs just its start inside, since its end is not drawn; a longer one
        // needs both ends inside.
        const __mmask16 known = ~fromOut & (one | (~toOut & near));
        __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(fy, stride), fx);
        pc += Keep16(at, known, pixels + pc);
        // A known line starts inside and an unseen one outside, so no line is both; whatever is
        // neither goes to the others.
        oc += Keep16(index, ~(known | unseen), others + oc);
        index = _mm512_add_epi32(index, sixteen);
        const __m512i ax = _mm512_abs_epi32(dx), ay = _mm512_abs_epi32(dy);
        const __mmask16 yMajor = _mm512_cmpgt_epi32_mask(ay, ax);
        const __m512i a = _mm512_max_epi32(ax, ay), b2 = _mm512_slli_epi32(_mm512_min_epi32(ax, ay), 1);
        const __m512i sx = _mm512_sub_epi32(_mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(dx, zero), p1),
                                            _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(zero, dx), p1));
        const __m512i sy = _mm512_sub_epi32(_mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(dy, zero), stride),
                                            _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(zero, dy), stride));
        const __m512i major = _mm512_mask_blend_epi32(yMajor, sx, sy), minor = _mm512_mask_blend_epi32(yMajor, sy, sx);
        // Lanes with a above 7 pick up an unrelated factor here, which does no harm: they are not
        // in known, so their pixels are not stored.
        const __m512i mul = _mm512_permutexvar_epi32(_mm512_and_si512(a, _mm512_set1_epi32(7)), muls);
        __m512i sum = a, j = zero;
#pragma GCC unroll 8
        // For dx = 4, dy = 2 the sum runs 4, 8, 12, 16 and mul is 8192, so j is 0, 1, 1, 2: the
        // pixels are (0,0), (1,1), (2,1), (3,2).
        for (int m = 1; m < kSortReach; ++m) {
            sum = _mm512_add_epi32(sum, b2);
            const __m512i jm = _mm512_srli_epi32(_mm512_mullo_epi32(sum, mul), 16);
            // As b ≤ a, j rises by at most one a pixel, so a single compare decides the minor
            // step.
            at = _mm512_add_epi32(at, _mm512_mask_add_epi32(major, _mm512_cmpgt_epi32_mask(jm, j), major, minor));
            j = jm;
            // A line of a steps has pixels 0 to a − 1; lanes past that keep stepping but are
            // masked out.
            pc += Keep16(at, known & _mm512_cmpgt_epi32_mask(a, _mm512_set1_epi32(m)), pixels + pc);
        }
    }
    // The counts go back before the call, which appends the remaining lines, fewer than sixteen,
    // after them.
    out.pixelCount = pc;
    out.otherCount = oc;
    SortStepsAvx2(xs, ys, i, last, box, out);
}

}  // namespace trevalon::detail

#pragma GCC diagnostic pop
