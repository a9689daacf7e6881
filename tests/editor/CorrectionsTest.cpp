/*
 * These tests run the corrections on a measurement table directly, without windows. A small table
 * is filled, one correction runs on it, and the texts of the table are compared with the expected
 * ones together with the undo record the correction leaves. RestoreUndo then takes that same
 * record to write the old values back, or to refuse. Refused ranges and texts that are no numbers
 * arrive as exceptions, and the tests check that table and record are untouched by them.
 * Comparisons are on texts, not numbers, because "3" and "3.0000" tell an untouched cell from a
 * rewritten one.
 */
#include "editor/Corrections.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using Texts = std::vector<std::string>;

// Three channels: channel 2 holds the given texts, channels 1 and 3 name
// their sample ("a<k>", "c<k>") so a test can see rows move whole.
void Fill(TMeasureSet& set, const Texts& values)
{
    set.SetChannelCount(3);
    set.SetDataCount(static_cast<int>(values.size()));
    set.SetHeaderRow(3, {"u1", "u2", "u3"});
    // Data numbers start at 1 and the vector at 0, so data k takes text k - 1.
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.SetValueText(1, k, "a" + std::to_string(k));
        set.SetValueText(2, k, values[static_cast<size_t>(k - 1)]);
        set.SetValueText(3, k, "c" + std::to_string(k));
    }
}

// Reads one channel back as stored, blanks and decimals included, so a cell that was rewritten
// with an equal number still shows as changed.
Texts Column(const TMeasureSet& set, int channel)
{
    Texts out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.ValueText(channel, k));
    return out;
}

// Data 1..n holding "1", "2", … as typed.
Texts Counting(int n)
{
    Texts out;
    for (int k = 1; k <= n; ++k) out.push_back(std::to_string(k));
    return out;
}

// The value is rounded to single precision first and printed afterwards. Near 12345 neighbouring
// singles lie 1/1024 apart, so 12345.6789 becomes 12345.6787109375 and prints as 12345.6787.
TEST(Corrections, FourDecimalsOfTheSingleValue)
{
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5000"},         {12345.6789, "12345.6787"}, {1000.1235, "1000.1235"},
        {-0.25, "-0.2500"},      {12.3, "12.3000"},          {0, "0.0000"},
        {-2.5, "-2.5000"},       {0.00004, "0.0000"},        {3.4e38, "339999995214436424907732413799364296704.0000"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FourDecimals(Single(value)), text);
    }
    // The largest single is about 3.4028e38, so 3.4e38 above still converts, while these two have
    // to throw instead of turning into infinity.
    for (double beyond : {3.5e38, -1e39}) {
        try {
            Single(beyond);
            ADD_FAILURE() << beyond;
        } catch (const CorrectionRefused& e) {
            EXPECT_EQ(e.reason(), Refusal::BeyondSingle);
        }
    }
}

// The corrections that succeed: channel 2 before and after, the undo record
// they leave.
struct Worked {
    const char* name;
    Texts before;
    // Gets the table and an empty undo record; some of the runs also check the constant that
    // AddConstant returns.
    std::function<void(TMeasureSet&, TRevertBuffer&)> run;
    Texts after;
    // The old values of the rewritten samples, as singles; undoFirst is the data number the first
    // of them belongs to.
    std::vector<float> undoValues;
    int undoFirst;
};

