/*
 * Draws frames, labels, series and markers into the graph's raster picture and reads the pixels
 * back. One fixture keeps the construction values; the other sets a larger plot on which a unit is
 * ten pixels, so expected positions can be worked out by hand. Long series are compared as whole
 * pictures, either with a plain reference line loop or with the result of a single core. Most
 * drawing tests share the graph's own canvas, so pen, brush and background carry over from one
 * step to the next unless set again. The last tests cover the clipboard and PNG files.
 */
#include "graph/MyGraph.h"

#include "FakeDialogs.h"
#include "TempDir.h"
#include "data/Cores.h"
#include "toolkit/RasterCanvas.h"
#include "toolkit/ReferenceLine.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace trevalon {
namespace {

// Exact colour matches: a smoothed shade counts as neither dark nor white, and several tests below
// rely on that.
bool Dark(const Raster& c, int x, int y) { return c.Pixel(x, y) == kBlack; }
bool White(const Raster& c, int x, int y) { return c.Pixel(x, y) == kWhite; }

// Columns in [from, to) holding ink (a pixel not white: texts are smoothed)
// in rows [top, bottom).
std::vector<int> InkedColumns(const PictureCanvas& c, int from, int to, int top, int bottom)
{
    std::vector<int> cols;
    // Only the right end is cut to the picture, as the window round the last label may pass the
    // edge. Callers must keep the other bounds inside it.
    to = std::min(to, c.Image().width());
    for (int x = from; x < to; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (!White(c, x, y)) {
                // One inked row is enough, so each column is added once and in rising order;
                // front() and back() are then the outermost inked columns.
                cols.push_back(x);
                break;
            }
        }
    }
    return cols;
}

struct Frame : ::testing::Test {
    TMyGraph graph{GraphSupport()};  // construction values: gx = gy = 62, origin (35, 270)
    // Bound to the graph's own canvas, so graph has to stay declared above it.
    PictureCanvas& c = graph.Canvas();
};

TEST_F(Frame, GridBordersAndDottedMinorLines)
{
    graph.DrawWaku();
    const int row = 150;  // inside the plot, away from grid rows
    for (int x : {35, 97, 159, 221, 283}) EXPECT_TRUE(Dark(c, x, row)) << x;
    // 2-pixel borders, 1-pixel inner lines.
    EXPECT_TRUE(Dark(c, 34, row));
    // The second pixel of the right border lies inside the frame, at 282, while that of the left
    // border lies outside it, at 34.
    EXPECT_TRUE(Dark(c, 282, row));
    EXPECT_FALSE(Dark(c, 96, row));
    EXPECT_FALSE(Dark(c, 98, row));
    for (int y : {270, 208, 146, 84, 22}) EXPECT_TRUE(Dark(c, 60, y)) << y;
    EXPECT_TRUE(Dark(c, 60, 269));
    // Minor lines at 35 + (p·62) ÷ 5: dotted, black and white by turns.
    for (int x : {47, 59, 72, 84}) {
        int black = 0, white = 0;
        // The ternary picks the counter and the right-hand side adds 1 only for pure black or
        // white. Strict alternation over 40 rows would give 20 of each; asking for more than 15
        // leaves room for the rows where horizontal lines cross.
        for (int y = 100; y < 140; ++y) (Dark(c, x, y) ? black : white) += White(c, x, y) || Dark(c, x, y);
        EXPECT_GT(black, 15) << x;
        EXPECT_GT(white, 15) << x;
        EXPECT_NE(Dark(c, x, 100), Dark(c, x, 101)) << x;
    }
    // The dotted style of the minor lines must not stay behind in the canvas for whatever is drawn
    // next.
    EXPECT_EQ(c.GetPenStyle(), PenStyle::Solid);
    EXPECT_EQ(c.PenWidth(), 1);
    EXPECT_EQ(c.BrushColor(), kWhite);
}

