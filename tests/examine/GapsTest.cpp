/*
 * Checks how the empty stretches of one channel are planned and filled. Record builds a small set,
 * PlanGapFill lists its gaps, and Gaps reduces the plan to tuples that compare in plan order. The
 * last two tests hold the results of GapFillValues and InterpolationLine against InterpolateRows
 * and PlanInterpolateRows on the same ends, so that filling a gap and interpolating a range cannot
 * drift apart. Rows and channels count from 1.
 */
#include "examine/Gaps.h"

#include "data/MeasureSet.h"
#include "editor/Corrections.h"
#include "examine/ChannelStats.h"
#include "examine/Spikes.h"
#include "examine/Choices.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace trevalon {
namespace {

using Texts = std::vector<std::string>;
using Found = std::vector<std::tuple<int, int, TGapFate>>;  // first, length, fate

constexpr TGapFate F = TGapFate::Filled, E = TGapFate::AtEnd, L = TGapFate::TooLong, B = TGapFate::Beyond;

// Two channels: the texts on channel 2, channel 1 naming its row.
TMeasureSet Record(const Texts& texts)
{
    TMeasureSet set;
    set.SetChannelCount(2);
    // The loop below runs over DataCount(), so the count has to be set first; an empty list gives
    // a record without rows.
    set.SetDataCount(static_cast<int>(texts.size()));
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.SetValueText(1, k, "r" + std::to_string(k));
        set.SetValueText(2, k, texts[static_cast<size_t>(k - 1)]);
    }
    return set;
}

Found Gaps(const TGapPlan& plan)
{
    Found out;
    for (const TGap& g : plan.gaps) out.emplace_back(g.first, g.length, g.fate);
    return out;
}

// "n" numbers "1", "2", … with empty runs of the given lengths between them.
Texts WithGaps(const std::vector<int>& lengths)
{
    Texts t{"1"};
    // Lengths {1, 2} give "1", "", "2", "", "", "3": number i + 2 closes gap i, so no gap touches
    // an end of the channel.
    for (size_t i = 0; i < lengths.size(); ++i) {
        t.insert(t.end(), static_cast<size_t>(lengths[i]), "");
        t.push_back(std::to_string(i + 2));
    }
    return t;
}

