// The original under the corrected window: each pixel it adds is one the
// original series draws alone through the same mapping, the corrected
// series lie over it unchanged, and with nothing changed the picture is
// the one drawn without it.
#include "app/OriginalOverlay.h"
#include "app/WindowDrawing.h"

#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/ChangeMarks.h"
#include "editor/EditSession.h"
#include "graph/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace trevalon {
namespace {

constexpr int kData = 60;

std::string RecordText()
{
    std::string text = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu,v,w\r\n";
    char line[96];
    for (int k = 1; k <= kData; ++k) {
        std::snprintf(line, sizeof line, "%.3f,%.3f,%.2f\r\n", 40 * std::sin(k * 0.21), 25 * std::cos(k * 0.13) + k * 0.4,
                      (k % 9) * 3.5 - 12);
        text += line;
    }
    return text;
}

struct Overlaid : ::testing::Test {
    test::TempDir dir;
    const std::string file = dir.Write("r.csv", RecordText());
    TMeasureSet data, original;
    TEditSession session{data};
    TChangeMarks marks{session};

    void SetUp() override
    {
        TMeasureSet fresh;
        ASSERT_EQ(ReadRecord(file, fresh), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
        data.FillColourTable();
        ASSERT_EQ(ReadRecord(file, original), ReadStatus::Done);
    }

    // Data 1..N of the channel against channel 1, its mapping left in graph.
    PixelRaster Draw(int channel, bool overlay, GraphModel& graph, ScaleMode mode = ScaleMode::ZeroCentred)
    {
        WindowNumbers numbers;
        const TGraphView view;
        graph.Width = graph.Height = 320;
        PixelRaster canvas(320, 320);
        TWindowPlan plan{data, numbers, 1, data.DataCount(), 1, channel, channel, mode, view};
        if (overlay) plan.original = &marks;
        EXPECT_EQ(DrawWindow(plan, graph, canvas, {}, [](uint64_t, uint64_t) { return true; }).outcome,
                  TWindowDrawn::Outcome::Drawn);
        return canvas;
    }
    // The original values of the data there are now, drawn alone.
    PixelRaster OriginalAlone(int channel, const GraphModel& graph)
    {
        std::vector<float> x, y;
        for (int k = 1; k <= data.DataCount(); ++k) {
            const int l = data.LoadedDataNumber(k);
            x.push_back(static_cast<float>(StrictNumber(original.ValueText(channel, l))));
            y.push_back(static_cast<float>(StrictNumber(original.ValueText(1, l))));
        }
        PixelRaster canvas(320, 320);
        graph.DrawGraph(canvas, static_cast<int>(x.size()), x.data(), y.data());
        return canvas;
    }
};

int Differing(const PixelRaster& a, const PixelRaster& b)
{
    int n = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) n += a.Row(y)[x] != b.Row(y)[x];
    return n;
}

TEST_F(Overlaid, EachPixelOfTheOriginalIsOneTheOriginalDrawsAlone)
{
    session.InterpolateRows(2, 10, 22);   // a stretch of the plotted channel
    session.Type(1, 35, "30");            // the common channel: every series moves there
    session.AddConstant(3, 44, 50, "9", false);
    session.AddConstant(2, 40, 43, "30", false);
    session.Type(2, 5, "60");             // a lone value: its line goes to its neighbours
    session.DeleteRows(27, 30);           // not drawn: the window has no such data
    session.InterpolatePoint(2, 28);      // beside the deletion
    for (const ScaleMode mode : {ScaleMode::ZeroCentred, ScaleMode::DataRange}) {
        for (const int channel : {2, 3}) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            GraphModel graph, plain;
            const PixelRaster with = Draw(channel, true, graph, mode);
            const PixelRaster without = Draw(channel, false, plain, mode);
            const PixelRaster alone = OriginalAlone(channel, graph);
            const uint32_t grey = ToRgb(kOriginalColour), white = ToRgb(kWhite);
            int added = 0;
            for (int y = 0; y < 320; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const uint32_t p = with.Row(y)[x];
                    if (p == without.Row(y)[x]) continue;
                    // Under the series, which stay as they are drawn alone.
                    ASSERT_EQ(p, grey) << x << "," << y;
                    ASSERT_NE(alone.Row(y)[x], white) << x << "," << y;
                    ++added;
                }
            }
            EXPECT_GT(added, 20);
            // Every changed data whose original point lies apart from its
            // point now is reached by the original's line.
            const PixelRaster& shown = with;
            int apart = 0;
            marks.ForEachChangedRow(1, data.DataCount(), [&](int k, const TChannelSet& changed) {
                if (!changed.Has(channel) && !changed.Has(1)) return;
                const int l = data.LoadedDataNumber(k);
                int ox, oy, nx, ny;
                ASSERT_TRUE(graph.MapX(static_cast<float>(StrictNumber(original.ValueText(channel, l))), ox));
                ASSERT_TRUE(graph.MapY(static_cast<float>(StrictNumber(original.ValueText(1, l))), oy));
                ASSERT_TRUE(graph.MapX(static_cast<float>(StrictNumber(data.ValueText(channel, k))), nx));
                ASSERT_TRUE(graph.MapY(static_cast<float>(StrictNumber(data.ValueText(1, k))), ny));
                if (std::abs(ox - nx) + std::abs(oy - ny) < 12) return;
                ++apart;
                bool near = false;
                for (int y = std::max(oy - 4, 0); y <= std::min(oy + 4, 319); ++y)
                    for (int x = std::max(ox - 4, 0); x <= std::min(ox + 4, 319); ++x) near |= shown.Row(y)[x] == grey;
                EXPECT_TRUE(near) << "data " << k;
            });
            EXPECT_GT(apart, 3);
        }
    }
}

TEST_F(Overlaid, NothingChangedOrAllUndoneDrawsTheGraphAsWithout)
{
    GraphModel a, b;
    EXPECT_EQ(Differing(Draw(2, true, a), Draw(2, false, b)), 0);
    session.InterpolateRows(2, 10, 22);
    session.Type(2, 12, "50");
    EXPECT_GT(Differing(Draw(2, true, a), Draw(2, false, b)), 0);
    session.GoTo(0);
    EXPECT_EQ(Differing(Draw(2, true, a), Draw(2, false, b)), 0);
}

}  // namespace
}  // namespace trevalon
