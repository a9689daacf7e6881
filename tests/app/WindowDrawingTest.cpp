// The drawing of a window without a window, on a canvas that writes down
// what it is asked and on the rasteriser alone: where it stops, what it
// clips, the scales it leaves.
#include "app/WindowDrawing.h"

#include "data/MeasureSet.h"
#include "graph/Raster.h"
#include "graph/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trevalon {
namespace {

// Three channels over 20 data; bad names the (channel, data) that hold no number.
struct Window {
    TMeasureSet data;
    WindowNumbers numbers;
    TGraphView view;
    GraphModel graph;

    explicit Window(const std::vector<std::pair<int, int>>& bad = {})
    {
        data.SetChannelCount(3);
        data.SetDataCount(20);
        data.FillColourTable();
        for (int c = 1; c <= 3; ++c)
            for (int k = 1; k <= 20; ++k) data.SetValueText(c, k, std::to_string(c * (k % 7) - 5));
        for (const auto& [c, k] : bad) data.SetValueText(c, k, "x");
        data.Header(1).Fill("1", "\x89\xB7\x93\x78", "", "\x81\x8E");
        graph.Width = graph.Height = 300;
    }
    TWindowDrawn Draw(ICanvas& canvas, ScaleMode mode = ScaleMode::ZeroCentred, bool cancel = false)
    {
        const TWindowPlan plan{data, numbers, 1, 20, 1, 1, 3, mode, view};
        return DrawWindow(plan, graph, canvas, {}, [cancel](uint64_t, uint64_t) { return !cancel; });
    }
};

int Count(const PixelRaster& r, TColor colour)
{
    int n = 0;
    for (int y = 0; y < 300; ++y)
        n += static_cast<int>(std::count(r.Row(y), r.Row(y) + 300, ToRgb(colour)));
    return n;
}

TEST(WindowDrawing, StopsAtTheFirstTextThatIsNoNumber)
{
    {
        Window w({{1, 6}});  // the common channel: nothing is drawn
        test::RecordingCanvas canvas;
        const TWindowDrawn drawn = w.Draw(canvas);
        EXPECT_EQ(drawn.outcome, TWindowDrawn::Outcome::Refused);
        EXPECT_EQ(drawn.refusedChannel, 1);
        EXPECT_EQ(drawn.refusedAt, 5);
        EXPECT_EQ(drawn.lastDrawn, 0);
        EXPECT_TRUE(canvas.ops.empty());
    }
    Window w({{3, 9}});  // the second plotted: the first drawn, the pen in the refused one's colour
    PixelRaster canvas(300, 300);
    const TWindowDrawn drawn = w.Draw(canvas);
    EXPECT_EQ(drawn.outcome, TWindowDrawn::Outcome::Refused);
    EXPECT_EQ(drawn.refusedChannel, 3);
    EXPECT_EQ(drawn.refusedAt, 8);
    EXPECT_EQ(drawn.lastDrawn, 2);
    EXPECT_GT(Count(canvas, w.data.Colour(2)), 20);
    EXPECT_EQ(Count(canvas, w.data.Colour(3)), 0);
    EXPECT_EQ(canvas.PenColor(), w.data.Colour(3));
    Window whole;
    PixelRaster all(300, 300);
    EXPECT_EQ(whole.Draw(all).outcome, TWindowDrawn::Outcome::Drawn);
    EXPECT_EQ(whole.Draw(all, ScaleMode::ZeroCentred, true).outcome, TWindowDrawn::Outcome::Cancelled);
}

TEST(WindowDrawing, ZoomedSeriesAreClippedToThePlotAndTheClipEnds)
{
    for (const bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed);
        Window w;
        if (zoomed) w.view.Wheel(PlotAreaOf(w.graph), 100, 150, 0.5, true, true);
        test::RecordingCanvas canvas;
        ASSERT_EQ(w.Draw(canvas).outcome, TWindowDrawn::Outcome::Drawn);
        const auto at = [&](const std::string& op) {
            return std::find(canvas.ops.begin(), canvas.ops.end(), op) - canvas.ops.begin();
        };
        const PlotArea area = PlotAreaOf(w.graph);
        const std::string clip = "clip " + std::to_string(area.left) + "," + std::to_string(area.bottom - area.height) +
                                 "-" + std::to_string(area.left + area.width + 1) + "," +
                                 std::to_string(area.bottom + 1);
        EXPECT_EQ(canvas.Has(clip), zoomed);
        EXPECT_EQ(canvas.Has("unclip"), zoomed);
        if (zoomed) {
            // Every line of the series between the two; the frame's before.
            const auto lines = canvas.Starting("line");
            EXPECT_LT(at(clip), at("unclip"));
            EXPECT_EQ(at("unclip"), static_cast<long>(canvas.ops.size()) - 1);
            EXPECT_LT(at(lines.front()), at(clip));
        }
    }
}

TEST(WindowDrawing, ScalesAreZeroCentredOrFittedAndTheLastSeriesStays)
{
    Window w;
    PixelRaster canvas(300, 300);
    w.Draw(canvas);
    EXPECT_EQ(w.graph.SValueY, -2 * w.graph.VValueY);  // symmetric about 0
    EXPECT_EQ(w.graph.SValueX, -2 * w.graph.VValueX);
    const float zeroCentredX = w.graph.VValueX;
    w.Draw(canvas, ScaleMode::DataRange);
    const AxisScale y = FittedScaleOf(*w.numbers.Find(1), w.graph.NGridY);
    const AxisScale x = FittedScaleOf(*w.numbers.Find(3), w.graph.NGridX);  // the last series' scale
    EXPECT_EQ(w.graph.SValueY, y.start);
    EXPECT_EQ(w.graph.VValueY, y.step);
    EXPECT_EQ(w.graph.SValueX, x.start);
    EXPECT_EQ(w.graph.VValueX, x.step);
    EXPECT_TRUE(w.graph.ViewX.on && !w.graph.ViewX.zoomed);
    EXPECT_NE(w.graph.VValueX, zeroCentredX);
    EXPECT_EQ(w.graph.TitleY, "温度 [℃]");  // the common channel's name and unit, from Shift-JIS
}

}  // namespace
}  // namespace trevalon