TEST(Gaps, WhatIsFilledAndWhatIsLeft)
{
    struct Case {
        const char* name;
        Texts texts;
        int longest;
        Found found;
    };
    // A text that is no number counts as empty, so the nine unreadable texts between "0" and "9"
    // form one gap from row 2. A lone "." does count as a number, while "1e400x" does not. 3.5e38
    // exceeds the single-precision maximum of about 3.4028235e38, so both gaps touching it are
    // Beyond, whereas 3.4028234e38 still serves as an end.
    const Case cases[] = {
        {"each length up to the longest filled, one more left", WithGaps({1, 2, 3, 4}), 3,
         {{2, 1, F}, {4, 2, F}, {7, 3, F}, {11, 4, L}}},
        {"at the start and at the end, whatever the length", {"", "", "1", "2", ""}, 25, {{1, 2, E}, {5, 1, E}}},
        {"a long gap at an end is at the end", {"", "", "", "1"}, 1, {{1, 3, E}}},
        {"two gaps side by side share the number between them", {"1", "", "2", "", "3"}, 1, {{2, 1, F}, {4, 1, F}}},
        {"texts that are no number", {"0", "abc", " ", "\t", "1e", "--1", "0x10", "1.2.3", "nan", "inf", "9"}, 10,
         {{2, 9, F}}},
        {"texts that are numbers", {"1", " 5 ", ".", "+.5e-3", "-2E+2", "1e400x", "7"}, 25, {{6, 1, F}}},
        {"a number too large for a double is none", {"1", "1e400", "2"}, 1, {{2, 1, F}}},
        {"a channel all empty", {"", "", ""}, 25, {{1, 3, E}}},
        {"one data, empty", {""}, 25, {{1, 1, E}}},
        {"no data", {}, 25, {}},
        {"no gap", {"1", "2"}, 25, {}},
        {"beside a number beyond single precision", {"1", "", "3.5e38", "", "3.4028234e38", "", "1"}, 1,
         {{2, 1, B}, {4, 1, B}, {6, 1, F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMeasureSet set = Record(c.texts);
        EXPECT_EQ(Gaps(PlanGapFill(set, 2, c.longest)), c.found);
    }
}

TEST(Gaps, EveryLongestOfferedFillsItsLengthAndLeavesOneMore)
{
    for (const int longest : kLongestGapChoices) {
        SCOPED_TRACE(longest);
        // With longest 3 the gaps start at rows 2, 6 and 11, since rows 5 and 10 hold the numbers
        // between them; 6 cells are filled and 4 are left.
        const TGapPlan plan = PlanGapFill(Record(WithGaps({longest, longest + 1, longest})), 2, longest);
        EXPECT_EQ(Gaps(plan), (Found{{2, longest, F}, {longest + 3, longest + 1, L}, {2 * longest + 5, longest, F}}));
        EXPECT_EQ(plan.filledGaps, 2);
        EXPECT_EQ(plan.filledCells, 2 * longest);
        EXPECT_EQ(plan.leftGaps, 1);
        EXPECT_EQ(plan.leftCells, longest + 1);
        EXPECT_EQ(plan.tooLongGaps, 1);
        EXPECT_EQ(plan.longest, longest + 1);
    }
}

TEST(Gaps, CountsKeepTheEndsApartFromTheTooLong)
{
    // Rows 1 and 8 are left for lacking a number on one side, rows 3 and 4 for their length, and
    // row 6 is filled. The left counts take in all three gaps, 1 + 2 + 1 cells; the tooLong counts
    // take just the middle one.
    const TGapPlan plan = PlanGapFill(Record({"", "1", "", "", "2", "", "3", ""}), 2, 1);
    EXPECT_EQ(plan.gaps.size(), 4u);
    EXPECT_EQ(std::tie(plan.filledGaps, plan.filledCells), std::make_tuple(1, 1));
    EXPECT_EQ(std::tie(plan.leftGaps, plan.leftCells), std::make_tuple(3, 4));
    EXPECT_EQ(std::tie(plan.tooLongGaps, plan.tooLongCells), std::make_tuple(1, 2));
    EXPECT_EQ(plan.longest, 2);
}

TEST(Gaps, AChannelTheRecordLacksIsOneGapAtTheEnds)
{
    const TMeasureSet set = Record({"1", "2"});
    EXPECT_EQ(Gaps(PlanGapFill(set, 3, 25)), (Found{{1, 2, E}}));
    EXPECT_EQ(Gaps(PlanGapFill(set, 0, 25)), (Found{{1, 2, E}}));
}

// The fill writes what "行間補間" writes over the same range: the same
// single-precision line and the same texts.
TEST(Gaps, FilledTextsAreThoseOfRangeInterpolation)
{
    // Some pairs strain single precision: 16777217 rounds to 16777216, and the largest pair fits
    // end by end although its difference, about 6.8e38, does not.
    const Texts ends[] = {
        {"1", "4"}, {"0.1", "0.2"}, {"-3.25", "7.5"}, {"100000.7", "-0.0001"}, {"16777217", "16777219"},
        {"1e-30", "3e-30"}, {"3.4028234e38", "-3.4028234e38"}, {"5", "5"}, {"123.456789", "123.456791"},
    };
    for (const Texts& e : ends) {
        for (const int length : kLongestGapChoices) {
            SCOPED_TRACE(e[0] + " … " + e[1] + " over " + std::to_string(length));
            // The outer nines make the gap start at row 3 and would show up in the texts if the
            // line were drawn from rows other than its direct neighbours.
            Texts texts{"9", e[0]};
            texts.insert(texts.end(), static_cast<size_t>(length), "");
            texts.push_back(e[1]);
            texts.push_back("9");
            const TMeasureSet set = Record(texts);
            const std::vector<double> values = ReadChannelNumbers(set, 2).values;
            const TGapPlan plan = PlanGapFill(values, length);
            ASSERT_EQ(Gaps(plan), (Found{{3, length, F}}));
            std::vector<float> line;
            ASSERT_TRUE(GapFillValues(values, plan.gaps[0], line));
            const TFourDecimalTexts filled = FormatValues(line);

            // The gap's cells made numbers, so the range interpolation takes them.
            Texts numbers = texts;
            for (int k = 3; k < 3 + length; ++k) numbers[static_cast<size_t>(k - 1)] = "0";
            TMeasureSet reference = Record(numbers);
            TUndoRecord undo;
            InterpolateRows(reference, undo, 2, plan.gaps[0].Before(), plan.gaps[0].After());
            ASSERT_EQ(filled.texts.size(), static_cast<size_t>(length));
            for (int k = 3; k < 3 + length; ++k)
                EXPECT_EQ(filled.texts[static_cast<size_t>(k - 3)], reference.ValueText(2, k)) << "data " << k;
        }
    }
    std::vector<float> line;
    // The third argument counts steps, not cells: 3 steps from 1 to 4 leave two inner values, 2
    // and 3, and the ends are not part of the line.
    ASSERT_TRUE(InterpolationLine(1, 4, 3, line));
    EXPECT_EQ(FormatValues(line).joined, "2.00003.0000");
}

// Where the range interpolation refuses (an end or a value beyond single
// precision), the gap is left.
TEST(Gaps, LeftWhereRangeInterpolationRefuses)
{
    // 0x1.fffffep127 is the largest finite single; 0x1.ffffffp127 lies halfway to the next power
    // of two and rounds to infinity. The last pair has ends that both fit but lie farther apart
    // than a single can hold.
    const std::pair<double, double> ends[] = {{3.5e38, 1}, {1, -3.5e38}, {0x1.fffffep127, 0x1.ffffffp127},
                                              {-0x1.fffffep127, 0x1.fffffep127}};
    for (const auto& [y0, y1] : ends) {
        for (const int m : {2, 3, 26}) {
            SCOPED_TRACE(std::to_string(y0) + " " + std::to_string(y1) + " " + std::to_string(m));
            TMeasureSet set = Record(Texts(static_cast<size_t>(m + 1), "0"));
            set.SetValueText(2, 1, std::to_string(y0));
            set.SetValueText(2, m + 1, std::to_string(y1));
            bool refused = false;
            try {
                PlanInterpolateRows(set, 2, 1, m + 1);
            } catch (const CorrectionRefused&) {
                refused = true;
            }
            std::vector<float> line;
            // The expected outcome is not written down: the line must succeed exactly when the
            // plan did not throw. Both sides read their ends from the same to_string texts, so
            // they judge the same numbers.
            EXPECT_EQ(InterpolationLine(std::stod(std::to_string(y0)), std::stod(std::to_string(y1)), m, line),
                      !refused);
        }
    }
}

}  // namespace
}  // namespace trevalon
