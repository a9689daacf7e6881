// The recipe of a session's changes: which changes become rules, with
// what settings and channels, read back to the same rules, and made again
// on the record as loaded to the same bytes.
#include "recipe/SessionRecipe.h"

#include "FaultyRecord.h"
#include "TempDir.h"
#include "WindowWays.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/Apply.h"
#include "recipe/RecipeFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trevalon {

void PrintTo(const TRule& rule, std::ostream* os) { *os << RuleKindKey(rule.kind) << ": " << DescribeRule(rule); }

namespace {

using test::ReadBytes;
using test::GapFill;
using test::IdenticalRunWindow;
using test::SpikeWindow;
using test::TempDir;

class SessionRecipeTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string input = dir.Write("in.csv", test::FaultyRecordText());

    // A session over the record as loaded, its history bounded as asked.
    struct Loaded {
        TMeasureSet data;
        TEditSession session;
        Loaded(const std::string& path, size_t bound) : session(data, bound)
        {
            TMeasureSet fresh;
            EXPECT_EQ(ReadRecord(path, fresh), ReadStatus::Done);
            session.TakeRecord(std::move(fresh));
        }
    };
    std::unique_ptr<Loaded> Load(size_t bound = TEditSession::kDefaultBound)
    {
        return std::make_unique<Loaded>(input, bound);
    }
    std::string Bytes(const TMeasureSet& data) { return ReadBytes(WriteRecord(dir.File("out.csv"), data)); }

    // Every kind of change: rule changes, range changes, changes that are
    // no rule, a recipe applied (a group) and a change undone.
    static void Work(TEditSession& s)
    {
        SpikeWindow(s, 1, 6, 5, true);
        SpikeWindow(s, 2, 6, 5, true);  // joins the rule before
        s.Type(1, 7, "21.5");           // no rule
        IdenticalRunWindow(s, 2, 0, 2);
        s.AddConstant(1, 10, 20, "0.25", false);
        GapFill(s, 3, 3);
        s.InterpolatePoint(1, 12);  // no rule
        s.DeleteRows(3, 4);
        s.AddConstant(2, 30, 40, "0", true);
        const TRecipeRead read = ParseRecipe(
            "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 2\ntolerance = \"1/2000\"\nmax-run = 0\n"
            "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 5\n");
        const TApplyReport report = ApplyRecipe(s, read.recipe, "前の手順");
        EXPECT_TRUE(report.Ok()) << report.refusal;
        s.InterpolateRows(1, 50, 60);
        s.DeleteRows(5, 5);
        s.Undo();  // not done: no rule
    }
};

TRule Rule(TRuleKind kind, std::vector<TChannelRef> channels)
{
    TRule r;
    r.kind = kind;
    r.channels = std::move(channels);
    return r;
}
TRule Runs(TChannelRef c, int tolerance, int maximumRun)
{
    TRule r = Rule(TRuleKind::RemoveIdenticalRuns, {c});
    r.tolerance = tolerance, r.maximumRun = maximumRun;
    return r;
}
TRule Spikes(std::vector<TChannelRef> c, int sensitivity, int halfWidth)
{
    TRule r = Rule(TRuleKind::RepairSpikes, std::move(c));
    r.sensitivity = sensitivity, r.halfWidth = halfWidth;
    return r;
}
TRule Gaps(std::vector<TChannelRef> c, int longest)
{
    TRule r = Rule(TRuleKind::FillGaps, std::move(c));
    r.longestGap = longest;
    return r;
}
TRule Range(TRuleKind kind, std::vector<TChannelRef> c, int first, int last, double constant = 0, bool automatic = false)
{
    TRule r = Rule(kind, std::move(c));
    r.first = first, r.last = last, r.constant = constant, r.automatic = automatic;
    return r;
}

const TChannelRef kTemperature{0, "温度"}, kPressure{0, "圧力"}, kFlow{0, "流量"};

TEST_F(SessionRecipeTest, TheRuleChangesInOrderWithTheirSettings)
{
    const auto loaded = Load();
    Work(loaded->session);
    const TSessionRecipe made = RecipeFromSession(loaded->session);
    const std::vector<TRule> rules = {
        Spikes({kTemperature, kPressure}, 6, 5),
        Runs(kPressure, 0, 2),
        Gaps({kFlow}, 3),
        // The group's changes, channel by channel.
        Runs(kPressure, 3, 0),
        Gaps({kFlow}, 5),
    };
    EXPECT_EQ(made.recipe.rules, rules);
    EXPECT_EQ(made.notRules, 2);
    EXPECT_EQ(made.ranges, 4);
    EXPECT_EQ(made.unknownSettings, 0);
    EXPECT_EQ(LeftOutText(made),
              "値の入力・1 点の補間・戻すなど規則にならない変更 2 件、範囲を指定した変更（定数加算・行削除・行間補間）4 "
              "件は修正手順に含めていません．");

    const TSessionRecipe withRanges = RecipeFromSession(loaded->session, {true, false});
    const TChannelRef one{1, {}}, two{2, {}}, three{3, {}};
    const std::vector<TRule> numbered = {
        Spikes({one, two}, 6, 5),
        Runs(two, 0, 2),
        Range(TRuleKind::AddConstant, {one}, 10, 20, 0.25),
        Gaps({three}, 3),
        Range(TRuleKind::DeleteRows, {}, 3, 4),
        Range(TRuleKind::AddConstant, {two}, 30, 40, 0, true),
        Runs(two, 3, 0),
        Gaps({three}, 5),
        Range(TRuleKind::InterpolateRows, {one}, 50, 60),
    };
    EXPECT_EQ(withRanges.recipe.rules, numbered);
    EXPECT_EQ(withRanges.ranges, 0);
}

