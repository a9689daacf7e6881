// Changes a run left unsaved, offered back at the next start and when their
// record is opened again.
#include "ProgramFixture.h"

#include "editor/DataTableModel.h"
#include "editor/Journal.h"
#include "toolkit/Controls.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

namespace trevalon {
namespace {

namespace fs = std::filesystem;
using test::RecordText;

std::vector<std::string> Lines(const TMeasureSet& set)
{
    std::vector<std::string> out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

class RecoveryTest : public test::ProgramTest {
protected:
    std::string record = dir.Write("r.csv", RecordText(3, 20, [](int c, int k) { return std::to_string(c * 100 + k); }));
    std::vector<std::string> died;  // the lines when the first run died

    // A run that loads the record, corrects it and dies without a word.
    void RunThatDies()
    {
        auto first = std::make_unique<TProgram>();
        dialogs.files.push_back(QString::fromStdString(record));
        first->Windows.Open->LoadRecord();
        TEditSession& s = first->Session;
        s.InterpolatePoint(2, 5);
        s.DeleteRows(10, 12);
        s.Type(1, 1, "x");
        s.Undo();
        died = Lines(first->Data);
        first.reset();  // killed: nothing asked, nothing closed
        dialogs.shown.clear();
    }
    std::string Journal() const { return JournalPathFor(state.Journals(), QFileInfo(QString::fromStdString(record)).canonicalFilePath().toStdString()); }
    void OpenRecord()
    {
        dialogs.files.push_back(QString::fromStdString(record));
        open.LoadRecord();
    }
    // The journal was kept aside, not offered, not replayed; the user was told.
    void ExpectKeptAside();
};

TEST_F(RecoveryTest, OpeningTheRecordOffersItsChangesBack)
{
    RunThatDies();
    ASSERT_TRUE(fs::exists(Journal()));
    dialogs.choices = {0};  // restore
    OpenRecord();
    ASSERT_GE(dialogs.shown.size(), 2);
    const QString question = dialogs.shown[1];
    EXPECT_TRUE(question.startsWith("choice|変更の復元|保存されていない変更が残っています．")) << question.toStdString();
    EXPECT_TRUE(question.contains(QString::fromStdString(record)));
    // Three changes and an undo: two are restored, and the question counts
    // those, not the one undone.
    EXPECT_TRUE(question.contains("変更 2 件（最後の変更 20")) << question.toStdString();
    EXPECT_TRUE(question.endsWith("変更を復元しますか？|復元する/破棄する"));
    EXPECT_EQ(Lines(data), died);
    EXPECT_EQ(list.Model()->rowCount(), 17);
    EXPECT_EQ(open.Label7->text(), "17データ");
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_FALSE(open.Button2->isEnabled());
    // The history holds them, one by one.
    EXPECT_EQ(program.Session.HistorySize(), 3);
    EXPECT_EQ(program.Session.Position(), 2);
    list.UndoClick();
    list.UndoClick();
    EXPECT_EQ(data.ValueText(2, 5), "205");
    EXPECT_EQ(data.DataCount(), 20);
    // Saved: no journal; left: nothing in the state folder.
    dialogs.files.push_back(QString::fromStdString(dir.File("saved.csv")));
    list.Button2Click();
    EXPECT_FALSE(fs::exists(Journal()));
    list.RedoClick();
    EXPECT_TRUE(fs::exists(Journal()));
    open.ExitProgram();
    EXPECT_TRUE(fs::is_empty(state.Journals()));
}

TEST_F(RecoveryTest, AtStartTheNewestChangesAreOfferedBack)
{
    RunThatDies();
    dialogs.choices = {-1};  // the box closed without a choice: nothing is thrown away
    program.Start("");
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown[0].startsWith("choice|変更の復元|"));
    EXPECT_EQ(dialogs.shown.filter("choice|").size(), 1);  // asked once, not again by the load
    EXPECT_TRUE(data.Loaded());
    EXPECT_EQ(Lines(data), died);
}

// What a copy killed outright leaves: its journal, its lock, a journal
// being written anew. Discarded at the next start and closed: nothing stays.
TEST_F(RecoveryTest, DiscardedAtStartAndClosedNothingStays)
{
    RunThatDies();
    const std::string lock = Journal().substr(0, Journal().size() - 8) + ".lock";
    test::TempDir scratch;
    fs::copy_file(Journal(), Journal() + ".new");
    std::ofstream(lock) << "";
    dialogs.choices = {1};
    program.Start("");
    EXPECT_FALSE(data.Loaded());
    open.close();  // the window manager's close: asks nothing, nothing unsaved
    EXPECT_TRUE(fs::is_empty(state.Journals()));
}

// A journal spoilt in its middle: the changes before the spoilt one are
// made again, the user is told, and the journal is kept as it was.
TEST_F(RecoveryTest, AJournalSpoiltInItsMiddleIsRestoredUpToThere)
{
    RunThatDies();
    std::string bytes = test::ReadBytes(Journal());
    // The records after the header: Point, DeleteRows, Typed, Undo (17 bytes).
    bytes[bytes.size() - 17 - 3] ^= 0x20;  // inside the typed value's record
    std::ofstream(Journal(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dialogs.choices = {0};
    OpenRecord();
    const QStringList told = dialogs.shown.filter("warning|変更の復元|");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("変更の記録の途中が壊れていたため，その手前までの変更 2 件を復元しました．"));
    EXPECT_TRUE(told[0].contains(".kept-"));
    EXPECT_EQ(program.Session.HistorySize(), 2);
    EXPECT_EQ(data.DataCount(), 17);
    EXPECT_EQ(data.ValueText(1, 1), "101");
}

TEST_F(RecoveryTest, DiscardedChangesAreGone)
{
    RunThatDies();
    dialogs.choices = {1};
    OpenRecord();
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(data.ValueText(1, 1), "101");
    dialogs.shown.clear();
    open.ExitProgram();
    OpenRecord();
    EXPECT_TRUE(dialogs.shown.filter("choice|").isEmpty());
}

TEST_F(RecoveryTest, ChangesOfARecordRewrittenSinceAreKeptAsideNotReplayed)
{
    const struct {
        const char* name;
        bool sameSizeAndTime;  // only the content hash tells
    } cases[] = {{"rewritten longer", false}, {"rewritten in place, the same size and time", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunThatDies();
        struct stat before {};
        ASSERT_EQ(::stat(record.c_str(), &before), 0);
        dir.Write("r.csv", RecordText(3, 20, [&](int ch, int k) {
                      return std::to_string(c.sameSizeAndTime ? ch * 100 + (k % 2 ? k + 1 : k - 1) : ch * 1000 + k);
                  }));
        if (c.sameSizeAndTime) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), times, 0), 0);
        }
        dialogs.shown.clear();
        OpenRecord();
        ExpectKeptAside();
        for (const auto& e : fs::directory_iterator(state.Journals()))
            if (e.path().string().find(".kept-") != std::string::npos) fs::remove(e.path());
        open.ExitProgram();
        dir.Write("r.csv", RecordText(3, 20, [](int ch, int k) { return std::to_string(ch * 100 + k); }));
    }
}

