// Changes a run left unsaved, offered back at the next start and when their
// record is opened again.
#include "ProgramFixture.h"

#include "editor/DataTableModel.h"
#include "editor/HistoryWindow.h"
#include "editor/Journal.h"
#include "editor/JournalFormat.h"
#include "editor/Operations.h"
#include "toolkit/Controls.h"
#include "toolkit/Progress.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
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

// The record the tests correct: 3 channels, 20 data, c * 100 + k.
std::string RecordBytes()
{
    return RecordText(3, 20, [](int c, int k) { return std::to_string(c * 100 + k); });
}

class RecoveryTest : public test::ProgramTest {
protected:
    std::string record = dir.Write("r.csv", RecordBytes());
    std::vector<std::string> died;  // the lines when the first run died

    // A run that loads the record, corrects it and dies without a word.
    void RunThatDies()
    {
        died.clear();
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

// A reason typed in the history window of a run that dies is there again
// once its changes are restored.
TEST_F(RecoveryTest, ReasonsComeBackWithTheChanges)
{
    {
        auto first = std::make_unique<TProgram>();
        dialogs.files.push_back(QString::fromStdString(record));
        first->Windows.Open->LoadRecord();
        first->Session.InterpolatePoint(2, 5);
        first->Session.DeleteRows(10, 12);
        THistoryWindow& window = first->Windows.DataList->HistoryWindow();
        QAbstractItemModel& listing = *window.Listing->model();
        listing.setData(listing.index(2, THistoryWindow::kReasonColumn), QString::fromUtf8("配線不良の区間"));
        ASSERT_EQ(window.ReasonText(2), QString::fromUtf8("配線不良の区間"));
        EXPECT_TRUE(dialogs.shown.filter("error").isEmpty());
        first.reset();  // killed
        dialogs.shown.clear();
    }
    dialogs.choices = {0};  // restore
    OpenRecord();
    THistoryWindow& window = list.HistoryWindow();
    EXPECT_EQ(window.ReasonText(1), "");
    EXPECT_EQ(window.ReasonText(2), QString::fromUtf8("配線不良の区間"));
    EXPECT_EQ(data.DataCount(), 17);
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


// The record's folder moved and a link left in its place: the question
// says where the record was, the changes are made at its new place, the
// old journal is kept aside and not offered again.
TEST_F(RecoveryTest, ARecordThatMovedIsRestoredWhereItIsNowAndSaidSo)
{
    fs::create_directory(dir.File("a"));
    record = dir.Write("a/r.csv", RecordBytes());
    RunThatDies();
    fs::rename(dir.File("a"), dir.File("b"));
    fs::create_directory_symlink(dir.File("b"), dir.File("a"));
    dialogs.choices = {0};
    program.Start("");
    const QStringList asked = dialogs.shown.filter("choice|");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("データファイルは変更を記録した後で移動しています．記録したときの場所：\n" +
                                  QString::fromStdString(record)))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QString::fromStdString(dir.File("b/r.csv"))));
    EXPECT_EQ(Lines(data), died);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(state.Journals())) kept |= e.path().string().find(".kept-") != std::string::npos;
    EXPECT_TRUE(kept);
    // Left without a word: the next start offers the journal of the new
    // place, which is this run's.
    open.ExitProgram();
    dialogs.shown.clear();
    program.Start("");
    EXPECT_TRUE(dialogs.shown.filter("choice|").isEmpty());
}

// A journal under another name than its record's (the disk numbered anew
// since, or named by an older version): found by what it holds, restored,
// and not offered again.
TEST_F(RecoveryTest, AJournalUnderAnotherNameIsRestoredOnce)
{
    RunThatDies();
    fs::rename(Journal(), state.Journals() + "/00000000000000fd-0000000000000001.journal");
    dialogs.choices = {0};
    OpenRecord();
    EXPECT_EQ(Lines(data), died);
    open.ExitProgram();
    dialogs.shown.clear();
    program.Start("");
    EXPECT_TRUE(dialogs.shown.filter("choice|").isEmpty());
}

// The record is no longer where the journal names it (nothing there, or
// another file): said at start with where it was, kept aside, not offered
// again.
TEST_F(RecoveryTest, ARecordNoLongerThereIsSaidOnceAndTheJournalKeptAside)
{
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* said;
    } cases[] = {
        {"moved without a link", [this] { fs::rename(record, dir.File("elsewhere.csv")); },
         "変更を記録したデータファイルが見つからないため"},
        {"replaced by another file",
         [this] {
             fs::rename(record, dir.File("elsewhere.csv"));
             dir.Write("r.csv", RecordBytes());
         },
         "データファイルが前回の変更の後で書き換えられているため"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record = dir.Write("r.csv", RecordBytes());
        RunThatDies();
        c.spoil();
        program.Start("");
        const QStringList told = dialogs.shown.filter("warning|変更の復元|");
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.said)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromStdString(record)));
        EXPECT_TRUE(told[0].contains(".kept-"));
        EXPECT_TRUE(dialogs.shown.filter("choice|").isEmpty());
        EXPECT_FALSE(data.Loaded());
        dialogs.shown.clear();
        program.Start("");
        EXPECT_TRUE(dialogs.shown.isEmpty());
        fs::remove_all(state.Journals());
        fs::remove(dir.File("elsewhere.csv"));
    }
}

