#include "RasterCanvas.h"

#include "data/Cores.h"
#include "graph/ColumnRuns.h"
#include "toolkit/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define TREVALON_WIDE_STEPS 1
#include <immintrin.h>
#endif

namespace trevalon {

uint32_t ToRgb(TColor c) { return 0xFF000000u | (static_cast<uint32_t>(Red(c)) << 16) | (Green(c) << 8) | Blue(c); }
TColor FromRgb(uint32_t rgb) { return RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

namespace {

// Products of two line lengths need more than 64 bits.
__extension__ typedef __int128 Wide;

Wide FloorDiv(Wide a, Wide b)  // b > 0
{
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

inline Coord Hold(Coord v) { return v < -kFarLimit ? -kFarLimit : v > kFarLimit ? kFarLimit : v; }
inline Point Hold(Point p) { return {Hold(p.x), Hold(p.y)}; }

// A line as the drawing loop walks it: a pixels along the major axis (the
// end pixel left out), pixel m standing j(m) = floor((2mb + a) / 2a) steps
// along the minor axis. Ties step towards the end.
struct Walk {
    Coord a = 0, b = 0;  // major and minor lengths
    bool xMajor = true;
    int sx = 1, sy = 1;
    // The stretch drawn: pixels first … first + count − 1 of the line.
    Coord first = 0, count = 0;
    Coord x = 0, y = 0;  // pixel first
    // 2(first + 1)b − (2j + 1)a: after a pixel the minor axis steps when it
    // is not negative.
    Coord err = 0;

    void Step()
    {
        if (xMajor) {
            x += sx;
        } else {
            y += sy;
        }
        if (err >= 0) {
            if (xMajor) {
                y += sy;
            } else {
                x += sx;
            }
            err -= 2 * a;
        }
        err += 2 * b;
    }
};

inline Walk Whole(Point p0, Point p1)
{
    Walk w;
    const Coord dx = p1.x - p0.x, dy = p1.y - p0.y;
    w.sx = dx < 0 ? -1 : 1;
    w.sy = dy < 0 ? -1 : 1;
    const Coord ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    w.xMajor = ax >= ay;
    w.a = std::max(ax, ay);
    w.b = std::min(ax, ay);
    w.count = w.a;
    w.x = p0.x;
    w.y = p0.y;
    w.err = 2 * w.b - w.a;
    return w;
}

// Pixel centres [left, right] × [top, bottom] that can show.
struct Box {
    Coord left, top, right, bottom;
};

// The stretch of the line from p0 to p1 whose pixels lie in the box, with
// the stepping state the whole line has there: clipping changes no pixel.
Walk Visible(Point p0, Point p1, const Box& box)
{
    Walk w = Whole(p0, p1);
    w.count = 0;
    if (w.a == 0) return w;
    // Major axis: start M0, direction sM, bounds [mLo, mHi]; minor likewise.
    const Coord M0 = w.xMajor ? p0.x : p0.y, N0 = w.xMajor ? p0.y : p0.x;
    const int sM = w.xMajor ? w.sx : w.sy, sN = w.xMajor ? w.sy : w.sx;
    const Coord mLo = w.xMajor ? box.left : box.top, mHi = w.xMajor ? box.right : box.bottom;
    const Coord nLo = w.xMajor ? box.top : box.left, nHi = w.xMajor ? box.bottom : box.right;
    // Pixel indices m allowed by the major axis, and minor steps j by the other.
    Wide lo = std::max<Wide>(0, sM > 0 ? mLo - M0 : M0 - mHi);
    Wide hi = std::min<Wide>(w.a - 1, sM > 0 ? mHi - M0 : M0 - mLo);
    const Coord jLo = sN > 0 ? nLo - N0 : N0 - nHi;
    const Coord jHi = sN > 0 ? nHi - N0 : N0 - nLo;
    if (jHi < 0) return w;
    if (w.b == 0) {
        if (jLo > 0) return w;
    } else {
        // j(m) ≥ J  ⇔  2mb ≥ (2J − 1)a;  j(m) ≤ J  ⇔  2mb ≤ (2J + 1)a − 1.
        if (jLo > 0) lo = std::max(lo, CeilDiv(Wide(2 * jLo - 1) * w.a, Wide(2) * w.b));
        hi = std::min(hi, FloorDiv(Wide(2 * jHi + 1) * w.a - 1, Wide(2) * w.b));
    }
    if (lo > hi) return w;
    const Coord m = static_cast<Coord>(lo);
    const Coord j = static_cast<Coord>(FloorDiv(Wide(2) * m * w.b + w.a, Wide(2) * w.a));
    w.first = m;
    w.count = static_cast<Coord>(hi - lo) + 1;
    w.err = static_cast<Coord>(Wide(2) * (m + 1) * w.b - Wide(2 * j + 1) * w.a);
    const Coord major = M0 + sM * m, minor = N0 + sN * j;
    w.x = w.xMajor ? major : minor;
    w.y = w.xMajor ? minor : major;
    return w;
}

// Lines up to this long find their minor steps by a fixed-point product:
// with mul = ceil(2^32 / 2a), floor(N · mul / 2^32) = floor(N / 2a) for
// every N ≤ 2ab + a, since N · (mul · 2a − 2^32) < 4a³ ≤ 2^32.
constexpr Coord kFixedMax = 1024;
constexpr int kFixedShift = 32;

const std::vector<uint64_t> kFixedMul = [] {
    std::vector<uint64_t> mul(kFixedMax + 1, 0);
    for (uint64_t a = 1; a <= kFixedMax; ++a) mul[a] = ((uint64_t{1} << kFixedShift) + 2 * a - 1) / (2 * a);
    return mul;
}();

// A stretch wholly inside the picture in one colour, no pattern, one pixel wide.
void SolidWalk(uint32_t* bits, ptrdiff_t stride, const Walk& w, uint32_t on)
{
    const ptrdiff_t major = w.xMajor ? w.sx : w.sy * stride;
    const ptrdiff_t minor = w.xMajor ? w.sy * stride : w.sx;
    ptrdiff_t at = w.y * stride + w.x;
    if (w.a <= kFixedMax) {
        // No compare carried from pixel to pixel: j is read off a running sum.
        const uint64_t mul = kFixedMul[static_cast<size_t>(w.a)];
        const uint64_t a = static_cast<uint64_t>(w.a), b = static_cast<uint64_t>(w.b);
        uint64_t sum = (2 * static_cast<uint64_t>(w.first) * b + a) * mul;
        const uint64_t inc = 2 * b * mul;
        at -= static_cast<ptrdiff_t>(sum >> kFixedShift) * minor;
        for (Coord k = 0; k < w.count; ++k) {
            bits[at + static_cast<ptrdiff_t>(sum >> kFixedShift) * minor] = on;
            at += major;
            sum += inc;
        }
        return;
    }
    Coord err = w.err;
    const Coord a2 = 2 * w.a, b2 = 2 * w.b;
    for (Coord k = 0; k < w.count; ++k) {
        bits[at] = on;
        at += major;
        if (err >= 0) {
            at += minor;
            err -= a2;
        }
        err += b2;
    }
}

// A whole line from a pixel of the picture to another, the end left out:
// the common long line of a series, set up with as little as can be.
inline void SolidWhole(uint32_t* bits, ptrdiff_t stride, Point from, Point to, uint32_t on)
{
    const Coord dx = to.x - from.x, dy = to.y - from.y;
    const Coord ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool xMajor = ax >= ay;
    const Coord a = xMajor ? ax : ay, b = xMajor ? ay : ax;
    if (a > kFixedMax) {
        SolidWalk(bits, stride, Whole(from, to), on);
        return;
    }
    const ptrdiff_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -stride : stride;
    const ptrdiff_t major = xMajor ? sx : sy, minor = xMajor ? sy : sx;
    const uint64_t mul = kFixedMul[static_cast<size_t>(a)];
    uint64_t sum = static_cast<uint64_t>(a) * mul;  // pixel 0 takes no minor step
    const uint64_t inc = 2 * static_cast<uint64_t>(b) * mul;
    ptrdiff_t at = from.y * stride + from.x;
#pragma GCC unroll 4
    for (Coord k = 0; k < a; ++k, at += major, sum += inc)
        bits[at + static_cast<ptrdiff_t>(sum >> kFixedShift) * minor] = on;
}

// Lines of up to this many steps each way draw through a table of their
// pixels' offsets.
constexpr int kShortReach = 7;
constexpr int kShortSide = 2 * kShortReach + 1;
constexpr ptrdiff_t ShortLine(Coord dx, Coord dy)
{
    return ((dy + kShortReach) * kShortSide + dx + kShortReach) * kShortReach;
}

// Where solid one-pixel lines go: the picture within the clip, one colour.
struct SolidTarget {
    uint32_t* bits;
    ptrdiff_t stride;
    uint32_t on;
    Coord left, top, right, bottom;  // right and bottom outside
    // The pixel offsets of every line of up to kShortReach steps each way
    // after its first pixel, padded with 0 (the first again).
    const int32_t* shortLines;

    bool Inside(Point p) const
    {
        return static_cast<uint64_t>(p.x - left) < static_cast<uint64_t>(right - left) &&
               static_cast<uint64_t>(p.y - top) < static_cast<uint64_t>(bottom - top);
    }

    // A line with both ends inside draws nothing outside, since its pixels
    // lie between them. A line of no length writes to sink.
    __attribute__((always_inline)) void Line(Point from, Point to, bool fromInside, bool toInside, uint32_t* sink) const
    {
        const Coord dx = to.x - from.x, dy = to.y - from.y;
        constexpr uint64_t kSide = kShortSide;
        if (fromInside & toInside & (static_cast<uint64_t>(dx + kShortReach) < kSide) &
            (static_cast<uint64_t>(dy + kShortReach) < kSide)) {
            // A short line: always the same writes, some of them repeated,
            // so that its length takes no branch.
            const int32_t* o = shortLines + ShortLine(dx, dy);
            uint32_t* p = (dx | dy) ? bits + from.y * stride + from.x : sink;
            p[0] = on;
#pragma GCC unroll 8
            for (int k = 0; k < kShortReach; ++k) p[o[k]] = on;
        } else if (fromInside && toInside) {
            SolidWhole(bits, stride, from, to, on);
        } else if ((dx | dy) && !((from.x < left && to.x < left) || (from.x >= right && to.x >= right) ||
                                  (from.y < top && to.y < top) || (from.y >= bottom && to.y >= bottom))) {
            // Both ends beyond one edge: nothing of the line shows.
            const Walk w = Visible(from, to, {left, top, right - 1, bottom - 1});
            if (w.count > 0) SolidWalk(bits, stride, w, on);
        }
    }
};

// Sorting the lines of a polyline through int points, line i running from
// point i − 1 to point i, into those whose pixels are known at once, whose
// pixels' offsets (y · stride + x) are listed, and the others, whose
// numbers are. Known at once: a line of at most one step each way from a
// pixel inside the box draws that pixel alone; one of a few steps each way
// with both ends inside draws its pixels from the first on, the end left
// out. A line with both ends beyond one edge of the box may be left out
// of both lists, since it draws nothing there. The box lies within the
// picture, so the offsets fit an int32_t.
struct StepBox {
    int left, top, right, bottom;  // right and bottom outside
    int stride;
};

struct StepSort {
    int32_t* pixels;
    int* others;
    int pixelCount = 0, otherCount = 0;
};

// Lines first … last − 1 (first ≥ 1), those of up to two steps: the
// second pixel of two steps is one step diagonally towards the end, ties
// stepping towards it. Differences of ints far apart wrap: they are never
// taken for short lines, whose start lies in the box.
inline void SortStepsPlain(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
    const uint32_t width = static_cast<uint32_t>(box.right - box.left);
    const uint32_t height = static_cast<uint32_t>(box.bottom - box.top);
    // Counts in locals: the stores through pixels could reach out's.
    int32_t* pixels = out.pixels;
    int* others = out.others;
    int pc = out.pixelCount, oc = out.otherCount;
    for (int i = first; i < last; ++i) {
        const uint32_t fx = static_cast<uint32_t>(xs[i - 1]), fy = static_cast<uint32_t>(ys[i - 1]);
        const uint32_t tx = static_cast<uint32_t>(xs[i]), ty = static_cast<uint32_t>(ys[i]);
        const bool fromInside =
            fx - static_cast<uint32_t>(box.left) < width && fy - static_cast<uint32_t>(box.top) < height;
        const bool toInside = tx - static_cast<uint32_t>(box.left) < width && ty - static_cast<uint32_t>(box.top) < height;
        const uint32_t dx = tx - fx, dy = ty - fy;
        const bool one = (dx + 1 <= 2) & (dy + 1 <= 2);
        const bool two = !one & (dx + 2 <= 4) & (dy + 2 <= 4);
        const bool single = fromInside & one, pair = fromInside & toInside & two;
        const uint32_t at = fy * static_cast<uint32_t>(box.stride) + fx;
        const uint32_t sx = static_cast<uint32_t>((static_cast<int32_t>(dx) > 0) - (static_cast<int32_t>(dx) < 0));
        const uint32_t sy = static_cast<uint32_t>((static_cast<int32_t>(dy) > 0) - (static_cast<int32_t>(dy) < 0));
        pixels[pc] = static_cast<int32_t>(at);
        pc += single | pair;
        pixels[pc] = static_cast<int32_t>(at + sx + sy * static_cast<uint32_t>(box.stride));
        pc += pair;
        others[oc] = i;
        oc += !(single | pair);
    }
    out.pixelCount = pc;
    out.otherCount = oc;
}

#ifdef TREVALON_WIDE_STEPS
#define TREVALON_STEPS_AVX2 __attribute__((target("avx2,popcnt")))

// The most lines sorted at once: tests and benchmarks take fewer.
std::atomic<int> stepLanes{16};

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return avx2;
}

// For each mask of 8 lanes, the lanes it keeps in order, a byte each.
const std::vector<uint64_t> kKeptLanes = [] {
    std::vector<uint64_t> lanes(256);
    for (unsigned mask = 0; mask < 256; ++mask) {
        int k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (mask & (1u << lane)) lanes[mask] |= uint64_t{lane} << (8 * k++);
        }
    }
    return lanes;
}();

// Lanes of v above below and below beyond.
TREVALON_STEPS_AVX2 inline __m256i Within(__m256i v, __m256i below, __m256i beyond)
{
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, below), _mm256_cmpgt_epi32(beyond, v));
}

