// Groups of changes, gap filling, changes that change nothing, the pick's
// buttons, subscriptions, and the history's bound against the clean point
// and the row store.
#include "editor/SessionFixture.h"

#include "data/Numbers.h"
#include "editor/Corrections.h"
#include "editor/Operations.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::DataLines;
using test::Lines;
using test::Recorder;
using test::SessionTest;

// --- Groups ------------------------------------------------------------------------

// Value changes and row removals of several kinds, as one entry.
void MixedGroup(TEditSession& s)
{
    TChangeGroup group(s, "まとめて修正");
    s.InterpolatePoint(2, 3);
    s.DeleteRows(5, 6);
    s.FillGaps(2, {{6, 9}});
    s.RemoveListed({1, 10});
    s.Type(1, 2, "x");
    group.End();
}

TEST_F(SessionTest, AGroupIsOneEntryUndoneAndRedoneWhole)
{
    session.Pick(1, 8);  // data 8 as loaded: renumbered by the removals
    heard.heard.clear();
    MixedGroup(session);
    const Lines after = DataLines(data);
    ASSERT_EQ(session.HistorySize(), 1);
    EXPECT_EQ(HistoryTitle(session.Entry(0)), "まとめて修正");
    EXPECT_EQ(session.Entry(0).count, 5);
    EXPECT_EQ(data.DataCount(), 8);
    EXPECT_EQ(session.PickedData(), 5);
    EXPECT_TRUE(session.Modified());
    // Each change heard of as it was made; the history and the mark once.
    const std::vector<std::string> made = {"before 0:1", "after 0:1", "before 0:5", "after 0:5", "pick 3",
                                           "before 0:8", "after 0:8", "before 0:6", "after 0:6", "pick 3",
                                           "before 0:0", "after 0:0", "history", "mark 0"};
    EXPECT_EQ(heard.heard, made);
    // Its changes one by one, for whoever lists them.
    ASSERT_EQ(session.MemberCount(0), 5);
    EXPECT_EQ(HistoryTitle(session.Member(0, 2)), "欠測補間 7 ～ 8（2 チャンネル）");
    EXPECT_EQ(op::ParameterText(session.MemberOp(0, 2)), "欠測=1");
    EXPECT_EQ(session.Member(0, 3).kind, EditKind::RemoveListed);

    heard.heard.clear();
    session.Undo();
    EXPECT_EQ(DataLines(data), loaded);
    EXPECT_EQ(session.PickedData(), 8);
    EXPECT_FALSE(session.Modified());
    EXPECT_EQ(heard.heard.front(), "before 1:0");  // the last change first
    EXPECT_EQ(std::count(heard.heard.begin(), heard.heard.end(), "history"), 1);
    session.Redo();
    EXPECT_EQ(DataLines(data), after);
    EXPECT_EQ(session.PickedData(), 5);
    // Undone, the group's sample comes back under the pick it had.
    session.Undo();
    EXPECT_EQ(data.ValueText(1, session.PickedData()), "8");
}

TEST_F(SessionTest, GroupsThatMakeNothingAndGroupsWithin)
{
    // No change inside: no entry.
    session.BeginGroup("空");
    session.EndGroup();
    EXPECT_EQ(session.HistorySize(), 0);
    EXPECT_FALSE(session.InGroup());
    // Changes that write what is there: no entry either.
    session.InterpolatePoint(2, 3);
    {
        TChangeGroup group(session, "同じ");
        session.InterpolatePoint(2, 3);
        session.Type(1, 1, "1");
        group.End();
    }
    EXPECT_EQ(session.HistorySize(), 1);
    // A group begun inside another: its changes are the outer one's.
    {
        TChangeGroup outer(session, "外");
        session.Type(1, 1, "a");
        {
            TChangeGroup inner(session, "内");
            session.Type(1, 2, "b");
            inner.End();
        }
        EXPECT_TRUE(session.InGroup());
        session.Type(1, 3, "c");
        outer.End();
    }
    ASSERT_EQ(session.HistorySize(), 2);
    EXPECT_EQ(HistoryTitle(session.Entry(1)), "外");
    EXPECT_EQ(session.Entry(1).count, 3);
    session.Undo();
    EXPECT_EQ(data.ValueText(1, 2), "2");
}

