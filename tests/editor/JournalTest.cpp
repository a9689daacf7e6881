#include "editor/Journal.h"

#include "TempDir.h"
#include "data/InChild.h"
#include "data/MeasureSet.h"
#include "data/PosixFiles.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "editor/JournalFormat.h"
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
        TEditSession session;
        TJournal journal;
        TFileIdentity identity;
        Program(const std::string& folder, size_t bound) : session(data, bound), journal(folder) {}
    };
    std::unique_ptr<Program> p;
    size_t bound = TEditSession::kDefaultBound;  // of the history of every start

    // Starts the program and loads the record; its journal is not touched.
    TJournal::OpenResult Start()
    {
        p = std::make_unique<Program>(folder, bound);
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
    // Writes the record's journal with these payloads (as a run that died).
    void PlantJournal(const std::vector<std::string>& payloads) const;
};

std::string JournalBytes(const std::string& record, const TFileIdentity& base, const std::vector<std::string>& payloads);

void JournalTest::PlantJournal(const std::vector<std::string>& payloads) const
{
    std::ofstream out(Journal(), std::ios::binary | std::ios::trunc);
    const std::string bytes = JournalBytes(record, p->identity, payloads);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
    step([&] { s.Revert(2); });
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


// A journal's bytes: the header for the record, then the payloads.
std::string JournalBytes(const std::string& record, const TFileIdentity& base, const std::vector<std::string>& payloads)
{
    std::string bytes;
    journal::Frame(bytes, journal::HeaderPayload(record, base, 1000));
    for (const std::string& p : payloads) journal::Frame(bytes, p);
    return bytes;
}

std::string E(const std::string& op, int64_t time = 5000) { return journal::ChangePayload('E', time, op); }
const std::string U = journal::ChangePayload('U', 9000);
const std::string R = journal::ChangePayload('R', 9000);
std::string N(uint32_t entry, const std::string& reason) { return journal::ReasonPayload(9000, entry, reason); }

// A journal written by another layout or other arithmetic is not replayed:
// its changes would come back made differently.
TEST_F(JournalTest, AnotherVersionIsNoJournal)
{
    Start();
    PlantJournal({E(op::Typed(1, 1, "a"))});
    EXPECT_NO_THROW(ReadJournal(Journal()));
    for (const uint32_t version : {journal::kVersion ^ 1u, journal::kVersion ^ (1u << 16), 1u}) {
        SCOPED_TRACE(version);
        std::string header = journal::HeaderPayload(record, p->identity, 1000);
        for (int i = 0; i < 4; ++i)
            header[journal::kStampBytes + static_cast<size_t>(i)] = static_cast<char>(version >> (8 * i));
        std::string bytes;
        journal::Frame(bytes, header);
        journal::Frame(bytes, E(op::Typed(1, 1, "a")));
        std::ofstream(Journal(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_THROW(ReadJournal(Journal()), JournalError);
    }
}

// Counts the undos and redos a session makes.
struct Steps : IEditListener {
    int made = 0;
    void AfterChange(const TChange& c) override
    {
        made += c.cause == TChange::Cause::Undone || c.cause == TChange::Cause::Redone;
    }
};

// Undos and redos replay as the steps they come to: pairs that cancel are
// not made, and the history, its position and "戻す" end as a replay of
// every step leaves them.
TEST_F(JournalTest, UndosAndRedosThatCancelAreNotMade)
{
    auto repeat = [](std::vector<std::string> run, int times) {
        std::vector<std::string> out;
        for (int i = 0; i < times; ++i) out.insert(out.end(), run.begin(), run.end());
        return out;
    };
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const struct {
        const char* name;
        std::vector<std::string> payloads;
        int steps;  // undos and redos made
    } cases[] = {
        {"a deletion undone and redone 2,000 times", join({{E(op::DeleteRows(2, 11))}, repeat({U, R}, 2000)}), 0},
        {"... and left undone", join({{E(op::DeleteRows(2, 11))}, repeat({U, R}, 2000), {U}}), 1},
        {"two undone, one redone, a change",
         {E(op::Typed(1, 1, "a")), E(op::Typed(1, 2, "b")), E(op::Typed(1, 3, "c")), U, U, R, E(op::Typed(1, 4, "d"))},
         1},
        {"redone and undone again", {E(op::Typed(1, 1, "a")), E(op::Typed(1, 2, "b")), U, U, R, U, R, R, U}, 1},
        {"a step over the channel of \"戻す\" drops it", {E(op::Point(2, 5)), E(op::Typed(2, 8, "t")), U, R}, 0},
        {"a step over another channel keeps it", {E(op::Point(2, 5)), E(op::Typed(1, 8, "t")), U, R}, 0},
        {"a step over a deletion drops it", {E(op::Point(2, 5)), E(op::DeleteRows(9, 10)), U, R}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        PlantJournal(c.payloads);
        Steps steps;
        p->session.AddListener(&steps);
        p->session.SetLog(nullptr);
        std::string why;
        const TJournalInfo info = ReadJournal(Journal());
        EXPECT_EQ(ReplayJournal(info, p->session, why), static_cast<int>(c.payloads.size())) << why;
        p->session.RemoveListener(&steps);
        EXPECT_EQ(steps.made, c.steps);
        // Every record made as it comes, for comparison.
        TMeasureSet data;
        TEditSession each(data);
        TMeasureSet fresh;
        ReadRecord(record, fresh);
        each.TakeRecord(std::move(fresh));
        for (const std::string& payload : c.payloads) {
            if (payload[0] == 'U') each.Undo();
            if (payload[0] == 'R') each.Redo();
            if (payload[0] == 'E') op::Replay(each, std::string_view(payload).substr(journal::kStampBytes));
        }
        EXPECT_EQ(DataLines(p->data), DataLines(data));
        EXPECT_EQ(p->session.Position(), each.Position());
        EXPECT_EQ(p->session.HistorySize(), each.HistorySize());
        EXPECT_EQ(p->session.RevertBuffer().ready, each.RevertBuffer().ready);
        EXPECT_EQ(info.done, each.Position());
        p->journal.Close();
    }
}

// The count and time the restore question shows: the changes done at the
// end, and when the last of them was made.
TEST_F(JournalTest, TheChangesARestoreMakesAreCounted)
{
    const struct {
        const char* name;
        std::vector<std::string> payloads;
        int done;
        int64_t time;
    } cases[] = {
        {"none", {}, 0, 0},
        {"three made", {E("a", 1), E("b", 2), E("c", 3)}, 3, 3},
        {"one undone", {E("a", 1), E("b", 2), U}, 1, 1},
        {"undone, then another made", {E("a", 1), E("b", 2), U, U, E("c", 7)}, 1, 7},
        {"undone and redone", {E("a", 1), E("b", 2), U, U, R}, 1, 1},
        {"an undo with nothing to undo stops the count", {E("a", 1), U, U, R, E("b", 2)}, 0, 0},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlantJournal(c.payloads);
        const TJournalInfo info = ReadJournal(Journal());
        EXPECT_EQ(info.done, c.done);
        EXPECT_EQ(info.doneTime, c.time);
    }
}

// The first change that cannot be made stops the restore there: the user
// learns which, the journal is kept aside, and the journal written anew
// holds what was made.
TEST_F(JournalTest, TheFirstChangeThatCannotBeMadeStopsTheRestore)
{
    const struct {
        const char* name;
        std::vector<std::string> payloads;
        int made;
        int failed;
        const char* title;
        const char* value = "a";   // at channel 1, data 1, after the restore
        int64_t firstTime = 5000;  // of the change made first
    } cases[] = {
        {"a channel the record does not have",
         {E(op::Typed(1, 1, "a")), E(op::Typed(99, 1, "x")), E(op::Typed(1, 2, "b"))}, 1, 2, "値の入力"},
        {"a deletion beyond the record", {E(op::Typed(1, 1, "a")), E(op::DeleteRows(5, 400))}, 1, 2, "行削除"},
        {"bytes that are no operation", {E(op::Typed(1, 1, "a")), E("\x7f\x01")}, 1, 2, "不明な変更"},
        {"an undo with nothing to undo", {E(op::Typed(1, 1, "a")), U, U}, 2, 1, "元に戻す", "1"},
        {"a redo with nothing to redo", {E(op::Typed(1, 1, "a")), R}, 1, 1, "やり直し"},
        // Made as when it was written down, or not at all: a change that
        // changes nothing now would give its time to the one before.
        {"a change that makes no entry", {E(op::Typed(1, 1, "a"), 1111), E(op::Typed(1, 1, "a"), 2222)}, 1, 2, "値の入力",
         "a", 1111},
        // Reasons are checked as typed ones are.
        {"a reason of a change never made", {E(op::Typed(1, 1, "a")), N(1, "x")}, 1, 1, "理由の入力"},
        {"a reason with an escape sequence", {E(op::Typed(1, 1, "a")), N(0, "\x1b[2J")}, 1, 1, "理由の入力"},
        {"a reason that is no text", {E(op::Typed(1, 1, "a")), N(0, "\xC0\xAF")}, 1, 1, "理由の入力"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        PlantJournal(c.payloads);
        const TJournalInfo info = ReadJournal(Journal());
        const TRestoreResult r = RestoreFromJournal(info, p->session, p->journal);
        EXPECT_EQ(r.made, c.made);
        EXPECT_EQ(r.failedChange, c.failed);
        EXPECT_EQ(r.failedTitle, c.title);
        EXPECT_FALSE(r.why.empty());
        EXPECT_EQ(p->data.ValueText(1, 1), c.value);
        EXPECT_EQ(p->data.ValueText(1, 2), "2");
        ASSERT_GE(p->session.HistorySize(), 1);
        EXPECT_EQ(p->session.Entry(0).time, c.firstTime);
        ASSERT_FALSE(r.keptAs.empty());
        EXPECT_EQ(ReadJournal(r.keptAs).payloads, info.payloads);  // kept as it was
        EXPECT_EQ(ReadJournal(Journal()).changes, 1);               // written anew from what was made
        p->journal.Close();
        fs::remove(r.keptAs);
    }
}

// Cancelled on the way: the record as loaded, the journal kept aside, no
// journal written.
TEST_F(JournalTest, ACancelledRestoreLeavesTheRecordAsLoaded)
{
    std::vector<std::string> payloads;
    for (int i = 0; i < 3000; ++i) payloads.push_back(E(op::Typed(1 + i % 3, 1 + i % 12, "v" + std::to_string(i))));
    Start();
    PlantJournal(payloads);
    const Lines loaded = DataLines(p->data);
    int reports = 0;
    uint64_t madeWhenCancelled = 0;
    const TRestoreResult r = RestoreFromJournal(ReadJournal(Journal()), p->session, p->journal,
                                                [&](uint64_t done, uint64_t total) {
                                                    EXPECT_EQ(total, payloads.size());
                                                    madeWhenCancelled = done;
                                                    return ++reports < 2;
                                                });
    EXPECT_TRUE(r.cancelled);
    EXPECT_GT(madeWhenCancelled, 0u);  // some were made, and taken back
    EXPECT_EQ(DataLines(p->data), loaded);
    EXPECT_FALSE(p->data.Modified());
    EXPECT_EQ(p->session.Position(), 0);
    EXPECT_FALSE(r.keptAs.empty());
    EXPECT_TRUE(fs::exists(r.keptAs));
    EXPECT_FALSE(fs::exists(Journal()));
}

// Saved over the record itself after the bound dropped entries: the
// journal starts at the saved point (dropped entries counted), so a restore
// applies only the changes made since.
TEST_F(JournalTest, ARestoreAfterASaveOverTheRecordAppliesOnlyWhatCameAfter)
{
    bound = 1024;
    Start();
    for (int k = 1; k <= 11; ++k) p->session.AddConstant(2, k, k + 1, "1", false);
    ASSERT_GT(p->session.DroppedEntries(), 0);
    TFileIdentity over;
    WriteRecord(record, p->data, &over);
    p->session.Saved(record, &over);
    p->session.AddConstant(2, 3, 5, "1", false);
    p->session.AddConstant(2, 4, 6, "1", false);
    const Lines died = DataLines(p->data);
    p.reset();
    Start();
    EXPECT_EQ(Restore(), 2);
    EXPECT_EQ(DataLines(p->data), died);
}

// A journal written anew under a file-size limit: the limit is said, the
// change stands, nothing is left beside the journal.
TEST_F(JournalTest, ARestoreBeyondTheFileSizeLimitLeavesNothingBehind)
{
    Start();
    for (int i = 0; i < 40; ++i) p->session.Type(3, 1 + i % 12, std::string(100, static_cast<char>('a' + i % 26)));
    const Lines died = DataLines(p->data);
    p.reset();
    const std::string result = test::InChild([&] {
        IgnoreFileSizeSignal();
        Start();
        struct rlimit limit {2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Restore();
        std::string said;
        if (problems.size() != 1 || problems[0].find("ファイルの大きさの上限") == std::string::npos) said += "not said; ";
        if (DataLines(p->data) != died) said += "not restored; ";
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().string().find(".new") != std::string::npos) said += "left " + e.path().filename().string() + "; ";
        return said.empty() ? std::string("ok") : said;
    });
    EXPECT_EQ(result, "ok");
}

// A record is locked as a file, not a name: a second copy cannot open it
// by another one.
TEST_F(JournalTest, ASecondCopyCannotOpenTheRecordByAnotherName)
{
    fs::create_directory(dir.File("a"));
    record = dir.Write("a/r.csv", RecordText(12));
    const struct {
        const char* name;
        std::function<std::string()> other;  // the other name, made after the first copy opened the record
    } cases[] = {
        {"a hard link",
         [&] {
             fs::create_hard_link(record, dir.File("hard.csv"));
             return dir.File("hard.csv");
         }},
        {"a symbolic link",
         [&] {
             fs::create_symlink(record, dir.File("soft.csv"));
             return dir.File("soft.csv");
         }},
        {"its folder moved",
         [&] {
             fs::rename(dir.File("a"), dir.File("b"));
             return dir.File("b/r.csv");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Start(), TJournal::OpenResult::Opened);
        const std::string other = c.other();
        TJournal second(folder);
        EXPECT_TRUE(second.HeldElsewhere(other));
        TFileIdentity id;
        ASSERT_TRUE(FileIdentityOf(other, id));
        EXPECT_EQ(second.Open(other, id), TJournal::OpenResult::Busy);
        // The copy that has it may open it again by the other name.
        EXPECT_EQ(p->journal.Open(other, id), TJournal::OpenResult::Opened);
        p.reset();
        EXPECT_FALSE(second.HeldElsewhere(other));
        if (fs::exists(dir.File("b"))) fs::rename(dir.File("b"), dir.File("a"));
    }
}

// Saved over itself as a new file: the lock goes with the record to it.
TEST_F(JournalTest, TheLockFollowsTheRecordSavedOverItself)
{
    Start();
    p->session.Type(1, 1, "a");
    TFileIdentity over;
    WriteRecord(record, p->data, &over);
    ASSERT_NE(over.inode, p->identity.inode);  // written anew, renamed over the old file
    p->session.Saved(record, &over);
    TJournal second(folder);
    EXPECT_EQ(second.Open(record, over), TJournal::OpenResult::Busy);
    p->session.Type(1, 2, "b");
    EXPECT_EQ(ReadJournal(Journal()).identity, over);
}

// Another running copy has the record open: saving over it is refused with
// a message that says so; over any other file, or once it has gone, not.
TEST_F(JournalTest, ASaveOverARecordAnotherCopyHasOpenIsRefused)
{
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        Start();  // the other copy
        char c = 1;
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    fs::create_hard_link(record, dir.File("same.csv"));
    const std::string refusal = SaveRefusal(dir.File("same.csv"), folder);
    EXPECT_NE(refusal.find("別に起動している TREVALON で修正中"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(dir.File("same.csv")), std::string::npos);
    EXPECT_EQ(SaveRefusal(dir.Write("other.csv", "x"), folder), "");
    // This copy's own record may be saved over.
    Start();
    EXPECT_EQ(SaveRefusal(dir.File("other.csv"), folder), "");
    EXPECT_EQ(write(done[1], &c, 1), 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(SaveRefusal(record, folder), "");
    ASSERT_EQ(Start(), TJournal::OpenResult::Opened);
    EXPECT_EQ(SaveRefusal(dir.File("same.csv"), folder), "");
}

// The user's reasons come back with their changes after a death: each with
// its entry (one undone too), none given to a change made in the place of
// the one it was for, those of a history before a save over the record
// left out; the journal written anew holds them too.
TEST_F(JournalTest, ReasonsSurviveADeathAndARestore)
{
    Start();
    TEditSession& s = p->session;
    s.Type(1, 1, "a");
    s.DeleteRows(3, 4);
    s.Type(1, 2, "b");
    s.SetReason(0, "センサー外れ");
    s.SetReason(2, "仮の理由");
    s.SetReason(2, "入力ミス，\n再入力");
    s.Undo();
    s.SetReason(1, "ノイズ区間");
    const Lines died = DataLines(p->data);
    auto reasons = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < p->session.HistorySize(); ++i) out.push_back(p->session.EntryReason(i));
        return out;
    };
    auto RestoreWhole = [&] {
        std::string why;
        Restore(&why);
        EXPECT_EQ(why, "");
    };
    const std::vector<std::string> expected = {"センサー外れ", "ノイズ区間", "入力ミス， 再入力"};
    ASSERT_EQ(reasons(), expected);
    EXPECT_FALSE(ReadJournal(Journal()).torn);
    p.reset();  // killed: nothing closed

    for (const char* run : {"restored", "restored from the journal written anew"}) {
        SCOPED_TRACE(run);
        Start();
        RestoreWhole();
        EXPECT_EQ(DataLines(p->data), died);
        EXPECT_EQ(p->session.Position(), 2);
        EXPECT_EQ(reasons(), expected);
        p.reset();
    }

    // A change where the undone one was: its reason went with it.
    Start();
    RestoreWhole();
    p->session.Type(3, 1, "z");
    p.reset();
    Start();
    RestoreWhole();
    EXPECT_EQ(reasons(), (std::vector<std::string>{"センサー外れ", "ノイズ区間", ""}));

    // Set while nothing is unsaved (no journal), the reason is written with
    // the next change's journal.
    TFileIdentity elsewhere;
    p->session.Saved(WriteRecord(dir.File("other.csv"), p->data, &elsewhere), &elsewhere);
    ASSERT_FALSE(fs::exists(Journal()));
    p->session.SetReason(2, "後から");
    EXPECT_FALSE(fs::exists(Journal()));
    p->session.Type(3, 2, "y");
    p.reset();
    Start();
    RestoreWhole();
    EXPECT_EQ(reasons(), (std::vector<std::string>{"センサー外れ", "ノイズ区間", "後から", ""}));

    // Saved over the record itself, the journal starts there: the reasons
    // of what the file holds stay out of it, those after are numbered from
    // it.
    TFileIdentity over;
    WriteRecord(record, p->data, &over);
    p->session.Saved(record, &over);
    p->session.Type(3, 3, "w");
    p->session.SetReason(4, "保存後");
    p->session.SetReason(0, "保存前");
    p.reset();
    Start();
    RestoreWhole();
    EXPECT_EQ(reasons(), std::vector<std::string>{"保存後"});
    EXPECT_TRUE(problems.empty());
}

TEST_F(JournalTest, AReasonThatCannotBeGivenStopsTheReplayAfterTheStepsBefore)
{
    Start();
    PlantJournal({E(op::Typed(1, 1, "a")), E(op::Typed(1, 2, "b")), U, N(9, "x"), R});
    std::string why;
    p->session.SetLog(nullptr);
    EXPECT_EQ(ReplayJournal(ReadJournal(Journal()), p->session, why), 3);
    EXPECT_EQ(why, "理由をつける変更がありません");
    EXPECT_EQ(p->session.Position(), 1);  // the undo before it made
    EXPECT_EQ(p->data.ValueText(1, 2), "2");

    // Too short to name its entry: the reading stops there.
    PlantJournal({E(op::Typed(1, 1, "a")), journal::ChangePayload('N', 9000, "ab"), E(op::Typed(1, 2, "b"))});
    const TJournalInfo info = ReadJournal(Journal());
    EXPECT_EQ(info.damagedAt, 3);
    EXPECT_EQ(info.payloads.size(), 1u);
}

}  // namespace
}  // namespace trevalon
