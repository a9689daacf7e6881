/*
 * Picks round axis scales from a data range, and turns pointer actions into a zoomed or panned
 * view of them. Wheel, Box and Pan convert pixels into fractions of the plot area and move the two
 * stored parts, and each result passes through Hold, which bounds its width and position. Apply
 * later turns a part back into the start and step that the graph maps with.
 */
#include "GraphView.h"

#include "graph/NiceSteps.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trevalon {

namespace {

// How far the view may go: a millionth of the automatic span at the
// closest, a thousand spans at the widest, and within a million spans of it.
constexpr double kNarrowest = 1e-6;
constexpr double kWidest = 1e3;
constexpr double kFarthest = 1e6;

}  // namespace

AxisScale FittedScale(int divisions, double smallest, double greatest)
{
    divisions = std::max(divisions, 1);
    if (greatest < smallest) std::swap(smallest, greatest);
    if (!(greatest > smallest)) {
        const double half = smallest == 0 ? 1 : std::fabs(smallest) / 20;
        smallest -= half;
        greatest += half;
    }
    AxisScale found{};
    // Each candidate overwrites found, so the one that ends the search is the one left there. For
    // 0.3 to 9.7 on 5 divisions, step 1 reaches only 5, while step 2 starts at 0, reaches 10 and
    // is taken.
    const bool fits = std::isfinite(FirstNiceStep(1e-10, [&](double c, double q) {
        // The step and start as the graph keeps them, in single precision.
        const auto step = static_cast<float>(c * q);
        auto start = static_cast<float>(std::floor(smallest / step) * step);
        if (!std::isfinite(step) || !std::isfinite(start)) return false;
        // Rounded up past the smallest value, the start would put it below the frame.
        if (start > smallest) start = std::nextafter(start, -HUGE_VALF);
        found = {start, step};
        return start + divisions * static_cast<double>(step) >= greatest;
    }));
    if (fits) return found;
    return {static_cast<float>(smallest), static_cast<float>((greatest - smallest) / divisions)};
}

PlotArea PlotAreaOf(const GraphModel& graph)
{
    const int nx = std::max(graph.NGridX, 1), ny = std::max(graph.NGridY, 1);
    // Whole pixels per division: a width of 250 on 4 divisions gives 4 * 62 = 248.
    return {graph.OriginX, graph.OriginY, nx * (graph.WidthX / nx), ny * (graph.HeightY / ny)};
}

void TGraphView::Zoom(Part& part, double at, double factor)
{
    // The value under the pointer stays put: at 0.25 with factor 0.5, 0 .. 1 becomes 0.125 ..
    // 0.625, whose quarter point is still 0.25.
    const double point = part.lo + at * (part.hi - part.lo);
    part.lo = point + (part.lo - point) * factor;
    part.hi = point + (part.hi - point) * factor;
    Hold(part);
}

void TGraphView::Hold(Part& part)
{
    // An infinite width is clamped to kWidest, but a NaN passes through and is replaced below.
    double width = std::clamp(part.hi - part.lo, kNarrowest, kWidest);
    if (!std::isfinite(width)) width = 1;
    double middle = (part.lo + part.hi) / 2;
    if (!std::isfinite(middle)) middle = 0.5;
    middle = std::clamp(middle, -kFarthest, kFarthest);
    part.lo = middle - width / 2;
    part.hi = middle + width / 2;
}

void TGraphView::Wheel(const PlotArea& area, int px, int py, double factor, bool horizontal, bool vertical)
{
    if (area.width <= 0 || area.height <= 0 || !(factor > 0)) return;
    if (horizontal) Zoom(x_, static_cast<double>(px - area.left) / area.width, factor);
    if (vertical) Zoom(y_, static_cast<double>(area.bottom - py) / area.height, factor);
}

bool TGraphView::Box(const PlotArea& area, int x0, int y0, int x1, int y1)
{
    if (area.width <= 0 || area.height <= 0) return false;
    if (std::abs(x1 - x0) < 3 || std::abs(y1 - y0) < 3) return false;
    auto narrow = [](Part& part, double a, double b) {
        if (a > b) std::swap(a, b);
        const double width = part.hi - part.lo;
        part = {part.lo + a * width, part.lo + b * width};
        Hold(part);
    };
    narrow(x_, static_cast<double>(x0 - area.left) / area.width, static_cast<double>(x1 - area.left) / area.width);
    narrow(y_, static_cast<double>(area.bottom - y0) / area.height,
           static_cast<double>(area.bottom - y1) / area.height);
    return true;
}

void TGraphView::Pan(const PlotArea& area, int dx, int dy)
{
    if (area.width <= 0 || area.height <= 0) return;
    // Dragging right shows lower values: 50 of 250 pixels moves 0 .. 1 to -0.2 .. 0.8. Rows grow
    // downwards, so dy keeps its sign.
    const double sx = -static_cast<double>(dx) / area.width * (x_.hi - x_.lo);
    const double sy = static_cast<double>(dy) / area.height * (y_.hi - y_.lo);
    x_ = {x_.lo + sx, x_.hi + sx};
    y_ = {y_.lo + sy, y_.hi + sy};
    Hold(x_);
    Hold(y_);
}

GraphModel::ViewAxis TGraphView::Apply(const Part& part, float start, float step, int divisions)
{
    const double span = static_cast<double>(step) * std::max(divisions, 1);
    if (part == Part{}) return {true, start, step, false};
    // The division count stays and the step shrinks: part 0.25 .. 0.75 of start 0, step 2 and 5
    // divisions gives start 2.5, step 1.
    return {true, start + part.lo * span, step * (part.hi - part.lo), true};
}

}  // namespace trevalon
