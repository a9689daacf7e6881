// The graph of a stretch of changed samples, drawn on a canvas that keeps
// every line and marker with its pen.
#include "report/ReportGraph.h"

#include "TempDir.h"
#include "cli/SavedWithRecord.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "report/ReportFacts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace trevalon {
namespace {

// Lines by their pen, markers by their centre; texts at fixed widths.
class KeepingCanvas : public ICanvas {
public:
    struct Line {
        TColor colour;
        PenStyle style;
        Coord x0, x1;
    };
    std::vector<Line> lines;
    std::vector<Coord> markers;  // centres' columns

    void SetPenColor(TColor c) override { colour_ = c; }
    TColor PenColor() const override { return colour_; }
    void SetPenWidth(int w) override { width_ = w; }
    int PenWidth() const override { return width_; }
    void SetPenStyle(PenStyle s) override { style_ = s; }
    PenStyle GetPenStyle() const override { return style_; }
    void SetBrushColor(TColor c) override { brush_ = c; }
    TColor BrushColor() const override { return brush_; }
    void SetLineClip(int, int, int, int) override {}
    void ClearLineClip() override {}
    void MoveTo(Coord x, Coord y) override { pen_ = {x, y}; }
    void LineTo(Coord x, Coord y) override
    {
        lines.push_back({colour_, style_, std::min(pen_.x, x), std::max(pen_.x, x)});
        pen_ = {x, y};
    }
    void FillRect(int, int, int, int) override {}
    void TextOut(int, int, const std::string&) override {}
    int TextWidth(const std::string& t) override { return 14 * static_cast<int>(t.size()); }
    int TextHeight(const std::string&) override { return 28; }
    void Ellipse(int left, int, int right, int) override { markers.push_back((left + right) / 2); }
    void Polygon(const std::vector<Point>&) override {}

    // Whether a line of this pen passes over column x.
    bool Covers(TColor colour, PenStyle style, Coord x) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.colour == colour && l.style == style && l.x0 < x && x < l.x1; });
    }

private:
    TColor colour_ = kBlack, brush_ = kWhite;
    int width_ = 1;
    PenStyle style_ = PenStyle::Solid;
    Point pen_{0, 0};
};

TEST(ReportGraph, TheOriginalUnderTheCorrectedWithTheChangedSamplesMarked)
{
    test::TempDir dir;
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    ReadRecord(dir.Write("r.csv", test::SampleRecord(3, 200)), fresh);
    session.TakeRecord(std::move(fresh));
    session.AddConstant(2, 100, 109, "5", false);  // ten samples changed
    session.DeleteRows(95, 97);                    // three before them deleted
    TCorrectionFacts base;
    const TReportFacts facts = GatherReport(session, "r.csv", base, false);
    ASSERT_EQ(facts.stretches.size(), 1u);
    const TReportStretch& s = facts.stretches[0];
    EXPECT_EQ(s.firstLoaded, 100);
    EXPECT_EQ(s.lastLoaded, 109);
    const TGraphWindow window = WindowAround(s, data.LoadedDataCount());
    EXPECT_EQ(window.first, 90);
    EXPECT_EQ(window.last, 119);

    KeepingCanvas canvas;
    const TGraphDrawn drawn = DrawStretchGraph(data, s, canvas);
    EXPECT_EQ(drawn.originals, 30);
    EXPECT_EQ(drawn.corrected, 27);
    EXPECT_EQ(drawn.marked, 10);
    EXPECT_EQ(drawn.markers, 10);
    ASSERT_EQ(canvas.markers.size(), 10u);
    // Columns of the data as the graph maps them: from the markers, which
    // stand at loaded data 100 .. 109, one data apart.
    const double perData = (canvas.markers.back() - canvas.markers.front()) / 9.0;
    auto column = [&](double k) { return static_cast<Coord>(canvas.markers.front() + (k - 100) * perData); };
    const TColor grey = RGBColor(150, 150, 150);
    // The original runs over the deleted data, the corrected breaks there.
    EXPECT_TRUE(canvas.Covers(grey, PenStyle::Dash, column(96.5)));
    EXPECT_FALSE(canvas.Covers(data.Colour(2), PenStyle::Solid, column(96.5)));
    EXPECT_TRUE(canvas.Covers(data.Colour(2), PenStyle::Solid, column(104.5)));
    EXPECT_TRUE(canvas.Covers(data.Colour(2), PenStyle::Solid, column(92.5)));
}

}  // namespace
}  // namespace trevalon
