#pragma once
// What the main window's graph shows beyond the automatic scales: the scale
// mode, and the user's zoom and pan as a part of the automatic scales. A
// view is kept as fractions of the automatic span of each axis, so that
// every channel's own horizontal scale zooms alike about the same place on
// the screen.

#include "graph/GraphModel.h"

namespace trevalon {

enum class ScaleMode { ZeroCentred, DataRange };

// The first division's value and the value per division.
struct AxisScale {
    float start;
    float step;
};

// The scale that runs over smallest .. greatest on divisions of a nice
// step (1, 2, 2.5 or 5 times a power of ten) starting at a multiple of it.
// A single value gets a span of a tenth of its size about it (1 about 0).
// Values that are not finite are ignored by the caller; both must be finite.
AxisScale FittedScale(int divisions, double smallest, double greatest);

// The plot area of a graph in pixels: its grid's width and height.
struct PlotArea {
    int left;
    int bottom;
    int width;
    int height;
};
PlotArea PlotAreaOf(const GraphModel& graph);

class TGraphView {
public:
    // The part of the automatic span shown: 0 .. 1 is all of it.
    struct Part {
        double lo = 0;
        double hi = 1;
        bool operator==(const Part&) const = default;
    };

    bool Whole() const { return x_ == Part{} && y_ == Part{}; }
    const Part& X() const { return x_; }
    const Part& Y() const { return y_; }
    void Reset() { x_ = y_ = Part{}; }

    // factor < 1 zooms in, about pixel (px, py); only the axes asked for.
    void Wheel(const PlotArea& area, int px, int py, double factor, bool horizontal, bool vertical);
    // The box between two corners fills the area; a box narrower than
    // three pixels either way is taken for a slip and changes nothing.
    // Returns whether the view changed.
    bool Box(const PlotArea& area, int x0, int y0, int x1, int y1);
    // The picture moved by (dx, dy) pixels: the content follows the pointer.
    void Pan(const PlotArea& area, int dx, int dy);

    // An automatic scale narrowed to the view, as the graph maps it.
    GraphModel::ViewAxis ApplyX(float start, float step, int divisions) const
    {
        return Apply(x_, start, step, divisions);
    }
    GraphModel::ViewAxis ApplyY(float start, float step, int divisions) const
    {
        return Apply(y_, start, step, divisions);
    }

private:
    static GraphModel::ViewAxis Apply(const Part& part, float start, float step, int divisions);
    static void Zoom(Part& part, double at, double factor);
    static void Hold(Part& part);
    Part x_, y_;
};

}  // namespace trevalon
