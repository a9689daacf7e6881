// Recipes applied to a session: each rule against the same change made the
// way its window makes it (the record's bytes), the whole as one entry,
// what each rule did, and records refused with nothing changed.
#include "recipe/Apply.h"

#include "FaultyRecord.h"
#include "TempDir.h"
#include "WindowWays.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/RecipeFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::ReadBytes;
using test::GapFill;
using test::IdenticalRunWindow;
using test::SpikeWindow;
using test::TempDir;

// For recipes a test expects to be valid. Problems are added as failures without stopping the
// test, so the caller still gets a recipe back and its own checks run on it.
TRecipe Recipe(const std::string& toml)
{
    const TRecipeRead read = ParseRecipe(toml);
    for (const TRecipeProblem& p : read.problems) ADD_FAILURE() << ProblemText("recipe", p);
    return read.recipe;
}

// A record read from its text into a session of its own.
struct Loaded {
    // The session is constructed on data, so data has to be declared first. Edits made through the
    // session show up in data, which is what Bytes writes.
    TMeasureSet data;
    TEditSession session{data};
    explicit Loaded(const TempDir& dir, const std::string& text = test::FaultyRecordText())
    {
        // The text is read into a set of its own and then handed over whole. TakeRecord leaves the
        // history empty, which the counts of entries in the tests build on.
        TMeasureSet fresh;
        EXPECT_EQ(ReadRecord(dir.Write("in.csv", text), fresh), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
    }
    // The record as the writer writes it.
    std::string Bytes(const TempDir& dir) const { return ReadBytes(WriteRecord(dir.File("out.csv"), data)); }
};

TEST(ApplyRecipe, EachRuleWritesWhatItsWindowWrites)
{
    struct Case {
        const char* name;
        const char* recipe;
        // The same change made through the calls and settings of the window, on a second session
        // with the same record.
        std::function<void(TEditSession&)> byHand;
    };
    // Recipes and windows spell settings differently. The windows take a tolerance by its place in
    // the list of choices, so "1/200" is 0, "1/1000" is 2 and "1/2000" is 3. They take channels by
    // number from 1, so "圧力" is 2 and "温度" is 1.
    const Case cases[] = {
        {"identical runs", R"([[rule]]
kind = "remove-identical-runs"
channel = "圧力"
tolerance = "1/200"
max-run = 2)",
         [](TEditSession& s) { IdenticalRunWindow(s, 2, 0, 2); }},
        {"identical runs at the finest tolerance, none kept", R"([[rule]]
kind = "remove-identical-runs"
channel = 2
tolerance = "1/2000"
max-run = 0)",
         [](TEditSession& s) { IdenticalRunWindow(s, 2, 3, 0); }},
        {"spikes of every channel", R"([[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5)",
         [](TEditSession& s) {
             // "all" stands for the record's three channels in ascending order.
             for (int c = 1; c <= 3; ++c) SpikeWindow(s, c, 6, 5);
         }},
        {"spikes of two channels named, in their order", R"([[rule]]
kind = "repair-spikes"
channels = [2, "温度"]
sensitivity = 4
half-width = 3)",
         [](TEditSession& s) {
             // Channel 2 goes first because the recipe names it first; "温度" is channel 1.
             SpikeWindow(s, 2, 4, 3);
             SpikeWindow(s, 1, 4, 3);
         }},
        {"gaps of up to 3", R"([[rule]]
kind = "fill-gaps"
channels = "all"
longest-gap = 3)",
         [](TEditSession& s) {
             for (int c = 1; c <= 3; ++c) GapFill(s, c, 3);
         }},
        {"a constant", R"([[rule]]
kind = "add-constant"
channel = 1
first = 10
last = 20
constant = -1.25)",
         [](TEditSession& s) { s.AddConstant(1, 10, 20, "-1.25", false); }},
        {"the automatic constant", R"([[rule]]
kind = "add-constant"
channel = "圧力"
first = 13
last = 24
constant = "auto")",
         [](TEditSession& s) { s.AddConstant(2, 13, 24, "0", true); }},
        {"rows deleted", R"([[rule]]
kind = "delete-rows"
first = 5
last = 9)",
         [](TEditSession& s) { s.DeleteRows(5, 9); }},
        {"a range interpolated", R"([[rule]]
kind = "interpolate-rows"
channel = 1
before = 35
after = 45)",
         [](TEditSession& s) { s.InterpolateRows(1, 35, 45); }},
        // Later rules see the rows as the earlier ones left them.
        {"in the order written", R"([[rule]]
kind = "interpolate-rows"
channel = 3
before = 5
after = 25
[[rule]]
kind = "remove-identical-runs"
channel = 2
tolerance = "1/1000"
max-run = 1
[[rule]]
kind = "fill-gaps"
channels = [3]
longest-gap = 25
[[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 5
half-width = 10
[[rule]]
kind = "delete-rows"
first = 1
last = 3)",
         [](TEditSession& s) {
             // Each call works on what the one before it left. Removing identical runs deletes
             // rows, so the gaps, the spikes and the final rows 1 to 3 are all found by the new
             // numbering, and another order of calls could give other bytes.
             s.InterpolateRows(3, 5, 25);
             IdenticalRunWindow(s, 2, 2, 1);
             // A longest gap of 25 takes in even the gap of 12 data that the case of up to 3
             // leaves alone.
             GapFill(s, 3, 25);
             for (int c = 1; c <= 3; ++c) SpikeWindow(s, c, 5, 10);
             s.DeleteRows(1, 3);
         }},
    };
    TempDir dir;
    // The untouched record as the writer writes it, not the input text, so that later comparisons
    // set one written file against another.
    const std::string original = Loaded(dir).Bytes(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate sessions from the same text: one takes the recipe, the other the changes by
        // hand.
        Loaded applied(dir), byHand(dir);
        const TApplyReport report = ApplyRecipe(applied.session, Recipe(c.recipe), "日次");
        ASSERT_TRUE(report.Ok()) << report.refusal;
        c.byHand(byHand.session);
        const std::string bytes = applied.Bytes(dir);
        // Without this a case in which neither way does anything would pass, as the two results
        // would still agree.
        EXPECT_NE(bytes, original);
        EXPECT_EQ(bytes, byHand.Bytes(dir));
        EXPECT_TRUE(report.changed);
        // One entry, taken back and made again whole.
        ASSERT_EQ(applied.session.HistorySize(), 1);
        // The title is built from the name given to ApplyRecipe, here "日次".
        EXPECT_EQ(HistoryTitle(applied.session.Entry(0)), "修正手順 日次");
        // One Undo must bring back the original even for the case of five rules; if each rule made
        // an entry of its own, the bytes would stop halfway.
        applied.session.Undo();
        EXPECT_EQ(applied.Bytes(dir), original);
        applied.session.Redo();
        EXPECT_EQ(applied.Bytes(dir), bytes);
    }
}

