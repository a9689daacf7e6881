// The edit session under random sequences of every change and of undo,
// redo and jumps through the history, on random small records read from a
// file, checked after each step against a plain model: rows of texts, each
// row with the identity of its sample, and the states the history passed
// through. Undoing everything gives the record as loaded byte for byte,
// redoing everything the last state; a record written and read back equals
// the table. Big typed texts drive the edit arena past its compaction
// threshold, and a history bound of 16 KiB makes the oldest entries go, so
// the clean point is followed across drops. Groups of changes are one
// entry; a change that writes only what is there is none. At the end every
// sealed operation kept is made again on the record read anew and must
// give the same table.
#include "FuzzInput.h"
#include "editor/EditSession.h"

#include "FuzzCheck.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/Corrections.h"
#include "editor/Operations.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trevalon;

namespace {

struct Row {
    int id;  // the sample's identity: its data number as loaded
    std::vector<std::string> texts;
};
using State = std::vector<Row>;

using fuzz::Input;

const char* const kTexts[] = {"1", "2.5", "-3", "", "abc", " 12.5 ", "1e3", "0", "1000.1234", "-0.0001", "7"};

std::string Text(Input& in) { return kTexts[in.Below(static_cast<int>(std::size(kTexts)))]; }

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/trevalon-session-fuzz-") + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::vector<std::string> Lines(const TMeasureSet& set)
{
    std::vector<std::string> out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

std::vector<std::string> Lines(const State& state)
{
    std::vector<std::string> out;
    for (const Row& r : state) {
        std::string line;
        for (size_t c = 0; c < r.texts.size(); ++c) line += (c ? "," : "") + r.texts[c];
        out.push_back(line);
    }
    return out;
}

// The record: C channels, N data, some lines short (their fields carried
// from the line before), LF or CR LF.
std::string RecordBytes(Input& in, int& channels)
{
    channels = 1 + in.Below(4);
    const int n = 1 + in.Below(14);
    const std::string end = in.Below(2) ? "\r\n" : "\n";
    std::string out;
    for (int line = 0; line < 4; ++line) {
        for (int c = 1; c <= channels; ++c) out += (c > 1 ? "," : "") + std::string(1, static_cast<char>('a' + line)) + std::to_string(c);
        out += end;
    }
    for (int k = 1; k <= n; ++k) {
        const int fields = in.Below(5) == 0 ? 1 + in.Below(channels) : channels;
        for (int c = 1; c <= fields; ++c) out += (c > 1 ? "," : "") + Text(in);
        out += end;
    }
    return out;
}

int Find(const State& s, int id)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].id == id) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    int channels = 0;
    TMeasureSet set;
    TEditSession session(set, size_t{16} << 10);
    const std::string path = Folder() + "/record.csv";
    State now;
    std::vector<State> states;  // the state after each entry; [0]: before any
    int position = 0;
    int picked = 0;             // the picked sample's id; 0: none
    int dropped = 0;
    int clean = 0;              // the state the file holds; -1: none left
    bool forced = false;        // marked modified without a change
    bool grouping = false;      // changes join the group begun
    // A record read from a file becomes the record (also while the history
    // of the one before holds deleted rows). The model starts as it was
    // read (the reader is checked elsewhere); from here on it is worked
    // out alone.
    auto load = [&] {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            const std::string bytes = RecordBytes(in, channels);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        TMeasureSet fresh;
        ReadRecord(path, fresh);
        session.TakeRecord(std::move(fresh));
        FUZZ_CHECK(set.ChannelCount() == channels, "the record read has other channels");
        now.clear();
        for (int k = 1; k <= set.DataCount(); ++k) {
            Row r{k, {}};
            for (int c = 1; c <= channels; ++c) r.texts.emplace_back(set.ValueText(c, k));
            now.push_back(std::move(r));
        }
        states = {now};
        position = picked = dropped = clean = 0;
        forced = false;
    };
    load();

    // A change the model worked out: an entry when it changed anything (in
    // a group: the group's state so far).
    bool groupChanged = false;  // a change of the group changed something
    auto push = [&](State next) {
        states.resize(static_cast<size_t>(position) + 1);
        states.push_back(std::move(next));
        if (clean > position) clean = -1;
        ++position;
        const int nowDropped = session.DroppedEntries();
        if (nowDropped > dropped) {
            const int d = nowDropped - dropped;
            states.erase(states.begin(), states.begin() + d);
            position -= d;
            clean = clean >= d ? clean - d : -1;
            dropped = nowDropped;
        }
        now = states[static_cast<size_t>(position)];
    };
    auto made = [&](State next) {
        if (next.size() == now.size() && Lines(next) == Lines(now)) return;  // nothing written: no entry
        if (!grouping) {
            push(std::move(next));
            return;
        }
        groupChanged = true;
        now = std::move(next);
        // A sample the group took out ends the pick, even if the group is
        // then taken back (as an undo does).
        if (picked && Find(now, picked) == 0) picked = 0;
    };
    // base with the texts the session wrote into data first..last of channel c.
    auto taken = [&](State next, int c, int first, int last) {
        for (int k = first; k <= last; ++k) {
            const std::string text(set.ValueText(c, k));
            FUZZ_CHECK(text.find('.') != std::string::npos, "a correction wrote no four-decimal text");
            next[static_cast<size_t>(k - 1)].texts[static_cast<size_t>(c - 1)] = text;
        }
        return next;
    };
    auto check = [&](const char* step) {
        FUZZ_CHECK(set.DataCount() == static_cast<int>(now.size()), step);
        for (int k = 1; k <= set.DataCount(); ++k) {
            for (int c = 1; c <= channels; ++c)
                FUZZ_CHECK(set.ValueText(c, k) == now[static_cast<size_t>(k - 1)].texts[static_cast<size_t>(c - 1)], step);
        }
        FUZZ_CHECK(session.Position() == position, step);
        FUZZ_CHECK(session.HistorySize() + 1 == static_cast<int>(states.size()), step);
        const int expected = picked ? Find(now, picked) : 0;
        FUZZ_CHECK(session.PickedData() == expected, "the pick is not on its sample");
        if (picked && expected == 0) picked = 0;  // its sample went: the pick ended for good
        FUZZ_CHECK(session.CleanPosition() == clean, "the clean point is elsewhere");
        FUZZ_CHECK(set.Modified() == (forced || position != clean), "the modified flag is wrong");
    };

    // The changes, each worked out on the model as well; in a group too.
    auto change = [&](int op) {
        const int n = set.DataCount();
        const int c = 1 + in.Below(channels);
        const int a = 1 + in.Below(n + 1);
        const int b = a + in.Below(6);
        switch (op) {
        case 0:
        case 1: {  // a typed value; a long one fills the arena, which is compacted
            if (n == 0) break;
            const std::string text = op == 0 ? Text(in)
                                             : std::string(size_t{1} << (9 + in.Below(6)), static_cast<char>('A' + in.Below(26)));
            const int k = a > n ? n : a;
            session.Type(c, k, text);
            State next = now;
            next[static_cast<size_t>(k - 1)].texts[static_cast<size_t>(c - 1)] = text;
            made(std::move(next));
            break;
        }
        case 2:
            session.InterpolatePoint(c, a);
            made(taken(now, c, a, a));
            break;
        case 3:
            session.InterpolateRows(c, a, b);
            made(taken(now, c, a + 1, b - 1));
            break;
        case 4:
            session.AddConstant(c, a, b, Text(in), in.Below(2));
            made(taken(now, c, a, b));
            break;
        case 5: {
            const TRevertBuffer buffer = session.RevertBuffer();
            if (!session.Revert(c)) break;
            made(taken(now, c, buffer.firstData, buffer.firstData + buffer.count - 1));
            break;
        }
        case 6: {  // rows deleted
            session.DeleteRows(a, std::min(b, n));
            State next = now;
            next.erase(next.begin() + (a - 1), next.begin() + std::min(b, n));
            made(std::move(next));
            break;
        }
        case 7: {  // listed rows removed
            std::vector<int> numbers;
            for (int i = in.Below(5); i >= 0; --i) numbers.push_back(in.Below(n + 2));
            const int before = set.DataCount();
            session.RemoveListed(numbers);
            if (set.DataCount() == before) {
                forced = true;  // marked as a removal is, nothing removed
                break;
            }
            State next;
            for (int k = 1; k <= n; ++k)
                if (std::find(numbers.begin(), numbers.end(), k) == numbers.end()) next.push_back(now[static_cast<size_t>(k - 1)]);
            made(std::move(next));
            break;
        }
        case 8: {  // gaps filled: those between the ends of each
            std::vector<TGapEnds> gaps;
            for (int i = in.Below(3); i >= 0; --i) {
                const int before = in.Below(n + 1);
                gaps.push_back({before, before + 2 + in.Below(4)});
            }
            session.FillGaps(c, gaps);
            State next = now;
            for (const TGapEnds& g : gaps) next = taken(std::move(next), c, g.before + 1, g.after - 1);
            made(std::move(next));
            break;
        }
        case 9: {  // spikes repaired: every listed run away from the ends
            std::vector<int> numbers;
            for (int i = in.Below(5); i >= 0; --i) numbers.push_back(in.Below(n + 2));
            session.RepairSpikes(c, numbers);
            std::sort(numbers.begin(), numbers.end());
            State next = now;
            for (const int k : numbers) {
                if (k < 1 || k > n) continue;
                int first = k, last = k;
                while (std::binary_search(numbers.begin(), numbers.end(), first - 1)) --first;
                while (std::binary_search(numbers.begin(), numbers.end(), last + 1)) ++last;
                // A run at the ends or beside a cell without a number is left.
                const auto number = [&](int d) {
                    double v = 0;
                    return TryStrictNumber(now[static_cast<size_t>(d - 1)].texts[static_cast<size_t>(c - 1)], v);
                };
                if (first > 1 && last < n && number(first - 1) && number(last + 1))
                    next = taken(std::move(next), c, k, k);
            }
            made(std::move(next));
            break;
        }
        }
    };

    for (int steps = 0; in.More() && steps < 400; ++steps) {
        const int op = in.Below(16);
        static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
        if (trace) std::fprintf(stderr, "op %d n %d pos %d/%d dropped %d\n", op, set.DataCount(), position, session.Position(), dropped);
        const State before = now;
        try {
            switch (op) {
            case 10:
                session.Undo();
                if (position > 0) now = states[static_cast<size_t>(--position)];
                break;
            case 11:
                session.Redo();
                if (position + 1 < static_cast<int>(states.size())) now = states[static_cast<size_t>(++position)];
                break;
            case 12: {
                const int to = in.Below(static_cast<int>(states.size()));
                session.GoTo(to);
                position = to;
                now = states[static_cast<size_t>(position)];
                break;
            }
            case 13: {  // a pick, as the graph gives it, or a save, or another record
                const int what = in.Below(3);
                const int n = set.DataCount();
                if (what == 0 && n > 0) {
                    const int k = 1 + in.Below(n);
                    session.Pick(1 + in.Below(channels), k);
                    picked = now[static_cast<size_t>(k - 1)].id;
                } else if (what == 1) {
                    // Written and read back; a save marks the point clean.
                    const std::string written = WriteRecord(Folder() + "/saved.csv", set);
                    TMeasureSet back;
                    ReadRecord(written, back);
                    FUZZ_CHECK(Lines(back) == Lines(set), "the record written reads back otherwise");
                    if (in.Below(2)) {
                        session.Saved();
                        clean = position;
                        forced = false;
                    }
                } else if (what == 2) {
                    load();
                }
                break;
            }
            case 14:
            case 15: {  // several changes as one entry; refused, none of them
                grouping = true;
                groupChanged = false;
                try {
                    TChangeGroup group(session, "g");
                    for (int i = 1 + in.Below(3); i >= 0; --i) change(in.Below(10));
                    group.End();
                } catch (...) {
                    grouping = false;
                    now = before;
                    throw;
                }
                grouping = false;
                State next = now;
                now = before;
                if (groupChanged) push(std::move(next));  // one entry, even where its changes cancel out
                break;
            }
            default:
                change(op);
                break;
            }
        } catch (const CorrectionRefused&) {
            now = before;
        } catch (const ConversionError&) {
            now = before;
        }
        check("a step left the record otherwise than the model");
    }
    if (dropped == 0) {
        // Every kept operation made again on the record read anew.
        TMeasureSet again;
        TEditSession replayed(again);
        TMeasureSet fresh;
        ReadRecord(path, fresh);
        replayed.TakeRecord(std::move(fresh));
        for (int i = 0; i < session.HistorySize(); ++i) op::Replay(replayed, session.EntryOp(i));
        replayed.GoTo(session.Position());
        FUZZ_CHECK(Lines(again) == Lines(set), "the operations made again give another table");
        session.GoTo(0);
        FUZZ_CHECK(Lines(set) == Lines(states.front()), "undoing everything does not give the record as loaded");
    }
    session.GoTo(session.HistorySize());
    FUZZ_CHECK(Lines(set) == Lines(states.back()), "redoing everything does not give the last state");
    return 0;
}
