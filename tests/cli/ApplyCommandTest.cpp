// The apply command as a function: what it writes where, the exit codes
// and messages of every bad input, a refused or failed record among done
// ones, dry runs, parallel runs, the lines, the progress and the summary.
#include "ApplyBatch.h"
#include "ApplyCommand.h"
#include "Commands.h"

#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "data/ShiftJis.h"
#include "editor/EditSession.h"
#include "recipe/Apply.h"
#include "recipe/BatchMemory.h"
#include "recipe/FaultyRecord.h"
#include "recipe/RecipeFile.h"
#include "recipe/SaveWithRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace trevalon::cli {
namespace {

using test::ReadBytes;
using test::TempDir;
namespace fs = std::filesystem;

const char* const kRecipe = R"(# 毎日の修正
[[rule]]
kind = "remove-identical-runs"
channel = "圧力"
tolerance = "1/200"
max-run = 2
[[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5
[[rule]]
kind = "fill-gaps"
channels = [3]
longest-gap = 3
)";

struct Ran {
    int code;
    std::string out, err;
};

// A folder of inputs (in/), one for outputs (out/) and the recipe.
class ApplyCommandTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string in = Folder("in"), out = Folder("out");
    std::string recipe = dir.Write("daily.toml", kRecipe);

    std::string Folder(const std::string& name)
    {
        fs::create_directory(dir.File(name));
        return dir.File(name);
    }
    // Record n: the faulty record, of 300 + 10 n data.
    std::string Input(const std::string& name, int n = 0)
    {
        return dir.Write("in/" + name, test::FaultyRecordText(300 + 10 * n));
    }
    static Ran Run(const std::vector<std::string>& args, TApplyTerminal terminal = {})
    {
        std::ostringstream o, e;
        if (terminal.cores == 0) terminal.cores = 2;
        const int code = RunApply(args, o, e, terminal);
        return {code, o.str(), e.str()};
    }
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(out)) names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Dated alike, whenever they run.
    void SetUp() override { ::setenv("SOURCE_DATE_EPOCH", "1750000000", 1); }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    // The record and its correction record as the program saves them to
    // target when the recipe is applied to the record at path.
    static void InTheProgram(const std::string& path, const std::string& recipeText, const std::string& target)
    {
        TMeasureSet data;
        TEditSession session(data);
        TMeasureSet fresh;
        EXPECT_EQ(ReadRecord(path, fresh), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
        EXPECT_TRUE(ApplyRecipe(session, ParseRecipe(recipeText).recipe, "daily").Ok());
        SaveWithRecord(session, FileFactsOf(path), target, SaveMomentNow());
    }
    // The files of a folder's names, in order.
    std::vector<std::string> Contents(const std::string& folder, const std::vector<std::string>& names) const
    {
        std::vector<std::string> bytes;
        for (const std::string& name : names) bytes.push_back(ReadBytes(folder + "/" + name));
        return bytes;
    }
};

TEST_F(ApplyCommandTest, EachRecordIntoTheFolderWithItsCorrectionRecordAsTheProgramSavesThem)
{
    const std::string a = Input("a.csv", 1), b = Input("b", 2);  // b: ".csv" added, as a save adds it
    const std::string aBefore = ReadBytes(a);
    const Ran ran = Run({recipe, a, b, "--out", out});
    EXPECT_EQ(ran.code, kAllDone) << ran.err;
    const std::vector<std::string> names = {"a.csv", "a.修正記録.csv", "b.csv", "b.修正記録.csv"};
    ASSERT_EQ(Written(), names);
    EXPECT_NE(ReadBytes(out + "/a.csv"), aBefore);
    EXPECT_EQ(ReadBytes(a), aBefore);  // the input as it was
    // The check finds each record exactly the input with the changes listed.
    for (const auto& [input, name] : {std::pair{a, std::string("a")}, std::pair{b, std::string("b")}}) {
        std::ostringstream said, trouble;
        EXPECT_EQ(Verify(input, out + "/" + name + ".csv", out + "/" + name + ".修正記録.csv", said, trouble), kSame)
            << said.str() << trouble.str();
    }
    // The same two files, byte for byte, saved by the program.
    const std::vector<std::string> byCommand = Contents(out, names);
    fs::remove_all(out);
    fs::create_directory(out);
    InTheProgram(a, kRecipe, out + "/a.csv");
    InTheProgram(b, kRecipe, out + "/b");
    EXPECT_EQ(Contents(out, names), byCommand);
}

// Records and correction records alike (into the same folder in turn, so
// the records name the same saved files).
TEST_F(ApplyCommandTest, ParallelRunsWriteTheBytesOfOneAtATime)
{
    std::vector<std::string> args = {recipe, "--out", out};
    std::vector<std::string> names;
    for (int n = 0; n < 8; ++n) {
        const std::string name = "r" + std::to_string(n);
        args.push_back(Input(name + ".csv", n));
        names.insert(names.end(), {name + ".csv", name + ".修正記録.csv"});
    }
    std::vector<std::string> one = args, many = args;
    one.insert(one.end(), {"-j", "1"});
    many.push_back("-j8");
    ASSERT_EQ(Run(one).code, kAllDone);
    const std::vector<std::string> serial = Contents(out, names);
    fs::remove_all(out);
    fs::create_directory(out);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(Run(many).code, kAllDone);
    EXPECT_EQ(Contents(out, names), serial);
    // Saves side by side leave the modes and the process's mask alone.
    EXPECT_EQ(::umask(mask), mask);
    for (const std::string& name : names)
        EXPECT_EQ(fs::status(out + "/" + name).permissions(), fs::perms(0666 & ~mask)) << name;
}

// Each line of stderr names a record as it finishes; the counts are in
// the order they finish, each record once.
TEST_F(ApplyCommandTest, ALinePerRecordAndASummary)
{
    const std::string a = Input("a.csv"), b = Input("b.csv", 1);
    const Ran ran = Run({"-j", "2", recipe, "--out=" + out, a, b});
    ASSERT_EQ(ran.code, kAllDone);
    std::istringstream lines(ran.err);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 2u) << ran.err;
    EXPECT_EQ(got[0].rfind("[1/2] ", 0), 0u);
    EXPECT_EQ(got[1].rfind("[2/2] ", 0), 0u);
    EXPECT_NE(ran.err.find(a + "：完了（規則 3 のうち 3 で変更、値 "), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find(b + "：完了（"), std::string::npos);
    EXPECT_EQ(ran.err.find('\x1b'), std::string::npos);  // no progress bar but on a terminal
    EXPECT_EQ(ran.out.rfind("結果        値        行      秒  記録\n完了", 0), 0u) << ran.out;
    EXPECT_NE(ran.out.find("計 2 記録（完了 2、拒否 0、失敗 0）"), std::string::npos);
}

