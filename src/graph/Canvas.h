#pragma once
// What the chart drawing needs of a drawing surface. The toolkit provides
// the real one over a QImage; the drawing logic only sees this.

#include "data/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trevalon {

enum class PenStyle { Solid, Dot };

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
    // A dotted line leaves its gaps in the brush colour.
    virtual void SetPenStyle(PenStyle style) = 0;
    virtual PenStyle GetPenStyle() const = 0;
    virtual void SetBrushColor(TColor colour) = 0;
    virtual TColor BrushColor() const = 0;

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