TEST_F(Frame, LabelsCentredUnderAndRightOfTheirLines)
{
    graph.DrawWaku();
    const int h = c.TextHeight("5");
    // Horizontal labels 0, 5, 10, 15, 20: every dark pixel of the label band
    // lies in the text box centred under its line.
    const std::pair<int, const char*> labels[] = {{35, "0"}, {97, "5"}, {159, "10"}, {221, "15"}, {283, "20"}};
    for (const auto& [x, text] : labels) {
        // Integer halving fixes the box: a text 7 wide starts at x - 3 and ends at x + 3.
        const int w = c.TextWidth(text);
        // The lines are 62 pixels apart, so a window of 25 either side stays clear of the
        // neighbouring labels.
        const auto cols = InkedColumns(c, x - 25, x + 25, 275, 275 + h);
        ASSERT_FALSE(cols.empty()) << text;
        EXPECT_GE(cols.front(), x - w / 2) << text;
        EXPECT_LT(cols.back(), x - w / 2 + w) << text;
    }
    // Vertical labels 0..40: right-aligned 10 pixels left of the axis.
    const std::pair<int, const char*> vertical[] = {{270, "0"}, {208, "10"}, {146, "20"}, {84, "30"}, {22, "40"}};
    for (const auto& [y, text] : vertical) {
        const int w = c.TextWidth(text);
        // Stops before column 34, where the left border begins, so that only label ink is counted.
        const auto cols = InkedColumns(c, 0, 33, y - h / 2, y - h / 2 + h);
        ASSERT_FALSE(cols.empty()) << text;
        EXPECT_GE(cols.front(), 25 - w) << text;
        EXPECT_LT(cols.back(), 25) << text;
    }
}

// Labels are smoothed (shades between ink and paper); the frame and grid
// inside the plot keep hard black and white pixels.
TEST_F(Frame, SmoothLabelsHardLines)
{
    graph.DrawWaku();
    auto shades = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) count += !Dark(c, x, y) && !White(c, x, y);
        return count;
    };
    EXPECT_GT(shades(0, 275, c.Image().width(), 275 + c.TextHeight("0")), 10);
    // The area takes in the whole frame with its borders, columns 34 to 283 and rows 22 to 270,
    // plus a small margin; a single smoothed pixel would fail it.
    EXPECT_EQ(shades(33, 20, 285, 272), 0);
}

TEST_F(Frame, TicksWhenSubAxisIsOff)
{
    graph.SubAxis = false;
    graph.DrawWaku();
    // The first minor position is 62 ÷ 5 = 12 pixels from the origin: column 47, and row 258 on
    // the left axis. A tick covers seven pixels there, and the rest of the line must be missing.
    for (int y = 264; y <= 270; ++y) EXPECT_TRUE(Dark(c, 47, y)) << y;
    EXPECT_TRUE(White(c, 47, 262));
    EXPECT_TRUE(White(c, 47, 150));
    for (int x = 35; x <= 41; ++x) EXPECT_TRUE(Dark(c, x, 258)) << x;  // from the left axis
    EXPECT_TRUE(White(c, 60, 258));
}

TEST_F(Frame, OverWriteKeepsThePicture)
{
    graph.Clear(RGBColor(255, 0, 0));
    graph.OverWrite = true;
    graph.DrawWaku();
    // This pixel lies between the grid lines (the nearest are column 146 and row 146), so it shows
    // the background alone.
    EXPECT_EQ(c.Pixel(150, 150), RGBColor(255, 0, 0));
    graph.OverWrite = false;
    graph.DrawWaku();
    EXPECT_TRUE(White(c, 150, 150));
}

TEST_F(Frame, LogScaleWithoutStartAsksToQuit)
{
    test::FakeDialogs dialogs;
    // Taken beforehand because the check is on the increase, whatever the count already was.
    const int quits = QuitRequests();
    graph.LinearX = false;
    // Zero has no logarithm, so the axis has no place to start from.
    graph.SValueX = 0;
    graph.DrawWaku();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], "message|X Scale Error|X Logarithmic Scale can not be determind.");
    EXPECT_EQ(QuitRequests(), quits + 1);
    EXPECT_TRUE(Dark(c, 35, 150));  // the drawing still ran
}

TEST_F(Frame, LogAxisMinorLinesAtTwoFourSixEight)
{
    // A division is one decade, 62 pixels wide, and positions are cut to whole pixels: log10(2)·62
    // = 18.66 gives 18 and log10(8)·62 = 55.99 gives 55. The lines are dotted, so either of two
    // neighbouring rows may hold the ink.
    graph.LinearX = false;
    graph.SValueX = 0.01f;
    graph.VValueX = 10;
    graph.DrawWaku();
    // Decade from column 35: log10(2k)·62.
    for (int x : {35 + 18, 35 + 37, 35 + 48, 35 + 55}) EXPECT_TRUE(Dark(c, x, 100) || Dark(c, x, 101)) << x;
    EXPECT_TRUE(White(c, 35 + 30, 100) && White(c, 35 + 30, 101));
}