TEST_F(ApplyCommandTest, AProgressBarOnATerminal)
{
    std::vector<std::string> args = {recipe, "--out", out, "-j", "1"};
    for (int n = 0; n < 4; ++n) args.push_back(Input("r" + std::to_string(n) + ".csv"));
    TApplyTerminal terminal;
    terminal.progress = true;
    terminal.width = 40;
    const Ran ran = Run(args, terminal);
    ASSERT_EQ(ran.code, kAllDone);
    // The bar from the start; each line replaces it, and it follows each
    // line until the last.
    EXPECT_EQ(ran.err.rfind("[                            ] 0/4 記録\r\x1b[K[1/4] ", 0), 0u) << ran.err;
    EXPECT_NE(ran.err.find("\n[#######                     ] 1/4 記録\r\x1b[K[2/4] "), std::string::npos);
    EXPECT_NE(ran.err.find("\n[#####################       ] 3/4 記録\r\x1b[K[4/4] "), std::string::npos);
    EXPECT_EQ(ran.err.find("4/4 記録"), std::string::npos);
    EXPECT_EQ(ran.err.back(), '\n');
}

TEST_F(ApplyCommandTest, ADryRunSaysWhatEachRecordWouldGetAndWritesNoRecord)
{
    const std::string a = Input("a.csv");
    const std::string summary = dir.File("summary.csv");
    const Ran ran = Run({recipe, a, "--out", out, "--dry-run", "--summary", summary});
    EXPECT_EQ(ran.code, kAllDone);
    EXPECT_TRUE(Written().empty());
    EXPECT_NE(ran.err.find("：試行（規則 3 のうち 3 で変更、"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("、書き込みなし）"), std::string::npos);
    EXPECT_NE(ran.out.find(a + "\n  規則 1（2 行目、remove-identical-runs）："), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("\n  規則 3（12 行目、fill-gaps）：欠測 "), std::string::npos);
    EXPECT_NE(ran.out.find("計 1 記録（試行 1、"), std::string::npos);
    // The summary asked for is the answer, not a record.
    EXPECT_NE(SjisToUtf8Lenient(ReadBytes(summary)).find(",試行,3,3,"), std::string::npos);
}

TEST_F(ApplyCommandTest, TheSummaryAsCsv)
{
    const std::string a = Input("a.csv"), b = Input("b,\"c\".csv"), missing = in + "/missing.csv";
    const std::string summary = dir.File("summary.csv");
    const Ran ran = Run({recipe, a, b, missing, "--out", out, "--summary", summary});
    EXPECT_EQ(ran.code, kSomeNotDone);
    const std::string csv = ReadBytes(summary);
    const std::string text = SjisToUtf8Lenient(csv);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "入力,出力,結果,規則,変更した規則,書き換えた値,削除した行,見つけたスパイク,補間したスパイク,端のスパイク,"
              "補間した欠測,残した欠測,秒,理由");
    EXPECT_EQ(lines[1].rfind(a + "," + out + "/a.csv,完了,3,3,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("\"" + in + "/b,\"\"c\"\".csv\",\"" + out + "/b,\"\"c\"\".csv\",完了,", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind(missing + "," + out + "/missing.csv,失敗,,,,,,,,,,", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("を読み込めません"), std::string::npos);
    EXPECT_EQ(Utf8ToSjis(text), csv);  // Shift-JIS throughout
}

// One record's trouble is its own: it is named with the reason, nothing
// is written for it, the others are done, and the exit code says so.
TEST_F(ApplyCommandTest, ARecordRefusedOrFailedAmongDoneOnes)
{
    std::string otherNames = test::FaultyRecordText();
    const std::string names = Utf8ToSjis("温度,圧力,流量");
    otherNames.replace(otherNames.find(names), names.size(), Utf8ToSjis("温度,湿度,流量"));
    const std::string good = Input("good.csv");
    const std::string lacking = dir.Write("in/lacking.csv", otherNames);
    const std::string notRecord = dir.Write("in/short.csv", "1\r\n2\r\n");
    const std::string folder = Folder("in/folder.csv");
    const std::string fifo = in + "/fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // no writer: reading it would wait for ever
    const std::string unwritable = Input("unwritable.csv");
    fs::create_directory(out + "/unwritable.csv");  // its output cannot be written
    const Ran ran = Run({recipe, lacking, notRecord, folder, fifo, good, unwritable, "--out", out});
    EXPECT_EQ(ran.code, kSomeNotDone);
    EXPECT_EQ(Written(), (std::vector<std::string>{"good.csv", "good.修正記録.csv", "unwritable.csv"}));
    EXPECT_TRUE(fs::is_directory(out + "/unwritable.csv"));
    const struct {
        std::string line;
    } expected[] = {
        {lacking + "：拒否：規則 1（2 行目、remove-identical-runs）：チャンネル名 \"圧力\" のチャンネルはありません．"},
        {notRecord + "：失敗："},
        {folder + "：失敗："},
        {fifo + "：失敗："},
        {good + "：完了（"},
        {unwritable + "：失敗："},
    };
    for (const auto& e : expected) EXPECT_NE(ran.err.find(e.line), std::string::npos) << e.line << "\n" << ran.err;
    EXPECT_NE(ran.out.find("計 6 記録（完了 1、拒否 1、失敗 4）"), std::string::npos) << ran.out;
    // A refusal alone is a record not done too.
    EXPECT_EQ(Run({recipe, lacking, good, "--out", out}).code, kSomeNotDone);
}

// A wrong command or recipe: the message names the file, the line and the
// key; nothing is read or written, and the exit code is 2.
TEST_F(ApplyCommandTest, AWrongCommandOrRecipeWritesNothing)
{
    const std::string a = Input("a.csv");
    const auto withRecipe = [&](const std::string& name, const std::string& text) { return dir.Write(name, text); };
    const std::string broken = withRecipe("broken.toml", "[[rule]]\nkind = \"fill-gaps\"\nchannels = [1\n");
    const std::string unknownKind = withRecipe("kind.toml", "[[rule]]\nkind = \"smooth\"\n");
    const std::string unknownKey =
        withRecipe("key.toml", "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\nspeed = 2\n");
    const std::string tolerance = withRecipe(
        "tolerance.toml", "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 1\ntolerance = \"1/300\"\nmax-run = 2\n");
    const std::string sensitivity = withRecipe(
        "sensitivity.toml", "\n[[rule]]\nkind = \"repair-spikes\"\nchannels = 1\nsensitivity = 7\nhalf-width = 5\n");
    const std::string channel = withRecipe("channel.toml", "[[rule]]\nkind = \"fill-gaps\"\nchannels = [0]\nlongest-gap = 3\n");
    const std::string aFile = dir.Write("file", "x");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"no arguments", {}, "修正手順のファイルを指定してください．\n使い方:"},
        {"no records", {recipe, "--out", out}, "記録のファイルを指定してください．"},
        {"no folder", {recipe, a}, "出力先のフォルダを --out で指定してください．"},
        {"an unknown option", {recipe, a, "--out", out, "--fast"}, "オプション --fast はありません．"},
        {"a value missing", {recipe, a, "--out"}, "オプション --out には値が要ります．"},
        {"jobs of none", {recipe, a, "--out", out, "-j", "0"}, "-j の値 0 は 1 ～ 1024 の整数ではありません．"},
        {"jobs not a number", {recipe, a, "--out", out, "-jx"}, "-j の値 x は 1 ～ 1024 の整数ではありません．"},
        {"two folders", {recipe, a, "--out", out, "--out", out}, "オプション --out が 2 度指定されています．"},
        {"malformed TOML", {broken, a, "--out", out}, broken + " の 3 行目：TOML として読めません："},
        {"an unknown rule", {unknownKind, a, "--out", out}, unknownKind + " の 2 行目：規則の種類 \"smooth\" はありません"},
        {"an unknown key", {unknownKey, a, "--out", out}, unknownKey + " の 5 行目：キー \"speed\" は fill-gaps の規則では使えません"},
        {"a tolerance not offered", {tolerance, a, "--out", out},
         tolerance + " の 4 行目：キー \"tolerance\" の値 \"1/300\" は選べません"},
        {"a sensitivity not offered", {sensitivity, a, "--out", out},
         sensitivity + " の 5 行目：キー \"sensitivity\" の値 7 は選べません"},
        {"a channel number no record has", {channel, a, "--out", out},
         channel + " の 3 行目：キー \"channels\" のチャンネル番号 0 は 1 ～ 100 ではありません．"},
        {"no recipe there", {dir.File("none.toml"), a, "--out", out}, dir.File("none.toml") + "：開けません："},
        {"the input's own folder", {recipe, a, "--out", in}, "出力先 " + in + " は入力 " + a + " のフォルダです"},
        {"no such folder", {recipe, a, "--out", dir.File("nowhere")}, "出力先 " + dir.File("nowhere") + " を使えません："},
        {"a file for a folder", {recipe, a, "--out", aFile}, "出力先 " + aFile + " はフォルダではありません．"},
        {"two inputs of one name", {recipe, a, dir.Write("a.csv", "x"), "--out", out}, "は出力先で同じ名前 a.csv になります．"},
        {"an input named as another's correction record", {recipe, a, dir.Write("a.修正記録.csv", "x"), "--out", out},
         "は出力先で同じ名前 a.修正記録.csv になります．"},
        {"a summary over an input", {recipe, a, "--out", out, "--summary", a}, "集計 " + a + " は入力の記録です．"},
        {"a summary over an output", {recipe, a, "--out", out, "--summary", out + "/a.csv"},
         "集計 " + out + "/a.csv は出力の記録と同じ名前です．"},
        {"a summary in no folder", {recipe, a, "--out", out, "--summary", dir.File("nowhere/s.csv")},
         "集計 " + dir.File("nowhere/s.csv") + " を書けません："},
    };
    const std::string before = ReadBytes(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = Run(c.args);
        EXPECT_EQ(ran.code, kWrongCommand);
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
        EXPECT_TRUE(ran.out.empty()) << ran.out;
        EXPECT_TRUE(Written().empty());
        EXPECT_EQ(ReadBytes(a), before);
    }
    EXPECT_EQ(Run({"--help"}).code, kAllDone);
}

