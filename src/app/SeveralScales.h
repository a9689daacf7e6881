#pragma once
// The horizontal axis of a fitted drawing of several channels, each on its
// own scale: one scale shared by all is read as it is and named by their
// names; scales that differ are read as the percentage of each channel's
// range, and the title names each range.

#include "graph/Canvas.h"

#include <string>
#include <vector>

namespace trevalon {

// One plotted channel's fitted horizontal scale.
struct ChannelScale {
    std::string name, unit;  // UTF-8
    float start, step;       // SValueX, VValueX
};

// The scale the frame reads (start, step) and its title, cut to width on
// canvas.
struct SeveralScalesAxis {
    bool shared;
    float start, step;
    std::string title;
};
SeveralScalesAxis SeveralScalesAxisOf(const std::vector<ChannelScale>& scales, int divisions, int width,
                                      ICanvas& canvas);

}  // namespace trevalon
