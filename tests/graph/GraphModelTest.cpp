/*
 * Pins the chart model's number texts, scale choice, value-to-pixel mapping and drawing, down to
 * single pixels. The scale tests feed in arrays and read back start, step and grid count; the
 * drawing tests pass a RecordingCanvas, which logs calls as texts such as "move 45,410", and
 * compare that log with the expected strings. The order of calls matters: the linear or
 * logarithmic flag is set before the scale call, and the scale before mapping or drawing, which
 * work from the stored start and step. Much of the expected geometry follows from four pitches per
 * axis, each cut to whole pixels.
 */
#include "graph/GraphModel.h"

#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace trevalon {
namespace {

// The table is the contract, because the form does not simply follow the size of the value:
// 0.000001 takes the exponent form, while the larger 0.00002 and the smaller 5e-9 both become "0".
// At the upper end 100000 is still written out and 123456 is shortened to "1.2e+05". Trailing
// zeros are dropped in the plain form only.
TEST(RoundNumber, ShortTexts)
{
    const std::pair<float, const char*> cases[] = {
        {0, "0"},           {2.5f, "2.5"},        {-40, "-40"},        {0.3f, "0.3"},     {3.14159f, "3.1416"},
        {1.9999f, "2"},     {0.0009f, "0.001"},   {9.9999f, "10"},     {0.00002f, "0"},   {5e-9f, "0"},
        {100000, "100000"}, {123456, "1.2e+05"},  {0.000001f, "1.0e-06"}, {-0.000001f, "-1.0e-06"}, {-2.5f, "-2.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GraphModel::_round_number(value), text) << value;
}

// One call yields two results: the number of parts a step is divided into, and the printf format
// with just enough decimals for the step. A step of 0.25 needs "%.2f" and has 5 parts, which means
// 4 minor lines between two main ones.
TEST(SubScale, FormatAndMinorCount)
{
    const struct {
        float step;
        const char* format;
        int count;
    } cases[] = {{1, "%.0f", 5},    {2, "%.0f", 4},     {2.5f, "%.1f", 5},  {5, "%.0f", 5},
                 {0.2f, "%.1f", 4}, {0.25f, "%.2f", 5}, {0.5f, "%.1f", 5},  {1.5f, "%.1f", 3},
                 {0.75f, "%.2f", 7}, {25, "%.0f", 5},   {0.001f, "%.3f", 5}, {10, "%.0f", 5},
                 {100, "%.0f", 5},  {3, "%.0f", 3},     {8, "%.0f", 4},     {9, "%.0f", 3},
                 {4, "%.0f", 4},    {6, "%.0f", 6},     {0.06f, "%.2f", 6}, {7, "%.0f", 7},
                 {std::numeric_limits<float>::max(), "%.0f", 3}};
    for (const auto& c : cases) {
        std::string format = "untouched";
        EXPECT_EQ(GraphModel::sub_scale(c.step, format), c.count) << c.step;
        EXPECT_EQ(format, c.format) << c.step;
    }
    // A step that is zero, negative or not finite cannot be divided: the count is 0 and the
    // caller's format must stay as it was, which the marker text "untouched" reveals.
    for (float step : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        std::string format = "untouched";
        EXPECT_EQ(GraphModel::sub_scale(step, format), 0);
        EXPECT_EQ(format, "untouched");
    }
}

TEST(ZeroString, OnlyZerosPointsAndMinus)
{
    EXPECT_TRUE(GraphModel::zero_string("0.00"));
    EXPECT_TRUE(GraphModel::zero_string("-0.0"));
    EXPECT_TRUE(GraphModel::zero_string(""));
    EXPECT_FALSE(GraphModel::zero_string("0.01"));
    EXPECT_FALSE(GraphModel::zero_string("-1"));
}

// The step is a quarter of the largest value, rounded up to 1, 2, 2.5 or 5 times a power of ten,
// so that four pitches reach the top. 123 / 4 = 30.75 becomes 50. A slight excess is tolerated:
// 4.003 still gets step 1, but 4.004 gets 2. With no positive value the step is 1e-10 rather than
// 0, since the mapping divides by it.
TEST(ScaleUnit, LinearSteps)
{
    const struct {
        std::vector<float> values;
        float step;
    } cases[] = {{{4.0f}, 1},           {{1, 4.003f}, 1},      {{4.004f}, 2},     {{10}, 2.5f},
                 {{20.02f}, 10},        {{0.37f}, 0.1f},       {{0.00042f}, 0.0002f}, {{123}, 50},
                 {{1234567}, 500000},   {{}, 1e-10f},          {{-5, -1}, 1e-10f}, {{0, 0}, 1e-10f}};
    for (const auto& c : cases) {
        GraphModel g;
        // A start other than 0 shows that the call resets it and does not merely leave it alone.
        g.SValueX = 7;
        g.XScaleUnit(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueX, c.step) << (c.values.empty() ? 0 : c.values.back());
        EXPECT_EQ(g.SValueX, 0);
        // The vertical axis chooses the same way.
        g.YScaleUnit(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueY, c.step);
    }
}

// On a logarithmic axis the step is the factor 10 from one grid line to the next. Four decades up
// from 0.1 end at 1000, the first power of ten above 123. An exact power moves up as well, so 100
// gets the same axis and does not lie on its edge.
TEST(ScaleUnit, LogarithmicDecades)
{
    GraphModel g;
    g.LinearX = false;
    for (float top : {123.0f, 100.0f}) {
        g.XScaleUnit(1, &top);
        EXPECT_FLOAT_EQ(g.SValueX, 0.1f) << top;
        EXPECT_EQ(g.VValueX, 10);
    }
    g.XScaleUnit(0, nullptr);
    EXPECT_FLOAT_EQ(g.SValueX, 1e-14f);
}

TEST(ScaleUnit, ValuesThatAreNotFiniteTakeNoPart)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<float> values;
        float step;
    } cases[] = {{{1, inf, 3}, 1}, {{nan, 3}, 1}, {{inf}, 1e-10f}, {{-inf, nan}, 1e-10f}};
    for (const auto& c : cases) {
        GraphModel g;
        g.XScaleUnit(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueX, c.step) << c.values.size();
        // The signed variant has to ignore these values too. If -inf counted as negative data, the
        // start would move away from 0.
        g.XScaleUnit1(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueX, c.step) << c.values.size();
        EXPECT_EQ(g.SValueX, 0);  // an infinite negative value makes no symmetric range
        EXPECT_EQ(g.NGridX, 4);
    }
    GraphModel log;
    log.LinearY = false;
    const float values[] = {123, inf};
    log.YScaleUnit(2, values);
    // The same start as for 123 alone.
    EXPECT_FLOAT_EQ(log.SValueY, 0.1f);
}

TEST(ScaleUnit, AnInfiniteValueStillGivesReadableLabels)
{
    // A cell such as "1e39" is infinite as a float: the frame is laid out
    // from the other values, in both label forms, and the point is bridged.
    const float inf = std::numeric_limits<float>::infinity();
    // Only the finite values count, axis by axis: the largest x is 3, giving step 1 and labels 0
    // to 4; the largest y is 2, giving step 0.5 and labels 0 to 2.
    const float x[] = {1, inf, 3};
    const float y[] = {2, 2, inf};
    GraphModel g;
    g.XScaleUnit(3, x);
    g.YScaleUnit(3, y);
    for (bool fixedDecimals : {false, true}) {
        test::RecordingCanvas c;
        if (fixedDecimals) {
            g.DrawWakuN(c);
        } else {
            g.DrawWaku(c);
        }
        std::vector<std::string> labels;
        // The label is the part after the last space of a "text x,y label" entry. The horizontal
        // axis's five labels are logged first, then the vertical axis's five.
        for (const std::string& op : c.Starting("text ")) labels.push_back(op.substr(op.rfind(' ') + 1));
        const std::vector<std::string> want = {"0", "1", "2", "3", "4", "0", "0.5", "1", "1.5", "2"};
        const std::vector<std::string> wantN = {"0", "1", "2", "3", "4", "0", "0.5", "1.0", "1.5", "2.0"};
        // Cuts off the titles, which are logged as texts too. Should there be fewer than ten
        // labels, the list is padded with empty ones and the comparison fails.
        labels.resize(10);
        EXPECT_EQ(labels, fixedDecimals ? wantN : want);
    }
    test::RecordingCanvas c;
    g.DrawGraph(c, 3, x, y);
    // The first point (1, 2) lies one pitch right and four up: 35 + 62 = 97 and 270 - 248 = 22.
    // The other two each have an infinite coordinate, so no line follows the move.
    EXPECT_EQ(c.ops, (std::vector<std::string>{"move 97,22"}));
}

// Negative data makes the range symmetric about 0, which needs an even number of pitches. With 5
// grids, {-3, 1} is raised to 6: three pitches for each half, step 1, start -3. With 4 grids there
// are two per half, 3 / 2 = 1.5 becomes 2 and the start is -4. Without negative data the grid
// count stays and the start is 0.
TEST(ScaleUnit1, SignedRanges)
{
    const struct {
        int grids;
        std::vector<float> values;
        float step, start;
        int gridsAfter;
    } cases[] = {{4, {-3, 1}, 2, -4, 4},
                 {5, {-3, 1}, 1, -3, 6},
                 {5, {3, 1}, 1, 0, 5},
                 {3, {-0.37f}, 0.2f, -0.4f, 4}};
    for (const auto& c : cases) {
        GraphModel g;
        g.NGridX = c.grids;
        g.XScaleUnit1(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueX, c.step);
        EXPECT_FLOAT_EQ(g.SValueX, c.start);
        EXPECT_EQ(g.NGridX, c.gridsAfter);
    }
    GraphModel g;
    g.LinearY = false;
    std::string said;
    const float negative[] = {-5, 50};
    // The callback gets the text first and the caption second; they are joined the other way round
    // here so that a single comparison checks both.
    g.YScaleUnit1(2, negative, [&](const std::string& text, const std::string& caption) { said = caption + ":" + text; });
    EXPECT_EQ(said, "目盛り設定エラー:負のデータを対数目盛りでは表せません");
    // The largest magnitude is 50, so the four decades end at 100 and start at 0.01. Reporting the
    // negative value does not keep the axis from being set.
    EXPECT_FLOAT_EQ(g.SValueY, 0.01f);  // still set from the magnitudes
}

TEST(Mapping, LinearAndLogarithmic)
{
    GraphModel g;
    g.WidthX = 400;
    g.OriginX = 35;
    g.SValueX = -8;
    g.VValueX = 4;
    // The pitch is 400 / 4 = 100 pixels. -8.5 lies an eighth of a step left of the start, at 35 -
    // 12.5 = 22.5, which is cut to 22; values outside the frame are mapped, not refused.
    const std::pair<float, int> linear[] = {{0, 235}, {-8, 35}, {8, 435}, {-8.5f, 22}};
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        int got = 0;
        EXPECT_FALSE(g.MapX(v, got)) << v;
        EXPECT_FALSE(g.MapY(v, got)) << v;
    }
    for (const auto& [x, px] : linear) {
        int got = 0;
        ASSERT_TRUE(g.MapX(x, got));
        EXPECT_EQ(got, px) << x;
    }

