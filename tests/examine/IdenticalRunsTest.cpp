/*
 * Checks the search for surplus repeats in one channel and the deletion of the rows it lists.
 * FindIdenticalRuns compares each value with the first of its run, the reference, and puts the
 * rows beyond the permitted repeats into a DeletionList; DataNumbers hands their row numbers to
 * RemoveListedData, which drops whole rows. In between, Follow keeps a list in step when rows
 * move. Fill gives channels 1 and 3 texts that name the original row, so a test can tell which
 * rows survived.
 */
#include "examine/IdenticalRuns.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace trevalon {
namespace {

using Listed = std::vector<std::tuple<int, std::string, int>>;  // data, value text, run

// Three channels; channel 2 holds the judged texts, channels 1 and 3 tell
// the rows apart ("r<k>", "z<k>").
void Fill(TMeasureSet& set, const std::vector<std::string>& judged)
{
    set.SetChannelCount(3);
    set.SetDataCount(static_cast<int>(judged.size()));
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.SetValueText(1, k, "r" + std::to_string(k));
        set.SetValueText(2, k, judged[static_cast<size_t>(k - 1)]);
        set.SetValueText(3, k, "z" + std::to_string(k));
    }
}

Listed Entries(const DeletionList& list)
{
    Listed out;
    for (int i = 0; i < list.size(); ++i) out.emplace_back(list[i].data, std::string(list[i].value), list[i].run);
    return out;
}

std::vector<std::string> Column(const TMeasureSet& set, int c)
{
    std::vector<std::string> out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.ValueText(c, k));
    return out;
}

const std::vector<std::string> kWorkedExample = {"5.0", "5.0", "5.0", "5.0", "6.0", "0", "0", "7.0"};

