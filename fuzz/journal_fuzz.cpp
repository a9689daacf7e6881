// The journal as input: frames with checksums that hold around random
// operations (in range, beyond it, or bytes that are none), undos, redos
// and reasons (of any entry, any text), on random small records, through
// the reader and the replay.
// The replay ends as a replay of every record, undos and redos made one
// by one, ends. After each input the record saved reads back as the table
// shows,
// undoing everything gives the record as loaded, and the journal written
// anew from the replayed session replays to the same table, history and
// position. The input's raw bytes go through the reader (and a replay)
// too.
#include "FuzzInput.h"
#include "editor/Journal.h"

#include "FuzzCheck.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/JournalFormat.h"
#include "editor/Operations.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trevalon;

namespace {

using fuzz::Input;

// Texts as typed, and some the table refuses (a comma, CR, LF, byte 26):
// a replay must refuse them as the table does, or the record saved would
// read back otherwise.
const char* const kTexts[] = {"1", "2.5", "-3", "", "abc", "1e3", "0", "1000.1234", "x,y", "a\rb", "c\nd", "e\x1a"};

// Reasons as typed, and some no reason can be.
const char* const kReasons[] = {"センサー交換", "", " 前後に空白 ", "改\r\n行", "a\x07", "\xC0\xAF", "\xE2\x80\xAE", "\xF0\x9F\x98\x80"};

std::string Reason(Input& in)
{
    if (in.Below(4)) return kReasons[in.Below(static_cast<int>(std::size(kReasons)))];
    std::string raw;
    for (int i = in.Below(12); i > 0; --i) raw += static_cast<char>(in.Byte());
    return raw;
}

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/trevalon-journal-fuzz-") + std::to_string(::getpid());
        std::filesystem::create_directories(d + "/state");
        std::filesystem::permissions(d + "/state", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        return d;
    }();
    return dir;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::vector<std::string> Lines(const TMeasureSet& set)
{
    std::vector<std::string> out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

// C channels, N data of texts, CR LF.
std::string RecordBytes(Input& in)
{
    const int channels = 1 + in.Below(4);
    const int n = 1 + in.Below(14);
    std::string out;
    for (int line = 0; line < 4; ++line) {
        for (int c = 1; c <= channels; ++c) out += (c > 1 ? "," : "") + std::string(1, static_cast<char>('a' + line)) + std::to_string(c);
        out += "\r\n";
    }
    for (int k = 1; k <= n; ++k) {
        for (int c = 1; c <= channels; ++c) out += (c > 1 ? "," : "") + std::to_string((k * 37 + c * 11) % 50) + ".5";
        out += "\r\n";
    }
    return out;
}

// A number near the record's range, or far beyond it.
int Near(Input& in, int n)
{
    switch (in.Below(16)) {
    case 0: return INT32_MAX;
    case 1: return INT32_MIN;
    case 2: return -1 - in.Below(3);
    default: return in.Below(n + 3);
    }
}

std::vector<int> Numbers(Input& in, int n)
{
    std::vector<int> numbers;
    for (int i = in.Below(6); i >= 0; --i) numbers.push_back(Near(in, n));
    return numbers;
}

// An operation for a record of that shape: any kind, any numbers, or bytes
// that are none.
std::string Operation(Input& in, int channels, int n)
{
    const int c = in.Below(8) ? 1 + in.Below(channels) : Near(in, channels);
    switch (in.Below(10)) {
    case 0: return op::Typed(c, Near(in, n), kTexts[in.Below(static_cast<int>(std::size(kTexts)))]);
    case 1: return op::Point(c, Near(in, n));
    case 2: return op::Rows(c, Near(in, n), Near(in, n));
    case 3: return op::Addition(c, Near(in, n), Near(in, n), kTexts[in.Below(8)], in.Below(2));
    case 4: {
        TRevertBuffer record;
        record.channel = c;
        record.firstData = Near(in, n);
        record.values.resize(static_cast<size_t>(in.Below(4)), 1.25f);
        record.count = static_cast<int>(record.values.size());
        record.ready = true;
        return op::Revert(record);
    }
    case 5: return op::DeleteRows(Near(in, n), Near(in, n));
    case 6: return op::RemoveListed(Numbers(in, n));
    case 7: return op::Spikes(c, Numbers(in, n));
    default: {
        std::string raw;
        for (int i = 1 + in.Below(12); i > 0; --i) raw += static_cast<char>(in.Byte());
        return raw;
    }
    }
}

struct Loaded {
    TMeasureSet data;
    TEditSession session{data};
    explicit Loaded(const std::string& record)
    {
        TMeasureSet fresh;
        ReadRecord(record, fresh);
        session.TakeRecord(std::move(fresh));
    }
};

void CheckSameHistory(const TEditSession& a, const TEditSession& b, const char* why)
{
    FUZZ_CHECK(Lines(a.Data()) == Lines(b.Data()), why);
    FUZZ_CHECK(a.Position() == b.Position(), why);
    FUZZ_CHECK(a.HistorySize() == b.HistorySize(), why);
    for (int i = 0; i < a.HistorySize(); ++i) {
        const THistoryInfo x = a.Entry(i), y = b.Entry(i);
        FUZZ_CHECK(x.kind == y.kind && x.channel == y.channel && x.first == y.first && x.last == y.last &&
                       x.count == y.count && x.time == y.time,
                   why);
        FUZZ_CHECK(a.EntryOp(i) == b.EntryOp(i), why);
        FUZZ_CHECK(a.EntryReason(i) == b.EntryReason(i), why);
    }
}

// The journal made again one record at a time, every undo and redo made:
// what the replay (which skips those that cancel) must match.
void ReplayEach(const TJournalInfo& info, TEditSession& session)
{
    for (size_t i = 0; i < info.payloads.size(); ++i) {
        const std::string& p = info.payloads[i];
        if (p[0] == 'N') {
            const int64_t entry = int64_t{journal::ReasonEntry(p)} - session.DroppedEntries();
            if (entry < 0) continue;
            if (entry >= session.HistorySize()) return;
            try {
                session.SetReason(static_cast<int>(entry), journal::ReasonText(p));
            } catch (const std::exception&) {
                return;
            }
            continue;
        }
        if (p[0] != 'E') {
            if (p[0] == 'U' ? !session.CanUndo() : !session.CanRedo()) return;
            p[0] == 'U' ? session.Undo() : session.Redo();
            continue;
        }
        const int64_t before = session.DroppedEntries() + session.Position();
        try {
            op::Replay(session, std::string_view(p).substr(1));
        } catch (const std::exception&) {
            return;
        }
        if (session.DroppedEntries() + session.Position() != before + 1) return;
        session.SetEntryTime(session.Position() - 1, info.times[i]);
    }
}

// The input's bytes as a journal: read, and replayed on the record.
void Raw(const uint8_t* data, size_t size, const std::string& record)
{
    const std::string path = Folder() + "/raw.journal";
    WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    try {
        const TJournalInfo info = ReadJournal(path);
        FUZZ_CHECK(info.payloads.size() == info.times.size(), "a change without its time");
        FUZZ_CHECK(info.done >= 0 && static_cast<size_t>(info.done) <= info.payloads.size(), "more done than made");
        Loaded l(record);
        std::string why;
        const int made = ReplayJournal(info, l.session, why);
        FUZZ_CHECK(made >= 0 && static_cast<size_t>(made) <= info.payloads.size(), "more made than read");
    } catch (const JournalError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    const std::string record = Folder() + "/record.csv";
    WriteFile(record, RecordBytes(in));
    TFileIdentity identity;
    {
        TMeasureSet fresh;
        ReadRecord(record, fresh, {}, &identity);
    }
    Raw(data, size, record);

    // The journal of a run that died: its changes, undos and redos.
    std::string bytes;
    journal::Frame(bytes, journal::HeaderPayload(record, identity, 1000));
    const size_t header = bytes.size();
    {
        Loaded shape(record);
        const int channels = shape.data.ChannelCount(), n = shape.data.DataCount();
        for (int i = 0; in.More() && i < 60; ++i) {
            const int kind = in.Below(9);
            const std::string payload =
                kind < 2   ? journal::ChangePayload('U', 2000 + i)
                : kind < 4 ? journal::ChangePayload('R', 2000 + i)
                : kind < 8 ? journal::ChangePayload('E', 2000 + i, Operation(in, channels, n))
                           : journal::ReasonPayload(2000 + i, static_cast<uint32_t>(Near(in, 6)), Reason(in));
            journal::Frame(bytes, payload);
        }
    }
    if (in.Below(8) == 0 && bytes.size() > header + 8) bytes.resize(bytes.size() - 1 - static_cast<size_t>(in.Below(8)));  // torn
    const std::string folder = Folder() + "/state";
    TJournal writer(folder);
    const std::string left = JournalPathFor(folder, identity);
    WriteFile(left, bytes);
    const TJournalInfo info = ReadJournal(left);  // its header holds: it reads
    FUZZ_CHECK(info.recordPath == record && info.identity == identity, "the header reads otherwise");

    // Restored as the program restores it.
    Loaded restored(record);
    const std::vector<std::string> loaded = Lines(restored.data);
    FUZZ_CHECK(writer.Open(record, identity) == TJournal::OpenResult::Opened, "the record's lock is not taken");
    restored.session.SetLog(&writer);
    const TRestoreResult result = RestoreFromJournal(info, restored.session, writer);
    FUZZ_CHECK(!result.cancelled, "cancelled without being asked");
    if (!result.keptAs.empty()) std::filesystem::remove(result.keptAs);
    {
        Loaded each(record);
        ReplayEach(info, each.session);
        CheckSameHistory(restored.session, each.session, "the replay ends otherwise than every step made");
        const TRevertBuffer &a = restored.session.RevertBuffer(), &b = each.session.RevertBuffer();
        FUZZ_CHECK(a.ready == b.ready && a.channel == b.channel && a.firstData == b.firstData && a.values == b.values,
                   "\"戻す\" is left otherwise than every step made leaves it");
    }

    // The record saved reads back as the table shows.
    {
        const std::string saved = WriteRecord(Folder() + "/saved.csv", restored.data);
        TMeasureSet back;
        ReadRecord(saved, back);
        FUZZ_CHECK(Lines(back) == Lines(restored.data), "the record saved reads back otherwise than the table");
    }
    // The journal written anew replays to the same session.
    if (restored.data.Modified()) {
        FUZZ_CHECK(writer.Writing(), "no journal written anew");
        const TJournalInfo again = ReadJournal(writer.JournalPath());
        Loaded replayed(record);
        std::string why;
        const int made = ReplayJournal(again, replayed.session, why);
        FUZZ_CHECK(static_cast<size_t>(made) == again.payloads.size(), "the journal written anew does not replay whole");
        CheckSameHistory(replayed.session, restored.session, "the journal written anew replays otherwise");
    }
    // Everything undone: the record as loaded.
    if (restored.session.DroppedEntries() == 0) {
        restored.session.GoTo(0);
        FUZZ_CHECK(Lines(restored.data) == loaded, "undoing everything does not give the record as loaded");
    }
    writer.Close();
    return 0;
}
