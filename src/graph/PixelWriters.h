#pragma once
// The loops that write a solid one-pixel line's pixels into 32-bit rows:
// the walk of LineGeometry.h, done with as little per pixel as can be.

#include "graph/LineGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace trevalon {

// Lines up to this long find their minor steps by a fixed-point product:
// with mul = ceil(2^32 / 2a), floor(N · mul / 2^32) = floor(N / 2a) for
// every N ≤ 2ab + a, since N · (mul · 2a − 2^32) < 4a³ ≤ 2^32.
inline constexpr Coord kFixedMax = 1024;
inline constexpr int kFixedShift = 32;

inline constexpr std::array<uint64_t, kFixedMax + 1> kFixedMul = [] {
    std::array<uint64_t, kFixedMax + 1> mul{};
    for (uint64_t a = 1; a <= kFixedMax; ++a) mul[a] = ((uint64_t{1} << kFixedShift) + 2 * a - 1) / (2 * a);
    return mul;
}();

// A stretch wholly inside the picture in one colour, no pattern, one pixel wide.
inline void SolidWalk(uint32_t* bits, ptrdiff_t stride, const Walk& w, uint32_t on)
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
inline constexpr int kShortReach = 7;
inline constexpr int kShortSide = 2 * kShortReach + 1;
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

}  // namespace trevalon
