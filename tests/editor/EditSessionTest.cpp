#include "editor/EditSession.h"

#include "editor/SessionFixture.h"
#include "TempDir.h"
#include "data/InChild.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/Corrections.h"
#include "editor/Operations.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::DataLines;
using test::Lines;
using test::Recorder;
using test::SessionTest;

// Every kind of change, made, undone and redone: the lines after undo are
// the ones before, byte for byte, and after redo the ones after.
TEST_F(SessionTest, EveryChangeUndoesAndRedoesExactly)
{
    const struct {
        const char* name;
        std::function<void(TEditSession&)> change;
    } cases[] = {
        {"typed", [](TEditSession& s) { s.Type(3, 4, "欠"); }},
        {"typed into a carried field", [](TEditSession& s) { s.Type(2, 6, "7"); }},
        {"point", [](TEditSession& s) { s.InterpolatePoint(2, 6); }},
        {"rows", [](TEditSession& s) { s.InterpolateRows(1, 2, 9); }},
        {"addition", [](TEditSession& s) { s.AddConstant(2, 3, 7, "0.25", false); }},
        {"automatic addition", [](TEditSession& s) { s.AddConstant(2, 3, 7, "0", true); }},
        {"deletion of a range", [](TEditSession& s) { s.DeleteRows(5, 7); }},
        {"deletion of the first", [](TEditSession& s) { s.DeleteRows(1, 1); }},
        {"deletion of every row", [](TEditSession& s) { s.DeleteRows(1, 12); }},
        {"listed rows", [](TEditSession& s) { s.RemoveListed({12, 2, 6, 6, 99, 0}); }},
        {"spikes", [](TEditSession& s) { s.RepairSpikes(2, {3, 7, 8, 9, 12}); }},
        {"restore", [](TEditSession& s) {
             s.InterpolateRows(2, 1, 5);
             s.Revert(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.GoTo(0);
        ASSERT_EQ(DataLines(data), loaded);
        const Lines before = DataLines(data);
        const int entriesBefore = session.Position();
        c.change(session);
        const Lines after = DataLines(data);
        ASSERT_NE(after, before);
        const int made = session.Position() - entriesBefore;
        for (int i = 0; i < made; ++i) session.Undo();
        EXPECT_EQ(DataLines(data), before);
        for (int i = 0; i < made; ++i) session.Redo();
        EXPECT_EQ(DataLines(data), after);
        session.Undo();
        session.Redo();
        EXPECT_EQ(DataLines(data), after);
    }
}

// A spike repair writes what single-point and range interpolation of each
// run write, as one entry; runs at the ends stay; its operation replays.
TEST_F(SessionTest, SpikeRepairIsTheRunsInterpolationsInOneEntry)
{
    session.InterpolatePoint(2, 3);
    session.InterpolateRows(2, 6, 10);
    const Lines interpolated = DataLines(data);
    session.GoTo(0);

    const TEditSession::SpikeRepair r = session.RepairSpikes(2, {9, 3, 8, 7, 12, 3});
    EXPECT_EQ(r.repaired, 4);
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(DataLines(data), interpolated);
    ASSERT_EQ(session.Position(), 1);
    EXPECT_EQ(HistoryTitle(session.Entry(0)), "スパイク補間 3 ～ 9（2 チャンネル）");
    EXPECT_TRUE(session.Modified());
    const std::string op = session.EntryOp(0);
    session.Undo();
    EXPECT_EQ(DataLines(data), loaded);
    op::Replay(session, op);
    EXPECT_EQ(DataLines(data), interpolated);

    // Only runs at the ends: nothing written, no entry.
    session.GoTo(0);
    const TEditSession::SpikeRepair ends = session.RepairSpikes(2, {1, 2, 12});
    EXPECT_EQ(ends.repaired, 0);
    EXPECT_EQ(ends.refused, 3);
    EXPECT_EQ(session.HistorySize(), 1);  // the repair above, to redo
    EXPECT_EQ(session.Position(), 0);
    // A run beside a cell that holds no number (a gap the spike test steps
    // over) is left, as a run at the ends is; the others are repaired.
    const TEditSession::SpikeRepair gaps = session.RepairSpikes(3, {5, 9});
    EXPECT_EQ(gaps.repaired, 0);
    EXPECT_EQ(gaps.refused, 2);
    EXPECT_EQ(DataLines(data), loaded);
    session.Type(2, 8, "");
    const TEditSession::SpikeRepair mixed = session.RepairSpikes(2, {3, 9});
    EXPECT_EQ(mixed.repaired, 1);
    EXPECT_EQ(mixed.refused, 1);
    EXPECT_EQ(data.ValueText(2, 9), "90.0");
}

TEST_F(SessionTest, ASequenceUndoneWholeAndRedoneWhole)
{
    std::vector<Lines> states = {loaded};
    session.InterpolatePoint(2, 3);
    states.push_back(DataLines(data));
    session.DeleteRows(2, 4);
    states.push_back(DataLines(data));
    session.AddConstant(2, 2, 5, "1", false);
    states.push_back(DataLines(data));
    session.RemoveListed({1, 3, 9});
    states.push_back(DataLines(data));
    session.Type(1, 2, "");
    states.push_back(DataLines(data));
    ASSERT_EQ(session.HistorySize(), 5);
    for (int p = 5; p >= 0; --p) {
        session.GoTo(p);
        EXPECT_EQ(DataLines(data), states[static_cast<size_t>(p)]) << p;
    }
    session.GoTo(5);
    EXPECT_EQ(DataLines(data), states[5]);
    session.GoTo(2);
    EXPECT_EQ(DataLines(data), states[2]);
    // A new change drops what could be redone.
    session.Type(1, 1, "new");
    EXPECT_EQ(session.HistorySize(), 3);
    EXPECT_FALSE(session.CanRedo());
}

TEST_F(SessionTest, TheModifiedStateFollowsTheHistory)
{
    EXPECT_FALSE(session.Modified());
    session.Type(1, 1, "9");
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(heard.heard.back(), "mark 2");  // typed: the flag only
    session.InterpolatePoint(2, 3);
    EXPECT_EQ(heard.heard.back(), "mark 0");
    session.Saved();
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(heard.heard.back(), "mark 3");
    EXPECT_EQ(session.CleanPosition(), 2);
    session.Undo();
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(heard.heard.back(), "mark 0");
    session.Redo();
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(heard.heard.back(), "mark 4");
    session.GoTo(0);
    EXPECT_TRUE(data.Modified());  // the loaded state is not the saved one
    // A change after undos drops the clean point with what could be redone.
    session.Type(2, 2, "x");
    EXPECT_EQ(session.CleanPosition(), -1);
    session.Undo();
    EXPECT_TRUE(data.Modified());
    // Undone or redone away from the clean point, a change marks the record
    // as it did when made: a typed value sets the flag alone, an
    // identical-run removal leaves the exit button.
    session.Saved();
    session.RemoveListed({2});
    session.Undo();
    session.Redo();
    EXPECT_EQ(heard.heard.back(), "mark 1");
    session.Type(1, 3, "t");
    session.Undo();
    EXPECT_EQ(heard.heard.back(), "mark 2");
    session.Redo();
    EXPECT_EQ(heard.heard.back(), "mark 2");
    // Marked without a change: modified until saved, whatever undo does.
    session.Saved();
    session.MarkModified();
    EXPECT_TRUE(data.Modified());
    session.Redo();
    session.Undo();
    EXPECT_TRUE(data.Modified());
    session.Saved();
    EXPECT_FALSE(data.Modified());
    // A new record: clean, no history.
    TMeasureSet fresh;
    session.TakeRecord(std::move(fresh));
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(session.HistorySize(), 0);
    EXPECT_EQ(heard.heard.back(), "mark 5");
}

TEST_F(SessionTest, ThePickFollowsItsSample)
{
    session.Pick(2, 8);
    EXPECT_TRUE(session.PickArmed());
    session.DeleteRows(2, 3);  // before it: renumbered
    EXPECT_EQ(session.PickedData(), 6);
    EXPECT_TRUE(heard.Heard("pick 3"));
    session.DeleteRows(7, 9);  // after it: unchanged
    EXPECT_EQ(session.PickedData(), 6);
    session.RemoveListed({1, 2});
    EXPECT_EQ(session.PickedData(), 4);
    session.Undo();  // rows put back before it
    EXPECT_EQ(session.PickedData(), 6);
    EXPECT_TRUE(session.PickArmed());
    EXPECT_EQ(data.ValueText(1, 6), "8");  // the sample picked
    session.InterpolatePoint(2, session.PickedData());
    EXPECT_EQ(data.ValueText(2, 6), "95.0000");  // between data 7 and 12 as loaded
    session.DeleteRows(6, 6);  // the picked sample goes: the pick ends
    EXPECT_EQ(session.PickedData(), 0);
    EXPECT_FALSE(session.PickArmed());
    EXPECT_TRUE(heard.Heard("pick 4"));
    EXPECT_EQ(session.EditChannel(), 2);
    session.Undo();  // it comes back, the pick does not
    EXPECT_EQ(session.PickedData(), 0);
    try {
        session.InterpolatePoint(2, session.PickedData());
        ADD_FAILURE() << "not refused";
    } catch (const CorrectionRefused& e) {
        EXPECT_EQ(e.reason(), Refusal::NoPoint);
    }
    // A redo that removes the picked sample ends the pick too.
    session.Pick(1, 6);
    session.Redo();
    EXPECT_EQ(session.PickedData(), 0);
    // A load ends the pick and the edit channel.
    session.Pick(3, 2);
    TMeasureSet fresh;
    session.TakeRecord(std::move(fresh));
    EXPECT_EQ(session.PickedData(), 0);
    EXPECT_EQ(session.EditChannel(), 0);
    EXPECT_FALSE(session.PickArmed());
}

TEST_F(SessionTest, RevertBesideTheHistory)
{
    session.Pick(2, 3);
    session.InterpolateRows(2, 1, 6);  // data 6 carries 50.0: 18, 26, 34, 42 between
    ASSERT_TRUE(session.RevertBuffer().ready);
    // "戻す" writes the four-decimal texts and is itself an entry.
    EXPECT_TRUE(session.Revert(2));
    EXPECT_EQ(data.ValueText(2, 2), "20.0000");
    EXPECT_FALSE(session.RevertBuffer().ready);
    EXPECT_EQ(session.Entry(session.Position() - 1).kind, EditKind::Revert);
    session.Undo();  // back to the interpolated texts
    EXPECT_EQ(data.ValueText(2, 2), "18.0000");
    session.Undo();  // and to the file's
    EXPECT_EQ(data.ValueText(2, 2), "20.0");

    // What happens after a correction filled the record: does it stay?
    const struct {
        const char* name;
        std::function<void(TEditSession&)> then;
        bool keeps;
    } cases[] = {
        {"undo of another channel's values", [](TEditSession& s) { s.Type(3, 2, "q"), s.Undo(); }, true},
        {"redo of another channel's values", [](TEditSession& s) { s.Type(3, 2, "q"), s.Undo(), s.Redo(); }, true},
        {"undo of its channel's values elsewhere", [](TEditSession& s) { s.Type(2, 12, "q"), s.Undo(); }, false},
        {"undo of the correction itself", [](TEditSession& s) { s.Undo(); }, false},
        {"a new deletion", [](TEditSession& s) { s.DeleteRows(11, 11); }, false},
        {"a pick of another channel", [](TEditSession& s) { s.Pick(3, 4); }, false},
        {"a pick of its channel", [](TEditSession& s) { s.Pick(2, 9); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.GoTo(0);
        session.Pick(2, 3);
        session.InterpolateRows(2, 1, 5);
        c.then(session);
        EXPECT_EQ(session.RevertBuffer().ready, c.keeps);
        EXPECT_EQ(session.Revert(2), c.keeps);
    }
}

// A change that fails part way (no memory for the new text) leaves the
// table as it was, no entry, and tells the listeners to read it anew.
TEST_F(SessionTest, AChangeThatFailsLeavesTableAndHistoryAsTheyWere)
{
    const std::string result = test::InChild([&]() -> std::string {
        const std::string big(size_t{96} << 20, 'x');
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        // Room for the change's own copy of the text, not for the table's.
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (96u << 20) + (32u << 20);
        setrlimit(RLIMIT_AS, &limit);
        try {
            session.Type(2, 3, big);
            return "the change did not fail";
        } catch (const std::bad_alloc&) {
        }
        if (DataLines(data) != loaded) return "the table changed";
        if (session.HistorySize() != 0 || data.Modified()) return "an entry was made";
        if (!heard.Heard("after 0:0 failed")) return "the listeners were not told";
        return "ok";
    });
    EXPECT_EQ(result, "ok");
}

TEST_F(SessionTest, RefusalsLeaveTheHistoryAlone)
{
    session.Type(1, 1, "a");
    const auto steps = heard.heard.size();
    EXPECT_THROW(session.InterpolatePoint(2, 1), CorrectionRefused);
    EXPECT_THROW(session.InterpolateRows(2, 4, 5), CorrectionRefused);
    EXPECT_THROW(session.AddConstant(2, 3, 4, "x", false), ConversionError);
    EXPECT_THROW(session.DeleteRows(5, 13), CorrectionRefused);
    EXPECT_THROW(session.Type(1, 1, "a,b"), std::invalid_argument);
    session.Type(1, 1, "a");  // the same text: no change
    EXPECT_EQ(session.HistorySize(), 1);
    EXPECT_EQ(heard.heard.size(), steps);
    // A removal whose numbers all lie outside the data changes nothing but
    // is marked as a removal.
    EXPECT_EQ(session.RemoveListed({0, 40}), 12);
    EXPECT_EQ(session.HistorySize(), 1);
    EXPECT_EQ(heard.heard.back(), "mark 1");
}

TEST(SessionBound, DropsTheOldestEntriesNeverTheNewest)
{
    const struct {
        size_t bound;
        int kept;  // entries left of six additions of ~26 KB each
    } cases[] = {{size_t{60} << 10, 2}, {1 << 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        TMeasureSet data;
        TEditSession session(data, c.bound);
        TMeasureSet fresh;
        fresh.SetChannelCount(1);
        fresh.SetDataCount(2000);
        for (int k = 1; k <= 2000; ++k) fresh.SetValueText(1, k, "0");
        session.TakeRecord(std::move(fresh));
        for (int i = 0; i < 6; ++i) session.AddConstant(1, 1, 2000, "1", false);
        EXPECT_EQ(session.HistorySize(), c.kept);
        EXPECT_EQ(session.DroppedEntries(), 6 - c.kept);
        EXPECT_EQ(session.CleanPosition(), -1);  // the loaded state cannot be reached
        EXPECT_TRUE(session.KeptBytes() <= c.bound || c.kept == 1);
        session.GoTo(0);
        EXPECT_EQ(data.ValueText(1, 2000), FourDecimals(static_cast<float>(6 - c.kept)));
        EXPECT_TRUE(data.Modified());
    }
}

TEST(RowMoves, FollowADataNumberThroughSeveralChanges)
{
    const std::vector<int> removed = {2, 5};
    TRowMoves moves;
    moves.Add({TRowChange::Kind::Removed, 0, 0, &removed});  // 1 3 4 6 7 8 …
    moves.Add({TRowChange::Kind::Inserted, 1, 2, nullptr});  // two rows before all
    const std::pair<int, int> cases[] = {{1, 3}, {2, 0}, {3, 4}, {5, 0}, {6, 6}, {9, 9}};
    for (const auto& [k, now] : cases) EXPECT_EQ(moves.Follow(k), now) << k;
    moves.Clear();
    EXPECT_EQ(moves.Follow(5), 5);
}

TEST(RowChange, FollowsDataNumbers)
{
    const std::vector<int> numbers = {2, 5, 6};
    const struct {
        const char* name;
        TRowChange change;
        std::vector<int> follow;        // Follow(1..8)
        std::vector<int> followOrNext;  // FollowOrNext(1..8, n)
        int n;
    } cases[] = {
        {"run removed", {TRowChange::Kind::Removed, 3, 2, nullptr}, {1, 2, 0, 0, 3, 4, 5, 6}, {1, 2, 3, 3, 3, 4, 5, 6}, 6},
        {"run removed at the end", {TRowChange::Kind::Removed, 7, 2, nullptr}, {1, 2, 3, 4, 5, 6, 0, 0},
         {1, 2, 3, 4, 5, 6, 6, 6}, 6},
        {"numbers removed", {TRowChange::Kind::Removed, 0, 0, &numbers}, {1, 0, 2, 3, 0, 0, 4, 5},
         {1, 2, 2, 3, 4, 4, 4, 5}, 5},
        {"run inserted", {TRowChange::Kind::Inserted, 3, 2, nullptr}, {1, 2, 5, 6, 7, 8, 9, 10},
         {1, 2, 5, 6, 7, 8, 9, 10}, 10},
        {"numbers inserted", {TRowChange::Kind::Inserted, 0, 0, &numbers}, {1, 3, 4, 7, 8, 9, 10, 11},
         {1, 3, 4, 7, 8, 9, 10, 11}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(c.change.Follow(k), c.follow[static_cast<size_t>(k - 1)]) << k;
            EXPECT_EQ(c.change.FollowOrNext(k, c.n), c.followOrNext[static_cast<size_t>(k - 1)]) << k;
        }
        EXPECT_EQ(c.change.Follow(0), 0);
    }
}

TEST(HistoryTitle, NamesTheChange)
{
    const struct {
        THistoryInfo info;
        const char* title;
    } cases[] = {
        {{EditKind::Rows, 2, 223, 232, 10, 0, ""}, "行間補間 223 ～ 232（2 チャンネル）"},
        {{EditKind::Point, 5, 17, 17, 1, 0, ""}, "補間 17（5 チャンネル）"},
        {{EditKind::Typed, 1, 3, 3, 1, 0, ""}, "値の入力 3（1 チャンネル）"},
        {{EditKind::Addition, 3, 10, 13, 4, 0, ""}, "定数加算 10 ～ 13（3 チャンネル）"},
        {{EditKind::Revert, 3, 10, 13, 4, 0, ""}, "戻す 10 ～ 13（3 チャンネル）"},
        {{EditKind::DeleteRows, 0, 7, 7, 1, 0, ""}, "行削除 7"},
        {{EditKind::DeleteRows, 0, 3, 5, 3, 0, ""}, "行削除 3 ～ 5"},
        {{EditKind::RemoveListed, 0, 2, 90, 15, 0, ""}, "同一データ削除 15 行"},
        {{EditKind::Spikes, 4, 5, 900, 12, 0, ""}, "スパイク補間 5 ～ 900（4 チャンネル）"},
        {{EditKind::GapFill, 2, 40, 41, 2, 0, ""}, "欠測補間 40 ～ 41（2 チャンネル）"},
        {{EditKind::Group, 0, 3, 90, 4, 0, "修正手順「毎日」"}, "修正手順「毎日」"},
        {{EditKind::Group, 3, 3, 90, 4, 0, ""}, "一括修正 4 件"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryTitle(c.info), c.title);
}

}  // namespace
}  // namespace trevalon