    // 250 / 4 is cut to 62 before it is multiplied, so the fourth grid line lies at 248 pixels and
    // not at the nominal width of 250.
    GraphModel narrow;  // WidthX 250, pitch 62
    int px = 0;
    narrow.MapX(narrow.SValueX + 4 * narrow.VValueX, px);
    EXPECT_EQ(px, narrow.OriginX + 248);

    // Truncation toward zero of the whole sum: exact columns -5.5 and 204.9.
    GraphModel t;
    t.WidthX = 400;  // gx 100
    t.OriginX = 0;
    t.SValueX = 0;
    t.VValueX = 100;
    t.MapX(-5.5f, px);
    EXPECT_EQ(px, -5);
    t.MapX(204.9f, px);
    EXPECT_EQ(px, 204);
    // Double precision throughout: in single precision this would be 435.
    t.OriginX = 35;
    // 0.1f is slightly more than 0.1, so in double the quotient (0.5 - 0.1f) / 0.1f stays just
    // under 4 and the column just under 435. Single precision would round the quotient to 4.
    t.SValueX = t.VValueX = 0.1f;
    t.MapX(0.5f, px);
    EXPECT_EQ(px, 434);

    GraphModel log;
    log.LinearX = false;
    log.SValueX = 0.01f;
    log.VValueX = 10;
    log.WidthX = 400;
    // The distance is counted in decades from 0.01. 1 is two decades away, at 35 + 200; 0.5 is
    // log10(50) = 1.699 decades away, at 204.9, which is cut to 204.
    const std::pair<float, int> logCases[] = {{1, 235}, {0.5f, 204}};
    for (const auto& [x, want] : logCases) {
        ASSERT_TRUE(log.MapX(x, px));
        EXPECT_EQ(px, want) << x;
    }
    // Zero and negative values have no logarithm, so the mapping reports failure and the caller
    // must not use the pixel.
    EXPECT_FALSE(log.MapX(0, px));
    EXPECT_FALSE(log.MapX(-3, px));