TEST(ApplyRecipe, SaysWhatEachRuleDid)
{
    TempDir dir;
    Loaded loaded(dir);
    // The rules run in turn on one record. The deletion takes data 396 to 398, behind the places
    // that the other rules write to, so the numbers named below are those of the record as it was
    // read.
    const TRecipe recipe = Recipe(R"([[rule]]
kind = "repair-spikes"
channels = ["温度"]
sensitivity = 6
half-width = 5
[[rule]]
kind = "fill-gaps"
channels = ["流量"]
longest-gap = 3
[[rule]]
kind = "delete-rows"
first = 396
last = 398
[[rule]]
kind = "remove-identical-runs"
channel = 2
tolerance = "1/200"
max-run = 20
[[rule]]
kind = "interpolate-rows"
channel = 1
before = 2
after = 5)");
    const TApplyReport report = ApplyRecipe(loaded.session, recipe, "r");
    ASSERT_TRUE(report.Ok()) << report.refusal;
    ASSERT_EQ(report.rules.size(), 5u);
    const TRuleOutcome& spikes = report.rules[0];
    // The recipe names the channel "温度"; the outcome holds the number it was found under.
    EXPECT_EQ(spikes.channels, std::vector<int>{1});
    EXPECT_EQ(spikes.spikesFound, 5);     // 1, 40, 41, 90, 200
    EXPECT_EQ(spikes.spikesRepaired, 4);  // all but data 1
    EXPECT_EQ(spikes.spikesAtEnds, 1);
    // One value for each repaired spike, at 40, 41, 90 and 200.
    EXPECT_EQ(spikes.valuesWritten, 4);
    const TRuleOutcome& gaps = report.rules[1];
    EXPECT_EQ(gaps.gapsFilled, 3);  // 30, 60-61 and 250 (no number: a gap too)
    // Cells, not gaps: 1 at 30, 2 at 60-61 and 1 at 250 make 4.
    EXPECT_EQ(gaps.gapCellsFilled, 4);
    EXPECT_EQ(gaps.gapsLeft, 3);  // 100-103, 300-311, the last 2
    // 4 cells at 100-103, 12 at 300-311 and the last 2 make 18.
    EXPECT_EQ(gaps.gapCellsLeft, 18);
    EXPECT_EQ(report.rules[2].rowsRemoved, 3);
    EXPECT_EQ(report.rules[3].rowsRemoved, 0);  // no run of more than 20
    EXPECT_FALSE(report.rules[3].changed);
    // The rows named by before and after are kept as they are; between 2 and 5 only data 3 and 4
    // are written.
    EXPECT_EQ(report.rules[4].valuesWritten, 2);
    EXPECT_EQ(report.RowsRemoved(), 3);
    // 4 spikes, 4 gap cells and 2 interpolated values; rows deleted are counted apart.
    EXPECT_EQ(report.ValuesWritten(), 4 + 4 + 2);
    EXPECT_EQ(loaded.data.DataCount(), 397);

    // The line in each text is that of the rule's [[rule]] header. The first rule takes 5 lines,
    // so the second starts at 6; with 4 lines each for the second and third, the next ones start
    // at 10 and 14, and the last at 19.
    const char* expected[] = {
        "規則 1（1 行目、repair-spikes）：スパイク 4 個を補間（最初か最後のデータに接する 1 個は残す）",
        "規則 2（6 行目、fill-gaps）：欠測 3 か所（4 個）を補間（3 か所、18 個は残す）",
        "規則 3（10 行目、delete-rows）：3 行を削除",
        "規則 4（14 行目、remove-identical-runs）：削除する同一データはありません",
        "規則 5（19 行目、interpolate-rows）：値 2 個を書き換え",
    };
    // Rules are numbered from 1 in the text, hence the index plus 1.
    for (size_t r = 0; r < 5; ++r)
        EXPECT_EQ(OutcomeText(recipe.rules[r], static_cast<int>(r) + 1, report.rules[r]), expected[r]);
}