TEST_F(SessionTest, AGroupLeftUnendedIsTakenBack)
{
    session.AddConstant(2, 2, 4, "1", false);
    const Lines before = DataLines(data);
    ASSERT_TRUE(session.RevertBuffer().ready);
    heard.heard.clear();
    try {
        TChangeGroup group(session, "途中まで");
        session.DeleteRows(2, 2);
        session.Type(3, 1, "q");
        session.InterpolatePoint(3, 5);  // channel 3 holds no numbers: refused
        group.End();
        ADD_FAILURE() << "not refused";
    } catch (const ConversionError&) {
    }
    EXPECT_EQ(DataLines(data), before);
    EXPECT_EQ(session.HistorySize(), 1);
    EXPECT_FALSE(session.InGroup());
    EXPECT_TRUE(session.RevertBuffer().ready);  // the deletion's drop of it taken back too
    EXPECT_TRUE(heard.Heard("before 1:0"));  // the typed value heard taken back
    EXPECT_TRUE(heard.Heard("before 1:5"));  // and the deletion
    // Nothing else may happen inside a group.
    session.BeginGroup("g");
    EXPECT_THROW(session.Undo(), std::logic_error);
    EXPECT_THROW(session.Redo(), std::logic_error);
    EXPECT_THROW(session.Saved(), std::logic_error);
    session.CancelGroup();
    EXPECT_EQ(session.HistorySize(), 1);
}

