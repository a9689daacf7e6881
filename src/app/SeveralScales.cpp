/*
 * Picks one axis for several channels and composes its title. Exactly equal starts and steps keep
 * the common scale; otherwise the axis runs in percent. The list must not be empty, since its
 * first entry is read at once.
 */
#include "SeveralScales.h"

#include <algorithm>
#include <cstdio>

namespace trevalon {

namespace {

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

SeveralScalesAxis SeveralScalesAxisOf(const std::vector<ChannelScale>& scales, int divisions, int width,
                                      ICanvas& canvas)
{
    SeveralScalesAxis axis{true, scales.front().start, scales.front().step, {}};
    const auto same = [&](const ChannelScale& s) { return s.start == axis.start && s.step == axis.step; };
    axis.shared = std::all_of(scales.begin(), scales.end(), same);
    std::vector<std::string> parts;
    if (axis.shared) {
        const bool oneUnit = std::all_of(scales.begin(), scales.end(), [&](const ChannelScale& s) { return s.unit == scales.front().unit; });
        for (const ChannelScale& s : scales) parts.push_back(s.name);
        // Channels can share numbers but not units; no unit is then named.
        axis.title = oneUnit ? " [" + scales.front().unit + "]" : "";
    } else {
        axis.start = 0;
        // 5 divisions give steps of 20; the floor of 1 prevents a division by zero.
        axis.step = 100.0f / static_cast<float>(std::max(divisions, 1));
        for (const ChannelScale& s : scales)
            parts.push_back(s.name + " " + Number(s.start) + "～" + Number(s.start + static_cast<double>(s.step) * divisions));
    }
    // As many of the names as the frame's width holds.
    const std::string head = axis.shared ? "" : "各範囲の％：";
    const std::string tail = axis.title;
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string next = joined + (i ? "，" : "") + parts[i];
        const std::string rest = i + 1 < parts.size() ? "，…" : "";
        // Room for "，…" is counted while parts remain, so the mark still fits when the next one
        // does not. The first part is kept even when too wide.
        if (i > 0 && canvas.TextWidth(head + next + rest + tail) > width) {
            joined += "，…";
            break;
        }
        joined = next;
    }
    axis.title = head + joined + tail;
    return axis;
}

}  // namespace trevalon
