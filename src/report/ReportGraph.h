#pragma once
// The graph of one stretch of changed samples, drawn by the main window's
// own frame and series drawing (GraphModel) on any canvas: the channel's
// values around the stretch against their data numbers as loaded, the
// original grey and dashed under the corrected series in the channel's colour,
// the changed samples marked. A deleted data leaves a gap in the corrected
// series only.

#include "graph/Canvas.h"
#include "report/ReportFacts.h"

namespace trevalon {

class TMeasureSet;

// The picture's size in its own pixels (a tenth of a millimetre on the page)
// and its font's pixel height.
inline constexpr int kGraphWidth = 1800;
inline constexpr int kGraphHeight = 1000;
inline constexpr int kGraphFontPixels = 28;

// The data shown around a stretch, numbered as loaded: first .. last.
struct TGraphWindow {
    int first = 0, last = 0;
};
TGraphWindow WindowAround(const TReportStretch& stretch, int loadedData);

// What was drawn, for the caption and the tests.
struct TGraphDrawn {
    int originals = 0;  // points of the original series
    int corrected = 0;  // points of the corrected series
    int marked = 0;     // changed samples in the window
    int markers = 0;    // markers drawn (one a few pixels at the most)
};

TGraphDrawn DrawStretchGraph(const TMeasureSet& set, const TReportStretch& stretch, ICanvas& canvas);

}  // namespace trevalon