void RecoveryTest::ExpectKeptAside()
{
    ASSERT_EQ(dialogs.shown.filter("warning|").size(), 1);
    EXPECT_TRUE(dialogs.shown.filter("warning|")[0].startsWith(
        "warning|変更の復元|データファイルが前回の変更の後で書き換えられているため，変更を復元できません．"));
    EXPECT_TRUE(dialogs.shown.filter("choice|").isEmpty());
    EXPECT_FALSE(fs::exists(Journal()));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(state.Journals())) kept |= e.path().string().find(".kept-") != std::string::npos;
    EXPECT_TRUE(kept);
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(program.Session.HistorySize(), 0);
}

TEST_F(RecoveryTest, ASecondCopyDoesNotOpenARecordBeingEdited)
{
    OpenRecord();
    TProgram second;
    dialogs.shown.clear();
    dialogs.files.push_back(QString::fromStdString(record));
    second.Windows.Open->LoadRecord();
    ASSERT_EQ(dialogs.shown.filter("warning|").size(), 1);
    EXPECT_TRUE(dialogs.shown.filter("warning|")[0].startsWith("warning|ファイル使用中|このデータファイルは，別に起動している"));
    EXPECT_FALSE(second.Data.Loaded());
    // Once the first leaves it, the second opens it.
    open.ExitProgram();
    dialogs.files.push_back(QString::fromStdString(record));
    second.Windows.Open->LoadRecord();
    EXPECT_TRUE(second.Data.Loaded());
}

TEST_F(RecoveryTest, AJournalThatCannotBeWrittenIsSaidOnce)
{
    fs::remove_all(state.Journals());
    dir.Write("blocker", "x");
    fs::create_directories(state.dir.path());
    fs::rename(dir.File("blocker"), state.Journals());  // a file where the folder should be
    OpenRecord();
    list.Session().InterpolatePoint(2, 5);
    list.Session().InterpolatePoint(2, 6);
    QApplication::processEvents();  // said once the change is shown
    const QStringList said = dialogs.shown.filter("warning|変更の記録|");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("書き込めません"));
    EXPECT_EQ(data.ValueText(2, 6), "206.0000");
}

}  // namespace
}  // namespace trevalon