TREVALON_STEPS_AVX2 inline unsigned Mask(__m256i lanes)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

// The lanes of v that mask keeps, stored together at out (8 written);
// returns how many.
TREVALON_STEPS_AVX2 inline int Keep(__m256i v, unsigned mask, int32_t* out)
{
    const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kKeptLanes[mask])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(v, order));
    return __builtin_popcount(mask);
}

// Lines of up to four steps each way: most of a graph's, seen close or
// fitted; longer ones cost more here than they save. Pixel m of a line
// stands j(m) = floor((2mb + a) / 2a) minor steps along, as the walk has
// it: for a ≤ 7, ((2mb + a) · ceil(2^16 / 2a)) >> 16.
constexpr int kSortReach = 4;

// SortStepsPlain eight lines at a time, up to kSortReach steps, and lines
// beyond one edge left out.
TREVALON_STEPS_AVX2 void SortStepsAvx2(const int* xs, const int* ys, int first, int last, const StepBox& box,
                                      StepSort& out)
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

#define TREVALON_STEPS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,popcnt")))
// GCC 12 takes the intrinsics' undefined inputs for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

bool HasAvx512()
{
    static const bool avx512 = HasAvx2() && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return avx512;
}

// The lanes of v that mask keeps, stored together at out (16 written);
// returns how many.
TREVALON_STEPS_AVX512 inline int Keep16(__m512i v, __mmask16 mask, int32_t* out)
{
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(mask, v));
    return __builtin_popcount(mask);
}

