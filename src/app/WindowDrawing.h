#pragma once
// The drawing of a window of data, with no window: the numbers of the
// window (WindowNumbers) → the scales (the common channel's vertical one,
// each plotted channel's own horizontal one, zero-centred or fitted) → the
// view (zoom and pan) → the frame → the series, on any canvas. The main
// window draws its graph with it; a report can draw the same graphs on a
// vector canvas.

#include "app/StepWindow.h"
#include "graph/GraphModel.h"
#include "graph/GraphView.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace trevalon {

class IChangedRows;
class TMeasureSet;

// What a drawing of a window shows.
struct TWindowPlan {
    const TMeasureSet& data;
    // The window's numbers, kept from one drawing to the next: what they
    // hold already is not converted again.
    WindowNumbers& numbers;
    int first = 1;  // the window: data first .. first + count − 1
    int count = 0;
    int common = 0;  // the vertical axis' channel
    // The channels of the window, first to last; all but the common one are
    // plotted, in turn. One channel has its frame drawn again with its own
    // scale and title.
    int firstChannel = 0;
    int lastChannel = 0;
    ScaleMode mode = ScaleMode::ZeroCentred;
    const TGraphView& view;
    // When given, each plotted channel's original values where they
    // differ, under its series (OriginalOverlay.h); else the series alone.
    const IChangedRows* original = nullptr;

    std::vector<int> Plotted() const;
};

// How a drawing ended.
struct TWindowDrawn {
    enum class Outcome {
        Drawn,      // every series drawn
        Cancelled,  // progress said stop: what is drawn is unspecified, the numbers not held
        Refused,    // a text is no number: drawn up to the channel before it
    };
    Outcome outcome = Outcome::Drawn;
    // Refused: the channel whose text stopped it and that text's place in
    // the window (0 is the window's first data). The common channel stops
    // it before anything is drawn; a plotted one after the channels before it.
    int refusedChannel = 0;
    int refusedAt = 0;
    // The last channel drawn (0: none): the one whose values the window
    // keeps as its horizontal ones.
    int lastDrawn = 0;
};

// The zero-centred scale of values whose largest magnitude is largest: twice
// the automatic step, symmetric about 0 (start −2 steps of it).
void ZeroCentredScale(GraphModel& graph, bool vertical, float largest, bool anyValue);
// The scale of the column over its smallest to greatest value (a fitted
// view), on the graph's divisions of that axis.
AxisScale FittedScaleOf(const WindowNumbers::Column& column, int divisions);

// Draws the plan's window on canvas with graph's layout: the numbers
// converted (those the window holds already kept), then the scales, the
// view, the frame and the series. The graph's scales, views and titles are
// left as drawn (its mapping is then that of the last series). Zoomed, the
// series stay within the frame (the canvas's line clip, cleared after).
// progress(done, total) is told the values converted and plotted so far;
// false cancels. The frame's scale errors go to error.
TWindowDrawn DrawWindow(const TWindowPlan& plan, GraphModel& graph, ICanvas& canvas,
                        const GraphModel::ScaleError& error,
                        const std::function<bool(uint64_t done, uint64_t total)>& progress);

}  // namespace trevalon
