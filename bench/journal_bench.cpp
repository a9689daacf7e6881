// The journal of unsaved changes on a big record (100 channels x 1,000,000
// data, as made by trevalon_gen):
//   - a correction of 100,000 values with the journal written beside the
//     same correction without one (pairs alternate; median of the ratios);
//   - the journal's bytes for a deletion of 500,000 rows (a range, and as
//     many scattered rows as an identical-run removal lists);
//   - the time to make 10,000 journalled changes again;
//   - the record read with the content hash beside reading it without;
//   - kills: a scripted session of 200 random corrections, deletions,
//     undos and redos, the program (a child process) killed at 30 random
//     moments; after each restart and restore the record is compared with
//     the states the script passes through: exact, one ahead (written,
//     killed before shown), one behind, or wrong;
//   - replay at the speed of the session: a deletion of all rows but two
//     undone and redone PAIRS times (20,000), and 100,000 typed values,
//     each made by a journalled session and then restored from its
//     journal, in the core and in the program with its windows.
// journal_bench [FILE [PAIRS [speed]]]   (speed: only the last figures)
#include "BenchWindows.h"
#include "Paired.h"

#include "app/Recovery.h"
#include "editor/UDatalist.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "editor/Journal.h"

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

using namespace trevalon;
using bench::Paired;
using bench::Time;

namespace {

namespace fs = std::filesystem;

// One hash of every data line: two records hold the same data when their
// hashes agree.
uint64_t LinesHash(const TMeasureSet& set)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::string scratch;
    for (int k = 1; k <= set.DataCount(); ++k) {
        const std::string_view line = set.DataLine(k, scratch);
        XXH3_64bits_update(state, line.data(), line.size());
        XXH3_64bits_update(state, "\n", 1);
    }
    const uint64_t h = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return h;
}

struct Loaded {
    TMeasureSet data;
    TEditSession session{data};
    TFileIdentity identity;
};

void Load(Loaded& l, const std::string& file)
{
    TMeasureSet fresh;
    ReadRecord(file, fresh, {}, &l.identity);
    l.session.TakeRecord(std::move(fresh));
}

// Script step i on the record as the steps before left it.
void Step(TEditSession& s, int i)
{
    std::mt19937 r(static_cast<unsigned>(i) * 2654435761u);
    const int n = s.Data().DataCount();
    const int choice = static_cast<int>(r() % 7);
    if (choice == 0 && s.CanUndo()) return s.Undo();
    if (choice == 1 && s.CanRedo()) return s.Redo();
    const int k = 2 + static_cast<int>(r() % static_cast<unsigned>(n - 20000));
    const int channel = 1 + static_cast<int>(r() % 100);
    if (choice == 2) return s.DeleteRows(k, k + static_cast<int>(r() % 10000));
    if (choice == 3) return s.InterpolateRows(channel, k, k + 2 + static_cast<int>(r() % 5000));
    if (choice == 4) return static_cast<void>(s.AddConstant(channel, k, k + 1 + static_cast<int>(r() % 5000), "0.5", false));
    if (choice == 5) {
        std::vector<int> listed;
        for (int j = 0; j < 15000; ++j) listed.push_back(k + static_cast<int>(r() % 19000));
        s.RemoveListed(listed);
        return;
    }
    s.InterpolatePoint(channel, k);
}