// SortStepsAvx2 sixteen lines at a time.
TREVALON_STEPS_AVX512 void SortStepsAvx512(const int* xs, const int* ys, int first, int last, const StepBox& box,
                                          StepSort& out)
{
    const __m512i left = _mm512_set1_epi32(box.left), right = _mm512_set1_epi32(box.right - 1);
    const __m512i top = _mm512_set1_epi32(box.top), bottom = _mm512_set1_epi32(box.bottom - 1);
    const __m512i stride = _mm512_set1_epi32(box.stride);
    const __m512i p1 = _mm512_set1_epi32(1), p2 = _mm512_set1_epi32(2);
    const __m512i reach = _mm512_set1_epi32(kSortReach), span = _mm512_set1_epi32(2 * kSortReach);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i muls = _mm512_setr_epi32(0, 32768, 16384, 10923, 8192, 6554, 5462, 4682, 0, 0, 0, 0, 0, 0, 0, 0);
    __m512i index = _mm512_add_epi32(_mm512_set1_epi32(first),
                                     _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i sixteen = _mm512_set1_epi32(16);
    int32_t* pixels = out.pixels;
    int* others = out.others;
    int pc = out.pixelCount, oc = out.otherCount;
    int i = first;
    for (; i + 16 <= last; i += 16) {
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
        const __mmask16 known = ~fromOut & (one | (~toOut & near));
        __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(fy, stride), fx);
        pc += Keep16(at, known, pixels + pc);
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
        const __m512i mul = _mm512_permutexvar_epi32(_mm512_and_si512(a, _mm512_set1_epi32(7)), muls);
        __m512i sum = a, j = zero;
#pragma GCC unroll 8
        for (int m = 1; m < kSortReach; ++m) {
            sum = _mm512_add_epi32(sum, b2);
            const __m512i jm = _mm512_srli_epi32(_mm512_mullo_epi32(sum, mul), 16);
            at = _mm512_add_epi32(at, _mm512_mask_add_epi32(major, _mm512_cmpgt_epi32_mask(jm, j), major, minor));
            j = jm;
            pc += Keep16(at, known & _mm512_cmpgt_epi32_mask(a, _mm512_set1_epi32(m)), pixels + pc);
        }
    }
    out.pixelCount = pc;
    out.otherCount = oc;
    SortStepsAvx2(xs, ys, i, last, box, out);
}
#pragma GCC diagnostic pop

