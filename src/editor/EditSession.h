#pragma once
// The one edit session of a run: every change of the record goes through
// it. It owns the history of changes and the clean point, the pick (the
// sample picked on the graph, which follows it when other rows go) and the
// revert buffer of "戻す", keeps the data set's modified flag, and tells
// its listeners what changed, so that no window keeps a copy of any of it.
//
// A change that would write only the texts already there changes nothing:
// no entry, no mark, no notice, and the revert buffer stays (an
// interpolation of a sample already interpolated, a constant of 0 over
// four-decimal texts, a spike repair or gap fill that writes what is
// there). One that rewrites a text in its four-decimal form ("1" as
// "1.0000") is a change.

#include "data/Record.h"
#include "editor/EditorState.h"
#include "editor/History.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <optional>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;
struct TCorrection;

// A change of the record, as the listeners hear of it. A group is heard
// of change by change, as its members are made, undone or redone.
struct TChange {
    enum class Cause { Made, Undone, Redone, Loaded };
    Cause cause = Cause::Made;
    EditKind kind = EditKind::Typed;  // not meaningful for Loaded
    int channel = 0;                  // a value change: its channel
    int first = 0, last = 0;          // and the data written
    TRowChange rows;                  // a row change
    // (AfterChange only) the change failed part way or before it began:
    // the record must be read anew.
    bool failed = false;
};

// What happened to the pick.
enum class TPickEvent {
    Picked,      // a pick found a sample: the "補　間" buttons go on
    Missed,      // a pick found nothing: they go off, the pick stays
    Disarmed,    // the picked sample was interpolated: off, the pick stays
    Renumbered,  // rows before it went or came back: same sample, new number
    Removed,     // its sample was deleted: the pick ends, the buttons go off
    Loaded,      // another record: no pick, edit channel 0, the buttons off
};

class IEditListener {
public:
    virtual ~IEditListener() = default;
    // Around every change of the record's values or rows, made, undone,
    // redone or loaded.
    virtual void BeforeChange(const TChange&) {}
    virtual void AfterChange(const TChange&) {}
    // The modified flag has been set or cleared as the mark says.
    virtual void Marked(TMark) {}
    virtual void PickChanged(TPickEvent) {}
    // The history or the revert buffer changed.
    virtual void HistoryChanged() {}
};

class TEditSession;

namespace detail {
// A callable handed down for the length of one call, neither copied nor
// kept (no allocation, unlike std::function).
template <typename Signature>
class FunctionRef;
template <typename R, typename... A>
class FunctionRef<R(A...)> {
public:
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
    FunctionRef(F&& f)  // NOLINT: made from any callable, as std::function is
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); })
    {
    }
    R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

private:
    void* object_;
    R (*call_)(void*, A...);
};
}  // namespace detail

// A listener's hearing of the session, for as long as the handle lives
// (its owner's member: the subscription ends with it). Ending while the
// listener is being told is safe; a session gone first ends it too.
class [[nodiscard]] TSubscription {
public:
    TSubscription() = default;
    TSubscription(TSubscription&& other) noexcept;
    TSubscription& operator=(TSubscription&& other) noexcept;
    ~TSubscription() { End(); }
    void End();

    struct Listeners;  // the session's list

private:
    friend class TEditSession;
    TSubscription(const std::shared_ptr<Listeners>& list, IEditListener* listener);
    std::weak_ptr<Listeners> list_;
    IEditListener* listener_ = nullptr;
};

// Where the session writes down each change, before anyone is told of it
// (the crash journal). A group is written down once, when it ends.
class IChangeLog {
public:
    virtual ~IChangeLog() = default;
    // A change was made (the entry before Position()), undone or redone.
    virtual void Changed(const TEditSession& session, TChange::Cause cause) = 0;
    // The record is as the file holds: saved (file and identity given), or
    // undone or redone back to the saved point (none given).
    virtual void Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity) = 0;
    // The reason of entry i was set (no change of the record).
    virtual void Reasoned(const TEditSession& /*session*/, int /*i*/) {}
};

class TEditSession {
public:
    static constexpr size_t kDefaultBound = size_t{512} << 20;

    explicit TEditSession(TMeasureSet& data, size_t historyBound = kDefaultBound);
    ~TEditSession();
    TEditSession(const TEditSession&) = delete;
    TEditSession& operator=(const TEditSession&) = delete;

    // The log written before every change is shown (nullptr: none).
    void SetLog(IChangeLog* log) { log_ = log; }
    TMeasureSet& Data() { return data_; }
    const TMeasureSet& Data() const { return data_; }
    // The listener hears of every change until the handle goes.
    TSubscription Subscribe(IEditListener* listener);
    // The same by hand, for the windows not yet holding a handle.
    void AddListener(IEditListener* listener);
    void RemoveListener(IEditListener* listener);