    GraphModel y;
    y.OriginY = 420;
    y.HeightY = 400;
    y.SValueY = -20;
    y.VValueY = 10;
    int py = 0;
    // Rows count downwards, so the vertical axis subtracts from the origin: 0 is two pitches above
    // -20, at 420 - 200 = 220.
    y.MapY(0, py);
    EXPECT_EQ(py, 220);
    y.MapY(20, py);
    EXPECT_EQ(py, 20);
}


// --- What the drawing puts where -------------------------------------------

using Ops = std::vector<std::string>;

// The expected positions follow from the text size. Labels under the frame are centred on their
// line: "10" is 12 pixels wide and its line is at 159, so it starts at 153. Labels on the left end
// at 25, ten pixels before the frame, so "0" starts at 19 and "10" at 13. Both are laid out from
// the integer pitch, while the titles use the nominal width or height.
TEST(FrameLayout, PinsLinesLabelsAndTitles)
{
    // Construction values: gx = gy = 62, origin (35, 270), labels 6 px per
    // character and 10 px high.
    const struct {
        const char* name;
        std::function<void(GraphModel&)> set;
        bool fixedDecimals;
        Ops want;
    } cases[] = {
        {"construction values", [](GraphModel&) {}, false,
         {"line 35,270-35,22 w2", "line 97,270-97,22 w1", "line 283,270-283,22 w2", "move 47,270",
          "line 47,270-47,22 w1 dot", "line 84,270-84,22 w1 dot", "text 32,275 0", "text 94,275 5",
          "text 153,275 10", "text 277,275 20", "line 35,270-283,270 w2", "line 35,22-283,22 w2",
          "line 35,258-283,258 w1 dot", "text 19,265 0", "text 13,203 10", "text 13,17 40",
          "text 121,284 TitleX [unit]", "text 45,7 TitleY [unit]"}},
        {"labels and title on the right, from the nominal width",
         [](GraphModel& g) { g.LeftScale = false; }, false,
         {"text 290,265 0", "text 290,203 10", "text 202,7 TitleY [unit]"}},
        {"ticks instead of dotted lines", [](GraphModel& g) { g.SubAxis = false; }, false,
         {"line 47,270-47,263 w1", "line 35,258-42,258 w1"}},
        {"logarithmic minor lines at 2, 4, 6 and 8", [](GraphModel& g) {
             // One decade is one pitch of 62 pixels, so the minor line for 2 is 62 * 0.301 = 18.7
             // pixels from the origin, at column 53. The lines draw closer together towards 8, at
             // column 90.
             g.LinearX = false;
             g.SValueX = 0.01f;
             g.VValueX = 10;
         },
         false,
         {"line 53,270-53,22 w1 dot", "line 72,270-72,22 w1 dot", "line 83,270-83,22 w1 dot",
          "line 90,270-90,22 w1 dot", "text 23,275 0.01", "text 274,275 100"}},
        {"fixed decimals with a zero label", [](GraphModel& g) {
             // Puts zero on the third grid line, column 159. Its label is a bare "0" there,
             // centred at 156, although its neighbours keep their decimal.
             g.SValueX = -1;
             g.VValueX = 0.5f;
         },
         true, {"text 23,275 -1.0", "text 85,275 -0.5", "text 156,275 0", "text 212,275 0.5"}},
        {"fixed decimals choose the minor lines", [](GraphModel& g) { g.VValueY = 0.75f; }, true,
         {"text 19,265 0", "text 1,203 0.75", "line 35,262-283,262 w1 dot", "line 35,235-283,235 w1 dot"}},
    };
    for (const auto& c : cases) {
        GraphModel g;
        c.set(g);
        test::RecordingCanvas canvas;
        if (c.fixedDecimals) {
            g.DrawWakuN(canvas);
        } else {
            g.DrawWaku(canvas);
        }
        // The listed entries need only occur somewhere in the log, so a case names just what it is
        // about. Only the background fill has a fixed place: it must come first, or it would cover
        // the frame.
        for (const std::string& op : c.want) EXPECT_TRUE(canvas.Has(op)) << c.name << ": " << op;
        EXPECT_EQ(canvas.ops.front(), "fill 0,0-300,300") << c.name;
        // The frame is drawn with pens two pixels wide and dotted ones, so this makes sure that
        // the series drawn next do not inherit them.
        EXPECT_EQ(canvas.GetPenStyle(), PenStyle::Solid) << c.name;
        EXPECT_EQ(canvas.PenWidth(), 1) << c.name;
    }
}

