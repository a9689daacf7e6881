#pragma once
// What the chart drawing needs of a drawing surface. The rasteriser
// (graph/Raster) draws every pixel where the mapping puts it, the toolkit's
// canvas over a QImage adds its texts; a vector canvas (a PDF or SVG page)
// can take their place, since the drawing logic only sees this.

#include "data/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trevalon {

// Dot: one pixel on, one off, the gaps in the brush colour. Dash: dashes
// with gaps left as they were (what is under them shows), the pattern going
// on from line to line of one polyline and starting again at MoveTo.
enum class PenStyle { Solid, Dot, Dash };

// Pixel coordinates of line ends: far-off data map far outside the picture,
// and a line towards such a point must keep its direction.
using Coord = std::int64_t;

struct Point {
    Coord x;
    Coord y;
};

// Line ends lie within ±kFarLimit on both axes; a canvas holds coordinates
// beyond it to the limit, so callers bring such ends in along their line.
inline constexpr Coord kFarLimit = Coord{1} << 60;

class ICanvas {
public:
    virtual ~ICanvas() = default;

    virtual void SetPenColor(TColor colour) = 0;
    virtual TColor PenColor() const = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual int PenWidth() const = 0;
    virtual void SetPenStyle(PenStyle style) = 0;
    virtual PenStyle GetPenStyle() const = 0;
    virtual void SetBrushColor(TColor colour) = 0;
    virtual TColor BrushColor() const = 0;
    // Lines draw only inside [left, right) × [top, bottom), which is what a
    // zoomed graph keeps its series in; fills, texts and shapes are not
    // clipped. ClearLineClip lets lines reach everywhere again.
    virtual void SetLineClip(int left, int top, int right, int bottom) = 0;
    virtual void ClearLineClip() = 0;

    virtual void MoveTo(Coord x, Coord y) = 0;
    // From the pen position to (x, y), which becomes the pen position; the
    // end pixel itself is left for the next line. A line covers the same
    // pixels wherever its ends lie, inside the picture or not.
    virtual void LineTo(Coord x, Coord y) = 0;
    // LineTo through each of n points in turn.
    virtual void PolylineTo(const Point* points, int n)
    {
        for (int i = 0; i < n; ++i) LineTo(points[i].x, points[i].y);
    }
    // The same with the points as columns xs and rows ys: a series mapped
    // in bulk.
    virtual void PolylineTo(const int* xs, const int* ys, int n)
    {
        for (int i = 0; i < n; ++i) LineTo(xs[i], ys[i]);
    }
    // Fills [left, right) × [top, bottom) with the brush.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // UTF-8 text with its top-left corner at (x, y), on an opaque background
    // of the brush colour.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // Filled with the brush and outlined with the pen, its style included.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void Polygon(const std::vector<Point>& points) = 0;
};

}  // namespace trevalon
