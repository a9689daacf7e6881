#include "editor/Journal.h"

#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "editor/Operations.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace trevalon {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines DataLines(const TMeasureSet& set)
{
    Lines out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

std::string RecordText(int n)
{
    std::string text = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu1,u2,u3\r\n";
    for (int k = 1; k <= n; ++k) text += std::to_string(k) + "," + std::to_string(k * 10) + ".0,c" + std::to_string(k) + "\r\n";
    return text;
}

// A record file, a state folder, and a program's worth of session and
// journal that can "die" (be dropped without closing) and start again.
class JournalTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string record = dir.Write("r.csv", RecordText(12));
    std::string folder = dir.path() + "/state/trevalon";
    std::vector<std::string> problems;

    struct Program {
        TMeasureSet data;
        TEditSession session{data};
        TJournal journal;
        TFileIdentity identity;
        explicit Program(const std::string& folder) : journal(folder) {}
    };
    std::unique_ptr<Program> p;

    // Starts the program and loads the record; its journal is not touched.
    TJournal::OpenResult Start()
    {
        p = std::make_unique<Program>(folder);
        p->journal.problem = [this](const std::string& m) { problems.push_back(m); };
        TMeasureSet fresh;
        EXPECT_EQ(ReadRecord(record, fresh, {}, &p->identity), ReadStatus::Done);
        const TJournal::OpenResult opened = p->journal.Open(record, p->identity);
        p->session.TakeRecord(std::move(fresh));
        p->session.SetLog(&p->journal);
        return opened;
    }
    std::string Journal() const { return JournalPathFor(folder, record); }
    // Restores the record's journal into the program started anew.
    int Restore(std::string* why = nullptr)
    {
        const TJournalInfo info = ReadJournal(Journal());
        EXPECT_EQ(info.identity, p->identity);
        std::string reason;
        p->session.SetLog(nullptr);
        const int made = ReplayJournal(info, p->session, reason);
        p->session.SetLog(&p->journal);
        p->journal.Rewrite(p->session);
        if (why) *why = reason;
        return made;
    }
    std::string Bytes(const std::string& path) const { return test::ReadBytes(path); }
};

// Every kind of change, undone and redone, journalled and made again after
// the program died: the record, the history and its position as they were.
TEST_F(JournalTest, RestoreMakesTheChangesAgainThenUndoesThemOneByOne)
{
    ASSERT_EQ(Start(), TJournal::OpenResult::Opened);
    EXPECT_FALSE(fs::exists(Journal()));  // nothing unsaved, no journal
    TEditSession& s = p->session;
    std::vector<Lines> states = {DataLines(p->data)};
    auto step = [&](const std::function<void()>& change) {
        change();
        states.push_back(DataLines(p->data));
    };
    step([&] { s.Type(3, 4, "欠測"); });
    step([&] { s.InterpolatePoint(2, 6); });
    step([&] { s.InterpolateRows(2, 1, 5); });
    step([&] { s.AddConstant(2, 3, 7, "0", true); });
    step([&] { s.Restore(2); });
    step([&] { s.AddConstant(1, 3, 4, "-2.5", false); });
    step([&] { s.DeleteRows(5, 6); });
    step([&] { s.RemoveListed({1, 3, 9}); });
    s.Undo();
    s.Undo();
    s.Redo();
    ASSERT_EQ(s.Position(), 7);
    ASSERT_TRUE(fs::exists(Journal()));
    const Lines died = DataLines(p->data);
    const int64_t firstMade = s.Entry(0).time;

    p.reset();  // killed: nothing closed
    EXPECT_TRUE(fs::exists(Journal()));
    ASSERT_EQ(Start(), TJournal::OpenResult::Opened);
    const TJournalInfo info = ReadJournal(Journal());
    EXPECT_EQ(info.recordPath, record);
    EXPECT_EQ(info.payloads.size(), 11u);  // 8 changes, 2 undos, 1 redo
    EXPECT_FALSE(info.torn);
    EXPECT_GT(info.lastTime, 0);
    EXPECT_EQ(Restore(), 11);
    EXPECT_EQ(DataLines(p->data), died);
    EXPECT_EQ(p->session.HistorySize(), 8);
    EXPECT_EQ(p->session.Position(), 7);
    EXPECT_EQ(p->session.Entry(0).time, firstMade);  // made again, the time it was first made
    EXPECT_EQ(info.changes, 8);
    EXPECT_TRUE(p->data.Modified());
    for (int k = 7; k >= 0; --k) {
        EXPECT_EQ(DataLines(p->data), states[static_cast<size_t>(k)]) << k;
        p->session.Undo();
    }
    // The journal goes on from the restored history: another death, another
    // restore, the same state.
    p->session.Redo();
    const Lines again = DataLines(p->data);
    p.reset();
    Start();
    Restore();
    EXPECT_EQ(DataLines(p->data), again);
    EXPECT_TRUE(problems.empty());
}