// The main window's geometry: 1 unit is 10 pixels from (35, 420).
GraphModel Plot()
{
    GraphModel g;
    g.Width = g.Height = 457;
    // With a pitch of 100 pixels and a step of 10, the frame covers 0 to 40 both ways, up to
    // column 435 and row 20.
    g.WidthX = g.HeightY = 400;
    g.OriginY = 420;
    g.VValueX = g.VValueY = 10;
    return g;
}

// Types 0, 4 and 5 reach the full size to each side, types 2 and 3 the half size, and type 1 mixes
// the two. The whole log is compared, so the order counts too: the filled shapes 1 to 3 are filled
// first and outlined afterwards, since the fill would otherwise cover part of the outline. An
// unknown type such as 6 logs nothing, not even a move.
TEST(Markers, EachTypeAtItsPixels)
{
    // (10, 20) maps to (135, 220); size 5 gives the half size 3.
    const struct {
        int type;
        Ops want;
    } cases[] = {
        {0, {"ellipse 130,215-140,225 w1"}},
        {1,
         {"polygon 135,215 130,223 140,223 w1", "move 135,215", "line 135,215-130,223 w1", "line 130,223-140,223 w1",
          "line 140,223-135,215 w1"}},
        {2,
         {"fill 132,217-138,223", "move 132,217", "line 132,217-132,223 w1", "line 132,223-138,223 w1",
          "line 138,223-138,217 w1", "line 138,217-132,217 w1"}},
        {3,
         {"polygon 135,217 132,220 135,223 138,220 w1", "move 135,217", "line 135,217-132,220 w1",
          "line 132,220-135,223 w1", "line 135,223-138,220 w1", "line 138,220-135,217 w1"}},
        {4, {"move 130,215", "line 130,215-140,225 w1", "move 140,215", "line 140,215-130,225 w1"}},
        {5, {"move 135,215", "line 135,215-135,225 w1", "move 140,220", "line 140,220-130,220 w1"}},
        {6, {}},
    };
    const GraphModel g = Plot();
    const float x = 10, y = 20;
    for (const auto& c : cases) {
        test::RecordingCanvas canvas;
        g.PlotGraph(canvas, 1, &x, &y, c.type, 5);
        EXPECT_EQ(canvas.ops, c.want) << c.type;
    }
}

