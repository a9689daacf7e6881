#include "graph/GraphModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace trevalon {
namespace {

TEST(RoundNumber, ShortTexts)
{
    const std::pair<float, const char*> cases[] = {
        {0, "0"},           {2.5f, "2.5"},        {-40, "-40"},        {0.3f, "0.3"},     {3.14159f, "3.1416"},
        {1.9999f, "2"},     {0.0009f, "0.001"},   {9.9999f, "10"},     {0.00002f, "0"},   {5e-9f, "0"},
        {100000, "100000"}, {123456, "1.2e+05"},  {0.000001f, "1.0e-06"}, {-0.000001f, "-1.0e-06"}, {-2.5f, "-2.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GraphModel::_round_number(value), text) << value;
}

TEST(SubScale, FormatAndMinorCount)
{
    const struct {
        float step;
        const char* format;
        int count;
    } cases[] = {{1, "%.0f", 5},    {2, "%.0f", 4},     {2.5f, "%.1f", 5},  {5, "%.0f", 5},
                 {0.2f, "%.1f", 4}, {0.25f, "%.2f", 5}, {0.5f, "%.1f", 5},  {1.5f, "%.1f", 3},
                 {0.75f, "%.2f", 7}, {25, "%.0f", 5},   {0.001f, "%.3f", 5}, {10, "%.0f", 5},
                 {100, "%.0f", 5},  {3, "%.0f", 3},     {8, "%.0f", 4},     {9, "%.0f", 3}};
    for (const auto& c : cases) {
        std::string format = "untouched";
        EXPECT_EQ(GraphModel::sub_scale(c.step, format), c.count) << c.step;
        EXPECT_EQ(format, c.format) << c.step;
    }
    for (float step : {0.0f, -1.0f}) {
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
        g.SValueX = 7;
        g.XScaleUnit(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueX, c.step) << (c.values.empty() ? 0 : c.values.back());
        EXPECT_EQ(g.SValueX, 0);
        // The vertical axis chooses the same way.
        g.YScaleUnit(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_FLOAT_EQ(g.VValueY, c.step);
    }
}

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

TEST(ScaleUnit, InfiniteValuesDoNotHang)
{
    GraphModel g;
    const float values[] = {1, std::numeric_limits<float>::infinity()};
    g.XScaleUnit(2, values);
    EXPECT_TRUE(std::isinf(g.VValueX));
    g.LinearY = false;
    g.YScaleUnit(2, values);
    EXPECT_EQ(g.VValueY, 10);
}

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
    g.YScaleUnit1(2, negative, [&](const std::string& text, const std::string& caption) { said = caption + ":" + text; });
    EXPECT_EQ(said, "目盛り設定エラー:負のデータを対数目盛りでは表せません");
    EXPECT_FLOAT_EQ(g.SValueY, 0.01f);  // still set from the magnitudes
}

TEST(Mapping, LinearAndLogarithmic)
{
    GraphModel g;
    g.WidthX = 400;
    g.OriginX = 35;
    g.SValueX = -8;
    g.VValueX = 4;
    const std::pair<float, int> linear[] = {{0, 235}, {-8, 35}, {8, 435}, {-8.5f, 22}};
    for (const auto& [x, px] : linear) {
        int got = 0;
        ASSERT_TRUE(g.MapX(x, got));
        EXPECT_EQ(got, px) << x;
    }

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

    GraphModel log;
    log.LinearX = false;
    log.SValueX = 0.01f;
    log.VValueX = 10;
    log.WidthX = 400;
    const std::pair<float, int> logCases[] = {{1, 235}, {0.5f, 204}};
    for (const auto& [x, want] : logCases) {
        ASSERT_TRUE(log.MapX(x, px));
        EXPECT_EQ(px, want) << x;
    }
    EXPECT_FALSE(log.MapX(0, px));
    EXPECT_FALSE(log.MapX(-3, px));

    GraphModel y;
    y.OriginY = 420;
    y.HeightY = 400;
    y.SValueY = -20;
    y.VValueY = 10;
    int py = 0;
    y.MapY(0, py);
    EXPECT_EQ(py, 220);
    y.MapY(20, py);
    EXPECT_EQ(py, 20);
}

}  // namespace
}  // namespace trevalon
