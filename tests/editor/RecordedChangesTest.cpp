// The correction record beside an opened file, read back for the marks: what
// it keeps of a record that fits, and every way a record edited by hand
// does not fit, each refused with its reason and nothing kept.
#include "TempDir.h"
#include "data/ShiftJis.h"
#include "editor/EditSession.h"
#include "editor/Opening.h"
#include "editor/RecordBeside.h"
#include "editor/RecordedChanges.h"
#include "editor/Saving.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trevalon {
namespace {

// Builds a small file of known values, edits and saves it with its correction record, and reads
// that record back against the reopened saved file. Each value is channel times 100 plus data
// number, so an original text tells where it came from: 204 is channel 2, data 4. The tests check
// the progress calls and cancelling, then what an intact record yields, and last a series of
// single edits to the record, which must each give no changes and a note with the reason.
std::string Record(int channels, int data)
{
    std::string out;
    for (const char* header : {"h1", "h2", "h3", "h4"}) {
        for (int c = 1; c <= channels; ++c) out += std::string(c > 1 ? "," : "") + header;
        out += "\r\n";
    }
    for (int k = 1; k <= data; ++k) {
        for (int c = 1; c <= channels; ++c) out += (c > 1 ? "," : "") + std::to_string(c * 100 + k);
        out += "\r\n";
    }
    return out;
}

class RecordedChangesTest : public ::testing::Test {
protected:
    // Declared first because the paths below are initialised from it, in order of declaration.
    test::TempDir dir;
    std::string original = dir.Write("元.csv", Record(3, 12));
    std::string saved = dir.File("保存.csv");
    // SaveRecord is given only the saved file's path, so this name has to match the one the
    // program derives from it; the last test reads and overwrites the record here.
    std::string record = dir.File("保存.修正記録.csv");
    // The saved file as opened again, with the edits already in it; the record is checked against
    // this and not against the original.
    TMeasureSet opened;