struct Series : ::testing::Test {
    TMyGraph graph{GraphSupport()};
    // Members are initialised in the order they are declared, so this has to stay between graph
    // and c. The comma operator only turns the call into a value that can initialise a member.
    bool sized = (graph.SetSize(457, 457), true);  // before the picture is made
    PictureCanvas& c = graph.Canvas();
    void SetUp() override
    {
        // Each division is 100 pixels, so x lands on column 35 + 10·x and y on row 420 - 10·y. The
        // point (1, 1) falls on (45, 410).
        graph.WidthX = graph.HeightY = 400;
        graph.OriginY = 420;
        graph.SValueX = graph.SValueY = 0;
        graph.VValueX = graph.VValueY = 10;  // 1 unit = 10 pixels
        graph.Clear(kWhite);
        c.SetPenColor(RGBColor(255, 0, 0));
    }
    bool Red(int x, int y) const { return c.Pixel(x, y) == RGBColor(255, 0, 0); }
    // Hides the free White inside this fixture's tests, which therefore pass only the coordinates.
    bool White(int x, int y) const { return c.Pixel(x, y) == kWhite; }
};

TEST_F(Series, DrawGraphJoinsPointsAndBridgesLeftOutLogPoints)
{
    const float x[] = {1, 5, 5};
    const float y[] = {1, 1, 9};
    graph.DrawGraph(3, x, y);
    for (int px = 45; px < 85; ++px) EXPECT_TRUE(Red(px, 410)) << px;
    for (int py = 331; py < 410; ++py) EXPECT_TRUE(Red(85, py)) << py;  // the end pixel is left out
    // The pen stops on the last point although that pixel was not painted.
    EXPECT_EQ(c.PenPos().x, 85);
    EXPECT_EQ(c.PenPos().y, 330);

    graph.Clear(kWhite);
    graph.LinearX = false;
    graph.SValueX = 0.1f;
    graph.VValueX = 10;  // one decade per 100 pixels
    // -1 has no logarithm and is left out, so the first point is joined straight to the third,
    // along row 220 from column 135.
    const float lx[] = {1, -1, 10};
    const float ly[] = {20, 30, 20};
    graph.DrawGraph(3, lx, ly);
    for (int px = 135; px < 234; ++px) EXPECT_TRUE(Red(px, 220)) << px;  // 10 maps to 234.99..., truncated
}