// A journal with checksums that hold, but a change the record refuses:
// the changes before it are restored, the user learns which change could
// not be, the journal is kept aside.
TEST_F(RecoveryTest, AChangeThatCannotBeMadeStopsTheRestoreAndIsNamed)
{
    RunThatDies();
    const TJournalInfo info = ReadJournal(Journal());
    std::string bytes;
    journal::Frame(bytes, journal::HeaderPayload(info.recordPath, info.identity, 1000));
    journal::Frame(bytes, journal::ChangePayload('E', 2000, op::Typed(1, 1, "x")));
    journal::Frame(bytes, journal::ChangePayload('E', 3000, op::DeleteRows(5, 99)));  // beyond the 20 rows
    journal::Frame(bytes, journal::ChangePayload('E', 4000, op::Typed(1, 2, "y")));
    dir.Write("planted", bytes);
    fs::rename(dir.File("planted"), Journal());
    dialogs.choices = {0};
    OpenRecord();
    const QStringList told = dialogs.shown.filter("warning|変更の復元|");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("変更 2 件目（行削除）を復元できなかったため，その手前までを復元しました")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(".kept-"));
    EXPECT_EQ(data.ValueText(1, 1), "x");
    EXPECT_EQ(data.ValueText(1, 2), "102");
    EXPECT_EQ(program.Session.HistorySize(), 1);
}

// Cancelled in the progress box: the record as loaded, the journal kept
// aside, said so.
TEST_F(RecoveryTest, ACancelledRestoreOpensTheRecordWithoutTheChanges)
{
    RunThatDies();
    const size_t records = ReadJournal(Journal()).payloads.size();
    // Cancels the restore's reports (of its records), not the reading's.
    SetProgressObserver([records](uint64_t, uint64_t total) { return total != records; });
    dialogs.choices = {0};
    OpenRecord();
    SetProgressObserver({});
    const QStringList told = dialogs.shown.filter("warning|変更の復元|");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("変更の復元を取り消しました．データファイルは変更を加えずに開いています．"));
    EXPECT_TRUE(told[0].contains(".kept-"));
    EXPECT_TRUE(data.Loaded());
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(data.DataCount(), 20);
    EXPECT_EQ(data.ValueText(2, 5), "205");
    EXPECT_FALSE(fs::exists(Journal()));
}

// Sets or clears the immutable flag (root can remove no such file).
bool Immutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// A journal that cannot be removed: the user learns why, and that the
// question comes again.
TEST_F(RecoveryTest, ADiscardThatFailsSaysWhy)
{
    RunThatDies();
    const std::string journal = Journal();
    const bool root = ::geteuid() == 0;
    if (root ? !Immutable(journal, true) : ::chmod(state.Journals().c_str(), 0500) != 0)
        GTEST_SKIP() << "no file here can be made impossible to remove";
    dialogs.choices = {1};
    program.Start("");
    if (root) {
        Immutable(journal, false);
    } else {
        ::chmod(state.Journals().c_str(), 0700);
    }
    const QStringList told = dialogs.shown.filter("warning|変更の復元|");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("を破棄できません（")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("次に起動したときにもう一度たずねます"));
    EXPECT_TRUE(fs::exists(journal));
}

// Another running copy has the record open: a save onto it is refused and
// says why; the file stays as it is.
TEST_F(RecoveryTest, ASaveOntoARecordAnotherCopyHasOpenIsRefused)
{
    const std::string before = test::ReadBytes(record);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The other copy: only the journal's lock, no window.
        TJournal other(state.Journals());
        TFileIdentity id;
        FileIdentityOf(record, id);
        char c = other.Open(record, id) == TJournal::OpenResult::Opened;
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    Load("mine.csv", RecordText(3, 20, [](int ch, int k) { return std::to_string(ch * 10 + k); }));
    list.Session().Type(1, 1, "mine");
    dialogs.files.push_back(QString::fromStdString(record));
    list.Button2Click();
    EXPECT_EQ(write(done[1], &c, 1), 1);
    waitpid(child, nullptr, 0);
    const QStringList told = dialogs.shown.filter("warning|");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("別に起動している TREVALON で修正中のため，上書きできません")) << told[0].toStdString();
    EXPECT_EQ(test::ReadBytes(record), before);
    EXPECT_TRUE(data.Modified());
}

// What may stand in the state folder at start: nothing hangs, nothing is
// offered or said.
TEST_F(RecoveryTest, AtStartPipesAndLinksInTheStateFolderAreLeftAlone)
{
    fs::create_directories(state.Journals());
    const std::string f = state.Journals() + "/";
    ASSERT_EQ(::mkfifo((f + "0000000000000001-0000000000000001.journal").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((f + "0000000000000001-0000000000000002.lock").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", f + "0000000000000001-0000000000000003.journal");
    fs::create_symlink("/dev/zero", f + "0000000000000001-0000000000000003.journal.new");
    program.Start("");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
    EXPECT_FALSE(data.Loaded());
}

}  // namespace
}  // namespace trevalon