void Kills(const std::string& file, const std::string& folder)
{
    constexpr int kSteps = 200;
    // The states of a run that does not die.
    std::vector<uint64_t> states;
    {
        Loaded ref;
        Load(ref, file);
        states.push_back(LinesHash(ref.data));
        for (int i = 0; i < kSteps; ++i) {
            Step(ref.session, i);
            states.push_back(LinesHash(ref.data));
        }
    }
    std::mt19937 random(1216);
    const std::string real = fs::canonical(file).string();
    const std::string journalPath = JournalPathFor(folder, real);
    fs::remove(journalPath);
    int exact = 0, ahead = 0, behind = 0, wrong = 0, done = 0, duringWrites = 0;
    for (int kill = 0; kill < 30 && done < kSteps; ++kill) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            Loaded l;
            Load(l, file);
            TJournal journal(folder);
            journal.Open(real, l.identity);
            l.session.SetLog(&journal);
            if (fs::exists(journalPath)) {
                const TJournalInfo info = ReadJournal(journalPath);
                std::string why;
                l.session.SetLog(nullptr);
                ReplayJournal(info, l.session, why);
                l.session.SetLog(&journal);
                journal.Rewrite(l.session);
            }
            const int ready = -1;
            if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(2);
            for (int i = done; i < kSteps; ++i) {
                Step(l.session, i);
                const int shown = i + 1;
                if (write(fds[1], &shown, sizeof shown) != sizeof shown) _exit(2);
            }
            for (;;) pause();
        }
        close(fds[1]);
        int shown = done, last = 0;
        if (read(fds[0], &last, sizeof last) != sizeof last) std::printf("the child did not start\n");
        if (kill % 3 != 2) {
            // A moment within the next few steps.
            const int target = std::min(kSteps, done + 1 + static_cast<int>(random() % 10));
            while (shown < target && read(fds[0], &last, sizeof last) == sizeof last) shown = last;
            usleep(static_cast<useconds_t>(random() % 800));
        } else {
            // A moment of the first step after the restart, whose journal
            // is written anew whole.
            usleep(static_cast<useconds_t>(random() % 4000));
        }
        ::kill(child, SIGKILL);
        while (read(fds[0], &last, sizeof last) == sizeof last) shown = last;
        close(fds[0]);
        waitpid(child, nullptr, 0);
        // A kill while a journal record was being written leaves it torn; one
        // while the journal was being written anew leaves the new one
        // unfinished beside the old.
        const bool cutShort = fs::exists(journalPath + ".new");
        Loaded l;
        Load(l, file);
        bool torn = cutShort;
        if (fs::exists(journalPath)) {
            const TJournalInfo info = ReadJournal(journalPath);
            torn = info.torn;
            std::string why;
            ReplayJournal(info, l.session, why);
        }
        duringWrites += torn;
        const uint64_t now = LinesHash(l.data);
        const char* how = "wrong";
        if (now == states[static_cast<size_t>(shown)]) {
            ++exact, how = "exact";
            done = shown;
        } else if (shown < kSteps && now == states[static_cast<size_t>(shown) + 1]) {
            ++ahead, how = "one ahead";
            done = shown + 1;
        } else if (shown > 0 && now == states[static_cast<size_t>(shown) - 1]) {
            ++behind, how = "one behind";
            done = shown - 1;
        } else {
            ++wrong;
        }
        std::printf("  kill %2d after step %3d shown: %s%s\n", kill + 1, shown, how,
                    cutShort ? " (killed while the journal was written anew)"
                    : torn   ? " (killed while a change was written: that record was left out)"
                             : "");
        if (std::string(how) == "wrong") break;
    }
    std::printf("kills: %d exact, %d one ahead (written, not yet shown), %d one behind, %d wrong; %d hit a journal write\n",
                exact, ahead, behind, wrong, duringWrites);
    // The rest of the script after the last restore ends where a run that
    // never died ends.
    if (wrong == 0) {
        Loaded l;
        Load(l, file);
        std::string why;
        if (fs::exists(journalPath)) ReplayJournal(ReadJournal(journalPath), l.session, why);
        for (int i = done; i < kSteps; ++i) Step(l.session, i);
        std::printf("the script finished after the last restore (steps %d to %d): %s\n", done + 1, kSteps,
                    LinesHash(l.data) == states.back() ? "the record as a run that never died leaves it" : "DIFFERENT");
    }
    fs::remove(journalPath);
}

// A session made by script on the record, journalled; then the program
// "killed" (its journal kept) and the record restored from the journal in
// a session loaded anew, as a restore at start does.
struct SessionFigures {
    double made = 0, restored = 0;
    size_t records = 0;   // in the journal
    bool same = false;    // the record, history and position as made
};

