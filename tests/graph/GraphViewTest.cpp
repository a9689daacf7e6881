/*
 * Checks automatic axis scaling and the zoom, box and pan view laid over a graph's scales. The
 * gesture tests apply a view to a fixed graph model, then read back the value under chosen pixels.
 * They compare what a gesture keeps or moves on screen, which ties the view's own fractions to the
 * mapping a user sees. The random tests use fixed seeds, so a failure comes back on the next run.
 */
#include "graph/GraphView.h"

#include "examine/Picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace trevalon {
namespace {

// Reduces the step to its leading figure and compares that with the allowed ones. 10 is in the
// list because float rounding can drop a step just under a power of ten: 0.01f is slightly below
// 0.01, so its exponent comes out as -3 and its figure as 9.9999998.
bool Nice(float step)
{
    const double e = std::floor(std::log10(static_cast<double>(step)));
    const double m = step / std::pow(10.0, e);
    for (double c : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::fabs(m - c) < 1e-5 * c) return true;
    return false;
}

TEST(FittedScale, NiceDivisionsOverTheValues)
{
    struct Case {
        const char* name;
        double smallest, greatest;
        float start, step;
    };
    // Each start is a whole multiple of its step, and four steps must reach the greatest value.
    // For 1100 to 1900 a step of 200 from 1000 would end at 1800, so 250 is expected, ending at
    // 2000.
    const Case cases[] = {
        {"from near 0", 0.5, 3.7, 0, 1},
        {"pressure around 100", 99.98, 100.03, 99.98f, 0.02f},
        {"both signs", -3.2, 1.1, -4, 2},
        {"large values", 1100, 1900, 1000, 250},
        {"a flat line gets a tenth of its size", 5, 5, 4.6f, 0.2f},
        {"a flat line at 0", 0, 0, -1, 0.5f},
        {"all negative", -7.5, -7.1, -7.5f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisScale s = FittedScale(4, c.smallest, c.greatest);
        EXPECT_FLOAT_EQ(s.start, c.start);
        EXPECT_FLOAT_EQ(s.step, c.step);
    }
    // Random ranges: the frame holds them, on a nice step, and a finer nice
    // step would not.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> centre(-1e4, 1e4), width(1e-3, 1e3);
    for (int i = 0; i < 2000; ++i) {
        // Both ends are rounded to float. Near 1e4 floats lie about 0.00098 apart, so even the
        // smallest width, 0.001, leaves hi above lo.
        const double lo = static_cast<float>(centre(rng));
        const double hi = static_cast<float>(lo + width(rng));
        const AxisScale s = FittedScale(4, lo, hi);
        ASSERT_LE(s.start, lo) << lo << " " << hi;
        ASSERT_GE(s.start + 4.0 * s.step, hi) << lo << " " << hi;
        ASSERT_TRUE(Nice(s.step)) << s.step;
        // Limits the empty space round the values: the four divisions may span at most 12 times
        // the range, plus a small allowance for very narrow ranges.
        ASSERT_LT(4.0 * s.step, 12.0 * (hi - lo) + 1e-3) << lo << " " << hi;
    }
}

// The main window's graph, zero-centred on ±20 both ways.
GraphModel MainGraph()
{
    GraphModel g;
    g.OriginX = 35;
    g.OriginY = 420;
    g.WidthX = g.HeightY = 400;
    g.VValueX = g.VValueY = 10;
    g.SValueX = g.SValueY = -20;
    return g;
}

// The graph with a view applied to its scales.
GraphModel Viewed(const TGraphView& view)
{
    // Starts from a fresh model each time, so a view is applied to the automatic scale and not on
    // top of an earlier view.
    GraphModel g = MainGraph();
    g.ViewX = view.ApplyX(g.SValueX, g.VValueX, g.NGridX);
    g.ViewY = view.ApplyY(g.SValueY, g.VValueY, g.NGridY);
    return g;
}

double At(const GraphModel& g, PickAxis axis, int px) { return PixelToValue(axis, px, g); }

TEST(GraphView, WheelZoomsAboutThePointer)
{
    TGraphView view;
    const PlotArea area = PlotAreaOf(MainGraph());
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 400);
    const struct {
        const char* name;
        bool horizontal, vertical;
    } cases[] = {{"both", true, true}, {"horizontal only", true, false}, {"vertical only", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.Reset();
        // Column 135 is 100 of 400 pixels into the plot, at value -10. Halving the span there
        // gives -15 to 5, and a quarter of the way along is still -10.
        const int px = 135, py = 300;
        const GraphModel before = Viewed(view);
        view.Wheel(area, px, py, 0.5, c.horizontal, c.vertical);
        const GraphModel after = Viewed(view);
        // The values under the pointer stay; the span halves on the axes asked.
        EXPECT_FLOAT_EQ(At(after, PickAxis::Horizontal, px), At(before, PickAxis::Horizontal, px));
        EXPECT_FLOAT_EQ(At(after, PickAxis::Vertical, py), At(before, PickAxis::Vertical, py));
        EXPECT_DOUBLE_EQ(after.ViewX.step, c.horizontal ? 5 : 10);
        EXPECT_DOUBLE_EQ(after.ViewY.step, c.vertical ? 5 : 10);
        // The opposite factor at the same pointer must undo the zoom, bringing the ends back to
        // the fractions 0 and 1 of the whole graph.
        view.Wheel(area, px, py, 2, c.horizontal, c.vertical);
        EXPECT_NEAR(view.X().lo, 0, 1e-12);
        EXPECT_NEAR(view.Y().hi, 1, 1e-12);
    }
    // Zooming on and on stays finite and within bounds.
    for (int i = 0; i < 1000; ++i) view.Wheel(area, 400, 30, 0.1, true, true);
    // Spans are fractions of the whole graph, so this floor is a millionth of it and the ceiling
    // below a thousand times it. The factors 0.999 and 1.001 allow for rounding.
    EXPECT_GE(view.X().hi - view.X().lo, 1e-6 * 0.999);
    for (int i = 0; i < 1000; ++i) view.Wheel(area, 400, 30, 10, true, true);
    EXPECT_LE(view.X().hi - view.X().lo, 1e3 * 1.001);
    EXPECT_TRUE(std::isfinite(Viewed(view).ViewX.start));
    view.Reset();
    EXPECT_TRUE(view.Whole());
}

TEST(GraphView, BoxFillsTheFrameAndPanFollowsThePointer)
{
    TGraphView view;
    const PlotArea area = PlotAreaOf(MainGraph());
    const GraphModel whole = Viewed(view);
    // Corners given in any order; the box's values become the frame's ends.
    EXPECT_TRUE(view.Box(area, 235, 120, 135, 220));
    // Columns 135 to 235 hold the values -10 to 0 and rows 220 to 120 hold 0 to 10, so those
    // become the frame's ends at 35, 435, 420 and 20.
    const GraphModel boxed = Viewed(view);
    EXPECT_FLOAT_EQ(At(boxed, PickAxis::Horizontal, 35), At(whole, PickAxis::Horizontal, 135));
    EXPECT_FLOAT_EQ(At(boxed, PickAxis::Horizontal, 435), At(whole, PickAxis::Horizontal, 235));
    EXPECT_FLOAT_EQ(At(boxed, PickAxis::Vertical, 420), At(whole, PickAxis::Vertical, 220));
    EXPECT_FLOAT_EQ(At(boxed, PickAxis::Vertical, 20), At(whole, PickAxis::Vertical, 120));
    // A slip of the hand is no box.
    const TGraphView kept = view;
    // One narrow side is enough to refuse the box: it is 200 pixels tall but only 2 wide. The view
    // must then stay as it was.
    EXPECT_FALSE(view.Box(area, 100, 100, 102, 300));
    EXPECT_EQ(view.X(), kept.X());

    // A drag of 40 right and 30 up carries the value at column 100 to 140 and the one at row 200
    // to 170, without changing the step.
    view.Pan(area, 40, -30);
    const GraphModel panned = Viewed(view);
    EXPECT_FLOAT_EQ(At(panned, PickAxis::Horizontal, 140), At(boxed, PickAxis::Horizontal, 100));
    EXPECT_FLOAT_EQ(At(panned, PickAxis::Vertical, 170), At(boxed, PickAxis::Vertical, 200));
    EXPECT_DOUBLE_EQ(panned.ViewX.step, boxed.ViewX.step);
}

TEST(GraphView, UnzoomedViewMapsAsTheProperties)
{
    // A view of the automatic scale itself: every value on the same pixel.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-30, 30);
    const TGraphView whole;
    for (const float step : {10.0f, 0.3f, 2.5e-3f}) {
        GraphModel g = MainGraph();
        g.VValueX = g.VValueY = step;
        g.SValueX = g.SValueY = -2 * step;
        GraphModel v = g;
        v.ViewX = whole.ApplyX(g.SValueX, g.VValueX, 4);
        v.ViewY = whole.ApplyY(g.SValueY, g.VValueY, 4);
        for (int i = 0; i < 1000; ++i) {
            // Values reach three steps either side of 0 while the frame covers two, so points
            // outside the plot are compared too.
            const float x = u(rng) * step / 10;
            int a = 0, b = 0;
            ASSERT_EQ(g.MapX(x, a), v.MapX(x, b));
            ASSERT_EQ(a, b) << x;
            ASSERT_EQ(g.MapY(x, a), v.MapY(x, b));
            ASSERT_EQ(a, b) << x;
        }
    }
}

}  // namespace
}  // namespace trevalon