// How many lines this processor sorts at once.
int StepLanesHere()
{
    static const int lanes = HasAvx512() ? 16 : HasAvx2() ? 8 : 1;
    return lanes;
}
#endif

// The pixels listed for one line at most.
constexpr int kMostSorted = 4;
#ifdef TREVALON_WIDE_STEPS
static_assert(kSortReach <= kMostSorted);
#endif

void SortSteps(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
#ifdef TREVALON_WIDE_STEPS
    const int lanes = std::min(stepLanes.load(std::memory_order_relaxed), StepLanesHere());
    if (lanes >= 16) {
        SortStepsAvx512(xs, ys, first, last, box, out);
        return;
    }
    if (lanes >= 8) {
        SortStepsAvx2(xs, ys, first, last, box, out);
        return;
    }
#endif
    SortStepsPlain(xs, ys, first, last, box, out);
}

}  // namespace

RasterCanvas::RasterCanvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), font_(CanvasFont())
{
    image_.fill(0xFFFFFFFFu);
}

TColor RasterCanvas::Pixel(int x, int y) const
{
    return FromRgb(image_.pixel(x, y));
}

void RasterCanvas::SetLineClip(int left, int top, int right, int bottom) { clip_ = {left, top, right, bottom}; }

void RasterCanvas::ClearLineClip() { clip_ = {0, 0, INT_MAX, INT_MAX}; }