SessionFigures MadeThenRestored(const std::string& file, const std::string& folder,
                                const std::function<void(TEditSession&)>& script)
{
    const std::string real = fs::canonical(file).string();
    SessionFigures f;
    uint64_t hash = 0;
    int position = 0, size = 0;
    std::string kept = folder + "/kept.journal";
    {
        Loaded l;
        Load(l, file);
        TJournal journal(folder);
        journal.Open(real, l.identity);
        l.session.SetLog(&journal);
        f.made = Time([&] { script(l.session); }).wall;
        hash = LinesHash(l.data);
        position = l.session.Position();
        size = l.session.HistorySize();
        fs::copy_file(journal.JournalPath(), kept, fs::copy_options::overwrite_existing);
        journal.Close();
    }
    Loaded again;
    Load(again, file);
    TJournal writer(folder);
    writer.Open(real, again.identity);
    const TJournalInfo info = ReadJournal(kept);
    f.records = info.payloads.size();
    f.restored = Time([&] { RestoreFromJournal(info, again.session, writer); }).wall;
    f.same = LinesHash(again.data) == hash && again.session.Position() == position && again.session.HistorySize() == size;
    writer.Close();
    fs::remove(kept);
    return f;
}

// The same journal restored by the program at start: the record loaded
// with its windows, the changes made again with the windows listening.
// The time of that load against a load without a journal.
struct ProgramFigures {
    double load = 0, withRestore = 0, made = 0;
    bool same = false;
};

ProgramFigures InTheProgram(const std::string& file, const std::function<void(TEditSession&)>& script, bool timeMaking)
{
    bench::KeepJournalsApart();
    bench::QuietDialogs dialogs;
    dialogs.file = QString::fromStdString(file);
    SetDialogs(&dialogs);
    const QString path = QString::fromStdString(file);
    ProgramFigures f;
    uint64_t hash = 0;
    {
        auto program = std::make_unique<TProgram>();
        program->Windows.Open->show();
        f.load = Time([&] { program->Windows.Open->LoadFile(path); }).wall;
        if (timeMaking) {
            f.made = Time([&] { script(program->Session); }).wall;
        } else {
            program->Session.SetLog(nullptr);
            script(program->Session);  // its journal, written whole at the end
            program->Session.SetLog(program->Windows.Journal);
            program->Windows.Journal->Rewrite(program->Session);
        }
        hash = LinesHash(program->Data);
        program.reset();  // killed: the journal stays
    }
    {
        auto program = std::make_unique<TProgram>();
        program->Windows.Open->show();
        f.withRestore = Time([&] { program->Windows.Open->LoadFile(path, TRecovery::Restore); }).wall;
        f.same = LinesHash(program->Data) == hash;
        program->Windows.Journal->Close();
    }
    SetDialogs(nullptr);
    return f;
}