// Run by a user who cannot write the folder (root is made another user
// in a child for it).
TEST_F(ApplyCommandTest, AFolderThatCannotBeWrittenBeforeAnyWork)
{
    const std::string a = Input("a.csv");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(in.c_str(), 0755);
    ::chmod(a.c_str(), 0644);
    ::chmod(recipe.c_str(), 0644);
    ::chmod(out.c_str(), 0555);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && ::setuid(65534) != 0) _exit(99);
        const Ran ran = Run({recipe, a, "--out", out});
        const std::string said = std::to_string(ran.code) + "|" + ran.err;
        const bool put = ::write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(put ? 0 : 98);
    }
    ::close(fds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said.rfind("2|出力先 " + out + " に書き込めません：", 0), 0u) << said;
    EXPECT_TRUE(Written().empty());
}

// Records in flight together never take more than the memory given (one
// alone may): the others wait.
TEST_F(ApplyCommandTest, RecordsWaitForMemory)
{
    std::vector<std::string> inputs, outputs;
    for (int n = 0; n < 8; ++n) {
        inputs.push_back(dir.Write("in/r" + std::to_string(n) + ".csv", test::FaultyRecordText(n % 2 ? 3000 : 300)));
        outputs.push_back(out + "/r" + std::to_string(n) + ".csv");
    }
    const uint64_t large = WorkingSpace(RecordSizeOf(inputs[1])), small = WorkingSpace(RecordSizeOf(inputs[0]));
    ASSERT_LT(small, large);
    const TRecipe recipe = ParseRecipe(kRecipe).recipe;
    for (const uint64_t memory : {large, large + small, 2 * large}) {
        TBatchOptions options;
        options.jobs = 4;
        options.memory = memory;
        const std::vector<TBatchRecord> done = RunBatch(recipe, "daily", inputs, outputs, options);
        ASSERT_EQ(done.size(), inputs.size());
        for (size_t i = 0; i < done.size(); ++i) {
            EXPECT_EQ(done[i].status, TBatchRecord::Status::Done) << done[i].reason;
            // Those in flight when it started.
            uint64_t held = 0;
            for (size_t j = 0; j < done.size(); ++j)
                if (done[j].started <= done[i].started && done[j].ended > done[i].started)
                    held += j % 2 ? large : small;
            EXPECT_LE(held, memory) << "memory " << memory << ", record " << i;
        }
    }
}