void RasterCanvas::MoveTo(Coord x, Coord y)
{
    pen_ = Hold(Point{x, y});
    ++penMoves_;
}

void RasterCanvas::LineTo(Coord x, Coord y)
{
    const Point to{x, y};
    PolylineTo(&to, 1);
}

void RasterCanvas::PolylineTo(const Point* points, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidPolyline(n, [points](int i) { return Hold(points[i]); });
            return;
        }
        // Held first, so that the runs are those of the points drawn.
        Coord xs[kPointChunk], ys[kPointChunk];
        for (int from = 0; from < n; from += kPointChunk) {
            const int m = std::min(kPointChunk, n - from);
            for (int i = 0; i < m; ++i) {
                const Point p = Hold(points[from + i]);
                xs[i] = p.x;
                ys[i] = p.y;
            }
            SolidRuns<kPointChunk>(xs, ys, m);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Point to = Hold(points[i]);
        PenLine(pen_, to);
        pen_ = to;
    }
}

void RasterCanvas::PolylineTo(const int* xs, const int* ys, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidSteps(xs, ys, n);
            return;
        }
        for (int from = 0; from < n; from += kRunChunk)
            SolidRuns<kRunChunk>(xs + from, ys + from, std::min(kRunChunk, n - from));
        return;
    }
    ICanvas::PolylineTo(xs, ys, n);
}