void SpeedOfTheSession(const std::string& file, const std::string& folder, int pairs)
{
    const auto deletions = [pairs](TEditSession& s) {
        s.Type(1, 1, "x");  // the undos stop short of the clean point: the journal keeps every one
        s.DeleteRows(2, s.Data().DataCount() - 1);
        for (int i = 0; i < pairs; ++i) {
            s.Undo();
            s.Redo();
        }
    };
    const auto typed = [](TEditSession& s) {
        const int channels = s.Data().ChannelCount(), n = s.Data().DataCount();
        for (int i = 0; i < 100000; ++i)
            s.Type(1 + i % channels, 1 + static_cast<int>((static_cast<int64_t>(i) * 7919) % n), "t" + std::to_string(i));
    };
    const struct {
        std::string name;
        std::function<void(TEditSession&)> script;
        bool madeInTheProgram;  // timed there too (the deletions would take the windows far longer)
    } scripts[] = {
        {"a deletion of all rows but two, undone and redone " + std::to_string(pairs) + " times", deletions, false},
        {"100,000 typed values", typed, true},
    };
    for (const auto& s : scripts) {
        const SessionFigures core = MadeThenRestored(file, folder, s.script);
        std::printf("%s: made by the session %.3f s, restored from its journal (%zu records) %.3f s%s\n", s.name.c_str(),
                    core.made, core.records, core.restored, core.same ? "" : " (DIFFERENT)");
    }
    // In the program the windows hear of every change made again.
    for (const auto& s : scripts) {
        const ProgramFigures p = InTheProgram(file, s.script, s.madeInTheProgram);
        std::printf("in the program, %s: the load %.3f s, with the restore %.3f s", s.name.c_str(), p.load, p.withRestore);
        if (s.madeInTheProgram) std::printf(", made by the program's session %.3f s", p.made);
        std::printf("%s\n", p.same ? "" : " (DIFFERENT)");
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const std::string file = bench::RecordFile(argc, argv);
    const std::string folder = "/tmp/trevalon-journal-bench-" + std::to_string(getpid());
    fs::create_directories(folder);
    std::printf("record: %s, %.1f MB; journals in %s\n", file.c_str(),
                static_cast<double>(fs::file_size(file)) / 1e6, folder.c_str());
    const std::string real = fs::canonical(file).string();
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 20000;
    if (argc > 3 && std::string(argv[3]) == "speed") {
        SpeedOfTheSession(file, folder, pairs);
        fs::remove_all(folder);
        return 0;
    }

    // Reading with the content hash beside reading without.
    const auto read = Paired(
        7,
        [&] {
            TMeasureSet fresh;
            TFileIdentity id;
            ReadRecord(file, fresh, {}, &id);
        },
        [&] {
            TMeasureSet fresh;
            ReadRecord(file, fresh);
        });
    std::printf("read with the content hash %.3f s (wall %.3f), without %.3f s (wall %.3f): ratio %.3f, wall %.3f"
                " (medians of 7 pairs; processor time, all cores)\n",
                read.a, read.aWall, read.b, read.bWall, read.ratio, read.wallRatio);

    {
    // A 100,000-value correction, journalled and not (two sessions on two
    // copies); each run is undone before the next.
    Loaded with, without;
    Load(with, file);
    Load(without, file);
    TJournal journal(folder);
    journal.Open(real, with.identity);
    with.session.SetLog(&journal);
    with.session.Type(3, 7, "start");  // the journal is written from here on
    without.session.Type(3, 7, "start");
    const auto correction = Paired(
        9,
        [&] {
            with.session.InterpolateRows(50, 200000, 300001);
            with.session.Undo();
        },
        [&] {
            without.session.InterpolateRows(50, 200000, 300001);
            without.session.Undo();
        });
    std::printf("100,000-value correction and its undo: journalled %.1f ms, not %.1f ms: ratio %.3f (median of 9 pairs)\n",
                correction.a * 1e3, correction.b * 1e3, correction.ratio);

    // Deletions of 500,000 rows: the bytes the journal grows by.
    const std::string jp = JournalPathFor(folder, real);
    auto grows = [&](const std::function<void()>& change) {
        const auto before = fs::file_size(jp);
        change();
        return static_cast<double>(fs::file_size(jp) - before);
    };
    const double range = grows([&] { with.session.DeleteRows(250001, 750000); });
    with.session.Undo();
    std::vector<int> scattered;
    for (int k = 2; k <= 1000000; k += 2) scattered.push_back(k);
    const double listed = grows([&] { with.session.RemoveListed(scattered); });
    std::printf("deletion of 500,000 rows journals %.0f bytes as a range, %.2f MB as 500,000 listed rows\n", range,
                listed / 1e6);
    with.session.Undo();

    // 10,000 changes made again from the journal.
    for (int i = 0; i < 10000; ++i) with.session.InterpolatePoint(1 + i % 100, 1000 + i * 50);
    const TJournalInfo info = ReadJournal(jp);
    Loaded again;
    Load(again, file);
    std::string why;
    int made = 0;
    const double replay = Time([&] { made = ReplayJournal(info, again.session, why); }).wall;
    std::printf("replay of %d changes from the journal: %.3f s%s\n", made, replay,
                LinesHash(again.data) == LinesHash(with.data) ? " (the record as it was)" : " (DIFFERENT)");
    journal.Close();
    }

    Kills(file, folder);
    SpeedOfTheSession(file, folder, pairs);
    fs::remove_all(folder);
    return 0;
}