// An old output that is a link, or a file of other hard links, is
// replaced: nothing is written outside the folder.
TEST_F(ApplyCommandTest, OldOutputsThatLeadElsewhereAreReplaced)
{
    const std::string a = Input("a.csv"), b = Input("b.csv");
    const std::string elsewhere = dir.Write("elsewhere.csv", "keep"), linked = dir.Write("linked.csv", "keep too");
    fs::create_symlink(elsewhere, out + "/a.csv");
    fs::create_hard_link(linked, out + "/b.csv");
    fs::create_symlink(elsewhere, out + "/b.修正記録.csv");
    ASSERT_EQ(Run({recipe, a, b, "--out", out}).code, kAllDone);
    EXPECT_EQ(ReadBytes(elsewhere), "keep");
    EXPECT_EQ(ReadBytes(linked), "keep too");
    for (const char* name : {"a.csv", "b.csv", "b.修正記録.csv"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/" + name))) << name;
}

// A name that would steer the terminal is written out.
TEST_F(ApplyCommandTest, NamesAreShownWithoutTheirControls)
{
    const std::string a = Input("a\x1b[2J\n\xff.csv");
    const Ran ran = Run({recipe, a, "--out", out});
    EXPECT_EQ(ran.code, kAllDone);
    EXPECT_NE(ran.err.find("a\\x1B[2J\\x0A\\xFF.csv：完了"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(ran.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace trevalon::cli
