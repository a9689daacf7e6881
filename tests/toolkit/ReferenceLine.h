#pragma once
// The plain line loop that the canvas's lines must match pixel for pixel.

#include "graph/Canvas.h"

#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace trevalon::test {

// The plain line loop over the whole line, wherever it runs, each pixel
// stamped with the pen's square and clipped on its own.
inline void ReferenceLine(QImage& image, Point p0, Point p1, uint32_t on, uint32_t off, bool dotted, int width)
{
    const Coord dx = std::abs(p1.x - p0.x), sx = p0.x < p1.x ? 1 : -1;
    const Coord dy = -std::abs(p1.y - p0.y), sy = p0.y < p1.y ? 1 : -1;
    Coord err = dx + dy, x = p0.x, y = p0.y;
    for (Coord step = 0; x != p1.x || y != p1.y; ++step) {
        for (Coord yy = y - width / 2; yy < y - width / 2 + width; ++yy) {
            for (Coord xx = x - width / 2; xx < x - width / 2 + width; ++xx) {
                if (xx >= 0 && xx < image.width() && yy >= 0 && yy < image.height())
                    reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(yy)))[xx] =
                        dotted && (step & 1) ? off : on;
            }
        }
        const Coord e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace trevalon::test
