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

// The stretch of the line from p0 to p1 whose pixels lie in the box, with
// the stepping state the whole line has there (count 0 when none does).
Walk Visible(Point p0, Point p1, const Box& box);

}  // namespace trevalon
