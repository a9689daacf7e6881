#pragma once
// Where a line's pixels lie: the walk of the rasteriser along a line from
// one pixel centre to another, and the stretch of it inside a box. Clipping
// changes no pixel: the stretch keeps the stepping the whole line has there.

#include "graph/Canvas.h"

#include <algorithm>

namespace trevalon {

// Coordinates beyond ±kFarLimit are held at it.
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

// The whole line from p0 to p1 (ends within ±kFarLimit).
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

namespace detail {

// Products of two line lengths need more than 64 bits.
__extension__ typedef __int128 Wide;

inline Wide FloorDiv(Wide a, Wide b)  // b > 0
{
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

inline Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

}  // namespace detail

// The stretch of the line from p0 to p1 whose pixels lie in the box, with
// the stepping state the whole line has there (count 0 when none does).
// Inline: the series' clipped lines meet it in their loop.
inline Walk Visible(Point p0, Point p1, const Box& box)
{
    using detail::Wide;
    using detail::FloorDiv;
    using detail::CeilDiv;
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

}  // namespace trevalon