    // A record read into fresh becomes the record: an empty history, clean,
    // no pick, edit channel 0, no revert buffer. The file name and the
    // flags of the data set are the caller's. A group not ended is dropped.
    void TakeRecord(TMeasureSet&& fresh);

    // --- The pick
    int PickedData() const { return pickedData_; }  // 0: none
    int EditChannel() const { return editChannel_; }
    // A pick found a sample and it has not been interpolated since (nor the
    // pick missed or its sample gone): what the clicked-point window's and
    // the main window's "補　間" buttons show.
    bool PickArmed() const { return armed_; }
    // A pick that found data k of the channel. Another channel than the
    // edit channel drops the revert buffer.
    void Pick(int channel, int k);
    // A pick that found nothing (Missed), or an interpolation of the pick
    // (Disarmed): the buttons go off, the pick stays.
    void Disarm(TPickEvent why = TPickEvent::Disarmed);

    // --- Changes: each is one history entry (or a member of the group
    // begun) and marks the record. A refusal (CorrectionRefused), a
    // conversion error or a text a cell cannot hold (std::invalid_argument,
    // worded as CellTextProblem does) leaves everything as it was. A typed
    // text equal to the cell's is no change.
    void Type(int channel, int k, std::string_view text);
    // The single-point interpolation of data k; of the picked sample, it
    // disarms the pick (Disarmed), also when it wrote nothing new.
    void InterpolatePoint(int channel, int k);
    void InterpolateRows(int channel, int before, int after);
    float AddConstant(int channel, int first, int last, std::string_view constantText, bool automatic);
    // "戻す": writes the revert buffer back when it belongs to this channel
    // and to rows that exist; true then (also when its texts were there
    // already, which is no entry). The buffer is dropped either way.
    bool Revert(int channel);
    // "戻す" of the given buffer (a change made again from the journal).
    bool RevertWith(const TRevertBuffer& buffer);
    bool Restore(int channel) { return Revert(channel); }                   // old name, goes after the merge
    bool RestoreFrom(const TRevertBuffer& buffer) { return RevertWith(buffer); }  // old name, goes after the merge
    void DeleteRows(int first, int last);
    // The listed data numbers (outside 1..N and repeats ignored) removed;
    // returns the new data count. settings: what the listing was found
    // with, for the entry's words.
    int RemoveListed(std::vector<int> numbers, const TRunSettings& settings = {});
    // Every run of the listed data numbers (consecutive numbers form a run)
    // interpolated from the nearest samples not listed, as one entry: a lone
    // sample as single-point interpolation, a run as range interpolation.
    // Runs touching data 1 or N, or beside a cell that holds no number (a
    // gap the spike test stepped over), stay as they are. Nothing is written
    // when a neighbour is refused.
    struct SpikeRepair {
        int repaired = 0;  // samples written
        int refused = 0;   // samples left: at the ends or beside a gap
    };
    SpikeRepair RepairSpikes(int channel, std::vector<int> numbers, const TSpikeSettings& settings = {});
    // "欠測補間": each gap (data before + 1 .. after − 1) filled by the range
    // interpolation between data before and after, as one entry; returns
    // the values written. Gaps in any order, none overlapping another (they
    // may share an end); all checked and planned before anything is
    // written (a refusal or conversion error: nothing). longest: the
    // longest gap the finder filled, for the entry's words.
    int FillGaps(int channel, std::vector<TGapEnds> gaps, int longest = 0);
    // Marks the record modified without a change.
    void MarkModified();

    // --- Groups: the changes made between BeginGroup and EndGroup are one
    // history entry named title, undone and redone whole, journalled as
    // one operation; each is heard of as it is made. Begun again inside,
    // the changes join the outer group. No undo, redo or save meanwhile
    // (std::logic_error). A group of no change is no entry; ended, it
    // drops the revert buffer.
    void BeginGroup(std::string title);
    void EndGroup();
    // Takes back every change of the open group (heard of as undone), and
    // the revert buffer as it was, and closes it, however deep.
    void CancelGroup() noexcept;
    bool InGroup() const { return group_ != nullptr; }

    // --- The revert buffer
    const TRevertBuffer& RevertBuffer() const { return revert_; }
    const TRevertBuffer& RestoreRecord() const { return revert_; }  // old name, goes after the merge
    void DropRevertBuffer();

