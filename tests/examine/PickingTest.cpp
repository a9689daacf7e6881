#include "examine/Picking.h"

#include "graph/GraphModel.h"

#include <gtest/gtest.h>
#include <climits>
#include <vector>

namespace trevalon {
namespace {

// The main window's graph: origin 35/420, 400 × 400 pixels.
GraphModel MainGraph(float vx, float vy)
{
    GraphModel g;
    g.OriginX = 35;
    g.OriginY = 420;
    g.WidthX = 400;
    g.HeightY = 400;
    g.VValueX = vx;
    g.VValueY = vy;
    return g;
}

TEST(PixelToValue, InvertsTheMainWindowsAxes)
{
    struct Case {
        const char* name;
        PickAxis axis;
        int px;
        float vx, vy;
        int width;  // WidthX and HeightY
        float expected;
    };
    const Case cases[] = {
        {"centre horizontal", PickAxis::Horizontal, 235, 10, 10, 400, 0.0f},
        {"centre vertical", PickAxis::Vertical, 220, 10, 10, 400, 0.0f},
        {"two pixels right", PickAxis::Horizontal, 237, 10, 10, 400, 0.2f},
        {"two pixels down", PickAxis::Vertical, 222, 10, 10, 400, -0.2f},
        {"left end", PickAxis::Horizontal, 35, 10, 10, 400, -20.0f},
        {"top end", PickAxis::Vertical, 20, 10, 10, 400, 20.0f},
        {"horizontal reads VValueX", PickAxis::Horizontal, 435, 5, 10, 400, 10.0f},
        {"vertical reads VValueY", PickAxis::Vertical, 20, 5, 10, 400, 20.0f},
        // 402 div 4 is 100: the division truncates.
        {"length divided whole", PickAxis::Horizontal, 135, 10, 10, 402, -10.0f},
        // −6 + 24 · 3 ÷ 100 is −5.28000021 in double rounded once, −5.27999973 in single.
        {"double then single", PickAxis::Horizontal, 59, 3, 3, 400, -5.28f},
        {"double then single vertical", PickAxis::Vertical, 396, 3, 3, 400, -5.28f},
        {"outside the frame", PickAxis::Horizontal, -65, 10, 10, 400, -30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel g = MainGraph(c.vx, c.vy);
        g.WidthX = g.HeightY = c.width;
        EXPECT_EQ(PixelToValue(c.axis, c.px, g), c.expected);
    }
}

TEST(PixelToValue, ExtremePixelsDoNotOverflow)
{
    const GraphModel g = MainGraph(10, 10);
    EXPECT_FLOAT_EQ(PixelToValue(PickAxis::Horizontal, INT_MIN, g), -20 + (-2147483648.0 - 35) / 10);
    EXPECT_FLOAT_EQ(PixelToValue(PickAxis::Vertical, INT_MIN, g), -20 + (420 + 2147483648.0) / 10);
}

TEST(FindClickedSample, FirstSampleInsideTheBox)
{
    struct Case {
        const char* name;
        std::vector<float> x, y;
        int expected;  // -1: none
    };
    // The click at (0, 0) with the span of two pixels, 0.2, on each axis.
    const Case cases[] = {
        {"horizontal bound is inside", {0.2f}, {0.0f}, 0},
        {"vertical bound is outside", {0.0f}, {0.2f}, -1},
        {"below the vertical bound", {-0.2f}, {-0.19f}, 0},
        {"beyond the horizontal bound", {0.21f}, {0.0f}, -1},
        {"first match wins over the nearer", {5, 0.15f, 0.0f}, {5, 0.1f, 0.0f}, 1},
        {"nothing drawn", {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindClickedSample(0, 0, 0.2f, 0.2f, {c.x.data(), c.y.data(), static_cast<int>(c.x.size())});
        EXPECT_EQ(found.value_or(-1), c.expected);
    }
}

TEST(FindClickedSample, SearchesOnlyTheDrawnCount)
{
    const float x[] = {9, 9, 0};
    const float y[] = {9, 9, 0};
    EXPECT_FALSE(FindClickedSample(0, 0, 0.2f, 0.2f, {x, y, 2}));
    EXPECT_EQ(FindClickedSample(0, 0, 0.2f, 0.2f, {x, y, 3}), 2);
}

}  // namespace
}  // namespace trevalon
