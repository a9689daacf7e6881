/*
 * Translates a click in the graph into the sample under it and words a readout for a sample.
 * SampleUnder turns the pixel into axis values and two pixels into tolerances, then
 * FindClickedSample searches the drawn samples in those units. Both conversions go through
 * PixelToValue, so they follow the same scale.
 */
#include "Picking.h"

#include "graph/GraphModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace trevalon {

float PixelToValue(PickAxis axis, int px, const GraphModel& graph)
{
    const bool horizontal = axis == PickAxis::Horizontal;
    const GraphModel::ViewAxis& view = horizontal ? graph.ViewX : graph.ViewY;
    const double v = view.on ? view.step : horizontal ? graph.VValueX : graph.VValueY;
    // The zero-centred scale starts two divisions below 0; a fitted or
    // zoomed view says where it starts.
    const double start = view.on ? view.start : -2 * v;
    // At least one division, so the pitch below never divides by zero.
    const int grids = view.on ? std::max(horizontal ? graph.NGridX : graph.NGridY, 1) : 4;
    // Whole pixels: a width of 403 over 4 divisions gives 100.
    const int pitch = (horizontal ? graph.WidthX : graph.HeightY) / grids;
    // Pixels from the origin, rightwards and upwards; in double, so no pixel
    // or origin can overflow.
    const double offset = horizontal ? static_cast<double>(px) - graph.OriginX
                                     : static_cast<double>(graph.OriginY) - px;
    // Fewer pixels than divisions leave no scale, so every pixel reads as the start.
    if (pitch == 0) return static_cast<float>(start);
    // With 5 per division, a pitch of 100 and a start of -10, an offset of 250 pixels gives 2.5.
    return static_cast<float>(start + offset * v / pitch);
}

float TwoPixelSpan(PickAxis axis, int px, const GraphModel& graph)
{
    const int from = std::min(px, INT_MAX - 2);  // px + 2 stays an int
    // The absolute value is needed because vertical values fall as pixels grow.
    return std::fabs(PixelToValue(axis, from + 2, graph) - PixelToValue(axis, from, graph));
}

std::optional<int> FindClickedSample(float xv, float yv, float tx, float ty, DrawnSamples samples)
{
    for (int i = 0; i < samples.n; ++i) {
        // The first match in drawing order wins, not the nearest. The vertical test is strict, so
        // a zero ty matches nothing, while a zero tx still matches an equal x.
        if (std::fabs(samples.x[i] - xv) <= tx && std::fabs(samples.y[i] - yv) < ty) return i;
    }
    return std::nullopt;
}

std::optional<int> SampleUnder(int px, int py, const GraphModel& graph, DrawnSamples samples)
{
    const float xv = PixelToValue(PickAxis::Horizontal, px, graph);
    const float yv = PixelToValue(PickAxis::Vertical, py, graph);
    const float tx = TwoPixelSpan(PickAxis::Horizontal, px, graph);
    const float ty = TwoPixelSpan(PickAxis::Vertical, py, graph);
    return FindClickedSample(xv, yv, tx, ty, samples);
}

std::string SampleReadout(int data, const ChannelReading& vertical, const ChannelReading& horizontal)
{
    auto reading = [](const ChannelReading& r) {
        std::string t = r.name + " " + r.value;
        // An empty unit adds no trailing space.
        if (!r.unit.empty()) t += " " + r.unit;
        return t;
    };
    return "データ " + std::to_string(data) + "　" + reading(vertical) + " / " + reading(horizontal);
}

}  // namespace trevalon