    // --- The history
    int HistorySize() const { return history_.Size(); }
    int Position() const { return history_.Position(); }
    THistoryInfo Entry(int i) const { return history_.Entry(i).Info(); }
    // Entry i itself, for whoever reads what it wrote (the change marks).
    const THistoryEntry& HistoryEntry(int i) const { return history_.Entry(i); }
    // The operation of entry i (sealed), and those of the entries the bound
    // dropped.
    const std::string& EntryOp(int i) const { return history_.Entry(i).Op(); }
    // A group's changes (entry i), in the order they were made; none for
    // another entry. i and m outside their counts: the behaviour is
    // undefined, as for Entry.
    int MemberCount(int i) const { return static_cast<int>(history_.Entry(i).Members().size()); }
    THistoryInfo Member(int i, int m) const { return history_.Entry(i).Members()[static_cast<size_t>(m)].Info(); }
    const std::string& MemberOp(int i, int m) const { return history_.Entry(i).Members()[static_cast<size_t>(m)].Op(); }
    // The user's reason for entry i (a group: for all its changes), cleaned
    // as CleanReason does: kept with the entry, written down in the log,
    // told as a change of the history. It is no change of the record:
    // nothing is marked, undone or redone. Throws ReasonError for a text
    // that cannot be a reason, std::out_of_range for i outside the history;
    // either leaves the reason as it was.
    void SetReason(int i, std::string_view reason);
    const std::string& EntryReason(int i) const { return history_.Entry(i).Reason(); }
    // Entry i made again from the journal keeps the time it was first made.
    void SetEntryTime(int i, int64_t ms) { history_.SetTime(i, ms); }
    const std::vector<std::string>& DroppedOps() const { return history_.DroppedOps(); }
    bool DroppedOpsLost() const { return history_.DroppedOpsLost(); }
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    // Undoes or redoes until position entries are done.
    void GoTo(int position);
    int DroppedEntries() const { return history_.Dropped(); }
    size_t KeptBytes() const { return history_.KeptBytes(); }
    size_t HistoryBound() const { return history_.Bound(); }
    // The position the file matches (the loaded or the last saved one), -1
    // when none can be reached any more.
    int CleanPosition() const { return history_.Clean(); }

    // --- The modified state
    bool Modified() const { return forced_ || !history_.AtClean(); }
    // The record was written (to file, with that identity): the current
    // point is clean.
    void Saved(const std::string& file = {}, const TFileIdentity* identity = nullptr);

    // --- A sealed operation made again (op::Replay): the next change (or
    // group ended) must write what has this digest, else it throws
    // OperationError before it writes anything.
    void ExpectDigest(uint64_t digest) { expected_ = digest; }
    bool ExpectingDigest() const { return expected_.has_value(); }
    void ForgetExpectedDigest() { expected_.reset(); }

private:
    // Tells every listener subscribed when it begins.
    void Notify(detail::FunctionRef<void(IEditListener&)> tell);
    // Throws OperationError when a digest is expected and this is not it.
    void Verify(uint64_t digest);
    // A correction planned by the caller, written as one entry.
    void WritePlanned(EditKind kind, const TCorrection& plan, bool fillRevert, std::string op);
    // Values of one channel written over spans as one entry; written() runs
    // once they are. False (nothing made) when they are what is there.
    bool WriteSpans(EditKind kind, int channel, std::vector<TSpan> spans, const std::vector<std::string_view>& texts,
                    std::string op, detail::FunctionRef<void()> written);
    // Tells the listeners before and after make() changes the record, also
    // when it fails; log: the change is written down when made.
    void Apply(TChange& change, detail::FunctionRef<void()> make, bool log);
    // make() makes the change and returns its entry, sealed with op; then
    // the pick follows, and the history and the marks unless in a group.
    void Commit(TChange change, detail::FunctionRef<THistoryEntry()> make, std::string op);
    void Step(bool undo);
    // Undoes or redoes a group's members in turn, each heard of; a failure
    // steps back those already stepped.
    void StepMembers(std::span<THistoryEntry> members, bool undo, TChange::Cause cause);
    // A row change reaches the pick: it follows its sample or ends.
    void FollowRows(const TRowChange& rows);
    void Mark(TMark mark);

    struct OpenGroup {
        std::string title;
        std::vector<THistoryEntry> members;
        int depth = 1;
        TRevertBuffer revert;  // as it was when the group began
    };

    TMeasureSet& data_;
    THistory history_;
    IChangeLog* log_ = nullptr;
    std::shared_ptr<TSubscription::Listeners> listeners_;
    int pickedData_ = 0;
    int editChannel_ = 0;
    bool armed_ = false;
    TRevertBuffer revert_;
    bool forced_ = false;  // marked modified without a change since the last save or load
    std::unique_ptr<OpenGroup> group_;
    std::optional<uint64_t> expected_;
};

// A group begun for the life of the object: End() makes it one entry; left
// without End (an exception on the way), its changes are taken back.
class TChangeGroup {
public:
    TChangeGroup(TEditSession& session, std::string title) : session_(session) { session_.BeginGroup(std::move(title)); }
    ~TChangeGroup()
    {
        if (!ended_) session_.CancelGroup();
    }
    TChangeGroup(const TChangeGroup&) = delete;
    TChangeGroup& operator=(const TChangeGroup&) = delete;
    void End()
    {
        ended_ = true;
        session_.EndGroup();
    }

private:
    TEditSession& session_;
    bool ended_ = false;
};

}  // namespace trevalon
