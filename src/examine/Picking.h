#pragma once
// Point picking on the main window's graph: a pixel back to a value, and the
// drawn sample under a click.

#include <optional>

namespace trevalon {

class GraphModel;

enum class PickAxis { Horizontal, Vertical };

// The value at pixel px of the axis, by the inverse of the graph's mapping
// for the axes the main window draws: linear, four divisions, starting at
// −2 × the value per division. Worked in double, returned in single
// precision. An axis shorter than four pixels has no span: every pixel
// reads the start value.
float PixelToValue(PickAxis axis, int px, const GraphModel& graph);

// The value span of two pixels on the axis from px: |value(px + 2) − value(px)|,
// the tolerance of a click.
float TwoPixelSpan(PickAxis axis, int px, const GraphModel& graph);

// The drawn samples of the step window: n pairs, in data order.
struct DrawnSamples {
    const float* x;
    const float* y;
    int n;
};

// Index of the first drawn sample with |x − xv| ≤ tx and |y − yv| < ty (the
// horizontal bound counts as inside, the vertical as outside): the earliest
// in the box, not the nearest.
std::optional<int> FindClickedSample(float xv, float yv, float tx, float ty, DrawnSamples samples);

}  // namespace trevalon
