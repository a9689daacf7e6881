// The user's reasons for changes: what a reason may be, and how the
// session keeps it beside the record without changing it.
#include "editor/Reasons.h"

#include "editor/SessionFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::DataLines;
using test::SessionTest;

// Runs a table of typed texts through CleanReason, expecting either the cleaned text or a
// ReasonError that names the cause. The later tests give reasons to history entries of the
// fixture's session and check that data, position, saved point and redo stay as they were. They
// follow a reason by its entry's index through undo, redo and the replacement of an undone entry,
// and a group takes a single reason like one plain change.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(CleanReason, KeepsWhatTheRecordCanHoldAndRefusesTheRest)
{
    // A null refused selects the comparison with kept; otherwise kept is not looked at. The rows
    // at the limit show that characters are counted, not bytes: 400 times a three-byte "あ" is 1200
    // bytes and still kept. With three spaces after it the text passes too, so the ends are
    // trimmed before the count. Spaces inside are not merged: "a\n\nb" keeps two.
    const struct {
        const char* name;
        std::string typed;
        std::string kept;     // when it is kept
        const char* refused;  // else: a part of the message
    } cases[] = {
        {"Japanese as typed", "センサー交換のため（①番）", "センサー交換のため（①番）", nullptr},
        {"nothing", "", "", nullptr},
        {"spaces at the ends go, full-width ones too", "\xE3\x80\x80  校正値 0.5  \xE3\x80\x80", "校正値 0.5", nullptr},
        {"only spaces", "  \xE3\x80\x80 ", "", nullptr},
        {"a pasted line break and tab are one space each", "一行目\r\n二行目\tタブ", "一行目 二行目 タブ", nullptr},
        {"CR, LF, NEL and the separators", "a\rb\nc\xC2\x85" "d\xE2\x80\xA8" "e", "a b c d e", nullptr},
        {"two breaks, two spaces", "a\n\nb", "a  b", nullptr},
        {"a bell", "a\x07", "", "U+0007"},
        {"a NUL inside", std::string("a\0b", 3), "", "U+0000"},
        {"DEL", "a\x7F", "", "U+007F"},
        {"a C1 control", "a\xC2\x9B" "b", "", "U+009B"},
        {"right-to-left override", "abc\xE2\x80\xAE" "def", "", "U+202E"},
        {"an isolate", "\xE2\x81\xA6x", "", "U+2066"},
        {"no UTF-8", "\xFF", "", "UTF-8"},
        {"an overlong form", "\xC0\xAF", "", "UTF-8"},
        {"a surrogate", "\xED\xA0\x80", "", "UTF-8"},
        {"cut in the middle of a character", "\xE3\x81", "", "UTF-8"},
        {"what Shift-JIS cannot hold, named", "ok \xF0\x9F\x98\x80", "", "U+1F600"},
        {"as long as it may be", Repeat("あ", 400), Repeat("あ", 400), nullptr},
        {"... with spaces after it", Repeat("あ", 400) + "   ", Repeat("あ", 400), nullptr},
        {"one more", Repeat("あ", 401), "", "400 文字まで"},
        {"a pasted book", Repeat("long text ", 100000), "", "400 文字まで"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.refused) {
            EXPECT_EQ(CleanReason(c.typed), c.kept);
            continue;
        }
        try {
            CleanReason(c.typed);
            // Reached only when CleanReason returned, so a text wrongly accepted fails here
            // instead of passing unnoticed.
            ADD_FAILURE() << "kept";
        } catch (const ReasonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
        }
    }
}

// What the log heard of reasons.
struct ReasonLog : IChangeLog {
    // Indices of the history entries whose reason changed, one per notice, so a repeated notice
    // shows up as an extra element.
    std::vector<int> reasoned;
    int changed = 0;
    void Changed(const TEditSession&, TChange::Cause) override { ++changed; }
    void Clean(const TEditSession&, const std::string&, const TFileIdentity*) override {}
    void Reasoned(const TEditSession&, int i) override { reasoned.push_back(i); }
};

TEST_F(SessionTest, AReasonIsNoChangeOfTheRecord)
{
    ReasonLog log;
    session.SetLog(&log);
    // Two entries, index 0 the typed value and index 1 the deletion. Saved() then puts the clean
    // point at 2, the position the checks below expect to find unmoved.
    session.Type(1, 2, "7");
    session.DeleteRows(3, 4);
    session.Saved();
    const test::Lines saved = DataLines(data);
    // Drops the notices of the edits and the save, so that the exact comparison below sees only
    // what SetReason sent.
    heard.heard.clear();
    const int changed = log.changed;

    // The line break becomes a space and then goes with the other spaces at the ends, so the
    // session keeps the cleaned text and not the typed one.
    session.SetReason(0, "  入力ミス\n");
    EXPECT_EQ(session.EntryReason(0), "入力ミス");
    EXPECT_EQ(session.EntryReason(1), "");
    EXPECT_EQ(DataLines(data), saved);
    EXPECT_FALSE(session.Modified());
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(session.Position(), 2);
    EXPECT_EQ(session.CleanPosition(), 2);
    EXPECT_FALSE(session.CanRedo());
    EXPECT_EQ(heard.heard, std::vector<std::string>{"history"});  // told, nothing marked
    EXPECT_EQ(log.reasoned, std::vector<int>{0});
    EXPECT_EQ(log.changed, changed);

    // The same reason again is nothing; a refused one leaves the reason.
    session.SetReason(0, "入力ミス");
    // The escape character U+001B is a control character, refused like the bell in the table
    // above. The two calls after it miss the valid indices 0 and 1 on either side.
    EXPECT_THROW(session.SetReason(0, "a\x1b[31m"), ReasonError);
    EXPECT_THROW(session.SetReason(2, "x"), std::out_of_range);
    EXPECT_THROW(session.SetReason(-1, "x"), std::out_of_range);
    EXPECT_EQ(session.EntryReason(0), "入力ミス");
    EXPECT_EQ(log.reasoned, std::vector<int>{0});

    // The reason stays with its entry through undo and redo, and goes with
    // it when a new change takes its place.
    session.SetReason(1, "ノイズ区間");
    // Two undos and one redo leave the position at 1: entry 1 is undone but still in the history,
    // and its reason can still be read.
    session.Undo();
    session.Undo();
    session.Redo();
    EXPECT_EQ(session.EntryReason(0), "入力ミス");
    EXPECT_EQ(session.EntryReason(1), "ノイズ区間");
    // Typed at position 1, this takes the place of the undone deletion. The size is 2 again, but
    // index 1 is now another entry and must not inherit the old reason.
    session.Type(3, 1, "x");
    EXPECT_EQ(session.HistorySize(), 2);
    EXPECT_EQ(session.EntryReason(1), "");
    // Cleared, it is no reason.
    session.SetReason(0, "");
    EXPECT_EQ(session.EntryReason(0), "");
    // The log is a local of this test while the session belongs to the fixture and outlives it, so
    // the session must let go of the pointer first.
    session.SetLog(nullptr);
}

TEST_F(SessionTest, AGroupHasOneReason)
{
    {
        TChangeGroup group(session, "まとめて修正");
        session.Type(1, 1, "a");
        session.DeleteRows(5, 5);
        // Without End() the group's destructor would take both changes back, and there would be no
        // entry 0 to give a reason to.
        group.End();
    }
    session.SetReason(0, "手順書 A-12 による");
    EXPECT_EQ(session.EntryReason(0), "手順書 A-12 による");
    session.Undo();
    session.Redo();
    EXPECT_EQ(session.EntryReason(0), "手順書 A-12 による");
}

}  // namespace
}  // namespace trevalon
