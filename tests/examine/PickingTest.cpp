/*
 * Pins the way from a click on the graph to the sample under it. PixelToValue turns a pixel into
 * an axis value, FindClickedSample searches the drawn samples for one in a box around such a
 * point, and SampleUnder is tested as a whole by mapping samples to pixels and picking them back.
 * SampleReadout makes the line of text for a sample. The cases build on MainGraph, whose axes run
 * from −2 V to +2 V unless a view is set.
 */
#include "examine/Picking.h"

#include "graph/GraphModel.h"

#include <gtest/gtest.h>
#include <climits>
#include <random>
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
    // vx and vy are the value of one division, a quarter of the axis: 100 pixels at a width of
    // 400.
    g.VValueX = vx;
    g.VValueY = vy;
    return g;
}

// Each expected value is −2 V + offset · V ÷ (width div 4). For pixel 237 with V = 10 that is −20
// + 202 · 10 ÷ 100 = 0.2. Vertical offsets count upwards from 420, so a larger pixel gives a
// smaller value.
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
        // Compared exactly, not within a tolerance: the cases on rounding differ from the wrong
        // result only in the last bits of a float.
        EXPECT_EQ(PixelToValue(c.axis, c.px, g), c.expected);
    }
}

// 300 clicks worked out by the zero-centred axes' own formula, apart from
// the mapping: picking reads the same values with the axes as properties
// and as a view of them.
TEST(PixelToValue, ZeroCentredViewReadsAsTheFormula)
{
    std::mt19937 rng(11);
    const float steps[] = {10, 3, 0.7f, 2.5e-3f, 1e-7f, 1e20f, 0.3f};
    for (int i = 0; i < 300; ++i) {
        const float v = steps[rng() % 7] * static_cast<float>(1 + rng() % 9);
        const int width = 200 + static_cast<int>(rng() % 400);
        const int px = static_cast<int>(rng() % 700) - 100;
        const PickAxis axis = rng() % 2 ? PickAxis::Horizontal : PickAxis::Vertical;
        GraphModel g = MainGraph(v, v);
        g.WidthX = g.HeightY = width;
        // Pixels run from −100 to 599, so offsets beyond both ends of the axis, negative ones
        // included, are covered too.
        const double offset = axis == PickAxis::Horizontal ? px - 35.0 : 420.0 - px;
        const double dv = v;
        // width / 4 is a whole-number division, as in the table above, and the sum is narrowed to
        // float once, at the end. Rounding any earlier would break the exact comparison.
        const auto expected = static_cast<float>(-2 * dv + offset * dv / (width / 4));
        ASSERT_EQ(PixelToValue(axis, px, g), expected) << i;
        g.SValueX = g.SValueY = -2 * v;
        // The view now states the same start and division that the formula implies, so the value
        // must not change by a single bit.
        g.ViewX = {true, g.SValueX, g.VValueX};
        g.ViewY = {true, g.SValueY, g.VValueY};
        ASSERT_EQ(PixelToValue(axis, px, g), expected) << i;
    }
}

// In a fitted or zoomed view, a click on a drawn sample's pixel finds it.
TEST(SampleUnder, FindsTheDrawnSampleInAnyView)
{
    // In the fitted view a pixel is 0.0001 wide and 0.00002 high, so the last two samples lie 50
    // pixels across and 5 up from each other, outside the two-pixel reach.
    const float x[] = {100.01f, 100.02f, 100.03f, 100.035f};
    const float y[] = {-0.004f, 0.0f, 0.003f, 0.0031f};
    const struct {
        const char* name;
        GraphModel::ViewAxis vx, vy;
        int expected[4];  // the earliest sample within two pixels
    } cases[] = {
        {"fitted", {true, 100, 0.01}, {true, -0.004, 0.002}, {0, 1, 2, 3}},
        // Zero-centred, all four lie within two pixels: the first is found.
        {"zero-centred", {}, {}, {0, 0, 0, 0}},
        {"zoomed", {true, 100.025, 0.0025}, {true, 0.0025, 0.0002}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphModel g = MainGraph(100, 1);
        g.SValueX = -200;  // as the main window draws them
        g.SValueY = -2;
        g.ViewX = c.vx;
        g.ViewY = c.vy;
        for (int i = 0; i < 4; ++i) {
            int px = 0, py = 0;
            // Mapping has to work outside the frame as well: in the zoomed view the first sample
            // lands 600 pixels left of the origin.
            ASSERT_TRUE(g.MapX(x[i], px) && g.MapY(y[i], py));
            const std::optional<int> found = SampleUnder(px, py, g, {x, y, 4});
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(*found, c.expected[i]) << i;
        }
        // Far from every sample: nothing.
        EXPECT_FALSE(SampleUnder(400, 30, g, {x, y, 4}));
    }
}

TEST(SampleReadout, DataNumberThenBothChannels)
{
    EXPECT_EQ(SampleReadout(234, {"温度1", "21.01", "℃"}, {"圧力2", "120.61", "kPa"}),
              "データ 234　温度1 21.01 ℃ / 圧力2 120.61 kPa");
    // An empty value still keeps the space before it, while an empty unit adds none; hence the two
    // spaces after a.
    EXPECT_EQ(SampleReadout(7, {"a", "", ""}, {"b", "-1", "V"}), "データ 7　a  / b -1 V");
}

TEST(PixelToValue, ExtremePixelsDoNotOverflow)
{
    // INT_MIN − 35 and 420 − INT_MIN do not fit an int, so the offset has to be formed in a wider
    // type. At V = 10 ten pixels make one unit, hence the division by 10.
    const GraphModel g = MainGraph(10, 10);
    EXPECT_FLOAT_EQ(PixelToValue(PickAxis::Horizontal, INT_MIN, g), -20 + (-2147483648.0 - 35) / 10);
    EXPECT_FLOAT_EQ(PixelToValue(PickAxis::Vertical, INT_MIN, g), -20 + (420 + 2147483648.0) / 10);
}

// The two bounds differ: a distance of exactly 0.2 counts as inside horizontally but outside
// vertically. Among several samples in the box the lowest index wins, even if a later one is
// nearer.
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
        // With nothing drawn the count is 0 and the pointers of the empty vectors may be null, so
        // they must not be read.
        const auto found = FindClickedSample(0, 0, 0.2f, 0.2f, {c.x.data(), c.y.data(), static_cast<int>(c.x.size())});
        EXPECT_EQ(found.value_or(-1), c.expected);
    }
}

TEST(FindClickedSample, SearchesOnlyTheDrawnCount)
{
    const float x[] = {9, 9, 0};
    const float y[] = {9, 9, 0};
    // The third sample lies exactly on the click, but a count of 2 puts it beyond the drawn ones.
    EXPECT_FALSE(FindClickedSample(0, 0, 0.2f, 0.2f, {x, y, 2}));
    EXPECT_EQ(FindClickedSample(0, 0, 0.2f, 0.2f, {x, y, 3}), 2);
}

}  // namespace
}  // namespace trevalon
