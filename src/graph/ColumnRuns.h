#pragma once
// Fewer points for the same solid one-pixel polyline. Consecutive points in
// one pixel column only draw a vertical run between their lowest and highest
// row, so such a run keeps its first point, its two extremes and its last
// point. Lines leave out their end pixel: the pixels drawn, and where the
// pen ends, stay exactly as they were. Rows likewise, with x and y swapped.
// Not for dotted or wide pens, whose pattern and squares follow every point.

#include "graph/Canvas.h"

namespace trevalon {

// The polyline from the pen through (xs[i], ys[i]), i < n, as at most n
// points in outX, outY (which must not overlap the input); returns how many.
// The first and the last point stay first and last. Runs in one row: pass
// ys, xs and outY, outX.
int ReduceColumnRuns(const int* xs, const int* ys, int n, int* outX, int* outY);
int ReduceColumnRuns(const Coord* xs, const Coord* ys, int n, Coord* outX, Coord* outY);

// Whether the reduction pays for these points, judged by their first
// steps: finding runs costs more than drawing the few points it saves
// unless most steps stay in the column.
bool ColumnRunsPay(const int* xs, int n);
bool ColumnRunsPay(const Coord* xs, int n);

}  // namespace trevalon