TEST_F(JournalTest, ATornLastRecordIsLeftOutADamagedOneStopsTheReading)
{
    Start();
    p->session.Type(1, 1, "a");
    const Lines afterOne = DataLines(p->data);
    p->session.Type(1, 2, "b");
    const Lines afterTwo = DataLines(p->data);
    p->session.DeleteRows(3, 4);
    p.reset();
    const std::string whole = Bytes(Journal());

    const struct {
        const char* name;
        std::function<std::string(std::string)> spoil;
        size_t changes;
        bool torn;
        int damagedAt;
        Lines restored;
    } cases[] = {
        {"the last record cut short", [](std::string b) { return b.substr(0, b.size() - 3); }, 2, true, 0, afterTwo},
        {"only its length left", [](std::string b) { return b.substr(0, b.size() - 14); }, 2, true, 0, afterTwo},
        {"a byte of the second change spoilt",
         [&](std::string b) {
             b[b.size() - 29] ^= 0x40;  // the second change's last byte (the deletion's record is 28)
             return b;
         },
         1, false, 3, afterOne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(Journal(), std::ios::binary | std::ios::trunc);
            const std::string spoilt = c.spoil(whole);
            out.write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
        }
        Start();
        const TJournalInfo info = ReadJournal(Journal());
        EXPECT_EQ(info.payloads.size(), c.changes);
        EXPECT_EQ(info.torn, c.torn);
        EXPECT_EQ(info.damagedAt, c.damagedAt);
        std::string why;
        p->session.SetLog(nullptr);
        EXPECT_EQ(ReplayJournal(info, p->session, why), static_cast<int>(c.changes));
        EXPECT_EQ(DataLines(p->data), c.restored);
        p.reset();
    }
    // Not a journal at all.
    {
        std::ofstream out(Journal(), std::ios::binary | std::ios::trunc);
        out << "1,2,3\r\n";
    }
    EXPECT_THROW(ReadJournal(Journal()), JournalError);
}