// Lines and markers treat the right edge differently. Lines run on past it, while markers end for
// good at the first point beyond column 435: x = 40 is on the edge and drawn, 41 stops the series,
// and 22 is missing although it lies inside. With a skip of 2 only points 0, 2, 4 and so on are
// examined, so the 41s between them have no effect and the 45 at index 6 ends the series.
TEST(Series, WhichPointsAreDrawn)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    enum Op { Draw, Plot2, Skip2, Skip0 };
    const struct {
        const char* name;
        Op op;
        std::vector<float> x, y;
        Ops want;
    } cases[] = {
        {"lines join the points in order", Draw, {1, 5, 5}, {1, 1, 9},
         {"move 45,410", "line 45,410-85,410 w1", "line 85,410-85,330 w1"}},
        {"no points draw nothing", Draw, {}, {}, {}},
        {"one point only moves", Draw, {3}, {3}, {"move 65,390"}},
        {"NaN is bridged, not drawn at the top", Draw, {1, 2, 3}, {10, nan, 10},
         {"move 45,320", "line 45,320-65,320 w1"}},
        {"infinite values are bridged", Draw, {inf, 1, -inf, 3}, {5, 10, 10, 10},
         {"move 45,320", "line 45,320-65,320 w1"}},
        {"lines run past the frame", Draw, {0, 50}, {0, -10},
         {"move 35,420", "line 35,420-535,520 w1"}},
        {"markers stop past the nominal right edge", Plot2, {0, 40, 41, 22}, {20, 20, 20, 20},
         {"fill 34,219-36,221", "fill 434,219-436,221"}},
        {"skipped points never stop the markers", Skip2, {0, 41, 20, 41, 30, 0, 45, 0, 10},
         {20, 20, 20, 20, 20, 20, 20, 20, 20}, {"fill 34,219-36,221", "fill 234,219-236,221", "fill 334,219-336,221"}},
        {"a skip of 0 draws nothing", Skip0, {0}, {20}, {}},
    };
    for (const auto& c : cases) {
        const GraphModel g = Plot();
        test::RecordingCanvas canvas;
        const int n = static_cast<int>(c.x.size());
        switch (c.op) {
        case Draw: g.DrawGraph(canvas, n, c.x.data(), c.y.data()); break;
        case Plot2: g.PlotGraph(canvas, n, c.x.data(), c.y.data(), 2, 2); break;
        case Skip2: g.SkipGraph(canvas, n, c.x.data(), c.y.data(), 2, 2, 2); break;
        case Skip0: g.SkipGraph(canvas, n, c.x.data(), c.y.data(), 2, 2, 0); break;
        }
        // For lines the complete log must match. For markers the fills are enough, one per square,
        // as the outlines are checked in the Markers test.
        if (c.op == Draw) {
            EXPECT_EQ(canvas.ops, c.want) << c.name;
        } else {
            EXPECT_EQ(canvas.Starting("fill "), c.want) << c.name;
        }
    }
}