TEST(ApplyRecipe, ARecipeThatChangesNothingIsNoEntry)
{
    TempDir dir;
    Loaded loaded(dir);
    // The channel holds no run of more than 20 samples identical at this tolerance. That is a
    // success without a change: Ok is true, yet no entry is made and the session does not count as
    // modified.
    const TApplyReport report = ApplyRecipe(loaded.session, Recipe(R"([[rule]]
kind = "remove-identical-runs"
channel = 1
tolerance = "1/2000"
max-run = 20)"),
                                            "r");
    EXPECT_TRUE(report.Ok());
    EXPECT_FALSE(report.changed);
    EXPECT_EQ(loaded.session.HistorySize(), 0);
    EXPECT_FALSE(loaded.session.Modified());
}

// A rule that cannot be applied refuses the record: whatever the rules
// before it did is taken back, and no entry is made.
TEST(ApplyRecipe, ARefusedRuleLeavesTheRecordAsItWas)
{
    const char* const kSpikesFirst = R"([[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5
)";
    struct Case {
        const char* name;
        std::string recipe;
        // The number of the refused rule, counted from 1.
        int rule;
        std::string refusal;
    };
    // The record has 400 data in 3 channels, and each refusal names the first obstacle: channel 4,
    // data 401, data 1000, or 'abc' at data 250 within 240 to 260. An automatic constant up to
    // data 400 fails because it needs data beyond the range. In the case of rows left, deleting 10
    // leaves 390, so a range of 390 to 395 that fits the record as read no longer fits.
    const Case cases[] = {
        {"a channel beyond the record", std::string(kSpikesFirst) + R"([[rule]]
kind = "fill-gaps"
channels = [1, 4]
longest-gap = 3)",
         2, "規則 2（6 行目、fill-gaps）：チャンネル 4 はありません（このデータは 3 チャンネルです）．"},
        {"a name the record lacks", std::string(kSpikesFirst) + R"([[rule]]
kind = "remove-identical-runs"
channel = "湿度"
tolerance = "1/200"
max-run = 2)",
         2, "規則 2（6 行目、remove-identical-runs）：チャンネル名 \"湿度\" のチャンネルはありません．"},
        {"rows beyond the record", std::string(kSpikesFirst) + R"([[rule]]
kind = "delete-rows"
first = 399
last = 401)",
         2, "規則 2（6 行目、delete-rows）：データ 401 はこの記録にありません（400 データです）．"},
        {"an interpolation beyond the record", std::string(kSpikesFirst) + R"([[rule]]
kind = "interpolate-rows"
channel = 1
before = 398
after = 1000)",
         2, "規則 2（6 行目、interpolate-rows）：データ 1000 はこの記録にありません（400 データです）．"},
        {"an automatic constant without the data after", std::string(kSpikesFirst) + R"([[rule]]
kind = "add-constant"
channel = 1
first = 390
last = 400
constant = "auto")",
         2, "規則 2（6 行目、add-constant）：自動の定数にはデータ 400 の前後のデータが要ります（この記録は 400 データです）．"},
        // Found only on the way: the rows removed before it leave too few.
        {"a range beyond the rows left", std::string(kSpikesFirst) + R"([[rule]]
kind = "delete-rows"
first = 1
last = 10
[[rule]]
kind = "delete-rows"
first = 390
last = 395)",
         3, "規則 3（10 行目、delete-rows）：削除する行の範囲がデータの外です"},
        {"a cell that is no number", std::string(kSpikesFirst) + R"([[rule]]
kind = "add-constant"
channel = 3
first = 240
last = 260
constant = 1)",
         2, "規則 2（6 行目、add-constant）：チャンネル 3 を修正できません（'abc' は浮動小数点数ではありません）．"},
    };
    TempDir dir;
    const std::string original = Loaded(dir).Bytes(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(dir);
        const TApplyReport report = ApplyRecipe(loaded.session, Recipe(c.recipe), "r");
        EXPECT_FALSE(report.Ok());
        EXPECT_EQ(report.refusedRule, c.rule);
        EXPECT_EQ(report.refusal, c.refusal);
        // The spike rule had run by then, but as its work is taken back its outcome is not
        // reported either.
        EXPECT_TRUE(report.rules.empty());
        EXPECT_FALSE(report.changed);
        // An undone entry must not stay behind in the history, nor may the session look modified;
        // the bytes then show that the values themselves are back.
        EXPECT_EQ(loaded.session.HistorySize(), 0);
        EXPECT_FALSE(loaded.session.Modified());
        EXPECT_EQ(loaded.Bytes(dir), original);
    }
}