TEST(FindIdenticalRuns, ListsTheSurplusOfEveryRun)
{
    struct Case {
        const char* name;
        std::vector<std::string> judged;
        float t;
        int m;
        Listed expected;
    };
    const std::vector<std::string> twentyFive(25, "4");
    // The maximum run m counts the repeats kept besides the reference. In the worked example with
    // m = 1, row 1 is the reference, row 2 is kept, and rows 3 and 4 are listed as 1 and 2; the
    // two zeros stay. The drift case shows when a new run begins: 100.06 deviates from 100.0 by
    // 0.0006 and is listed, but 100.12 deviates by 0.0012, above 0.001, and becomes the next
    // reference. A deviation equal to the tolerance still belongs to the run, as 501 against 500
    // shows.
    const Case cases[] = {
        {"worked example", kWorkedExample, 0.002f, 1, {{3, "5.0", 1}, {4, "5.0", 2}}},
        {"maximum run 0 keeps the reference only", kWorkedExample, 0.002f, 0,
         {{2, "5.0", 1}, {3, "5.0", 2}, {4, "5.0", 3}, {7, "0", 1}}},
        {"maximum run 20 keeps 21", twentyFive, 0.002f, 20, {{22, "4", 1}, {23, "4", 2}, {24, "4", 3}, {25, "4", 4}}},
        {"slow drift is judged against the reference", {"100.0", "100.06", "100.12", "100.12"}, 0.001f, 0,
         {{2, "100.06", 1}, {4, "100.12", 1}}},
        {"negative reference", {"-50.0", "-50.02"}, 0.0005f, 0, {{2, "-50.02", 1}}},
        {"zero reference admits only exact zeros", {"0", "0.0001", "0.0001"}, 0.005f, 0, {{3, "0.0001", 1}}},
        {"empty and non-numbers count as 0", {"", "abc", "0", " 0.0"}, 0.002f, 0,
         {{2, "abc", 1}, {3, "0", 2}, {4, " 0.0", 3}}},
        {"leading number of a text", {"5", "5.0xyz"}, 0.002f, 0, {{2, "5.0xyz", 1}}},
        {"deviation equal to the tolerance", {"500", "501"}, 0.002f, 0, {{2, "501", 1}}},
        // |1 − 100.5 ÷ 100| in double lies just above 0.005f; rounded to single it equals it.
        {"deviation rounded to single", {"100", "100.5"}, 0.005f, 0, {{2, "100.5", 1}}},
        // Worked wholly in single precision the deviation lands above 0.001f.
        {"deviation worked in double", {"140", "140.14"}, 0.001f, 0, {{2, "140.14", 1}}},
        {"values rounded to single", {"0", "1e-50"}, 0.0005f, 0, {{2, "1e-50", 1}}},
        {"run to the last data, zeros at the end", {"3", "0", "0", "0"}, 0.002f, 1, {{4, "0", 1}}},
        {"one entry", {"1", "2", "2"}, 0.002f, 0, {{3, "2", 1}}},
        {"first data never listed", {"7", "7", "7"}, 0.002f, 0, {{2, "7", 1}, {3, "7", 2}}},
        {"no runs", {"1", "2", "3"}, 0.005f, 0, {}},
        {"one data", {"7"}, 0.002f, 0, {}},
        {"no data", {}, 0.002f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        Fill(set, c.judged);
        EXPECT_EQ(Entries(FindIdenticalRuns(set, 2, c.t, c.m)), c.expected);
        // Searching must leave the record untouched; this also relies on Fill not marking it as
        // modified.
        EXPECT_FALSE(set.Modified());
    }
}

TEST(LeadingNumber, ShortcutAgreesWithTheGeneralConversion)
{
    const char* texts[] = {"", "abc", "-", "-.", ".", "5", "+5", "-0", ".5", "5.", "-.5", "5.0abc", "1.2.3",
                           " 5", "\t7", "1e3", "1e", "1E-2x", "-12.345", "0.1", "123456789012345",
                           "1234567890123456", "999999999999999.9", "0.000000000000001", "0000000000000000001.5",
                           "1e999", "-1e999", "3.4028236e38", "16777217", "0.30000000000000004"};
    auto same = [](const std::string& text) {
        const double fast = LeadingNumber(text), general = LeadingNumberGeneral(text);
        return std::memcmp(&fast, &general, sizeof fast) == 0;  // bit for bit, the sign of zero too
    };
    for (const char* text : texts) EXPECT_TRUE(same(text)) << text;
    for (const char* text : {"5 e3", "5e3", "5.e3", "5 6", "+.5", "- 5", " -5 x", "5E+3", "12345678901234567890"})
        EXPECT_TRUE(same(text)) << text;

    // Plain decimals of every length, with and without sign and point.
    std::mt19937 rng(7);
    // Up to 18 digits takes the texts past the 15 decimal digits that a double is sure to hold,
    // where a shortcut can first differ from the general conversion.
    for (int i = 0; i < 200000; ++i) {
        std::string text = rng() % 3 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(rng() % 18);
        // A point of 0 gives a text such as ".57"; the two values from digits upwards are never
        // reached by d and give a text without a point.
        const int point = static_cast<int>(rng() % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        // One text in four gets a trailing blank or a bare "e", which must end the number without
        // changing its value.
        if (rng() % 4 == 0) text += " e"[rng() % 2];
        ASSERT_TRUE(same(text)) << text;
    }
}

TEST(FindIdenticalRuns, ChannelOutsideTheRecordListsNothing)
{
    TMeasureSet set;
    Fill(set, {"1", "1", "1"});
    // The same record lists two rows for channel 2, so the empty results for 0 and 4 come from the
    // channel number and not from the data.
    EXPECT_EQ(FindIdenticalRuns(set, 2, 0.002f, 0).size(), 2);
    EXPECT_TRUE(FindIdenticalRuns(set, 0, 0.002f, 0).empty());
    EXPECT_TRUE(FindIdenticalRuns(set, 4, 0.002f, 0).empty());
}

TEST(DeletionList, TextsOfARow)
{
    // Numbers are right-aligned, the data number to three characters and the run number to seven.
    EXPECT_EQ(DataNumberText(3), "  3");
    EXPECT_EQ(RunNumberText(12), "     12");
    DeletionList list;
    list.Append(3, "5.0", 1);
    list.Append(4, "", 2);
    list.Append(9, "-7", 1);
    EXPECT_EQ(Entries(list), (Listed{{3, "5.0", 1}, {4, "", 2}, {9, "-7", 1}}));
    EXPECT_EQ(list.DataNumbers(), (std::vector<int>{3, 4, 9}));
}

// The listing names samples: moved rows renumber it, gone rows leave it.
TEST(DeletionList, FollowsItsSamples)
{
    // The changes below hold a pointer to this vector, so it has to outlive them.
    const std::vector<int> two = {2, 9};
    // Each case starts from rows 3, 4 and 7. A change names either a first row and a count, or a
    // list of numbers with both of those 0. Removing 2 and 9 shifts the rows to 2, 3 and 6, since
    // 9 lies behind them all; bringing 2 and 9 back shifts them to 4, 5 and 8. Value texts and run
    // numbers stay as they were, and a default change moves nothing.
    const struct {
        const char* name;
        TRowChange change;
        Listed after;
    } cases[] = {
        {"a row before them deleted", {TRowChange::Kind::Removed, 1, 1, nullptr}, {{2, "5.0", 1}, {3, "5.0", 2}, {6, "0", 1}}},
        {"a listed row deleted", {TRowChange::Kind::Removed, 4, 1, nullptr}, {{3, "5.0", 1}, {6, "0", 1}}},
        {"rows between them deleted", {TRowChange::Kind::Removed, 5, 2, nullptr}, {{3, "5.0", 1}, {4, "5.0", 2}, {5, "0", 1}}},
        {"every listed row removed", {TRowChange::Kind::Removed, 3, 5, nullptr}, {}},
        {"numbers removed", {TRowChange::Kind::Removed, 0, 0, &two}, {{2, "5.0", 1}, {3, "5.0", 2}, {6, "0", 1}}},
        {"rows brought back before them", {TRowChange::Kind::Inserted, 1, 2, nullptr},
         {{5, "5.0", 1}, {6, "5.0", 2}, {9, "0", 1}}},
        {"numbers brought back among them", {TRowChange::Kind::Inserted, 0, 0, &two},
         {{4, "5.0", 1}, {5, "5.0", 2}, {8, "0", 1}}},
        {"values changed", {}, {{3, "5.0", 1}, {4, "5.0", 2}, {7, "0", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionList list;
        list.Append(3, "5.0", 1);
        list.Append(4, "5.0", 2);
        list.Append(7, "0", 1);
        list.Follow(c.change);
        EXPECT_EQ(Entries(list), c.after);
        EXPECT_EQ(list.DataNumbers().size(), c.after.size());
    }
}

TEST(RemoveListedData, DeletesExactlyTheListedRows)
{
    struct Case {
        const char* name;
        std::vector<int> listed;
        std::vector<std::string> channel1;  // after the deletion
    };
    // Of the numbers 9, 4, 0, 3, -1, 4, three lie outside the 8 rows and are ignored, and the
    // repeated 4 deletes one row, so the result equals that of {3, 4}.
    const Case cases[] = {
        {"worked example", {3, 4}, {"r1", "r2", "r5", "r6", "r7", "r8"}},
        {"outside, repeated and unordered numbers", {9, 4, 0, 3, -1, 4}, {"r1", "r2", "r5", "r6", "r7", "r8"}},
        {"one entry, the last data", {8}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7"}},
        {"nothing listed", {}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        Fill(set, kWorkedExample);
        const int n = static_cast<int>(c.channel1.size());
        // The return value is the number of rows that remain, not the number deleted.
        EXPECT_EQ(RemoveListedData(set, c.listed), n);
        EXPECT_EQ(set.DataCount(), n);
        EXPECT_EQ(Column(set, 1), c.channel1);
        // Expected for the empty list as well, where no row goes.
        EXPECT_TRUE(set.Modified());
        // Whole rows moved: channel 3 follows channel 1, and data k is numbered k.
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ("z" + std::string(set.ValueText(1, k)).substr(1), set.ValueText(3, k));
            // Cell counts three rows ahead of the data, so data 1 is at row 4, with its number in
            // column 0.
            EXPECT_EQ(set.Cell(0, k + 3), "   " + std::to_string(k));
        }
    }
}

TEST(RemoveListedData, WorkedExampleLeavesTheRemainingCount)
{
    TMeasureSet set;
    Fill(set, kWorkedExample);
    const DeletionList list = FindIdenticalRuns(set, 2, 0.002f, 1);
    EXPECT_EQ(RemoveListedData(set, list.DataNumbers()), 8 - list.size());
    EXPECT_EQ(Column(set, 2), (std::vector<std::string>{"5.0", "5.0", "6.0", "0", "0", "7.0"}));
}

TEST(RemoveListedData, KeepsAnUnlistedRowWithAnEmptyFirstChannel)
{
    TMeasureSet set;
    Fill(set, kWorkedExample);
    // An empty text in channel 1 must not be taken for a deleted row. Row 5 directly follows the
    // deleted rows and moves up to 3, and row 1 stays first; channel 3 proves that both are still
    // the original rows.
    set.SetValueText(1, 5, "");
    set.SetValueText(1, 1, "");
    EXPECT_EQ(RemoveListedData(set, {3, 4}), 6);
    EXPECT_EQ(Column(set, 1), (std::vector<std::string>{"", "r2", "", "r6", "r7", "r8"}));
    EXPECT_EQ(Column(set, 3), (std::vector<std::string>{"z1", "z2", "z5", "z6", "z7", "z8"}));
}

}  // namespace
}  // namespace trevalon