TEST(Series, DrawGraphPlacesPointsAsTheMapping)
{
    // The series are mapped many at a time; each point must land where the
    // one-point mapping puts it, on both axes: random values, and values on
    // and one step beside the grid lines, where rounding decides the pixel.
    std::mt19937 rng(7);
    const float starts[] = {0, 0.1f, -8, 1e-3f};
    const float steps[] = {0.1f, 0.3f, 2.5e-3f, 0.7f};
    for (int round = 0; round < 64; ++round) {
        GraphModel g = Plot();
        g.SValueX = starts[round % 4];
        g.VValueX = steps[(round / 4) % 4];
        g.SValueY = starts[(round / 16) % 4];
        g.VValueY = steps[(round + 1) % 4];
        // Every third round, starting with round 1, maps through the view instead of SValue and
        // VValue. The factors keep its start and step off round numbers.
        if (round % 3 == 1) {
            // A zoomed view: its start and step in double.
            g.ViewX = {true, g.SValueX + 0.37 * g.VValueX, g.VValueX * 0.0131};
            g.ViewY = {true, g.SValueY - 1.9 * g.VValueY, g.VValueY * 0.7};
        }
        std::uniform_real_distribution<float> u(-20, 20);
        // About half of the values are random within 20 of zero. The others lie on tenths of a
        // step, from 10 steps below the start to 9.9 above it, either exactly there or on the
        // neighbouring float to one side.
        auto value = [&](float start, float step) {
            if (rng() % 2) return u(rng);
            const float v = start + static_cast<float>(static_cast<int>(rng() % 200) - 100) * step / 10;
            const float beside[] = {v, std::nextafter(v, -1e30f), std::nextafter(v, 1e30f)};
            return beside[rng() % 3];
        };
        // 37 is no multiple of 2, 4 or 8, so mapping in groups of such a size leaves points over
        // at the end, and those are compared as well.
        std::vector<float> x(37), y(37);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = value(static_cast<float>(g.StartX()), static_cast<float>(g.StepX()));
            y[i] = value(static_cast<float>(g.StartY()), static_cast<float>(g.StepY()));
        }
        test::RecordingCanvas canvas;
        g.DrawGraph(canvas, static_cast<int>(x.size()), x.data(), y.data());
        Ops want, got;
        for (size_t i = 0; i < x.size(); ++i) {
            int px = 0, py = 0;
            ASSERT_TRUE(g.MapX(x[i], px) && g.MapY(y[i], py));
            want.push_back((i == 0 ? "move " : "to ") + std::to_string(px) + "," + std::to_string(py));
        }
        for (const std::string& op : canvas.ops) {
            long long x0, y0, x1, y1;
            // A line is logged with both ends. Only its far end is kept, which turns the log into
            // one position per point, in the same form as the expected list.
            if (std::sscanf(op.c_str(), "line %lld,%lld-%lld,%lld", &x0, &y0, &x1, &y1) == 4) {
                got.push_back("to " + std::to_string(x1) + "," + std::to_string(y1));
            } else {
                got.push_back(op);
            }
        }
        ASSERT_EQ(got, want) << round;
    }
}

