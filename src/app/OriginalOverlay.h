#pragma once
// The original values under a corrected window: for each plotted channel,
// each stretch where its values or the common channel's differ from the
// original is drawn again with the original's texts, one data beyond each
// end so that it leaves and meets the corrected line, in grey and dashed,
// through the same mapping as the series. Data deleted since are not
// drawn (the window holds none of them); an original text that is no
// number, or empty on the common channel, leaves a gap.

#include "data/Color.h"
#include "editor/ChangeCompare.h"
#include "graph/GraphModel.h"

#include <utility>
#include <vector>

namespace trevalon {

inline constexpr TColor kOriginalColour = RGBColor(150, 150, 150);

// The changed data of a window (data first .. first + count − 1), found
// once for all its series.
class TChangedWindow {
public:
    TChangedWindow(const IChangedRows& changes, int first, int count);
    bool Empty() const { return rows_.empty(); }

    // Draws channel's original stretches against the common channel's,
    // with model's mapping, in the canvas's pen; x and y are the window's
    // values now (count each).
    void Draw(const GraphModel& model, ICanvas& canvas, int channel, int common, const float* x, const float* y) const;

private:
    const IChangedRows& changes_;
    int first_, count_;
    std::vector<std::pair<int, TChannelSet>> rows_;  // index in the window, its changed channels
    TChannelSet any_;                                 // the channels changed in any of them
};

}  // namespace trevalon
