#pragma once
// The changes of one record, each able to undo and redo itself exactly.
//
// A value change keeps the texts that are not in the table at the moment:
// the replaced ones while it is done, the written ones while it is undone;
// undo and redo both swap them with the table's. A deletion keeps the
// removed rows where their bytes already lie (the row store parks them)
// while it is done, and only their places while it is undone. So a history
// costs no copy of the record. A group holds several such changes, made
// one after another, as one entry.
//
// Each entry carries a digest of what it wrote (the texts and where, the
// rows taken out), worked out from the same inputs before it is made, so
// that a change made again from its operation can be held against it.

#include "data/RowStore.h"
#include "editor/ChangeKinds.h"
#include "editor/RowChange.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

// Data first .. first + count − 1.
struct TSpan {
    int first = 0;
    int count = 0;
};

// What a history window or a menu shows of an entry.
struct THistoryInfo {
    EditKind kind = EditKind::Typed;
    int channel = 0;  // 0 for a row change (a group: its members' one channel, else 0)
    int first = 0;    // the data written or removed, numbered as when the change was made
    int last = 0;
    int count = 0;    // values written, or rows removed (a group: its changes)
    int64_t time = 0; // milliseconds since 1970, when the change was made
    std::string title;  // a group's own name
    int loadedFirst = 0;  // first and last numbered as loaded (0: a data added since)
    int loadedLast = 0;
};

class THistoryEntry {
public:
    // The digests of what the constructors below write, for the same
    // arguments.
    static uint64_t ValuesDigest(int channel, const std::vector<TSpan>& spans,
                                 const std::vector<std::string_view>& texts);
    static uint64_t RunDigest(int first, int last);
    static uint64_t NumbersDigest(const std::vector<int>& numbers);
    static uint64_t GroupDigest(const std::vector<THistoryEntry>& members);

    // Writes the texts into data spans of the channel (texts in span
    // order) and keeps the ones they replace. digest: their ValuesDigest,
    // when the caller has worked it out already.
    static THistoryEntry WriteValues(TMeasureSet& set, EditKind kind, int channel, std::vector<TSpan> spans,
                                     const std::vector<std::string_view>& texts, const uint64_t* digest = nullptr);
    // Removes data first..last, or the given data numbers (ascending,
    // distinct, 1..N), keeping the rows.
    static THistoryEntry RemoveRun(TMeasureSet& set, int first, int last);
    static THistoryEntry RemoveNumbers(TMeasureSet& set, std::vector<int> numbers);
    // Changes made one after another (none a group), as one entry; they
    // are taken only once nothing can fail.
    static THistoryEntry Group(std::string title, std::vector<THistoryEntry>&& members);

    THistoryEntry(THistoryEntry&&) noexcept;
    THistoryEntry& operator=(THistoryEntry&&) noexcept;
    THistoryEntry(const THistoryEntry&) = delete;
    THistoryEntry& operator=(const THistoryEntry&) = delete;
    // The history releases an entry (Release) before it goes; one made and
    // dropped on the way out of a failure keeps its rows until the record
    // goes.
    ~THistoryEntry();

    // The table must be as just after the change (Undo) or just before it
    // (Redo). A group's members in turn (undo: the last first).
    void Undo(TMeasureSet& set);
    void Redo(TMeasureSet& set);
    // Gives back what the entry keeps in the row store; call before it is
    // destroyed while the record it belongs to lives.
    void Release(TMeasureSet& set);
    // Lets go of the rows it keeps without giving them back (their store
    // is going).
    void Disown();

    EditKind Kind() const { return kind_; }
    bool IsGroup() const { return kind_ == EditKind::Group; }
    // A group's changes in the order they were made (empty for others).
    std::span<THistoryEntry> Members();
    std::span<const THistoryEntry> Members() const;
    // The change as the user asked for it (see Operations.h), for the
    // journal.
    const std::string& Op() const { return op_; }
    void SetOp(std::string op) { op_ = std::move(op); }
    uint64_t Digest() const { return digest_; }
    void SetTime(int64_t ms);
    // The user's reason for the change (see Reasons.h); empty: none.
    const std::string& Reason() const { return reason_; }
    void SetReason(std::string reason) { reason_ = std::move(reason); }
    int Channel() const { return channel_; }
    const std::vector<TSpan>& Spans() const { return spans_; }
    // It takes rows out (a group: one of its members does).
    bool MovesRows() const;
    // How making, undoing or redoing it marks the record: its kind's mark,
    // a group's its members' when they share one, else a correction's.
    TMark Mark() const;
    // What the change does to the rows when made or redone (undone: false);
    // none for a group (each member says its own).
    TRowChange RowChange(bool done) const;
    THistoryInfo Info() const;
    // Bytes the entry keeps: texts, places, parked rows' index and edits.
    size_t KeptBytes(const TMeasureSet& set) const;

private:
    THistoryEntry() = default;
    void SwapTexts(TMeasureSet& set);

