// The save service with its correction record, as the program saves: the
// record opened as the window opens it, changed, saved with the record
// beside it (written side by side, the saved file's hash put in its place
// at the end), and checked by verify.
#include "Commands.h"

#include "SavedWithRecord.h"
#include "TempDir.h"
#include "data/CorrectionRecordReader.h"
#include "data/ShiftJis.h"
#include "editor/EditSession.h"
#include "editor/Opening.h"
#include "editor/RecordBeside.h"
#include "editor/Saving.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace trevalon {
namespace {

// The exit code of a check and all it printed, output and error joined, so a match with the single
// line 一致 also shows that the error stream stayed empty.
struct Checked {
    int code;
    std::string out;
};

Checked Verify(const std::string& original, const std::string& saved, const std::string& record)
{
    std::ostringstream out, err;
    const int code = cli::Verify(original, saved, record, out, err);
    return {code, out.str() + err.str()};
}

class SaveWithRecordTest : public ::testing::Test {
protected:
    // Members are built in the order written: the folder before the original is written into it,
    // the data set before the session that works on it.
    test::TempDir dir;
    std::string original = dir.Write("元.csv", test::SampleRecord(4, 60));
    TMeasureSet data;
    TEditSession session{data};

    void SetUp() override { Open(); }
    // Reads the original from disk into the session. SetUp runs it first and the loop over the
    // cases runs it again, so a case does not start from what the one before left. A failed ASSERT
    // leaves this method at once, so a record that was not read is not handed to the session.
    void Open()
    {
        TRecordOpening opening(nullptr);
        ASSERT_EQ(opening.Open(original).outcome, TOpened::Outcome::Read);
        opening.TakeInto(session);
    }
    TSaved Save(const std::string& name)
    {
        TRecordBeside beside;
        const TMeasureSet::LoadedFrom& from = data.LoadedFile();
        // Path, size and time come from what the load noted, not from the disk as it is now. The
        // hash is left empty; the first test expects the record to end up with the one from
        // LoadedSha256.
        beside.original = {from.path, from.size, {}, from.modifiedNs};
        beside.moment = SaveMomentNow();
        return SaveRecord(session, dir.File(name), &beside);
    }
    // The record's text (Shift-JIS read as UTF-8).
    static std::string Text(const std::string& path) { return SjisToUtf8Lenient(test::ReadBytes(path)); }
};

TEST_F(SaveWithRecordTest, EveryKindOfChangeIsSavedWithARecordThatVerifies)
{
    const struct {
        const char* name;
        std::function<void(TEditSession&)> change;
        int listed;  // changes the record lists
    } cases[] = {
        {"a typed value", [](TEditSession& s) { s.Type(2, 10, "12.5"); }, 1},
        {"single-point interpolation", [](TEditSession& s) { s.InterpolatePoint(2, 40); }, 1},
        {"range interpolation", [](TEditSession& s) { s.InterpolateRows(3, 10, 30); }, 1},
        {"constant addition", [](TEditSession& s) { s.AddConstant(1, 5, 50, "1.5", false); }, 1},
        {"drift correction", [](TEditSession& s) { s.AddConstant(4, 5, 50, "0", true); }, 1},
        {"戻す", [](TEditSession& s) {
             s.Type(2, 5, "3");
             s.InterpolateRows(2, 1, 9);
             // The revert counts as a change of its own instead of wiping out the two before it:
             // typed value, interpolation and revert make the 3 listed.
             s.Revert(2);
         },
         3},
        {"rows deleted", [](TEditSession& s) { s.DeleteRows(11, 20); }, 1},
        {"identical runs removed", [](TEditSession& s) { s.RemoveListed({21, 22, 23, 24, 25}); }, 1},
        {"a spike repaired", [](TEditSession& s) { s.RepairSpikes(2, {40}); }, 1},
        {"gaps filled", [](TEditSession& s) { s.FillGaps(2, {{38, 42}, {50, 52}}); }, 1},
        {"a group, its changes one by one", [](TEditSession& s) {
             TChangeGroup group(s, "修正手順 A");
             s.Type(1, 2, "9");
             s.DeleteRows(40, 44);
             s.InterpolateRows(2, 3, 9);
             group.End();
         },
         3},
        {"changes undone are left out", [](TEditSession& s) {
             s.DeleteRows(3, 8);
             s.Type(1, 20, "x");
             // Takes back the typed x but leaves the deletion, hence 1.
             s.Undo();
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.change(session);
        // The reason goes to the last change before the current position; at position 0 there is
        // no such change and the index would be -1.
        if (session.Position() > 0) session.SetReason(session.Position() - 1, "理由，確認済み");
        const TSaved saved = Save("保存.csv");
        // Fatal, since the checks after it open the record by this path. The mark goes before the
        // extension: 保存.csv gives 保存.修正記録.csv.
        ASSERT_EQ(saved.record, dir.File("保存.修正記録.csv")) << saved.recordTrouble;
        EXPECT_FALSE(session.Modified());
        const Checked verified = Verify(original, saved.file, saved.record);
        EXPECT_EQ(verified.code, cli::kSame) << verified.out;
        EXPECT_EQ(verified.out, "一致\n");
        CorrectionRecordReader reader(saved.record);
        EXPECT_EQ(reader.Head().changes, c.listed);
        EXPECT_EQ(reader.Head().saved.sha256, saved.sha256);
        EXPECT_EQ(reader.Head().original.sha256, data.LoadedSha256());
        EXPECT_NE(Text(saved.record).find("理由，確認済み"), std::string::npos);
    }
}

// A later save writes its record anew, again from the load: both saves
// verify against the original, each with its own record.
TEST_F(SaveWithRecordTest, ALaterSaveRecordsEverythingSinceTheLoad)
{
    session.InterpolateRows(2, 35, 45);
    const TSaved first = Save("一.csv");
    session.DeleteRows(2, 4);
    session.Type(1, 30, "7.25");
    const TSaved second = Save("二.csv");
    EXPECT_EQ(Verify(original, first.file, first.record).code, cli::kSame);
    const Checked both = Verify(original, second.file, second.record);
    EXPECT_EQ(both.code, cli::kSame) << both.out;
    // The interpolation from before the first save, the deletion and the typed value make 3; a
    // count of 2 would mean that saving had started the list anew.
    EXPECT_EQ(CorrectionRecordReader(second.record).Head().changes, 3);
    // Crossed, the records name what the other file does not hold.
    EXPECT_EQ(Verify(original, second.file, first.record).code, cli::kDiffer);
}

// Every file of a folder with its size and last change.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Listing(const std::string& dir)
{
    // Two such maps differ as soon as a file is added, removed, resized or given a new time of
    // change, which is how the test sees a write by verify.
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
    return out;
}

// What a save wrote, spoilt: verify says so (exit 1, or 2 for what it
// cannot read) and writes nothing.
TEST_F(SaveWithRecordTest, ASpoiltFileOrRecordIsNamed)
{
    session.InterpolateRows(2, 35, 45);
    // With data 30 to 32 gone, data 40 of the original is data 37 of the saved file. That gives
    // the start of the value line edited below, 値,40,37,2: original number, saved number, channel.
    session.DeleteRows(30, 32);
    const TSaved saved = Save("保存.csv");
    session.Type(1, 5, "1");
    const TSaved other = Save("他.csv");
    const std::string record = test::ReadBytes(saved.record), file = test::ReadBytes(saved.file);
    // The bytes with the first `from` replaced (Shift-JIS both).
    auto spoilt = [&](std::string bytes, const std::string& from, const std::string& to) {
        const size_t at = bytes.find(from);
        // Not an ASSERT, which cannot be used in a function that returns a value. The bytes then
        // go on unchanged.
        EXPECT_NE(at, std::string::npos) << SjisToUtf8Lenient(from);
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    const auto sjis = [](const char* text) { return Utf8ToSjis(text); };
    std::string oneByte = file;
    // Flips a single bit in the middle, so the size stays the same and cannot give the change
    // away.
    oneByte[oneByte.size() / 2] ^= 1;
    // The +2 steps over the CR LF found, so this starts at the first value line and runs to the
    // end of the record; the case below cuts it after that line's own CR LF.
    const std::string valueLine = record.substr(record.find(Utf8ToSjis("\r\n値,")) + 2);
    // A record that can be read but does not fit the files is a difference; a file that is no
    // correction record is trouble. The replaced hash keeps 64 hex digits so that it stays
    // readable.
    const struct {
        const char* name;
        std::string record, saved;
        int code;
    } cases[] = {
        {"a text of the record changed", spoilt(record, sjis("値,40,37,2,"), sjis("値,40,37,3,")), file, cli::kDiffer},
        {"a line of the record removed", spoilt(record, valueLine.substr(0, valueLine.find("\r\n") + 2), ""), file, cli::kDiffer},
        {"the saved file's hash changed", spoilt(record, saved.sha256, std::string(64, 'f')), file, cli::kDiffer},
        {"the record of another save", test::ReadBytes(other.record), file, cli::kDiffer},
        {"no record at all", file, file, cli::kTrouble},
        {"one byte of the saved file changed", record, oneByte, cli::kDiffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string recordPath = dir.Write("検査.修正記録.csv", c.record);
        const std::string savedPath = dir.Write("検査.csv", c.saved);
        const auto before = Listing(dir.path());
        const Checked checked = Verify(original, savedPath, recordPath);
        EXPECT_EQ(checked.code, c.code) << checked.out;
        EXPECT_FALSE(checked.out.empty());
        EXPECT_EQ(Listing(dir.path()), before);
    }
}

}  // namespace
}  // namespace trevalon
