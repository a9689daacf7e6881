#include "data/MeasureSet.h"

#include <gtest/gtest.h>

namespace trevalon {
namespace {

TEST(MeasureSet, StartsEmpty)
{
    TMeasureSet set;
    EXPECT_EQ(set.ChannelCount(), 0);
    EXPECT_EQ(set.DataCount(), 0);
    EXPECT_FALSE(set.Loaded());
    EXPECT_FALSE(set.Modified());
    EXPECT_EQ(set.FileName(), "");
    EXPECT_EQ(set.Cell(0, 0), "");
}

TEST(MeasureSet, ChannelColoursRepeatEveryTen)
{
    TMeasureSet set;
    const std::pair<int, TColor> cases[] = {{1, RGBColor(0, 255, 255)}, {11, RGBColor(0, 255, 255)},
                                            {10, RGBColor(0, 0, 128)},  {100, RGBColor(0, 0, 128)},
                                            {3, RGBColor(0, 0, 255)},   {13, RGBColor(0, 0, 255)},
                                            {5, RGBColor(255, 128, 64)}};
    for (const auto& [channel, colour] : cases) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(set.Colour(channel), colour);
    }
    EXPECT_EQ(Red(RGBColor(255, 128, 64)), 255);
    EXPECT_EQ(RGBColor(255, 128, 64), 0x4080FFu);
}

TEST(MeasureSet, TableLayoutAndCells)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(2);
    EXPECT_EQ(set.Cell(0, 4), "   1");
    EXPECT_EQ(set.Cell(0, 5), "   2");
    EXPECT_EQ(set.Cell(2, 4), "");  // never written
    set.SetCell(2, 4, " 12.5 ");
    set.SetValueText(3, 2, "x");
    EXPECT_EQ(set.ValueText(2, 1), " 12.5 ");
    EXPECT_EQ(set.Cell(3, 5), "x");
    EXPECT_EQ(set.DataLine(1), ", 12.5 ,");
    EXPECT_EQ(set.Cell(4, 4), "");  // beyond the last column
    set.SetCell(0, 4, "zzz");       // the number column follows the data number
    EXPECT_EQ(set.Cell(0, 4), "   1");
    set.SetCell(1, 0, "header text longer than any slot");
    EXPECT_EQ(set.Cell(1, 0), "header text longer than any slot");
}

TEST(MeasureSet, DeletingDataRenumbersAndKeepsRows)
{
    TMeasureSet set;
    set.SetChannelCount(2);
    set.SetDataCount(6);
    for (int k = 1; k <= 6; ++k) set.SetValueText(1, k, std::to_string(k * 10));
    set.DeleteData(2, 3);  // data 2..4 go
    ASSERT_EQ(set.DataCount(), 3);
    const std::pair<int, const char*> expected[] = {{1, "10"}, {2, "50"}, {3, "60"}};
    for (const auto& [k, value] : expected) {
        EXPECT_EQ(set.Cell(0, k + 3), "   " + std::to_string(k));
        EXPECT_EQ(set.ValueText(1, k), value);
    }
    EXPECT_EQ(set.Cell(0, 7), "");  // exactly N + 4 rows
}

TEST(MeasureSet, ChangingCountsReshapesTheTable)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(1);
    set.SetValueText(1, 1, "a");
    set.SetValueText(3, 1, "c");
    set.SetChannelCount(2);
    EXPECT_EQ(set.DataLine(1), "a,");
    set.SetChannelCount(4);
    EXPECT_EQ(set.DataLine(1), "a,,,");
    set.SetDataCount(3);
    EXPECT_EQ(set.DataLine(3), ",,,");
    set.SetDataCount(1);
    EXPECT_EQ(set.DataCount(), 1);
    EXPECT_THROW(set.SetChannelCount(101), std::out_of_range);
}

}  // namespace
}  // namespace trevalon