void RasterCanvas::PrepareShortLines()
{
    shortStride_ = image_.bytesPerLine() / 4;
    shortLines_.assign(kShortSide * kShortSide * kShortReach, 0);
    for (int dy = -kShortReach; dy <= kShortReach; ++dy) {
        for (int dx = -kShortReach; dx <= kShortReach; ++dx) {
            Walk w = Whole({0, 0}, {dx, dy});
            int32_t* offsets = &shortLines_[static_cast<size_t>(ShortLine(dx, dy))];
            w.Step();
            for (Coord k = 1; k < w.count; ++k, w.Step())
                offsets[k - 1] = static_cast<int32_t>(w.y * shortStride_ + w.x);
        }
    }
}

bool RasterCanvas::LineTarget(void* target)
{
    const ptrdiff_t stride = image_.bytesPerLine() / 4;
    if (stride != shortStride_) PrepareShortLines();
    const Coord left = std::max(clip_.left, 0), top = std::max(clip_.top, 0);
    const Coord right = std::min(clip_.right, image_.width()), bottom = std::min(clip_.bottom, image_.height());
    *static_cast<SolidTarget*>(target) = {reinterpret_cast<uint32_t*>(image_.bits()), stride, ToRgb(penColour_), left,
                                          top, right, bottom, shortLines_.data()};
    return right > left && bottom > top;
}

template <class At>
void RasterCanvas::SolidPolyline(int n, At at)
{
    SolidTarget set;
    if (!LineTarget(&set)) {
        if (n > 0) pen_ = at(n - 1);
        return;
    }
    // A copy whose address goes nowhere: the picture's writes leave it be.
    const SolidTarget target = set;
    uint32_t sink = 0;
    Point from = pen_;
    bool fromInside = target.Inside(from);
    for (int i = 0; i < n; ++i) {
        const Point to = at(i);
        const bool toInside = target.Inside(to);
        target.Line(from, to, fromInside, toInside, &sink);
        from = to;
        fromInside = toInside;
    }
    pen_ = from;
}

void RasterCanvas::SolidSteps(const int* xs, const int* ys, int n)
{
    SolidTarget set;
    if (!LineTarget(&set) || n <= 0) {
        if (n > 0) pen_ = {xs[n - 1], ys[n - 1]};
        return;
    }
    const SolidTarget target = set;
    uint32_t sink = 0;
    // Every write here is in one colour, so the lines may be drawn in any
    // order: those whose pixels are known at once are sorted out first,
    // several at a time, and their pixels written one after another; the
    // others follow one by one. A line of no length draws nothing, but its pixel is
    // drawn all the same by the line that leaves it, unless none does: the
    // lines at the end that stay on the last point are left out (the line
    // from the pen is drawn the long way, and so never sorted).
    int drawn = n;
    while (drawn > 1 && xs[drawn - 2] == xs[n - 1] && ys[drawn - 2] == ys[n - 1]) --drawn;
    const StepBox box{static_cast<int>(target.left), static_cast<int>(target.top), static_cast<int>(target.right),
                      static_cast<int>(target.bottom), static_cast<int>(target.stride)};
    // Room for the pixels of every line and a full store of eight lanes beyond.
    int32_t pixels[kMostSorted * kStepChunk + 16];
    int others[kStepChunk + 16];
    for (int first = 0; first < drawn; first += kStepChunk) {
        const int last = std::min(drawn, first + kStepChunk);
        StepSort sort{pixels, others};
        if (first == 0) sort.others[sort.otherCount++] = 0;  // from the pen
        SortSteps(xs, ys, std::max(first, 1), last, box, sort);
        const int pixelCount = sort.pixelCount, otherCount = sort.otherCount;
        for (int k = 0; k < pixelCount; ++k) target.bits[pixels[k]] = target.on;
        for (int k = 0; k < otherCount; ++k) {
            const int i = others[k];
            const Point from = i == 0 ? pen_ : Point{xs[i - 1], ys[i - 1]};
            const Point to{xs[i], ys[i]};
            target.Line(from, to, target.Inside(from), target.Inside(to), &sink);
        }
    }
    pen_ = {xs[n - 1], ys[n - 1]};
}