    void SetUp() override
    {
        TMeasureSet data;
        TEditSession session{data};
        Open(original, session);
        session.Type(2, 4, "x1");
        // Takes out original data 6 and 7, leaving 10 of 12. Later numbers move down by two, which
        // is why the next line reaches original data 10 as data 8.
        session.DeleteRows(6, 7);
        session.Type(3, 8, "x2");  // original data 10
        TRecordBeside beside;
        const TMeasureSet::LoadedFrom& from = data.LoadedFile();
        beside.original = {from.path, from.size, {}, from.modifiedNs};
        beside.moment = SaveMomentNow();
        SaveRecord(session, saved, &beside);
        TEditSession reopened{opened};
        Open(saved, reopened);
    }
    // ASSERT_EQ returns from the function it stands in and so needs one that returns void; the
    // result goes into the caller's session instead.
    static void Open(const std::string& path, TEditSession& session)
    {
        TRecordOpening opening(nullptr);
        ASSERT_EQ(opening.Open(path).outcome, TOpened::Outcome::Read);
        opening.TakeInto(session);
    }
};

// The original's hash reports its bytes; a cancel there uses no record.
TEST_F(RecordedChangesTest, TheChecksProgressAndItsCancel)
{
    uint64_t last = 0, total = 0;
    int asked = 0;
    const TRecordedRead read = ReadRecordedChanges(saved, opened, [&](uint64_t done, uint64_t of) {
        ++asked;
        last = done;
        total = of;
        return true;
    });
    ASSERT_NE(read.changes, nullptr) << read.note;
    EXPECT_GE(asked, 1);
    EXPECT_LE(last, total);
    // The total is the size of the original file, not of the shorter saved one.
    EXPECT_EQ(total, Record(3, 12).size());
    // Returning false from the callback cancels the check. The result is then no changes and a
    // note saying so, unlike the silent result when no record exists.
    const TRecordedRead cancelled = ReadRecordedChanges(saved, opened, [](uint64_t, uint64_t) { return false; });
    EXPECT_EQ(cancelled.changes, nullptr);
    EXPECT_EQ(cancelled.note, "修正記録は使いません：元のファイルを確かめるのをやめました");
}

TEST_F(RecordedChangesTest, ARecordThatFitsKeepsTheOriginalTextsAndDeletions)
{
    const TRecordedRead read = ReadRecordedChanges(saved, opened);
    ASSERT_NE(read.changes, nullptr) << read.note;
    const TRecordedChanges& r = *read.changes;
    EXPECT_EQ(r.Values(), 2);
    EXPECT_EQ(r.Deleted(), 2);
    std::string_view text;
    // Listed takes the numbering of the saved file: data 8 of channel 3 gives "310", the text of
    // original data 10. Neighbours that were not typed over are not listed.
    ASSERT_TRUE(r.Listed(2, 4, text));
    EXPECT_EQ(text, "204");
    ASSERT_TRUE(r.Listed(3, 8, text));
    EXPECT_EQ(text, "310");
    EXPECT_FALSE(r.Listed(1, 4, text));
    EXPECT_FALSE(r.Listed(3, 9, text));
    // Data 6 of the saved file was data 8 of the original.
    const std::vector<int64_t> numbers = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
    // Goes one past the 10 data of the saved file: number 11 still maps to 13, the shift of two
    // simply carrying on.
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(r.OriginalNumber(k), numbers[static_cast<size_t>(k - 1)]) << k;
    // No record beside: nothing, and nothing said.
    const TRecordedRead none = ReadRecordedChanges(original, opened);
    EXPECT_EQ(none.changes, nullptr);
    EXPECT_TRUE(none.note.empty());
}

TEST_F(RecordedChangesTest, ARecordEditedByHandIsRefusedWithItsReason)
{
    // The record is stored in Shift-JIS; it is searched and edited as UTF-8, the encoding of the
    // literals below, and converted back before it is written.
    const std::string text = SjisToUtf8Lenient(test::ReadBytes(record));
    struct Case {
        const char* from;
        const char* to;
        const char* why;
    };
    // Each case breaks one thing. The leading line break ties a pattern to the start of a row.
    // Turning deletion 6 into 8 puts it before 7 and breaks the order, and the closing row's 2,2
    // must agree with the two values and two deletions listed.
    const std::vector<Case> cases = {
        {"\r\n値,4,4,2,204,x1\r\n", "\r\n値,4,4,9,204,x1\r\n", "値の場所がこのファイルにありません"},
        {"\r\n値,4,4,2,204,x1\r\n", "\r\n値,4,99,2,204,x1\r\n", "値の場所がこのファイルにありません"},
        {"\r\n値,4,4,2,204,x1\r\n", "\r\n値,4,4,2,204,x3\r\n", "新しい値がこのファイルの値と違います"},
        {"\r\n削除,6,", "\r\n削除,8,", "削除した行の並びが違います"},
        {"\r\n削除,6,", "\r\n削除,60,", "削除した行がこのファイルと合いません"},
        {"\r\n終わり,", "\r\n追加,,3,,1,2,3\r\n終わり,", "行を加えた記録は使えません"},
        {"\r\n終わり,2,2,0", "\r\n終わり,2,3,0", "記録の終わりの数が詳細と合いません"},
        {"\r\n終わり,2,2,0", "\r\n終わり,3,2,0", "記録の終わりの数が詳細と合いません"},
        {"\r\n終わり,2,2,0\r\n", "\r\n", "記録が途中で切れています"},
        {"修正記録,形式,1", "修正記録,形式,9", "この修正記録の形式 9 は読めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Starts from the intact text each time, so a case never carries the edit of the one
        // before.
        std::string edited = text;
        const size_t at = edited.find(c.from);
        // A pattern that is not found stops the test here; otherwise a change in the record's
        // layout could leave a case with nothing edited.
        ASSERT_NE(at, std::string::npos) << text;
        edited.replace(at, std::string(c.from).size(), c.to);
        dir.Write("保存.修正記録.csv", Utf8ToSjis(edited));
        const TRecordedRead read = ReadRecordedChanges(saved, opened);
        EXPECT_EQ(read.changes, nullptr);
        // rfind from position 0 matches only at the start: the note must open with the general
        // refusal, and the particular reason may follow anywhere.
        EXPECT_EQ(read.note.rfind("修正記録は使いません：", 0), 0u) << read.note;
        EXPECT_NE(read.note.find(c.why), std::string::npos) << read.note;
    }
}

}  // namespace
}  // namespace trevalon