// A spike beside a cell that is no number cannot be interpolated (nor in
// the spike window): the record is refused, unless its gap is filled first.
TEST(ApplyRecipe, SpikesBesideAGapAfterTheGapIsFilled)
{
    // One channel with four header lines and 80 data that cycle through 2, 3 and 1, apart from 100
    // at data 40 and an empty cell at 41.
    std::string record = "1\r\nA\r\nx\r\nu\r\n";
    for (int k = 1; k <= 80; ++k)
        record += (k == 41 ? "" : k == 40 ? "100" : std::to_string(1 + k % 3)) + std::string("\r\n");  // a spike at 40
    const char* const kSpikes = "[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n";
    const char* const kGaps = "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 1\n";
    TempDir dir;
    {
        Loaded loaded(dir, record);
        // Beside the gap the spike is left, as at the ends.
        const TApplyReport report = ApplyRecipe(loaded.session, Recipe(kSpikes), "r");
        ASSERT_TRUE(report.Ok()) << report.refusal;
        // The spike at 40 has no number at 41 to interpolate to, so it is kept and counted with
        // those at the ends; the recipe as a whole still succeeds.
        EXPECT_EQ(report.rules[0].spikesRepaired, 0);
        EXPECT_EQ(report.rules[0].spikesAtEnds, 1);
    }
    Loaded loaded(dir, record);
    // With the gap rule first, the spike rule is the second one, so its outcome is rules[1].
    const TApplyReport report = ApplyRecipe(loaded.session, Recipe(std::string(kGaps) + kSpikes), "r");
    ASSERT_TRUE(report.Ok()) << report.refusal;
    // Data 41 is filled between 100 at 40 and 1 at 42, which makes it a spike as well.
    EXPECT_EQ(report.rules[1].spikesRepaired, 2);  // 40, and 41 filled from it
}

TEST(ApplyRecipe, ProgressCountsTheStepsAndCancels)
{
    // A step is one channel of one rule, or a whole rule that works on rows: 3 for "all", 1 for
    // the deletion and 2 for channels 3 and 1 make the total of 6.
    const TRecipe recipe = Recipe(R"([[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5
[[rule]]
kind = "delete-rows"
first = 1
last = 2
[[rule]]
kind = "fill-gaps"
channels = [3, 1]
longest-gap = 3)");
    TempDir dir;
    const std::string original = Loaded(dir).Bytes(dir);
    {
        Loaded loaded(dir);
        std::vector<int> seen;
        // Called before each step with the number of steps already done, so it sees 0 to 5 and not
        // 6; returning true lets the step go ahead.
        const TApplyReport report = ApplyRecipe(loaded.session, recipe, "r", [&](int done, int total) {
            EXPECT_EQ(total, 6);
            seen.push_back(done);
            return true;
        });
        EXPECT_TRUE(report.Ok());
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
    // Cancelled after the spikes and the deletion: nothing stays.
    Loaded loaded(dir);
    // The call with 4 done returns false: by then the 3 spike steps and the deletion have run, and
    // the first gap step has not.
    const TApplyReport report = ApplyRecipe(loaded.session, recipe, "r", [](int done, int) { return done < 4; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.Ok());
    // Ok is false for a cancelled run as for a refused one; rule number 0 and the cancelled flag
    // tell the two apart.
    EXPECT_EQ(report.refusedRule, 0);
    EXPECT_EQ(loaded.session.HistorySize(), 0);
    EXPECT_EQ(loaded.Bytes(dir), original);
}

}  // namespace
}  // namespace trevalon
