// The check of a saved record against its original and its correction
// record, and the listing of two records' differences, run as functions.
#include "Commands.h"

#include "SavedWithRecord.h"
#include "TempDir.h"

#include "data/Record.h"
#include "data/ShiftJis.h"
#include "editor/Corrections.h"
#include "editor/EditSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace trevalon {
namespace {

using test::TempDir;

// Output and error are kept apart here, because a command that fails must leave the output empty
// and explain itself on the error stream.
struct Outcome {
    int code;
    std::string out, err;
};

// Goes through cli::Run with the arguments alone, no program name in front, so the choice of
// command and the usage message are tested along with the check.
Outcome RunCli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int code = cli::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Every file of a folder with its size and last change.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Listing(const std::string& dir)
{
    // Anything but a regular file is entered with size 0, since asking a folder for its file size
    // is an error. Subfolders are not entered.
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out[e.path().filename().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return out;
}

// Keeps one original per test and one data set that Saved fills anew on each call. Call Saved
// before using saved(), which only names the file, and before reading dropped; a later call
// overwrites the file and both values.
class VerifyTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string original;
    TMeasureSet data;

    void SetUp() override { original = dir.Write("元.csv", test::SampleRecord(4, 60)); }

    // A session on the original, changed by `change`, saved with its record.
    std::string Saved(const std::function<void(TEditSession&)>& change, size_t bound = TEditSession::kDefaultBound)
    {
        // A new session for each call, so neither history nor position carries over from the case
        // before; the original is read again from disk for the same reason.
        TEditSession session(data, bound);
        TMeasureSet fresh;
        ReadRecord(original, fresh);
        session.TakeRecord(std::move(fresh));
        change(session);
        // Must come after the change and before the save, which writes the number into the record
        // as the count of missing changes. The list of changes itself is passed empty, so these
        // tests rest on the detail and not on the list.
        dropped = session.DroppedEntries();
        return test::SaveWithRecord(data, original, dir.File("保存.csv"), {}, dropped);
    }
    std::string saved() const { return dir.File("保存.csv"); }
    int dropped = 0;
};

// Each kind of change, alone and mixed, undone or typed back, with the
// history's bound dropping old entries: the record lists exactly what the
// saved file holds, and the listing of differences agrees with it.
TEST_F(VerifyTest, EveryKindOfChangeSavedWithItsRecordIsFoundExact)
{
    // The flag tells whether the saved file ends up different from the original, not whether
    // anything was done: a change that was restored, undone or typed back has a history but leaves
    // no difference.
    const struct {
        const char* name;
        std::function<void(TEditSession&)> change;
        bool changes;
    } cases[] = {
        {"nothing", [](TEditSession&) {}, false},
        {"a typed value", [](TEditSession& s) { s.Type(2, 10, "12.5"); }, true},
        {"a typed value with a quote and a comma-free space", [](TEditSession& s) { s.Type(1, 3, " \"x\" "); }, true},
        {"single-point interpolation", [](TEditSession& s) { s.InterpolatePoint(2, 40); }, true},
        {"range interpolation", [](TEditSession& s) { s.InterpolateRows(3, 10, 30); }, true},
        {"constant addition", [](TEditSession& s) { s.AddConstant(1, 5, 50, "1.5", false); }, true},
        {"drift correction", [](TEditSession& s) { s.AddConstant(4, 5, 50, "0", true); }, true},
        {"戻す after an addition",
         [](TEditSession& s) {
             s.AddConstant(1, 5, 50, "1.5", false);
             // Brings channel 1 back to its original texts, so the listing must find the two files
             // the same although there were two operations.
             s.Restore(1);
         },
         false},
        {"rows deleted", [](TEditSession& s) { s.DeleteRows(11, 20); }, true},
        {"the short line deleted", [](TEditSession& s) { s.DeleteRows(7, 7); }, true},
        {"identical runs removed", [](TEditSession& s) { s.RemoveListed({21, 22, 23, 24, 25}); }, true},
        {"a spike repaired", [](TEditSession& s) { s.RepairSpikes(2, {40}); }, true},
        {"changes, deletions and undos mixed",
         [](TEditSession& s) {
             s.InterpolateRows(2, 1, 30);
             s.DeleteRows(5, 9);
             s.Type(3, 5, "x");
             s.RemoveListed({1, 30, 31});
             // Takes back the RemoveListed just above, so those rows are there again when the next
             // deletion runs.
             s.Undo();
             s.DeleteRows(40, 55);
             s.Type(1, 1, "first");
         },
         true},
        {"a change undone", [](TEditSession& s) {
             s.DeleteRows(3, 40);
             s.Undo();
         },
         false},
        {"a value typed back to its text",
         [](TEditSession& s) {
             // Copied out first, because the next line overwrites the value and its exact text is
             // needed to type it back.
             const std::string text(s.Data().ValueText(2, 12));
             s.Type(2, 12, "9");
             s.Type(2, 12, text);
         },
         false},
        {"every row deleted", [](TEditSession& s) { s.DeleteRows(1, 60); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string record = Saved(c.change);
        const Outcome verified = RunCli({"verify", original, saved(), record});
        EXPECT_EQ(verified.code, cli::kSame) << verified.out << verified.err;
        EXPECT_EQ(verified.out, "一致\n");
        // Compares the two files without the record, so a record that agreed with a wrong idea of
        // the change would still show up here.
        const Outcome listed = RunCli({"diff", original, saved()});
        EXPECT_EQ(listed.code, c.changes ? cli::kDiffer : cli::kSame) << listed.out;
    }
}

// A bound small enough that the history drops its oldest entries: the
// detail is complete all the same and the list of changes says so.
TEST_F(VerifyTest, TheDetailIsCompleteWhenTheHistoryDroppedEntries)
{
    const std::string record = Saved(
        [](TEditSession& s) {
            // Fifty texts of 400 characters make 20000, far more than the bound of 4096, so the
            // oldest entries have to go. The channel runs through 1 to 4: k = 1 types into channel
            // 2, k = 4 into channel 1.
            for (int k = 1; k <= 50; ++k) s.Type(1 + k % 4, k, std::string(400, 'a' + k % 26));
            s.DeleteRows(2, 3);
        },
        4096);
    // Checked first, since without a dropped entry the rest would prove nothing about a shortened
    // history.
    ASSERT_GT(dropped, 0);
    EXPECT_NE(test::ReadBytes(record).find(Utf8ToSjis("欠落,")), std::string::npos);
    const Outcome verified = RunCli({"verify", original, saved(), record});
    EXPECT_EQ(verified.code, cli::kSame) << verified.out;
}

// The first line of a record that starts with the text (UTF-8), whole
// with its CR LF, or npos.
size_t LineStarting(const std::string& bytes, const std::string& start)
{
    // The first line has no CR LF before it and is tried on its own. For the others the CR LF is
    // part of the search, so the text cannot match in the middle of a line, and the 2 added moves
    // from the CR to the line's first byte.
    const std::string sjis = Utf8ToSjis(start);
    if (bytes.compare(0, sjis.size(), sjis) == 0) return 0;
    const size_t at = bytes.find("\r\n" + sjis);
    return at == std::string::npos ? at : at + 2;
}

// Erases the line together with its CR LF, so no empty line is left behind: a line at 100 whose CR
// is at 120 loses 22 bytes.
std::string DropLine(std::string bytes, const std::string& start)
{
    const size_t at = LineStarting(bytes, start);
    EXPECT_NE(at, std::string::npos) << start;
    return at == std::string::npos ? bytes : bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
}

// Field `index` (0-based) of that line set to the text.
std::string EditField(std::string bytes, const std::string& start, int index, const std::string& text)
{
    size_t at = LineStarting(bytes, start);
    EXPECT_NE(at, std::string::npos) << start;
    if (at == std::string::npos) return bytes;
    // Each step lands just past the next comma. In 値,40,37,2,530.0000 index 2 is the saved number
    // 37 and index 4 the old value. Commas inside quotes would count too, so use it on lines
    // without quoted fields. The second byte of a Shift-JIS character is never a comma or CR, so
    // Japanese text does not upset the search.
    for (int i = 0; i < index; ++i) at = bytes.find(',', at) + 1;
    // Stopping at a CR as well lets the last field of a line be edited.
    const size_t end = bytes.find_first_of(",\r", at);
    return bytes.replace(at, end - at, text);
}

// Changes the first match only, so the text must be long enough to hit the intended place; the
// callers add commas or line ends for that.
std::string Replace(std::string bytes, const std::string& from, const std::string& to)
{
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

// A file edited by hand in some way the check must name: the exit code and
// a word of what it says. The check never writes a byte.
TEST_F(VerifyTest, NamesWhatWasEditedAndWritesNothing)
{
    const std::string record = Saved([](TEditSession& s) {
        s.InterpolateRows(2, 35, 45);  // the spike at 40 goes
        // Three rows before data 40 go, so it is saved as data 37, the number the check must name
        // below. The line for deleted data 31 begins its text with 17.7500, whose first digit one
        // case turns into a 2.
        s.DeleteRows(30, 32);
        s.Type(1, 50, "7.25");
    });
    const std::string bytes = test::ReadBytes(record), saved = test::ReadBytes(this->saved());
    // One datum more than the original, so its bytes and its hash differ.
    const std::string otherOriginal = dir.Write("他.csv", test::SampleRecord(4, 61));
    // The 8 is the length of the text searched for, so this is the first digit of the first hash
    // in the record.
    const size_t shaAt = bytes.find("SHA-256,") + 8;
    std::string otherHash = bytes;
    // Always a different digit and still a hex one, so the hash stays readable and the result is a
    // difference, not trouble.
    otherHash[shaAt] = otherHash[shaAt] == '0' ? '1' : '0';
    // The expected code separates a record that can be read but does not fit from one that cannot
    // be read as a correction record at all; the expected words make sure that the right reason
    // was found and not just some failure.
    const struct {
        const char* name;
        std::string record, saved, original;
        int code;
        const char* says;
    } cases[] = {
        {"a new value changed", Replace(bytes, ",7.25\r\n", ",7.26\r\n"), saved, original, cli::kDiffer, "新しい値"},
        {"an old value changed", EditField(bytes, "値,40,", 4, "0.0"), saved, original, cli::kDiffer, "元の値"},
        {"a saved data number changed", EditField(bytes, "値,40,", 2, "12"), saved, original, cli::kDiffer,
         "保存したファイルではデータ 37"},
        {"a value line removed", DropLine(bytes, "値,40,"), saved, original, cli::kDiffer, "記録にない変更"},
        {"a deleted row's line removed", DropLine(bytes, "削除,31,"), saved, original, cli::kDiffer, "記録にない変更"},
        {"a deleted row's text changed", Replace(bytes, "\r\n" + Utf8ToSjis("削除,31,,,1"), "\r\n" + Utf8ToSjis("削除,31,,,2")),
         saved, original, cli::kDiffer, "削除した行"},
        {"a summary figure changed", EditField(bytes, "概要,1,", 5, "2"), saved, original, cli::kDiffer,
         "概要が詳細と合いません"},
        {"the end line's count changed", EditField(bytes, "終わり,", 2, "4"), saved, original, cli::kDiffer,
         "終わりの行"},
        {"a hash changed", otherHash, saved, original, cli::kDiffer, "SHA-256 が記録と違います"},
        {"a hash that is no hash", Replace(bytes, "SHA-256,", "SHA-256,0"), saved, original, cli::kTrouble, "16 進数"},
        {"a line of no known kind", Replace(bytes, "\r\n" + Utf8ToSjis("終わり"), "\r\n" + Utf8ToSjis("何か")), saved,
         original, cli::kTrouble, "分からない行"},
        {"a value line of too few fields", EditField(bytes, "値,40,", 5, ""), saved, original, cli::kDiffer, "新しい値"},
        {"the record cut short", bytes.substr(0, LineStarting(bytes, "削除,32,")), saved, original, cli::kDiffer,
         "途中で終わっています"},
        {"a record of another file", bytes, saved, otherOriginal, cli::kDiffer, "SHA-256 が記録と違います"},
        {"a saved file with one byte changed", bytes, Replace(saved, "\n7.25,", "\n7.35,"), original, cli::kDiffer,
         "記録では新しい値が「7.25」、保存したファイルでは「7.35」"},
        {"a text that would steer the terminal", Replace(bytes, ",7.25\r\n", ",7.25\x1b[2J\r\n"), saved, original,
         cli::kDiffer, "「7.25\\x1B[2J」"},
        {"a file that is no record", saved, saved, original, cli::kTrouble, "修正記録ではありません"},
        {"an empty record", "", saved, original, cli::kTrouble, "修正記録ではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string r = dir.Write("記録.csv", c.record);
        const std::string s = dir.Write("保存2.csv", c.saved);
        // Taken after both files of the case are written, so only the check itself could change
        // the listing.
        const auto before = Listing(dir.path());
        const Outcome verified = RunCli({"verify", c.original, s, r});
        EXPECT_EQ(verified.code, c.code) << verified.out << verified.err;
        EXPECT_NE((verified.out + verified.err).find(c.says), std::string::npos) << verified.out << verified.err;
        // The escape byte must come out as the visible text \x1B, so that a value from a file
        // cannot control the terminal it is shown on.
        EXPECT_EQ(verified.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(Listing(dir.path()), before);
    }
}

TEST_F(VerifyTest, FilesItCannotReadAndWrongCommandsExitWithTwo)
{
    // A good set of files first, so that a case fails only for the path or the arguments it gets
    // wrong.
    const std::string record = Saved([](TEditSession& s) { s.Type(1, 1, "1"); });
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"verify", dir.File("無い.csv"), saved(), record}, "ファイルまたはフォルダがありません"},
        {{"verify", original, dir.path(), record}, "フォルダです"},
        {{"verify", original, saved(), dir.File("無い.csv")}, "修正記録"},
        {{"diff", original, dir.File("無い.csv")}, "ファイルまたはフォルダがありません"},
        {{"verify", original}, "使い方"},
        {{"check", original, saved()}, "使い方"},
        {{}, "使い方"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Outcome o = RunCli(c.args);
        EXPECT_EQ(o.code, cli::kTrouble);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // Help that was asked for is no failure, unlike the missing command above, which gets the
    // usage with code 2.
    EXPECT_EQ(RunCli({"--help"}).code, cli::kSame);
}

}  // namespace
}  // namespace trevalon
