#include "Picking.h"

#include "graph/GraphModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace trevalon {

float PixelToValue(PickAxis axis, int px, const GraphModel& graph)
{
    const bool horizontal = axis == PickAxis::Horizontal;
    const double v = horizontal ? graph.VValueX : graph.VValueY;
    const int pitch = (horizontal ? graph.WidthX : graph.HeightY) / 4;
    // Pixels from the origin, rightwards and upwards; in double, so no pixel
    // or origin can overflow.
    const double offset = horizontal ? static_cast<double>(px) - graph.OriginX
                                     : static_cast<double>(graph.OriginY) - px;
    if (pitch == 0) return static_cast<float>(-2 * v);
    return static_cast<float>(-2 * v + offset * v / pitch);
}

float TwoPixelSpan(PickAxis axis, int px, const GraphModel& graph)
{
    const int from = std::min(px, INT_MAX - 2);  // px + 2 stays an int
    return std::fabs(PixelToValue(axis, from + 2, graph) - PixelToValue(axis, from, graph));
}

std::optional<int> FindClickedSample(float xv, float yv, float tx, float ty, DrawnSamples samples)
{
    for (int i = 0; i < samples.n; ++i) {
        if (std::fabs(samples.x[i] - xv) <= tx && std::fabs(samples.y[i] - yv) < ty) return i;
    }
    return std::nullopt;
}

}  // namespace trevalon