TEST(Series, PointsOnAPixelBoundaryLandAsTheMappingSays)
{
    // Values whose exact column is a whole number: a reciprocal instead of
    // the division, or another order of operations, would land a pixel left.
    const struct {
        // The hexadecimal literals give the floats bit for bit. The first case is about 10.3636
        // with start 3.79 and step 7.47, a quotient of 0.88, hence column 35 + 88 = 123. The least
        // error downwards would cut it to 122.
        float start, step, x;
        int column;
    } cases[] = {{0x1.e51eb8p+1f, 0x1.de147ap+2f, 0x1.4ba29cp+3f, 123},
                 {0x1.e8f5c2p+0f, 0x1.de147ap+2f, 0x1.afa1cap+3f, 190},
                 {0x1.b33334p+0f, 0x1.c28f5cp+0f, 0x1.d0e562p-1f, -10},
                 {0x1.41eb86p+2f, 0x1.af5c28p+1f, 0x1.a8f5c8p+0f, -65}};
    for (const auto& c : cases) {
        GraphModel g = Plot();
        g.SValueX = c.start;
        g.VValueX = c.step;
        int px = 0;
        ASSERT_TRUE(g.MapX(c.x, px));
        EXPECT_EQ(px, c.column);
        // One point alone and eight together take different paths.
        for (int n : {1, 8}) {
            const std::vector<float> x(static_cast<size_t>(n), c.x), y(static_cast<size_t>(n), 0);
            test::RecordingCanvas canvas;
            g.DrawGraph(canvas, n, x.data(), y.data());
            EXPECT_EQ(canvas.ops.front(), "move " + std::to_string(c.column) + ",420") << c.column << " n " << n;
        }
    }
}

// Dotted lines are logged with a "dot" at the end; its absence here shows that the strokes are
// solid although the caller's pen is dotted.
TEST(Series, SkipGraphDrawsSolidMarkersAndKeepsADottedPen)
{
    const GraphModel g = Plot();
    test::RecordingCanvas canvas;
    canvas.SetPenStyle(PenStyle::Dot);
    const float x[] = {10, 20}, y[] = {20, 20};
    g.SkipGraph(canvas, 2, x, y, 4, 3, 1);
    EXPECT_EQ(canvas.Starting("line "), (Ops{"line 132,217-138,223 w1", "line 138,217-132,223 w1",
                                             "line 232,217-238,223 w1", "line 238,217-232,223 w1"}));
    EXPECT_EQ(canvas.GetPenStyle(), PenStyle::Dot);
}