// Each example is run on a fresh table. The ends of an interpolated range and the neighbours of an
// addition must keep their text, so they appear in the expected column exactly as given.
TEST(Corrections, WorkedExamples)
{
    const Texts ten = {"0", "0", "0", "0", "0", "0", "0", "0", "0", "1", "9", "9", "9", "3", "0"};
    // An interpolated range leaves its two ends alone: from 1 at data 10 to 3 at data 14 the step
    // is 2 / 4 = 0.5, giving 1.5, 2, 2.5. The automatic addition first shifts the range so that it
    // starts at the sample before it, then spreads the gap to the sample after it. For 10..13 the
    // constant is 10 - 12.5 = -2.5, which makes the last sample 10.3; the gap 10.9 - 10.3 = 0.6
    // over four steps adds 0, 0.15, 0.30 and 0.45. The constant passed in does not enter that
    // result.
    const Worked cases[] = {
        {"range 10..14", ten,
         [](TMeasureSet& s, TRevertBuffer& u) { InterpolateRows(s, u, 2, 10, 14); },
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "1", "1.5000", "2.0000", "2.5000", "3", "0"},
         {9, 9, 9},
         11},
        {"range with a step rounded to single", {"10", "1", "2", "3", "4", "18762"},
         [](TMeasureSet& s, TRevertBuffer& u) { InterpolateRows(s, u, 2, 1, 6); },
         {"10", "3760.3999", "7510.7998", "11261.1992", "15011.5996", "18762"},
         {1, 2, 3, 4},
         2},
        {"point between 1000.1234 and 1000.1237", {"1000.1234", " 7 ", "1000.1237"},
         [](TMeasureSet& s, TRevertBuffer& u) { InterpolatePoint(s, u, 2, 2); },
         {"1000.1234", "1000.1235", "1000.1237"},
         {7},
         2},
        {"constant 0.5 over 3..5", {"9", "9", "1", "2", "3", "9"},
         [](TMeasureSet& s, TRevertBuffer& u) { EXPECT_EQ(AddConstant(s, u, 2, 3, 5, "0.5", false), 0.5f); },
         {"9", "9", "1.5000", "2.5000", "3.5000", "9"},
         {1, 2, 3},
         3},
        {"automatic 3..5", {"9", "0", "1", "1", "1", "3", "9"},
         [](TMeasureSet& s, TRevertBuffer& u) { EXPECT_EQ(AddConstant(s, u, 2, 3, 5, "0", true), -1.0f); },
         {"9", "0", "0.0000", "1.0000", "2.0000", "3", "9"},
         {1, 1, 1},
         3},
        {"automatic 10..13", {"0", "0", "0", "0", "0", "0", "0", "0", "10", "12.5", "12.6", "12.7", "12.8", "10.9"},
         [](TMeasureSet& s, TRevertBuffer& u) { EXPECT_EQ(AddConstant(s, u, 2, 10, 13, "7", true), -2.5f); },
         {"0", "0", "0", "0", "0", "0", "0", "0", "10", "10.0000", "10.2500", "10.5000", "10.7500", "10.9"},
         {12.5f, 12.6f, 12.7f, 12.8f},
         10},
        {"automatic, rounded to single at every step", {"5558.5", "-7802.69", "7543", "6335.972", "-14438.8"},
         [](TMeasureSet& s, TRevertBuffer& u) { AddConstant(s, u, 2, 2, 4, "0", true); },
         {"5558.5", "5558.4995", "9525.5361", "-3060.1450", "-14438.8"},
         {-7802.69f, 7543, 6335.972f},
         2},
        {"adding 0 to 12345.6789", {"12345.6789", "1"},
         [](TMeasureSet& s, TRevertBuffer& u) { AddConstant(s, u, 2, 1, 2, " 0 ", false); },
         {"12345.6787", "1.0000"},
         {12345.6789f, 1},
         1},
    };
    // The step itself is rounded to single too: 18752 / 5 = 3750.4 becomes 3750.3999, so the
    // second sample is 3760.3999 and not 3760.4000. Adding 0 is no empty operation either, since
    // each sample of the range is rewritten with four decimals.
    for (const Worked& w : cases) {
        SCOPED_TRACE(w.name);
        TMeasureSet set;
        Fill(set, w.before);
        TRevertBuffer undo;
        w.run(set, undo);
        EXPECT_TRUE(undo.ready);
        EXPECT_EQ(undo.values, w.undoValues);
        EXPECT_EQ(undo.count, static_cast<int>(w.undoValues.size()));
        EXPECT_EQ(undo.firstData, w.undoFirst);
        EXPECT_EQ(undo.channel, 2);
        EXPECT_EQ(Column(set, 2), w.after);
        // A look at the channels on either side: a write into the wrong field would show here.
        EXPECT_EQ(Column(set, 1)[0], "a1");
        EXPECT_EQ(Column(set, 3).back(), "c" + std::to_string(set.DataCount()));
    }
}

