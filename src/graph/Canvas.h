#pragma once
// What the chart drawing needs of a drawing surface. The toolkit provides
// the real one over a QImage; the drawing logic only sees this.

#include "data/Color.h"

#include <string>
#include <vector>

namespace trevalon {

enum class PenStyle { Solid, Dot };

struct Point {
    int x;
    int y;
};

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

    virtual void MoveTo(int x, int y) = 0;
    // From the pen position to (x, y), which becomes the pen position; the
    // end pixel itself is left for the next line.
    virtual void LineTo(int x, int y) = 0;
    // LineTo through each of n points in turn.
    virtual void PolylineTo(const Point* points, int n)
    {
        for (int i = 0; i < n; ++i) LineTo(points[i].x, points[i].y);
    }
    // Fills [left, right) × [top, bottom) with the brush.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // UTF-8 text with its top-left corner at (x, y), on an opaque background
    // of the brush colour.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // Filled with the brush and outlined with the pen.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void Polygon(const std::vector<Point>& points) = 0;
};

}  // namespace trevalon
