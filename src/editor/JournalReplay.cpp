// The changes of a journal made again.
#include "Journal.h"

#include "editor/History.h"
#include "editor/JournalFormat.h"
#include "editor/JournalTexts.h"
#include "editor/Operations.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace trevalon {

namespace {

namespace text = journal_text;

// A replay that stops: where and why.
struct Stopped {
    size_t record;  // 0-based in the journal's payloads
    std::string why;
};

std::string TitleOf(std::string_view payload)
{
    if (payload[0] == 'U') return text::kUndo;
    if (payload[0] == 'R') return text::kRedo;
    if (payload[0] == 'N') return text::kReason;
    try {
        return KindName(op::KindOf(payload.substr(1)));
    } catch (const OperationError&) {
        return text::kUnknownChange;
    }
}

// Makes the journal's records in order. A run of undos and redos moves
// only the position of the history, and its entries stay as they are, so
// it is made as the steps it comes to: an undo and a redo that cancel are
// not made (a deletion of a million rows undone and redone thousands of
// times costs nothing).
class Replay {
public:
    static constexpr size_t kReportEvery = 1024;  // records, at the most, between two reports

    Replay(const TJournalInfo& journal, TEditSession& session, const ReadProgress& progress)
        : journal_(journal), session_(session), progress_(progress)
    {
    }

    // Returns the records made; throws Stopped, or nothing on cancel.
    size_t Run()
    {
        const size_t n = journal_.payloads.size();
        auto reported = std::chrono::steady_clock::now() - std::chrono::hours(1);
        size_t reportedAt = 0;
        for (size_t i = 0; i < n; ++i) {
            if (progress_) {
                // Now and then: a report lets the windows repaint.
                const auto now = std::chrono::steady_clock::now();
                if (now - reported >= std::chrono::milliseconds(50) || i - reportedAt >= kReportEvery) {
                    reported = now;
                    reportedAt = i;
                    if (!progress_(i, n)) {
                        cancelled_ = true;
                        return i;
                    }
                }
            }
            const std::string& p = journal_.payloads[i];
            if (p[0] == 'U' || p[0] == 'R') {
                Step(i, p[0] == 'U');
            } else if (p[0] == 'N') {
                Reason(i);
            } else {
                Settle();
                Make(i);
            }
        }
        Settle();
        return n;
    }
    bool Cancelled() const { return cancelled_; }

private:
    void Step(size_t i, bool undo)
    {
        const int at = session_.Position() + pending_;
        if (undo ? at == 0 : at == session_.HistorySize()) {
            Settle();
            throw Stopped{i, undo ? text::kNothingToUndo : text::kNothingToRedo};
        }
        const int entry = undo ? at - 1 : at;
        lowest_ = std::min(lowest_, entry);
        highest_ = std::max(highest_, entry);
        pending_ += undo ? -1 : 1;
    }

    // The run of undos and redos so far, made as the steps it comes to.
    void Settle()
    {
        if (highest_ < 0) return;
        // "戻す" goes as a step over these entries would have dropped it.
        const TRevertBuffer& restore = session_.RevertBuffer();
        for (int e = lowest_; e <= highest_; ++e) {
            const THistoryInfo info = session_.Entry(e);
            if (info.channel == 0 || info.channel == restore.channel) {
                session_.DropRevertBuffer();
                break;
            }
        }
        session_.GoTo(session_.Position() + pending_);
        pending_ = 0;
        lowest_ = INT32_MAX;
        highest_ = -1;
    }

    // A reason needs no step settled: the entries undone are there still.
    void Reason(size_t i)
    {
        const std::string_view p = journal_.payloads[i];
        const int64_t entry = int64_t{journal::ReasonEntry(p)} - session_.DroppedEntries();
        if (entry < 0) return;  // dropped by the bound on the way, as it was when written
        std::string why;
        if (entry >= session_.HistorySize()) {
            why = text::kNoReasonEntry;
        } else {
            try {
                session_.SetReason(static_cast<int>(entry), journal::ReasonText(p));
                return;
            } catch (const std::exception& e) {
                why = e.what();
            }
        }
        // Stopped here, with the steps before it made.
        Settle();
        throw Stopped{i, why};
    }

    void Make(size_t i)
    {
        const std::string& p = journal_.payloads[i];
        const int64_t before = session_.DroppedEntries() + session_.Position();
        try {
            op::Replay(session_, std::string_view(p).substr(1));
        } catch (const std::exception& e) {
            throw Stopped{i, e.what()};
        }
        // Made as when it was journalled: one new entry, with its own time.
        if (session_.DroppedEntries() + session_.Position() != before + 1) throw Stopped{i, text::kNoEntry};
        session_.SetEntryTime(session_.Position() - 1, journal_.times[i]);
    }

    const TJournalInfo& journal_;
    TEditSession& session_;
    ReadProgress progress_;
    int pending_ = 0;  // steps of the run: redos less undos
    int lowest_ = INT32_MAX, highest_ = -1;  // the entries it stepped over
    bool cancelled_ = false;
};

// The change (as the journal counts them) of record i.
int ChangeNumber(const TJournalInfo& journal, size_t i)
{
    const auto changes = std::count_if(journal.payloads.begin(), journal.payloads.begin() + static_cast<long>(i),
                                       [](const std::string& p) { return p[0] == 'E'; });
    return static_cast<int>(changes) + (journal.payloads[i][0] == 'E');
}

}  // namespace

int ReplayJournal(const TJournalInfo& journal, TEditSession& session, std::string& why)
{
    Replay replay(journal, session, {});
    try {
        return static_cast<int>(replay.Run());
    } catch (const Stopped& s) {
        why = s.why;
        return static_cast<int>(s.record);
    }
}

TRestoreResult RestoreFromJournal(const TJournalInfo& journal, TEditSession& session, TJournal& writer,
                                  const ReadProgress& progress)
{
    TRestoreResult result;
    const int64_t start = session.DroppedEntries() + session.Position();
    session.SetLog(nullptr);  // the changes are written down again below, whole
    struct LogBack {
        TEditSession& session;
        TJournal& writer;
        ~LogBack() { session.SetLog(&writer); }
    } back{session, writer};
    Replay replay(journal, session, progress);
    try {
        result.made = static_cast<int>(replay.Run());
    } catch (const Stopped& s) {
        result.made = static_cast<int>(s.record);
        result.failedChange = std::max(1, ChangeNumber(journal, s.record));
        result.failedTitle = TitleOf(journal.payloads[s.record]);
        result.why = s.why;
    }
    if (replay.Cancelled()) {
        // Opened without the changes: those the bound dropped on the way
        // cannot be taken back.
        result.cancelled = true;
        session.GoTo(0);
        result.leftMade = static_cast<int>(session.DroppedEntries() + session.Position() - start);
    }
    session.SetLog(&writer);
    // A journal not made again whole is kept as it was, beside the new one.
    if (!result.Whole() || journal.damagedAt > 0) {
        try {
            result.keptAs = KeepAside(journal.path);
        } catch (const JournalError&) {
        }
    }
    if (!result.cancelled) writer.Rewrite(session);
    return result;
}

}  // namespace trevalon