TEST_F(Series, DrawGraphMatchesThePlainLineLoop)
{
    // Thousands of points (several blocks): small steps, jumps across the
    // plot, points far outside it, values left out; solid and dotted pens.
    // The picture is the plain line loop's through the mapped points.
    std::mt19937 rng(17);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The indexes are shifted against one another, so the 16 rounds pair starts and steps in
    // varied ways on both axes.
    const float starts[] = {-8, 0, 0.1f, -2.5f}, steps[] = {4, 0.1f, 2.5f, 0.3f};
    for (int round = 0; round < 16; ++round) {
        graph.SValueX = starts[round % 4];
        graph.VValueX = steps[(round + 1) % 4];
        graph.SValueY = starts[(round + 2) % 4];
        graph.VValueY = steps[round / 4];
        // Gives the value at the middle of the plot and the value of one pixel. The walk below can
        // then be made in pixels whatever the scale.
        auto unit = [](float start, float step) { return std::pair{start + 2 * step, step / 100}; };
        const auto [cx, ux] = unit(graph.SValueX, graph.VValueX);
        const auto [cy, uy] = unit(graph.SValueY, graph.VValueY);
        std::uniform_real_distribution<float> jump(-260, 260), walk(-3, 3);
        const int n = 3000 + static_cast<int>(rng() % 2000);
        std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        float px = 0, py = 0;  // in pixels from the middle of the plot
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(rng() % 1000);
            if (kind < 3) {
                // The next walking step is clamped to 250 again, so one such point makes a long
                // line out of the plot and another back in.
                px = py = 8000;  // far outside
            } else if (round % 2 && kind < 300) {
                px = jump(rng);
                py = jump(rng);
            } else {
                px = std::clamp(px + walk(rng), -250.0f, 250.0f);
                py = std::clamp(py + walk(rng), -250.0f, 250.0f);
            }
            x[static_cast<size_t>(i)] = cx + px * ux;
            y[static_cast<size_t>(i)] = cy + py * uy;
            // In every fourth round about one point in a hundred loses a coordinate: an odd kind
            // spoils x, an even one y, and multiples of 3 give -inf instead of NaN. So 993 puts
            // -inf in x.
            if (round % 4 == 1 && kind >= 990) (kind % 2 ? x : y)[static_cast<size_t>(i)] = kind % 3 ? nan : -inf;
        }
        const bool dotted = round % 4 == 3;
        graph.Clear(kWhite);
        c.SetPenColor(RGBColor(255, 0, 0));
        c.SetPenStyle(dotted ? PenStyle::Dot : PenStyle::Solid);
        graph.DrawGraph(n, x.data(), y.data());
        c.SetPenStyle(PenStyle::Solid);

        // QImage's comparison covers size and format as well as pixels, so both must agree with
        // the canvas picture.
        QImage want(457, 457, QImage::Format_RGB32);
        want.fill(0xFFFFFFFFu);
        auto map = [](float v, float start, float step, int origin, int sign) {
            // Computed in double and cut towards zero, not rounded; a different order or precision
            // could move a point by one pixel and fail the exact comparison. Anything not finite
            // becomes NaN, which marks a point to leave out.
            const double r = origin + sign * (((static_cast<double>(v) - start) / step) * 100);
            return std::isfinite(r) ? std::trunc(r) : std::numeric_limits<double>::quiet_NaN();
        };
        bool first = true;
        Point last{};
        for (int i = 0; i < n; ++i) {
            const double mx = map(x[static_cast<size_t>(i)], graph.SValueX, graph.VValueX, 35, 1);
            const double my = map(y[static_cast<size_t>(i)], graph.SValueY, graph.VValueY, 420, -1);
            // A left-out point touches neither first nor last, so the next good point is joined to
            // the last good one.
            if (std::isnan(mx) || std::isnan(my)) continue;
            const Point p{static_cast<Coord>(mx), static_cast<Coord>(my)};
            if (!first) test::ReferenceLine(want, last, p, ToRgb(RGBColor(255, 0, 0)), ToRgb(kWhite), dotted, 1);
            first = false;
            last = p;
        }
        ASSERT_TRUE(c.Image() == want) << "round " << round;
        // The pen must end on the last point that was placed, which need not be the last in the
        // arrays.
        EXPECT_EQ(c.PenPos().x, last.x);
        EXPECT_EQ(c.PenPos().y, last.y);
    }
}