template <int N, class V>
void RasterCanvas::SolidRuns(const V* xs, const V* ys, int n)
{
    // Each stretch keeps its own first and last point, so a run split
    // between two of them still draws the same.
    V columnX[N], columnY[N], rowX[N], rowY[N];
    const bool always = runs_ == Runs::Always;
    if (always || ColumnRunsPay(xs, n)) {
        n = ReduceColumnRuns(xs, ys, n, columnX, columnY);
        xs = columnX;
        ys = columnY;
    }
    if (always || ColumnRunsPay(ys, n)) {
        n = ReduceColumnRuns(ys, xs, n, rowY, rowX);
        xs = rowX;
        ys = rowY;
    }
    if constexpr (std::is_same_v<V, int>) {
        SolidSteps(xs, ys, n);
    } else {
        SolidPolyline(n, [xs, ys](int i) { return Point{xs[i], ys[i]}; });
    }
}

void RasterCanvas::PenLine(Point from, Point to)
{
    // The pen's square of w pixels from (x − w/2, y − w/2) reaches the
    // picture from centres this far outside it.
    const int w = penWidth_;
    const int width = image_.width(), height = image_.height();
    const Coord before = w - 1 - w / 2, after = w / 2;
    Walk walk = Visible(from, to, {-before, -before, width - 1 + after, height - 1 + after});
    const uint32_t on = ToRgb(penColour_), off = ToRgb(brushColour_);
    const bool dotted = penStyle_ == PenStyle::Dot;
    for (Coord k = 0; k < walk.count; ++k, walk.Step()) {
        // The dots count from the start of the line, seen or not.
        const uint32_t rgb = dotted && ((walk.first + k) & 1) ? off : on;
        const int x0 = static_cast<int>(walk.x - after), y0 = static_cast<int>(walk.y - after);
        for (int y = std::max(y0, 0); y < std::min(y0 + w, height); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x) line[x] = rgb;
        }
    }
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom)
{
    const uint32_t rgb = ToRgb(brushColour_);
    for (int y = std::max(top, 0); y < std::min(bottom, image_.height()); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
        std::fill(line + std::clamp(left, 0, image_.width()), line + std::clamp(right, 0, image_.width()), rgb);
    }
}

void RasterCanvas::TextOut(int x, int y, const std::string& text)
{
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(font_);
    FillRect(x, y, x + metrics.horizontalAdvance(s), y + metrics.height());
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing, true);  // texts only: lines keep their exact pixels
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(ToRgb(fontColour_)));
    painter.drawText(x, y + metrics.ascent(), s);
}

int RasterCanvas::TextWidth(const std::string& text)
{
    return QFontMetrics(font_).horizontalAdvance(QString::fromStdString(text));
}

int RasterCanvas::TextHeight(const std::string&)
{
    return QFontMetrics(font_).height();
}

void RasterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen{QColor::fromRgb(ToRgb(penColour_))};
    pen.setWidth(penWidth_);
    if (penStyle_ == PenStyle::Dot) {
        // One pixel on, one off, the gaps in the brush colour as on lines.
        pen.setDashPattern({1, 1});
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor::fromRgb(ToRgb(brushColour_)));
    }
    painter.setPen(pen);
    painter.setBrush(QColor::fromRgb(ToRgb(brushColour_)));
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void RasterCanvas::Polygon(const std::vector<Point>& points)
{
    if (points.empty()) return;
    constexpr Coord kQtRange = Coord{1} << 30;
    QPolygon polygon;
    for (const Point& p : points)
        polygon << QPoint(static_cast<int>(std::clamp(p.x, -kQtRange, kQtRange)),
                          static_cast<int>(std::clamp(p.y, -kQtRange, kQtRange)));
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(ToRgb(brushColour_)));
        painter.drawPolygon(polygon);
    }
    // The outline through the canvas's own lines, with the pen as set; the
    // pen position stays where it was.
    const Point kept = pen_;
    pen_ = Hold(points.front());
    PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
    LineTo(points.front().x, points.front().y);
    pen_ = kept;
}