TEST(Corrections, ARunRewritesOnlyItsField)
{
    // The first, a middle and the last field; the empty field stays.
    struct Case {
        int channel;
        const char* changed;  // data 2 and 3
        const char* kept;     // data 1
    };
    const Case cases[] = {{1, "9.0000,,2", "8,,2"}, {2, "1,9.0000,2", "1,8,2"}, {3, "1,,9.0000", "1,,8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        TMeasureSet set;
        set.SetChannelCount(3);
        set.SetDataCount(4);
        for (int k = 1; k <= 4; ++k) {
            set.SetValueText(1, k, "1");
            set.SetValueText(3, k, "2");
            // Written last, so for channels 1 and 3 the 8 replaces the text set just above. Data 4
            // is left out and serves as the untouched row behind the range.
            if (k < 4) set.SetValueText(c.channel, k, "8");
        }
        TRevertBuffer undo;
        AddConstant(set, undo, c.channel, 2, 3, "1", false);
        // Whole lines are compared, so a lost or added comma counts as an error as much as a wrong
        // value. Only data 2 and 3 become 8 + 1 = 9.0000.
        EXPECT_EQ(set.DataLine(1), c.kept);
        EXPECT_EQ(set.DataLine(2), c.changed);
        EXPECT_EQ(set.DataLine(3), c.changed);
        EXPECT_EQ(set.DataLine(4), "1,,2");
    }
}

// The undo record holds singles, not texts. Undoing therefore brings back the value but not the
// typing: "12.3" returns as "12.3000" and "12345.6789" as "12345.6787".
TEST(Corrections, UndoWritesTheSavedSingleValues)
{
    TMeasureSet set;
    Fill(set, {"1", "12.3", "3", "12345.6789", "9"});
    TRevertBuffer undo;
    InterpolatePoint(set, undo, 2, 2);
    EXPECT_EQ(Column(set, 2)[1], "2.0000");
    EXPECT_TRUE(RestoreUndo(set, undo, 2));
    EXPECT_EQ(Column(set, 2), (Texts{"1", "12.3000", "3", "12345.6789", "9"}));

    // The record now describes this second correction. Data 2 was restored before and lies outside
    // it, so it keeps its "12.3000".
    AddConstant(set, undo, 2, 3, 5, "1", false);
    EXPECT_TRUE(RestoreUndo(set, undo, 2));
    EXPECT_EQ(Column(set, 2), (Texts{"1", "12.3000", "3.0000", "12345.6787", "9.0000"}));
}

TEST(Corrections, UndoNeverWritesWhereItsValuesDidNotComeFrom)
{
    TMeasureSet set;
    Fill(set, Counting(6));
    TRevertBuffer undo;
    // A record that no correction has filled is not ready, and RestoreUndo answers false without
    // writing.
    EXPECT_FALSE(RestoreUndo(set, undo, 2));  // nothing to undo
    InterpolateRows(set, undo, 2, 3, 6);      // saves data 4, 5
    const Texts changed = Column(set, 2);
    EXPECT_FALSE(RestoreUndo(set, undo, 1));  // another channel
    EXPECT_FALSE(RestoreUndo(set, undo, 0));
    // DeleteDataRows gets the table alone and so cannot drop the record. Four rows are left while
    // the record still covers data 4 and 5, so RestoreUndo has to compare it with the present data
    // count. It refuses as a whole: data 4, which still exists, is not restored either.
    DeleteDataRows(set, 5, 6);  // its rows are gone
    EXPECT_FALSE(RestoreUndo(set, undo, 2));
    EXPECT_EQ(Column(set, 1), (Texts{"a1", "a2", "a3", "a4"}));
    EXPECT_EQ(Column(set, 2), (Texts(changed.begin(), changed.begin() + 4)));
}

// The two ends are not saved, so 30002 samples give 30000 values, data 2 to 30001. The values run
// evenly, which makes each interpolated value equal to its data number; the end at 30002 keeps its
// text without decimals.
TEST(Corrections, UndoHoldsALargeRange)
{
    TMeasureSet set;
    Fill(set, Counting(30002));
    TRevertBuffer undo;
    InterpolateRows(set, undo, 2, 1, 30002);
    EXPECT_EQ(undo.count, 30000);
    EXPECT_EQ(set.ValueText(2, 15001), "15001.0000");
    ASSERT_TRUE(RestoreUndo(set, undo, 2));
    EXPECT_EQ(set.ValueText(2, 30001), "30001.0000");
    EXPECT_EQ(set.ValueText(2, 30002), "30002");
}

// Refused corrections: the reason, and nothing of the table or the undo
// record changes.
struct Refused {
    const char* name;
    std::function<void(TMeasureSet&, TRevertBuffer&)> run;
    Refusal reason;
};

TEST(Corrections, RefusalsChangeNothing)
{
    using S = TMeasureSet;
    using U = TRevertBuffer;
    // The table has three channels and ten data. A range is checked for its order before its
    // limits: reversed ends at the int limits give InterpolationRange, the same limits in order
    // give OutsideData. Interpolation needs at least one sample between its ends, an addition at
    // least two samples, and the automatic constant a sample on both sides, so 2 to 9 at most. The
    // int limits also show that the checks must not rest on last - first, which would overflow.
    const Refused cases[] = {
        {"point, no channel picked", [](S& s, U& u) { InterpolatePoint(s, u, 0, 5); }, Refusal::NoChannel},
        {"point, channel beyond C", [](S& s, U& u) { InterpolatePoint(s, u, 4, 5); }, Refusal::NoChannel},
        {"point at data 1", [](S& s, U& u) { InterpolatePoint(s, u, 2, 1); }, Refusal::MissingNeighbour},
        {"point at data N", [](S& s, U& u) { InterpolatePoint(s, u, 2, 10); }, Refusal::MissingNeighbour},
        {"point beyond N", [](S& s, U& u) { InterpolatePoint(s, u, 2, 11); }, Refusal::OutsideData},
        {"point at 0 (the pick ended)", [](S& s, U& u) { InterpolatePoint(s, u, 2, 0); }, Refusal::NoPoint},
        {"range, no channel", [](S& s, U& u) { InterpolateRows(s, u, 0, 2, 5); }, Refusal::NoChannel},
        {"range, adjacent ends", [](S& s, U& u) { InterpolateRows(s, u, 2, 5, 6); }, Refusal::InterpolationRange},
        {"range, reversed", [](S& s, U& u) { InterpolateRows(s, u, 2, 6, 3); }, Refusal::InterpolationRange},
        {"range from data 0", [](S& s, U& u) { InterpolateRows(s, u, 2, 0, 3); }, Refusal::OutsideData},
        {"range to N + 1", [](S& s, U& u) { InterpolateRows(s, u, 2, 8, 11); }, Refusal::OutsideData},
        {"range over the whole int", [](S& s, U& u) { InterpolateRows(s, u, 2, INT_MIN, INT_MAX); },
         Refusal::OutsideData},
        {"range, ends swapped at the int limits", [](S& s, U& u) { InterpolateRows(s, u, 2, INT_MAX, INT_MIN); },
         Refusal::InterpolationRange},
        {"addition, no channel", [](S& s, U& u) { AddConstant(s, u, 0, 2, 5, "1", false); }, Refusal::NoChannel},
        {"addition of one sample", [](S& s, U& u) { AddConstant(s, u, 2, 4, 4, "1", false); },
         Refusal::AdditionRange},
        {"addition reversed", [](S& s, U& u) { AddConstant(s, u, 2, 5, 4, "1", false); }, Refusal::AdditionRange},
        {"addition to N + 1", [](S& s, U& u) { AddConstant(s, u, 2, 9, 11, "1", false); }, Refusal::OutsideData},
        {"addition over the whole int", [](S& s, U& u) { AddConstant(s, u, 2, INT_MIN, INT_MAX, "1", false); },
         Refusal::OutsideData},
        {"automatic from data 1", [](S& s, U& u) { AddConstant(s, u, 2, 1, 4, "0", true); },
         Refusal::MissingNeighbour},
        {"automatic to data N", [](S& s, U& u) { AddConstant(s, u, 2, 4, 10, "0", true); },
         Refusal::MissingNeighbour},
        {"constant beyond single", [](S& s, U& u) { AddConstant(s, u, 2, 2, 3, "1e39", false); },
         Refusal::BeyondSingle},
        {"sum beyond single", [](S& s, U& u) { AddConstant(s, u, 2, 2, 3, "3.4e38", false); },
         Refusal::BeyondSingle},
        {"deletion reversed", [](S& s, U&) { DeleteDataRows(s, 5, 4); }, Refusal::DeletionRange},
        {"deletion from data 0", [](S& s, U&) { DeleteDataRows(s, 0, 2); }, Refusal::DeletionRange},
        {"deletion to N + 1", [](S& s, U&) { DeleteDataRows(s, 9, 11); }, Refusal::DeletionRange},
        {"deletion of data N + 1", [](S& s, U&) { DeleteDataRow(s, 11); }, Refusal::DeletionRange},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.name);
        TMeasureSet set;
        // Data 2 and 3 are large on purpose: 1e38 + 3.4e38 passes the single limit although the
        // constant alone does not.
        Fill(set, {"1", "1e38", "3e38", "4", "5", "6", "7", "8", "9", "10"});
        // Stands for the record of an earlier correction, one value at data 9. It must survive a
        // refusal so that the earlier correction can still be undone.
        TRevertBuffer undo{{7.5f}, 1, 9, 2, true};
        try {
            r.run(set, undo);
            ADD_FAILURE() << "not refused";
        } catch (const CorrectionRefused& e) {
            EXPECT_EQ(e.reason(), r.reason);
        }
        EXPECT_EQ(set.DataCount(), 10);
        EXPECT_EQ(Column(set, 2), (Texts{"1", "1e38", "3e38", "4", "5", "6", "7", "8", "9", "10"}));
        EXPECT_EQ(undo.values, std::vector<float>{7.5f});
        EXPECT_EQ(undo.firstData, 9);
        EXPECT_TRUE(undo.ready);
    }
}