TEST_F(SessionTest, AGroupMarksAsItsChangesDo)
{
    const struct {
        const char* name;
        std::function<void(TEditSession&)> changes;
        TMark mark;
    } cases[] = {
        {"removals alone leave the exit button", [](TEditSession& s) { s.RemoveListed({2}), s.RemoveListed({4}); },
         TMark::RunRemoval},
        {"typed values alone set the flag alone", [](TEditSession& s) { s.Type(1, 1, "a"), s.Type(1, 2, "b"); },
         TMark::Typed},
        {"mixed ones are a correction", [](TEditSession& s) { s.RemoveListed({2}), s.Type(1, 1, "a"); },
         TMark::Correction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.GoTo(0);
        session.Saved();
        TChangeGroup group(session, "g");
        c.changes(session);
        group.End();
        EXPECT_EQ(heard.heard.back(), "mark " + std::to_string(static_cast<int>(c.mark)));
        session.Undo();
        EXPECT_EQ(heard.heard.back(), "mark 4");  // back to the saved point
        session.Redo();
        EXPECT_EQ(heard.heard.back(), "mark " + std::to_string(static_cast<int>(c.mark)));
    }
    // "戻す" has nothing to write back after a group.
    session.AddConstant(2, 2, 4, "1", false);
    MixedGroup(session);
    EXPECT_FALSE(session.RevertBuffer().ready);
}

// --- Gap filling -----------------------------------------------------------------------

// Each gap gets what range interpolation between its ends writes.
TEST_F(SessionTest, GapsAreFilledAsTheRangeInterpolationFillsThem)
{
    session.InterpolateRows(2, 2, 5);
    session.InterpolateRows(2, 5, 8);
    session.InterpolateRows(2, 9, 12);
    const Lines interpolated = DataLines(data);
    session.GoTo(0);
    // What lies inside a gap is never read: empty or no number.
    session.Type(2, 4, "");
    session.Type(2, 7, "欠測");
    EXPECT_EQ(session.FillGaps(2, {{9, 12}, {2, 5}, {5, 8}}, 3), 6);
    EXPECT_EQ(DataLines(data), interpolated);
    ASSERT_EQ(session.HistorySize(), 3);
    EXPECT_EQ(HistoryTitle(session.Entry(2)), "欠測補間 3 ～ 11（2 チャンネル）");
    EXPECT_FALSE(session.RevertBuffer().ready);
    session.Undo();
    EXPECT_EQ(data.ValueText(2, 4), "");
    EXPECT_EQ(data.ValueText(2, 7), "欠測");

    const struct {
        const char* name;
        int channel;
        std::vector<TGapEnds> gaps;
    } refused[] = {
        {"overlapping", 2, {{2, 6}, {5, 9}}},
        {"no data between the ends", 2, {{2, 5}, {7, 8}}},
        {"beyond the record", 2, {{2, 5}, {10, 13}}},
        {"from data 0", 2, {{0, 3}}},
        {"a channel the record lacks", 4, {{2, 5}}},
        {"an end that is no number", 3, {{2, 5}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Lines before = DataLines(data);
        EXPECT_ANY_THROW(session.FillGaps(c.channel, c.gaps));
        EXPECT_EQ(DataLines(data), before);
        EXPECT_EQ(session.Position(), 2);
    }
    EXPECT_EQ(session.FillGaps(2, {}), 0);
    EXPECT_EQ(session.Position(), 2);
}

// --- Changes that change nothing ----------------------------------------------------------

TEST_F(SessionTest, AChangeThatWritesWhatIsThereIsNoEntry)
{
    const struct {
        const char* name;
        std::function<void(TEditSession&)> first;  // makes the texts the change would write
        std::function<void(TEditSession&)> again;
        bool entry;  // it is a change after all
    } cases[] = {
        {"a sample interpolated again", [](TEditSession& s) { s.InterpolatePoint(2, 3); },
         [](TEditSession& s) { s.InterpolatePoint(2, 3); }, false},
        {"a range interpolated again", [](TEditSession& s) { s.InterpolateRows(2, 1, 5); },
         [](TEditSession& s) { s.InterpolateRows(2, 1, 5); }, false},
        {"a constant of 0 over four-decimal texts", [](TEditSession& s) { s.InterpolateRows(2, 1, 5); },
         [](TEditSession& s) { s.AddConstant(2, 2, 4, "0", false); }, false},
        {"a constant of 0 over texts of the file", [](TEditSession&) {},
         [](TEditSession& s) { s.AddConstant(2, 2, 4, "0", false); }, true},
        {"spikes repaired again", [](TEditSession& s) { s.RepairSpikes(2, {3, 8, 9}); },
         [](TEditSession& s) { s.RepairSpikes(2, {3, 8, 9}); }, false},
        {"gaps filled again", [](TEditSession& s) { s.FillGaps(2, {{1, 4}}); },
         [](TEditSession& s) { s.FillGaps(2, {{1, 4}}); }, false},
        {"a text typed again", [](TEditSession& s) { s.Type(3, 2, "q"); },
         [](TEditSession& s) { s.Type(3, 2, "q"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.GoTo(0);
        c.first(session);
        const int entries = session.Position();
        const bool modified = data.Modified();
        const bool revert = session.RevertBuffer().ready;
        const Lines before = DataLines(data);
        heard.heard.clear();
        c.again(session);
        EXPECT_EQ(session.Position(), entries + (c.entry ? 1 : 0));
        if (c.entry) continue;
        EXPECT_EQ(DataLines(data), before);
        EXPECT_TRUE(heard.heard.empty());
        EXPECT_EQ(data.Modified(), modified);
        EXPECT_EQ(session.RevertBuffer().ready, revert);
    }
    // "戻す" that would write what is there: no entry, and the buffer is
    // spent all the same.
    session.GoTo(0);
    session.InterpolateRows(2, 1, 5);  // on the line: the old values' texts are the new ones
    EXPECT_TRUE(session.Revert(2));
    EXPECT_EQ(session.HistorySize(), 1);
    EXPECT_FALSE(session.RevertBuffer().ready);
}

// --- The pick's buttons ---------------------------------------------------------------------

TEST_F(SessionTest, InterpolatingThePickedSampleDisarmsThePick)
{
    session.Pick(2, 7);
    session.InterpolatePoint(2, 3);  // another sample
    EXPECT_TRUE(session.PickArmed());
    session.InterpolatePoint(2, 7);
    EXPECT_FALSE(session.PickArmed());
    EXPECT_EQ(heard.heard.back(), "pick 2");
    EXPECT_EQ(session.PickedData(), 7);  // the pick stays
    // Also when its sample held the mean already.
    session.Pick(2, 7);
    session.InterpolatePoint(2, 7);
    EXPECT_FALSE(session.PickArmed());
    // A sample of another channel is not the pick.
    session.Pick(1, 5);
    session.InterpolatePoint(2, 5);
    EXPECT_TRUE(session.PickArmed());
}

// --- Subscriptions ----------------------------------------------------------------------------

TEST_F(SessionTest, ASubscriptionEndsWithItsHandle)
{
    Recorder a, b;
    {
        TSubscription handle = session.Subscribe(&a);
        TSubscription moved = std::move(handle);  // the moved-from handle ends nothing
        session.Type(1, 1, "a");
        EXPECT_TRUE(a.Heard("after 0:0"));
    }
    a.heard.clear();
    session.Type(1, 1, "b");
    EXPECT_TRUE(a.heard.empty());

    // A listener that ends another's subscription while being told: the
    // other hears nothing more, not even the rest of that notice.
    struct Ender : IEditListener {
        TSubscription* other = nullptr;
        void BeforeChange(const TChange&) override { other->End(); }
    } ender;
    TSubscription first = session.Subscribe(&ender);
    TSubscription second = session.Subscribe(&b);
    ender.other = &second;
    session.Type(1, 1, "c");
    EXPECT_TRUE(b.heard.empty());

    // One that subscribes while being told hears from the next notice on.
    struct Joiner : IEditListener {
        TEditSession* session = nullptr;
        Recorder* late = nullptr;
        TSubscription joined;
        void AfterChange(const TChange&) override
        {
            if (!joined_) joined = session->Subscribe(late), joined_ = true;
        }
        bool joined_ = false;
    } joiner;
    joiner.session = &session;
    joiner.late = &b;
    TSubscription third = session.Subscribe(&joiner);
    session.Type(1, 1, "d");
    EXPECT_FALSE(b.Heard("after 0:0"));
    EXPECT_TRUE(b.Heard("history"));

    // The session gone first, the handle ends without it.
    auto gone = std::make_unique<TEditSession>(data);
    TSubscription left = gone->Subscribe(&a);
    gone.reset();
    left.End();
}

// --- The bound ----------------------------------------------------------------------------------

// A record of one channel of 2000 zeros; each addition over all of it
// keeps about 26 KB, so 60 KB holds two.
class BoundTest : public ::testing::Test {
protected:
    TMeasureSet data;
    TEditSession session{data, size_t{60} << 10};
    void SetUp() override
    {
        TMeasureSet fresh;
        fresh.SetChannelCount(1);
        fresh.SetDataCount(2000);
        for (int k = 1; k <= 2000; ++k) fresh.SetValueText(1, k, "0");
        session.TakeRecord(std::move(fresh));
    }
    void Add() { session.AddConstant(1, 1, 2000, "1", false); }
};

TEST_F(BoundTest, TheSavedPointSurvivesDropsOfAsManyEntriesAsCameBeforeIt)
{
    Add();
    Add();
    session.Saved();
    ASSERT_EQ(session.DroppedEntries(), 0);
    Add();
    Add();
    ASSERT_EQ(session.DroppedEntries(), 2);
    EXPECT_EQ(session.CleanPosition(), 0);
    session.Undo();
    session.Undo();
    EXPECT_FALSE(session.Modified());
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(data.ValueText(1, 1), "2.0000");
    // One more drop and the saved point cannot be reached.
    session.Redo();
    session.Redo();
    Add();
    EXPECT_EQ(session.CleanPosition(), -1);
    session.GoTo(0);
    EXPECT_TRUE(session.Modified());
}

// A deletion the bound drops gives the edited bytes of its rows back.
TEST(SessionBound, ADroppedDeletionGivesItsRowsBytesBack)
{
    TMeasureSet data;
    TEditSession session(data, size_t{64} << 10);
    TMeasureSet fresh;
    fresh.SetChannelCount(2);
    fresh.SetDataCount(20);
    for (int k = 1; k <= 20; ++k) fresh.SetValueText(1, k, "1"), fresh.SetValueText(2, k, "2");
    session.TakeRecord(std::move(fresh));
    // Beyond the edited bytes at which the row store compacts.
    for (int k = 2; k <= 5; ++k) session.Type(1, k, std::string(3000000, static_cast<char>('a' + k)));
    session.DeleteRows(2, 5);
    ASSERT_EQ(session.Position(), 1);  // the typed values went, the deletion stays
    const size_t held = data.Store().HeldBytes();
    session.Type(2, 1, "z");
    ASSERT_EQ(session.HistorySize(), 1);  // the deletion went too
    EXPECT_LT(data.Store().HeldBytes() + 8000000, held);
}

}  // namespace
}  // namespace trevalon