void UseStepLanes(int lanes)
{
#ifdef TREVALON_WIDE_STEPS
    stepLanes = lanes;
#else
    (void)lanes;
#endif
}

int StepLanes()
{
#ifdef TREVALON_WIDE_STEPS
    const int lanes = std::min(stepLanes.load(std::memory_order_relaxed), StepLanesHere());
    return lanes >= 16 ? 16 : lanes >= 8 ? 8 : 1;
#else
    return 1;
#endif
}

bool DrawSeries(RasterCanvas& canvas, const std::vector<TColor>& colours,
                const std::function<void(ICanvas& c, int series)>& draw, const std::function<bool(int done)>& progress)
{
    const int count = static_cast<int>(colours.size());
    const int cores = std::min(CoreCount(), count);
    constexpr int kMostSeries = 0xFFFFFF;  // numbered in a pixel's 24 colour bits
    if (cores <= 1 || count > kMostSeries || canvas.GetPenStyle() != PenStyle::Solid || canvas.PenWidth() != 1) {
        for (int s = 0; s < count; ++s) {
            canvas.SetPenColor(colours[static_cast<size_t>(s)]);
            draw(canvas, s);
            if (!progress(s + 1)) return false;
        }
        return true;
    }
    // A solid one-pixel line covers the same pixels whatever its colour, and
    // each of its writes replaces the pixel. So each thread draws its series
    // into a layer of its own, in 1 + the series' number; a thread's series
    // come in increasing order, so a layer's pixel holds the last of them
    // over it. The highest number over a pixel in any layer is the series
    // that wrote it last one after another: the pixel takes its colour.
    const int width = canvas.Image().width(), height = canvas.Image().height();
    std::vector<std::unique_ptr<RasterCanvas>> layers;
    for (int t = 0; t < cores; ++t) {
        layers.push_back(std::make_unique<RasterCanvas>(width, height));
        layers.back()->Image().fill(0u);
        layers.back()->SetRunReduction(canvas.RunReduction());
        const RasterCanvas::Clip clip = canvas.LineClip();
        layers.back()->SetLineClip(clip.left, clip.top, clip.right, clip.bottom);
    }
    // The pen after each series that moved it.
    std::vector<std::optional<Point>> ends(colours.size());
    const bool complete = RunOnCores(
        count, cores,
        [&](int s, int thread) {
            RasterCanvas& layer = *layers[static_cast<size_t>(thread)];
            layer.SetPenColor(FromRgb(static_cast<uint32_t>(s) + 1));
            const uint64_t moves = layer.PenMoves();
            draw(layer, s);
            if (layer.PenMoves() != moves) ends[static_cast<size_t>(s)] = layer.PenPos();
        },
        progress);
    if (!complete) return false;
    std::vector<uint32_t> rgb(colours.size());
    std::transform(colours.begin(), colours.end(), rgb.begin(), ToRgb);
    std::vector<const uint32_t*> rows(layers.size());
    for (int y = 0; y < height; ++y) {
        for (size_t t = 0; t < layers.size(); ++t)
            rows[t] = reinterpret_cast<const uint32_t*>(std::as_const(layers[t]->Image()).scanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(canvas.Image().scanLine(y));
        for (int x = 0; x < width; ++x) {
            uint32_t last = 0;
            for (const uint32_t* row : rows) last = std::max(last, row[x] & 0xFFFFFFu);
            if (last) out[x] = rgb[last - 1];
        }
    }
    canvas.SetPenColor(colours.back());
    // Where the last series that moved the pen left it; if none did, where it was.
    const auto last = std::find_if(ends.rbegin(), ends.rend(), [](const auto& end) { return end.has_value(); });
    if (last != ends.rend()) canvas.MoveTo((*last)->x, (*last)->y);
    return true;
}

}  // namespace trevalon
