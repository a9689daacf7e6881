#pragma once
// Zoomed in, the samples of a series apart enough to be told one from
// another: each gets a small square in the pen's colour, and a click on
// the line between two picks the nearer one.

#include "graph/Canvas.h"
#include "graph/GraphModel.h"

#include <optional>

namespace trevalon {

// Pixels, as drawn, a sample lies at least from its neighbours to be marked.
inline constexpr int kMarkerSpacing = 6;
// Pixels a click may lie from the line between two samples (a click on a
// sample may lie two from it).
inline constexpr double kPickTolerance = 2;

// A 5 × 5 square on each sample of the n (x, y) that lies in the plot area
// at least kMarkerSpacing pixels from the samples before and after it.
void DrawSampleMarkers(const GraphModel& graph, ICanvas& canvas, int n, const float* x, const float* y);

// The sample, of the first segment between consecutive samples that passes
// within tolerance pixels of (px, py), nearer to it; none when no segment
// does.
std::optional<int> SampleOnSegment(int px, int py, const GraphModel& graph, int n, const float* x, const float* y,
                                   double tolerance);

}  // namespace trevalon