    struct GroupPart {
        std::string title;
        std::vector<THistoryEntry> members;
    };

    EditKind kind_ = EditKind::Typed;
    int channel_ = 0;
    std::vector<TSpan> spans_;    // values written, or the run of rows removed
    std::vector<int> numbers_;    // the data numbers removed, for RemoveListed
    std::string texts_;           // the texts not in the table now, in span order
    std::vector<uint32_t> ends_;  // where each of them ends in texts_
    RowStore::Parked parked_ = 0;
    bool holdsRows_ = false;      // parked_ names rows taken out
    int64_t time_ = 0;
    int loadedFirst_ = 0, loadedLast_ = 0;  // the first and last data, numbered as loaded
    uint64_t digest_ = 0;
    std::string op_;
    std::string reason_;
    std::unique_ptr<GroupPart> group_;
};

// Entries in order and the current point (the number of entries done).
// Bounded by the bytes the entries keep: the oldest go first, never the
// newest. The clean point is the position the saved file (or the loaded
// one) matches; -1 when no position does any more.
class THistory {
public:
    THistory(TMeasureSet& set, size_t bound) : set_(set), bound_(bound) {}
    ~THistory() { Clear(); }
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    int Size() const { return static_cast<int>(entries_.size()); }
    int Position() const { return position_; }
    const THistoryEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < Size(); }

    // A change just made: what could be redone goes, the entry is the
    // newest, and the oldest go while the bound is passed.
    void Push(THistoryEntry entry);
    // Undoes the entry before the position, or redoes the one at it.
    THistoryEntry& Undo();
    THistoryEntry& Redo();
    // The same in two steps, for whoever undoes or redoes the entry itself
    // (a group member by member): the entry that would go, then the
    // position moved past it once it went.
    THistoryEntry& Next(bool undo);
    void Stepped(bool undo);
    // Room for one more entry, so that Push cannot fail.
    void Reserve();
    void SetTime(int i, int64_t ms) { entries_[static_cast<size_t>(i)].SetTime(ms); }
    // A reason is no change of the record: the position and the clean
    // point stay; its bytes count against the bound from the next push.
    void SetReason(int i, std::string reason);
    // Forgets every entry, giving back what they keep in the row store.
    void Clear();
    // Forgets every entry without giving anything back: the row store they
    // kept rows in is about to be replaced whole.
    void Forget();

    int Clean() const { return clean_; }
    bool AtClean() const { return clean_ == position_; }
    void MarkClean() { clean_ = position_; }

    // Entries dropped so far by the bound, and their operations, oldest
    // first (a journal written anew starts with them).
    int Dropped() const { return dropped_; }
    const std::vector<std::string>& DroppedOps() const { return droppedOps_; }
    // Some of them could not be kept (no memory).
    bool DroppedOpsLost() const { return droppedLost_; }
    size_t KeptBytes() const { return kept_; }
    size_t Bound() const { return bound_; }

private:
    TMeasureSet& set_;
    size_t bound_;
    std::vector<THistoryEntry> entries_;
    std::vector<size_t> sizes_;  // each entry's kept bytes when last counted
    int position_ = 0;
    int clean_ = 0;
    int dropped_ = 0;
    std::vector<std::string> droppedOps_;
    bool droppedLost_ = false;
    size_t droppedBytes_ = 0;
    size_t kept_ = 0;
    void Recount(int i);
};

// The entry as a menu and the history window name it:
// "行間補間 223 ～ 232（2 チャンネル）", "行削除 10", "同一データ削除 15 行",
// a group by its own name.
std::string HistoryTitle(const THistoryInfo& info);

}  // namespace trevalon