// A cell or constant that is not a number stops the correction before it
// writes: the table and the undo record stay as they were.
TEST(Corrections, ConversionErrorsChangeNothing)
{
    using S = TMeasureSet;
    using U = TRevertBuffer;
    // Data 8 holds "n/a", and each of the first four cases and the last one reaches it in a
    // different role: neighbour, sample inside, end of the range, last sample added to, sample
    // after. Samples inside a range are read although their values are replaced, because undo
    // needs them. The other two fail on the constant, which is read even when the automatic one is
    // used.
    const std::pair<const char*, std::function<void(S&, U&)>> cases[] = {
        {"point, neighbour after", [](S& s, U& u) { InterpolatePoint(s, u, 2, 7); }},
        {"range, last sample inside", [](S& s, U& u) { InterpolateRows(s, u, 2, 2, 9); }},
        {"range, end after", [](S& s, U& u) { InterpolateRows(s, u, 2, 2, 8); }},
        {"addition, last sample", [](S& s, U& u) { AddConstant(s, u, 2, 2, 8, "1", false); }},
        {"addition, constant", [](S& s, U& u) { AddConstant(s, u, 2, 2, 5, "1,5", false); }},
        {"automatic, constant still read", [](S& s, U& u) { AddConstant(s, u, 2, 2, 5, "", true); }},
        {"automatic, sample after", [](S& s, U& u) { AddConstant(s, u, 2, 2, 7, "0", true); }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        TMeasureSet set;
        const Texts before = {"1", "2", "3", "4", "5", "6", "7", "n/a", "9", "10"};
        Fill(set, before);
        TRevertBuffer undo{{7.5f}, 1, 9, 2, true};
        // Data 2 to 7 are good numbers, so a correction that wrote while reading would already
        // have changed some of them by the time it met data 8.
        EXPECT_THROW(run(set, undo), ConversionError);
        EXPECT_EQ(Column(set, 2), before);
        EXPECT_EQ(undo.values, std::vector<float>{7.5f});
        EXPECT_EQ(undo.firstData, 9);
    }
}

TEST(Corrections, DeletionMovesWholeRowsUp)
{
    struct Case {
        const char* name;
        int first, last;
        Texts left;  // channel 1 afterwards
    };
    const Case cases[] = {
        {"7..7", 7, 7, {"a1", "a2", "a3", "a4", "a5", "a6", "a8", "a9", "a10"}},
        {"3..5", 3, 5, {"a1", "a2", "a6", "a7", "a8", "a9", "a10"}},
        {"the last", 10, 10, {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}},
        {"the first", 1, 1, {"a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"}},
        {"1..N", 1, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        Fill(set, Counting(10));
        // A single row goes through DeleteDataRow, a range through DeleteDataRows, so both entry
        // points are covered by one table of cases.
        if (c.first == c.last)
            DeleteDataRow(set, c.first);
        else
            DeleteDataRows(set, c.first, c.last);
        ASSERT_EQ(set.DataCount(), static_cast<int>(c.left.size()));
        EXPECT_EQ(Column(set, 1), c.left);
        for (int k = 1; k <= set.DataCount(); ++k) {
            // Channel 1 names the original sample, for instance "a8", and the digits after the
            // letter give what the other two channels must hold if the row moved as one.
            const std::string sample = c.left[static_cast<size_t>(k - 1)].substr(1);
            EXPECT_EQ(set.ValueText(2, k), sample);
            EXPECT_EQ(set.ValueText(3, k), "c" + sample);
            // Column 0 holds the row number, which is counted anew after a deletion instead of
            // moving with its row. Data k sits in table row k + 3, below the four header rows 0 to
            // 3.
            EXPECT_EQ(set.Cell(0, k + 3), "   " + std::to_string(k));
        }
        EXPECT_EQ(set.Cell(1, set.DataCount() + 4), "");  // exactly N + 4 rows
    }
}

}  // namespace
}  // namespace trevalon