TEST_F(JournalTest, ASaveRemovesTheJournalTheNextChangeWritesItAgain)
{
    Start();
    p->session.Type(1, 1, "a");
    ASSERT_TRUE(fs::exists(Journal()));
    // Saved elsewhere: the record's file is still the base, the whole
    // history goes into the next journal.
    TFileIdentity saved;
    const std::string other = WriteRecord(dir.File("other.csv"), p->data, &saved);
    p->session.Saved(other, &saved);
    EXPECT_FALSE(fs::exists(Journal()));
    p->session.Type(1, 2, "b");
    EXPECT_EQ(ReadJournal(Journal()).payloads.size(), 2u);
    // Back at the saved point: nothing unsaved, no journal.
    p->session.Undo();
    EXPECT_FALSE(fs::exists(Journal()));
    p->session.Redo();
    const Lines now = DataLines(p->data);
    p.reset();
    Start();
    Restore();
    EXPECT_EQ(DataLines(p->data), now);
    EXPECT_EQ(p->session.HistorySize(), 2);

    // Saved over the record itself: that file holds the point now, and the
    // journal starts there.
    TFileIdentity over;
    WriteRecord(record, p->data, &over);
    p->session.Saved(record, &over);
    p->session.Type(1, 3, "c");
    EXPECT_EQ(ReadJournal(Journal()).payloads.size(), 1u);
    EXPECT_EQ(ReadJournal(Journal()).identity, over);
    // Going back before that save cannot be written down: said once.
    p->session.Undo();
    p->session.Undo();
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("保存した時点より前"), std::string::npos);
    p->session.Undo();
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(JournalTest, ClosingLeavesNothingInTheFolder)
{
    Start();
    p->session.DeleteRows(1, 2);
    ASSERT_TRUE(fs::exists(Journal()));
    p->journal.Close();
    EXPECT_TRUE(fs::is_empty(folder));
    p.reset();
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(JournalTest, TwoCopiesCannotOpenOneRecord)
{
    Start();
    TJournal second(folder);
    EXPECT_EQ(second.Open(record, p->identity), TJournal::OpenResult::Busy);
    // Nor does the second see the first one's journal as left behind.
    p->session.Type(1, 1, "a");
    EXPECT_TRUE(JournalsIn(folder).empty());
    p.reset();
    EXPECT_EQ(JournalsIn(folder), std::vector<std::string>{Journal()});
    EXPECT_EQ(second.Open(record, {}), TJournal::OpenResult::Opened);
}

TEST_F(JournalTest, AFolderThatCannotBeWrittenIsSaidOnceAndEditingGoesOn)
{
    folder = dir.Write("a-file", "x") + "/trevalon";  // a file stands where a folder should
    EXPECT_EQ(Start(), TJournal::OpenResult::Unavailable);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("書き込めません"), std::string::npos);
    p->session.Type(1, 1, "a");
    p->session.Undo();
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(p->data.ValueText(1, 1), "1");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenAnyMoreIsSaidOnce)
{
    Start();
    p->session.Type(1, 1, "a");
    const auto size = fs::file_size(Journal());
    // The file size limit stands for a full disk.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(size + 40), static_cast<rlim_t>(size + 40)};
        setrlimit(RLIMIT_FSIZE, &limit);
        p->session.Type(1, 2, std::string(200, 'b'));
        p->session.Type(1, 3, std::string(200, 'c'));
        const bool ok = problems.size() == 1 && problems[0].find("書き込めません") != std::string::npos &&
                        p->data.ValueText(1, 3) == std::string(200, 'c');
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(JournalTest, KeptAsideUnderANewName)
{
    Start();
    p->session.Type(1, 1, "a");
    p.reset();
    const std::string aside = KeepAside(Journal());
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_TRUE(JournalsIn(folder).empty());
    EXPECT_EQ(ReadJournal(aside).payloads.size(), 1u);
}

// The program killed at random moments of a scripted session, also while
// it writes its journal: each restart restores the state after the last
// change shown as done, or one written but not yet shown. Never another.
TEST_F(JournalTest, KilledAtRandomMomentsLosesNoChangeShownAsDone)
{
    record = dir.Write("big.csv", RecordText(400));
    std::mt19937 random(20261216);
    // The script: change i on a record in state i (deterministic).
    auto change = [](TEditSession& s, int i) {
        std::mt19937 r(static_cast<unsigned>(i) * 7919u);
        const int n = s.Data().DataCount();
        const int choice = static_cast<int>(r() % 6);
        if (choice == 0 && s.CanUndo()) return s.Undo();
        if (choice == 1 && s.CanRedo()) return s.Redo();
        const int k = 2 + static_cast<int>(r() % static_cast<unsigned>(std::max(1, n - 30)));
        if (choice == 2 && n > 40) return s.DeleteRows(k, k + static_cast<int>(r() % 5));
        if (choice == 3) return s.InterpolateRows(2, k - 1, k + 3);
        if (choice == 4) return static_cast<void>(s.AddConstant(2, k, k + 2, "0.5", false));
        return s.Type(1, k, "t" + std::to_string(i));
    };
    // The states the script passes through, from a run that does not die.
    std::vector<Lines> states;
    {
        Start();
        states.push_back(DataLines(p->data));
        for (int i = 0; i < 200; ++i) {
            change(p->session, i);
            states.push_back(DataLines(p->data));
        }
        p->journal.Close();
        p.reset();
    }
    int exact = 0, ahead = 0, wrong = 0;
    int done = 0;  // changes the last restore found
    for (int kills = 0; kills < 30 && done < 200; ++kills) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            Start();
            if (done > 0) Restore();
            const int ready = -1;
            if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(2);
            std::mt19937 pace(static_cast<unsigned>(done));
            for (int i = done; i < 200; ++i) {
                change(p->session, i);
                const int shown = i + 1;  // shown as done
                if (write(fds[1], &shown, sizeof shown) != sizeof shown) _exit(2);
                usleep(pace() % 200);  // a user's pace, roughly
            }
            for (;;) pause();
        }
        close(fds[1]);
        int shown = done, last = 0;
        if (read(fds[0], &last, sizeof last) != sizeof last) ADD_FAILURE() << "the child did not start";
        usleep(static_cast<useconds_t>(random() % 1500));  // a few changes on, at any moment of one
        ::kill(child, SIGKILL);
        while (read(fds[0], &last, sizeof last) == sizeof last) shown = last;
        close(fds[0]);
        waitpid(child, nullptr, 0);
        Start();
        if (fs::exists(Journal())) Restore();
        const Lines now = DataLines(p->data);
        if (now == states[static_cast<size_t>(shown)]) {
            ++exact;
            done = shown;
        } else if (shown < 200 && now == states[static_cast<size_t>(shown) + 1]) {
            ++ahead;
            done = shown + 1;
        } else {
            ++wrong;
        }
        p.reset();
    }
    std::printf("kills: %d exact, %d one ahead (written, not yet shown), %d wrong\n", exact, ahead, wrong);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(exact + ahead, 0);
}

}  // namespace
}  // namespace trevalon
