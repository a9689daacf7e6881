#pragma once
// The one edit session of a run: every change of the record goes through
// it. It owns the history of changes and the clean point, the pick (the
// sample picked on the graph, which follows it when other rows go) and the
// one-level record of "戻す", keeps the data set's modified flag, and tells
// its listeners what changed, so that no window keeps a copy of any of it.

#include "data/Record.h"
#include "editor/EditorState.h"
#include "editor/History.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;
struct TCorrection;

// A change of the record, as the listeners hear of it.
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

// How the windows show the modified state after an event.
enum class TMark {
    Correction,   // modified by a correction (or undo / redo away from the clean point)
    RunRemoval,   // modified by an identical-run removal
    Typed,        // modified by a typed value
    Saved,        // saved: clean
    BackToClean,  // undo / redo back to the clean point
    Loaded,       // a new record: clean
};

// What happened to the pick.
enum class TPickEvent {
    Picked,      // a pick found a sample: the "補　間" buttons go on
    Missed,      // a pick found nothing: they go off, the pick stays
    Disarmed,    // the pick was interpolated from the clicked-point window: off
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
    // The history or the "戻す" record changed.
    virtual void HistoryChanged() {}
};

class TEditSession;

// Where the session writes down each change, before anyone is told of it
// (the crash journal).
class IChangeLog {
public:
    virtual ~IChangeLog() = default;
    // A change was made (the entry before Position()), undone or redone.
    virtual void Changed(const TEditSession& session, TChange::Cause cause) = 0;
    // The record is as the file holds: saved (file and identity given), or
    // undone or redone back to the saved point (none given).
    virtual void Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity) = 0;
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
    void AddListener(IEditListener* listener);
    void RemoveListener(IEditListener* listener);

    // A record read into fresh becomes the record: an empty history, clean,
    // no pick, edit channel 0, no "戻す" record. The file name and the
    // flags of the data set are the caller's.
    void TakeRecord(TMeasureSet&& fresh);

    // --- The pick
    int PickedData() const { return pickedData_; }  // 0: none
    int EditChannel() const { return editChannel_; }
    // The three "補　間" buttons of the pick are enabled.
    bool PickArmed() const { return armed_; }
    // A pick that found data k of the channel. Another channel than the
    // edit channel drops the "戻す" record.
    void Pick(int channel, int k);
    // A pick that found nothing (Missed), or an interpolation of the pick
    // (Disarmed): the buttons go off, the pick stays.
    void Disarm(TPickEvent why = TPickEvent::Disarmed);

    // --- Changes: each is one history entry and marks the record. A refusal
    // (CorrectionRefused) or a conversion error leaves everything as it was.
    // A typed text equal to the cell's is no change.
    void Type(int channel, int k, std::string_view text);
    void InterpolatePoint(int channel, int k);
    void InterpolateRows(int channel, int before, int after);
    float AddConstant(int channel, int first, int last, std::string_view constantText, bool automatic);
    // "戻す": writes the record back when it belongs to this channel and to
    // rows that exist; true when it wrote. The record is dropped either way.
    bool Restore(int channel);
    // "戻す" of the given record (a change made again from the journal).
    bool RestoreFrom(const TUndoRecord& record);
    void DeleteRows(int first, int last);
    // The listed data numbers (outside 1..N and repeats ignored) removed;
    // returns the new data count.
    int RemoveListed(std::vector<int> numbers);
    // Every run of the listed data numbers (consecutive numbers form a run)
    // interpolated from the nearest samples not listed, as one entry: a lone
    // sample as single-point interpolation, a run as range interpolation.
    // Runs touching data 1 or N stay as they are. Nothing is written when a
    // neighbour is refused.
    struct SpikeRepair {
        int repaired = 0;  // samples written
        int refused = 0;   // samples left at the ends
    };
    SpikeRepair RepairSpikes(int channel, std::vector<int> numbers);
    // Marks the record modified without a change.
    void MarkModified();

    // --- The "戻す" record
    const TUndoRecord& RestoreRecord() const { return restore_; }
    void DropRestoreRecord();

    // --- The history
    int HistorySize() const { return history_.Size(); }
    int Position() const { return history_.Position(); }
    THistoryInfo Entry(int i) const { return history_.Entry(i).Info(); }
    // The operation of entry i, and those of the entries the bound dropped.
    const std::string& EntryOp(int i) const { return history_.Entry(i).Op(); }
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

private:
    template <typename F>
    void Notify(F f);
    // A correction planned by the caller, written as one entry.
    void WritePlanned(EditKind kind, const TCorrection& plan, bool fillRestore, std::string op);
    // Tells the listeners before and after make() changes the record, also
    // when it fails.
    template <typename Change>
    void Apply(TChange& change, Change&& make);
    // make() makes the change and returns its entry; then the pick, the
    // history and the marks follow.
    template <typename Make>
    void Record(TChange change, Make&& make, std::string op);
    void Step(bool undo);
    // A row change reaches the pick: it follows its sample or ends.
    void FollowRows(const TRowChange& rows);
    void Mark(TMark mark);

    TMeasureSet& data_;
    THistory history_;
    IChangeLog* log_ = nullptr;
    std::vector<IEditListener*> listeners_;
    int pickedData_ = 0;
    int editChannel_ = 0;
    bool armed_ = false;
    TUndoRecord restore_;
    bool forced_ = false;  // marked modified without a change since the last save or load
};

}  // namespace trevalon
