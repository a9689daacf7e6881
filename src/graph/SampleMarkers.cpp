/*
 * Maps samples to whole pixels through the graph and does all its measuring there, for drawing and
 * picking alike. Both functions walk the samples in order and carry each mapped point over to the
 * next step, so none is mapped twice. A sample that maps to no pixel is neither marked nor an end
 * of a segment that can be picked.
 */
#include "SampleMarkers.h"

#include "graph/GraphView.h"

#include <algorithm>
#include <cmath>

namespace trevalon {

namespace {

struct Pixel {
    bool on = false;  // mapped to a pixel at all
    int x = 0, y = 0;
};

Pixel PixelOf(const GraphModel& graph, float x, float y)
{
    Pixel p;
    p.on = graph.MapX(x, p.x) && graph.MapY(y, p.y);
    return p;
}

// An unmapped neighbour counts as apart, so the first and last samples can be marked too. Offsets
// (4, 4) give 32 < 36, too near; (6, 0) gives 36, apart.
bool Apart(const Pixel& a, const Pixel& b)
{
    if (!a.on || !b.on) return true;
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy >= static_cast<double>(kMarkerSpacing) * kMarkerSpacing;
}

}  // namespace

void DrawSampleMarkers(const GraphModel& graph, ICanvas& canvas, int n, const float* x, const float* y)
{
    const PlotArea area = PlotAreaOf(graph);
    Pixel before, here = n > 0 ? PixelOf(graph, x[0], y[0]) : Pixel{};
    for (int i = 0; i < n; ++i) {
        const Pixel after = i + 1 < n ? PixelOf(graph, x[i + 1], y[i + 1]) : Pixel{};
        const bool inside = here.on && here.x >= area.left && here.x <= area.left + area.width &&
                            here.y <= area.bottom && here.y >= area.bottom - area.height;
        if (inside && Apart(here, before) && Apart(here, after)) {
            for (int r = -2; r <= 2; ++r) {
                canvas.MoveTo(here.x - 2, here.y + r);
                // Ends at x + 3 to cover five pixels, x − 2 to x + 2: a line leaves out its end
                // point.
                canvas.LineTo(here.x + 3, here.y + r);
            }
        }
        before = here;
        here = after;
    }
}

std::optional<int> SampleOnSegment(int px, int py, const GraphModel& graph, int n, const float* x, const float* y,
                                   double tolerance)
{
    Pixel a = n > 0 ? PixelOf(graph, x[0], y[0]) : Pixel{};
    for (int i = 0; i + 1 < n; ++i) {
        const Pixel b = PixelOf(graph, x[i + 1], y[i + 1]);
        if (a.on && b.on) {
            // The nearest point of the segment to the click, as a share t of it.
            const double sx = static_cast<double>(b.x) - a.x, sy = static_cast<double>(b.y) - a.y;
            const double cx = static_cast<double>(px) - a.x, cy = static_cast<double>(py) - a.y;
            const double length = sx * sx + sy * sy;
            // Two samples on one pixel give length 0; t = 0 avoids the division.
            const double t = length > 0 ? std::clamp((cx * sx + cy * sy) / length, 0.0, 1.0) : 0.0;
            const double dx = cx - t * sx, dy = cy - t * sy;
            if (dx * dx + dy * dy <= tolerance * tolerance) return t <= 0.5 ? i : i + 1;
        }
        a = b;
    }
    return std::nullopt;
}

}  // namespace trevalon