// With a step of 2^-70 the second point would lie about 1e23 pixels away, more than 64 bits can
// hold. It has to be pulled in along the line, both coordinates by the same ratio. Limiting each
// axis separately would put both at the limit and turn the slope of -1/2 into -1.
TEST(Series, FarPointsKeepTheLinesDirection)
{
    // Far beyond any picture, and beyond what a pixel position can hold:
    // the line still leaves (35, 420) with slope −1/2.
    for (float step : {0x1p-10f, 0x1p-70f}) {
        GraphModel g = Plot();
        g.VValueX = g.VValueY = step;
        const float x[] = {0, 1}, y[] = {0, 0.5f};
        test::RecordingCanvas canvas;
        g.DrawGraph(canvas, 2, x, y);
        ASSERT_EQ(canvas.Starting("line ").size(), 1u) << step;
        const std::string line = canvas.Starting("line ")[0];
        long long x0, y0, x1, y1;
        ASSERT_EQ(std::sscanf(line.c_str(), "line %lld,%lld-%lld,%lld", &x0, &y0, &x1, &y1), 4) << line;
        EXPECT_EQ(x0, 35);
        EXPECT_EQ(y0, 420);
        EXPECT_NEAR(static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0), -0.5, 1e-12) << line;
        EXPECT_LE(std::max(std::llabs(x1), std::llabs(y1)), kFarLimit) << line;
    }
}

// Mend: in deep zoom the vertical labels ("20.99978") ran over the frame.
// Each label lies left of the frame's left line, nearer it when long, or
// inside the frame on white where the room left of it is too small.
TEST(Frame, ZoomedLabelsNeverCrossTheFrame)
{
    // Room decides the place, at 6 pixels per character and with the frame at column 35. Four
    // characters take 24 pixels and still end ten before the frame. Five, as in "10000", take 30
    // and fit only when they end at 33. Eight, as in "20.99978", take 48 and have to go inside.
    const struct {
        double start, step;
        const char* kind;  // where the labels go: "left", "near" or "inside"
    } cases[] = {{0, 2.5, "left"}, {10000, 250, "near"}, {20.9997, 0.00002, "inside"}};
    for (const auto& c : cases) {
        GraphModel g = Plot();
        g.ViewY = {true, c.start, c.step, true};
        test::RecordingCanvas canvas;
        g.DrawWaku(canvas);
        int labels = 0;
        for (size_t i = 0; i < canvas.ops.size(); ++i) {
            int x = 0, y = 0;
            char text[64] = {};
            // Texts at or below the origin row belong to the horizontal axis. The width of 63
            // leaves space in the buffer for the terminating zero.
            if (std::sscanf(canvas.ops[i].c_str(), "text %d,%d %63s", &x, &y, text) != 3 || y >= g.OriginY) continue;
            if (std::string(text).find_first_not_of("-.0123456789") != std::string::npos) continue;  // a title
            ++labels;
            const int end = x + 6 * static_cast<int>(std::strlen(text));
            EXPECT_TRUE(end <= g.OriginX - 2 || x >= g.OriginX + 2) << c.kind << " " << canvas.ops[i];
            const std::string kind = end <= g.OriginX - 10 ? "left" : end <= g.OriginX - 2 ? "near" : "inside";
            EXPECT_EQ(kind, c.kind) << canvas.ops[i];
            // The entry just before the label must be its background fill. Filled afterwards, the
            // background would hide the text.
            if (kind == "inside") EXPECT_EQ(canvas.ops[i - 1].rfind("fill ", 0), 0u) << canvas.ops[i - 1];
        }
        // Without a minimum count the test would also pass if the loop had recognised no label at
        // all.
        EXPECT_GE(labels, 3) << c.kind;
    }
}

}  // namespace
}  // namespace trevalon