// Series drawn side by side on several cores give the picture of one core:
// walks over one region that cross and cover one another, jumps, points far
// outside, values left out, a series with no point, each series on a scale
// of its own; with the pens that go other ways too.
TEST_F(Series, DrawSeriesOnSeveralCoresGivesThePictureOfOne)
{
    std::mt19937 rng(5);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    constexpr int kSeries = 9, kPoints = 4000;
    std::vector<std::vector<float>> xs(kSeries), ys(kSeries);
    std::vector<float> steps(kSeries);
    std::vector<TColor> colours(kSeries);
    std::uniform_real_distribution<float> jump(-2, 50), walk(-0.3f, 0.3f);
    for (int s = 0; s < kSeries; ++s) {
        auto& x = xs[static_cast<size_t>(s)];
        auto& y = ys[static_cast<size_t>(s)];
        // Steps of 10, 11 and 12 by turns: a series drawn with a neighbour's scale would land on
        // other pixels.
        steps[static_cast<size_t>(s)] = 10.0f + static_cast<float>(s % 3);
        colours[static_cast<size_t>(s)] = RGBColor(20 * s, 255 - 20 * s, s % 2 ? 0 : 200);
        float px = 20, py = 20;
        for (int i = 0; i < kPoints; ++i) {
            const int kind = static_cast<int>(rng() % 1000);
            if (kind < 8) {
                px = jump(rng);
                py = jump(rng);
            } else {
                px += walk(rng);
                py += walk(rng);
            }
            x.push_back(px);
            y.push_back(py);
            if (kind >= 995) (kind % 2 ? x : y).back() = kind % 3 ? nan : -inf;
            // Kinds 8 and 9 give 1e30 and kinds 10 and 11 give -800, in x when odd and in y when
            // even. These are finite values far off the plot, unlike the left-out ones above.
            if (kind >= 8 && kind < 12) (kind % 2 ? x : y).back() = kind < 10 ? 1e30f : -800.0f;
            // Without any x these series place no point. As the last series is one of them, the
            // final pen position has to come from an earlier series, while the final pen colour is
            // still the last one's.
            if (s == 4 || s == kSeries - 1) x.back() = nan;  // nothing placed, the pen left where it was
        }
    }
    colours[7] = colours[1];
    const struct {
        PenStyle style;
        int width;
    } pens[] = {{PenStyle::Solid, 1}, {PenStyle::Dot, 1}, {PenStyle::Solid, 3}};
    for (const auto& pen : pens) {
        // Filled by the one-core pass and compared with by the others, so 1 has to stay first in
        // the list of cores.
        QImage want;
        Point wantPen{};
        for (int cores : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << (pen.style == PenStyle::Dot ? "dotted" : "solid") << " w" << pen.width
                                            << ", " << cores << " cores");
            ChosenCores chosen(cores);
            graph.Clear(kWhite);
            c.SetPenStyle(pen.style);
            c.SetPenWidth(pen.width);
            // Gives each pass the same starting pen position, since the final one is compared.
            c.MoveTo(3, 3);
            // The progress callback returns true only while the reports arrive as 1, 2, 3 and so
            // on. A skipped or out-of-order report returns false, and the assertion that drawing
            // completed would fail.
            int reports = 0;
            const GraphModel& model = graph;
            ASSERT_TRUE(DrawSeries(
                c, colours,
                [&](ICanvas& canvas, int s) {
                    // Each call copies the model before changing the step, so series drawn at the
                    // same time do not write to a shared scale.
                    GraphModel own = model;
                    own.VValueX = steps[static_cast<size_t>(s)];
                    own.DrawGraph(canvas, kPoints, xs[static_cast<size_t>(s)].data(), ys[static_cast<size_t>(s)].data());
                },
                [&](int done) { return ++reports == done; }));
            EXPECT_EQ(reports, kSeries);
            EXPECT_EQ(c.PenColor(), colours.back());
            if (cores == 1) {
                want = c.Image();
                wantPen = c.PenPos();
                continue;
            }
            EXPECT_TRUE(c.Image() == want);
            EXPECT_EQ(c.PenPos().x, wantPen.x);
            EXPECT_EQ(c.PenPos().y, wantPen.y);
            // Cancelled after the second series.
            reports = 0;
            // The callback refuses at its second call: the drawing has to return false and make no
            // further report. The one-core pass has already left the loop body, so this runs with
            // 2 and 3 cores.
            EXPECT_FALSE(DrawSeries(c, colours, [](ICanvas&, int) {}, [&](int) { return ++reports < 2; }));
            EXPECT_EQ(reports, 2);
        }
    }
    c.SetPenStyle(PenStyle::Solid);
    c.SetPenWidth(1);
}

TEST_F(Series, DrawGraphWithNoPointsLeavesThePen)
{
    c.MoveTo(7, 8);
    // With a count of 0 the null arrays must not be read, and the pen keeps its place.
    graph.DrawGraph(0, nullptr, nullptr);
    EXPECT_EQ(c.PenPos().x, 7);
    const float one = 3;
    // A single point moves the pen to (65, 390) but paints nothing, as there is no line to draw.
    graph.DrawGraph(1, &one, &one);
    EXPECT_EQ(c.PenPos().x, 65);
    EXPECT_TRUE(White(65, 390));
}

TEST_F(Series, PlotGraphStopsAtTheNominalRightEdge)
{
    // Columns 35 + 100·i: 435 is the edge (drawn), 445 is past it, 255 after that is not drawn.
    const float x[] = {0, 40, 41, 22};
    const float y[] = {20, 20, 20, 20};
    graph.PlotGraph(4, x, y, 5, 3);
    // Columns are 35 + 10·x and the markers are centred on row 220; the probe looks two rows above
    // that. The 41 at column 445 ends the drawing, so 22 is lost although its column lies inside
    // the plot.
    EXPECT_TRUE(Red(35, 218));
    EXPECT_TRUE(Red(435, 218));
    EXPECT_TRUE(White(445, 218));
    EXPECT_TRUE(White(255, 218));
}