// Written and read back, the same rules; applied to the record as loaded,
// the same bytes as the session's (when every change is a rule).
TEST_F(SessionRecipeTest, ReadBackAndMadeAgainToTheSameBytes)
{
    const auto worked = Load();
    Work(worked->session);
    // Without the changes that are no rule.
    const auto rulesOnly = Load();
    {
        TEditSession& s = rulesOnly->session;
        SpikeWindow(s, 1, 6, 5, true);
        SpikeWindow(s, 2, 6, 5, true);
        IdenticalRunWindow(s, 2, 0, 2);
        s.AddConstant(1, 10, 20, "0.25", false);
        s.DeleteRows(3, 4);
        s.AddConstant(2, 30, 40, "0", true);
        GapFill(s, 3, 5);
        s.InterpolateRows(1, 50, 60);
    }
    for (const bool names : {true, false}) {
        SCOPED_TRACE(names ? "channels by name" : "channels by number");
        for (const auto* from : {worked.get(), rulesOnly.get()}) {
            const TSessionRecipe made = RecipeFromSession(from->session, {true, names});
            const std::string file = dir.File("made.toml");
            WriteRecipeFile(file, made.recipe);
            const TRecipeRead read = ReadRecipeFile(file);
            ASSERT_TRUE(read.Ok());
            EXPECT_EQ(read.recipe, made.recipe);
            if (from != rulesOnly.get()) continue;
            const auto again = Load();
            ASSERT_TRUE(ApplyRecipe(again->session, read.recipe, "made").Ok());
            EXPECT_EQ(Bytes(again->data), Bytes(rulesOnly->data));
        }
    }
}

TEST_F(SessionRecipeTest, ChangesTheBoundDroppedStillCount)
{
    // A bound that the first entry (its rows kept) does not fit beside the
    // next, though its operation does.
    const auto loaded = Load(1024);
    IdenticalRunWindow(loaded->session, 2, 1, 2);
    SpikeWindow(loaded->session, 1, 8, 10, true);
    loaded->session.Type(1, 2, "1");
    ASSERT_EQ(loaded->session.DroppedEntries(), 1);
    ASSERT_FALSE(loaded->session.DroppedOpsLost());
    const TSessionRecipe made = RecipeFromSession(loaded->session, {false, false});
    EXPECT_EQ(made.recipe.rules, (std::vector<TRule>{Runs({2, {}}, 1, 2), Spikes({{1, {}}}, 8, 10)}));
    EXPECT_EQ(made.notRules, 1);
}

TEST_F(SessionRecipeTest, SettingsNotKnownAndNamesNotUniqueAreNotGuessed)
{
    // Two channels named alike: the numbers name them.
    std::string text = test::FaultyRecordText();
    const std::string names = Utf8ToSjis("温度,圧力,流量");
    text.replace(text.find(names), names.size(), Utf8ToSjis("温度,圧力,圧力"));
    input = dir.Write("twins.csv", text);
    const auto loaded = Load();
    SpikeWindow(loaded->session, 2, 6, 5);  // a window that did not say how it found them
    SpikeWindow(loaded->session, 1, 6, 5, true);
    IdenticalRunWindow(loaded->session, 2, 0, 2);
    loaded->session.RemoveListed({5, 6});  // no settings either
    const TSessionRecipe made = RecipeFromSession(loaded->session);
    EXPECT_EQ(made.recipe.rules, (std::vector<TRule>{Spikes({kTemperature}, 6, 5), Runs({2, {}}, 0, 2)}));
    EXPECT_EQ(made.unknownSettings, 2);
    EXPECT_EQ(LeftOutText(made), "設定の分からない変更 2 件は修正手順に含めていません．");
}

TEST_F(SessionRecipeTest, NothingDoneIsNoRule)
{
    const auto loaded = Load();
    const TSessionRecipe made = RecipeFromSession(loaded->session, {true, true});
    EXPECT_TRUE(made.recipe.rules.empty());
    EXPECT_EQ(LeftOutText(made), "");
}

}  // namespace
}  // namespace trevalon
