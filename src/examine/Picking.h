#pragma once
// Point picking on the main window's graph: a pixel back to a value, and the
// drawn sample under a click.

#include <optional>
#include <string>

namespace trevalon {

class GraphModel;

enum class PickAxis { Horizontal, Vertical };

// The value at pixel px of the axis, by the inverse of the graph's mapping
// for the axes the main window draws: linear, four divisions, starting at
// −2 × the value per division; or, when the axis has a view, the view's
// start and step over the graph's divisions. Worked in double, returned in
// single precision. An axis shorter than its divisions has no span: every
// pixel reads the start value.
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

// The drawn sample under pixel (px, py) of the graph: the values of the
// pixel and their two-pixel tolerances, as a click reads them.
std::optional<int> SampleUnder(int px, int py, const GraphModel& graph, DrawnSamples samples);

// One channel's reading at a sample: name, value text and unit, UTF-8.
struct ChannelReading {
    std::string name;
    std::string value;
    std::string unit;
};

// The hover readout of sample data: "データ d　name value unit / …", the
// vertical channel first, as the clicked-point window lists them.
std::string SampleReadout(int data, const ChannelReading& vertical, const ChannelReading& horizontal);

}  // namespace trevalon
