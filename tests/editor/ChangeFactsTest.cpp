// The history's changes as the correction record lists them.
#include "editor/ChangeFacts.h"

#include "editor/SessionFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace trevalon {
namespace {

using test::SessionTest;

// Data ranges numbered as loaded, whatever was deleted before the change.
TEST_F(SessionTest, ChangesAreListedAsLoadedFromTheLoadToNow)
{
    session.Type(1, 2, "7");
    // Loaded data 3 and 4 go, so from here on a current number of 3 or more stands for the loaded
    // number two higher.
    session.DeleteRows(3, 4);
    session.InterpolateRows(2, 3, 8);  // data 4..7 now, loaded 6..9
    session.AddConstant(2, 1, 2, "1.5", false);
    {
        TChangeGroup group(session, "まとめて修正");
        session.RemoveListed({1});
        // Loaded data 1 went in the step before, within the same group, so the numbering shifts
        // between two parts of one entry.
        session.Type(3, 1, "z");  // data 1 now is loaded data 2
        group.End();
    }
    // Entries count from 0 and a group is one entry: 2 is the interpolation, 4 the whole group,
    // whose reason both of its changes then show.
    session.SetReason(2, "ノイズ");
    session.SetReason(4, "手順書 B");
    session.Type(1, 5, "u");
    session.Undo();  // undone: not listed

    const TChangeList list = ChangesOf(session);
    EXPECT_EQ(list.missing, 0);
    const struct {
        const char* kind;
        int channel, first, last, count;
        // An empty string here matches whatever the parameters are, as find("") succeeds at 0.
        const char* parameters;  // a part of them
        const char* reason;
    } expected[] = {
        {"値の入力", 1, 2, 2, 1, "7", ""},
        {"行削除", 0, 3, 4, 2, "", ""},
        {"行間補間", 2, 6, 9, 4, "", "ノイズ"},
        {"定数加算", 2, 1, 2, 2, "定数=1.5 自動=いいえ", ""},
        {"同一データ削除（まとめて修正）", 0, 1, 1, 1, "", "手順書 B"},
        {"値の入力（まとめて修正）", 3, 2, 2, 1, "z", "手順書 B"},
    };
    // Stops the test on a wrong count, since the loop indexes list.changes by the expected rows.
    ASSERT_EQ(list.changes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TChangeFacts& f = list.changes[i];
        const auto& e = expected[i];
        EXPECT_EQ(f.kind, e.kind);
        EXPECT_EQ(f.channel, e.channel);
        EXPECT_EQ(f.first, e.first);
        EXPECT_EQ(f.last, e.last);
        EXPECT_EQ(f.count, e.count);
        EXPECT_NE(f.parameters.find(e.parameters), std::string::npos) << f.parameters;
        EXPECT_EQ(f.reason, e.reason);
        EXPECT_GT(f.timeMs, 0);
    }
    // Restored from a journal, a change keeps its first time.
    session.SetEntryTime(0, 1234);
    EXPECT_EQ(ChangesOf(session).changes[0].timeMs, 1234);
}

TEST(ChangeFacts, EntriesTheBoundDroppedAreCounted)
{
    test::TempDir dir;
    TMeasureSet data;
    TEditSession session(data, 8 << 10);
    TMeasureSet fresh;
    ReadRecord(dir.Write("r.csv", test::TwelveDataText()), fresh);
    session.TakeRecord(std::move(fresh));
    // Six texts of 3000 characters make 18000, well over the bound of 8 << 10 = 8192, so older
    // entries have to go.
    for (int k = 1; k <= 6; ++k) session.Type(3, k, std::string(3000, static_cast<char>('a' + k)));
    // Without a drop the next comparison would hold as 0 == 0 and prove nothing.
    ASSERT_GT(session.DroppedEntries(), 0);
    const TChangeList list = ChangesOf(session);
    EXPECT_EQ(list.missing, session.DroppedEntries());
    ASSERT_EQ(static_cast<int>(list.changes.size()), session.HistorySize());
    // The newest edit, at data 6, is still listed last.
    EXPECT_EQ(list.changes.back().first, 6);
}

}  // namespace
}  // namespace trevalon