TEST_F(Series, SkipGraphMarksEveryKthPoint)
{
    std::vector<float> x, y;
    for (int i = 0; i < 7; ++i) {
        x.push_back(2.0f + 5 * i);
        y.push_back(20);
    }
    // Lists which of the seven points carry a marker. They sit at columns 55, 105 and on to 355,
    // because x = 2 + 5·i maps to 55 + 50·i.
    auto marked = [&] {
        std::vector<int> on;
        for (int i = 0; i < 7; ++i) {
            if (Red(55 + 50 * i, 218)) on.push_back(i);
        }
        return on;
    };
    // A spacing of 0 draws nothing, 3 draws points 0, 3 and 6, and a negative one draws them all.
    // The last case marks point 0, which the check after the loop relies on.
    const struct {
        int k;
        std::vector<int> marked;
    } cases[] = {{0, {}}, {1, {0, 1, 2, 3, 4, 5, 6}}, {3, {0, 3, 6}}, {-2, {0, 1, 2, 3, 4, 5, 6}}};
    for (const auto& cs : cases) {
        graph.Clear(kWhite);
        // Set for each case so that the check below proves the style is put back after the
        // markers.
        c.SetPenStyle(PenStyle::Dot);
        graph.SkipGraph(7, x.data(), y.data(), 5, 4, cs.k);
        EXPECT_EQ(marked(), cs.marked) << cs.k;
        EXPECT_EQ(c.GetPenStyle(), PenStyle::Dot);
    }
    // Each marker is drawn solid although the pen was dotted.
    for (int py = 217; py <= 223; ++py) EXPECT_TRUE(Red(55, py)) << py;
}

TEST_F(Series, MarkersOfEachType)
{
    const float x[] = {10};
    const float y[] = {20};
    c.SetBrushColor(RGBColor(0, 0, 255));
    for (int type = 0; type <= 6; ++type) {
        graph.Clear(kWhite);
        c.SetBrushColor(RGBColor(0, 0, 255));
        graph.PlotGraph(1, x, y, type, 6);
        // Looks at the marker's centre, (135, 220). Types 0 to 3 fill it with the brush colour, 4
        // and 5 put something else there, and 6 leaves it white.
        const bool filled = c.Pixel(135, 220) == RGBColor(0, 0, 255);
        const bool any = !White(135, 220);
        EXPECT_EQ(filled, type <= 3) << type;
        EXPECT_EQ(any, type <= 5) << type;
    }
}

TEST_F(Frame, DrawWakuNChoosesMinorCountsFromTheSteps)
{
    graph.VValueX = 2;
    graph.VValueY = 0.75f;
    graph.DrawWakuN();
    // A step of 2 gives 4 and a step of 0.75 gives 7. With 4 the minor lines fall 62 ÷ 4 = 15, 31
    // and 46 pixels into a division, at columns 50, 66 and 81.
    EXPECT_EQ(graph.SubX, 4);
    EXPECT_EQ(graph.SubY, 7);
    // Four minor lines per horizontal division: 35 + (p·62) ÷ 4.
    for (int x : {50, 66, 81}) EXPECT_TRUE(Dark(c, x, 100) || Dark(c, x, 101)) << x;
}

TEST(MyGraphExport, CopyPutsThePictureOnTheClipboard)
{
    TMyGraph graph{GraphSupport()};
    graph.SetSize(200, 150);
    graph.Clear(RGBColor(0, 0, 255));
    graph.Copy();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(200, 150));
    EXPECT_EQ(copied.pixelColor(10, 10), QColor(0, 0, 255));
}

TEST(MyGraphExport, ClearThenSavePngIsAllWhite)
{
    test::TempDir dir;
    TMyGraph graph{GraphSupport()};
    graph.SetSize(123, 77);
    graph.Clear(kWhite);
    const QString file = QString::fromStdString(dir.File("g.png"));
    graph.Save_PNG(file);
    // Puts ink on the picture between the two saves, so the white file at the end also shows that
    // Clear removed the frame.
    graph.DrawWaku();
    graph.Clear(kWhite);
    graph.Save_PNG(file);  // saving again replaces the file
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(123, 77));
    // The mask drops the alpha byte, so only the colour is compared.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
    // The folder does not exist; a failed save has to throw instead of returning quietly.
    EXPECT_THROW(graph.Save_PNG(QString::fromStdString(dir.File("missing/g.png"))), std::runtime_error);
}

}  // namespace
}  // namespace trevalon
