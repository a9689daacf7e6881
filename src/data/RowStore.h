#pragma once
// Compact storage of the table rows: each row is its fields joined by commas
// (exactly the channel count of fields), found through one 8-byte entry.
//
// - A row read from a file points at its bytes in the blocks the file was
//   read into (the store owns them); nothing is copied.
// - A short line, whose missing fields are carried over from the row before,
//   is a chain of pieces: its own bytes, then the carried fields where they
//   already lie. A carried field is stored once however many lines carry it.
// - A value changed after reading lives in an edit arena, and its row
//   becomes pieces around it (a row changed in many places is copied whole
//   into the arena). Rewriting the same values again and again leaves dead
//   bytes there; the arena is compacted when they outgrow the live ones, so
//   edits never grow memory for good.
// - The rows as loaded stay readable by their loaded number whatever is
//   changed, deleted or brought back: their bytes never leave the blocks,
//   each row of the table knows which loaded row it is (RowOrigins), and
//   from the first change on the loaded rows' entries are kept beside the
//   table's, so a row whose entry is still its loaded one is unchanged.

#include "Fields.h"
#include "MemoryBlocks.h"
#include "RowOrigins.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TSha256Beside;

class RowStore {
public:
    // Longest row a store holds, in bytes.
    static constexpr uint64_t kMaxRowBytes = UINT32_MAX;
    // Most rows a store holds.
    static constexpr int kMaxRows = INT32_MAX;
    // The loaded number of a row that was not read (added empty).
    static constexpr int kNowhere = -1;

    RowStore();
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    int size() const { return static_cast<int>(n_); }

    // The whole row. A view of a row made of pieces lives until the next
    // call of Row; every other view until the row changes.
    std::string_view Row(int i) const { return Row(i, scratch_); }
    // The same, a row made of pieces built in the caller's scratch: threads
    // that each bring their own may read rows at once.
    std::string_view Row(int i, std::string& scratch) const { return EntryRow(Entries()[i], scratch); }
    // Field idx (0-based) of row i; empty when the row has fewer. The view
    // lives until the row changes.
    std::string_view Field(int i, int idx) const { return EntryField(Entries()[i], idx); }
    // Calls f with the bytes of row i in order, piece by piece (the row is
    // their concatenation), without building the row.
    template <typename F>
    void ForEachPiece(int i, F&& f) const
    {
        ForEachEntryPiece(Entries()[i], f);
    }
    // Where row i's bytes start (its first piece): for asking the memory
    // for it ahead of reading.
    const char* RowStart(int i) const
    {
        const uint64_t e = Entries()[i];
        return LenBits(e) != kChain ? Ptr(e) : pieces_[e & kLowMask].p;
    }

    // --- Filling from a file
    // Takes ownership of a block of bytes that rows may reference. It stays
    // whole while the store lives (never released, whatever becomes of the
    // rows): the loaded rows are read from it.
    void AdoptBlock(Bytes block);
    // Appends a row of fieldCount fields whose bytes stay alive with the
    // store (an adopted block or static storage). Throws std::length_error.
    void AppendRef(const char* p, size_t len);
    // Appends a row made of a line with `have` fields (kept in an adopted
    // block) followed by fields have..fieldCount-1 of row `from`, or by
    // empty fields when from is -1.
    void AppendShort(const char* p, size_t len, int have, int fieldCount, int from);
    // Room for n rows without growing the index.
    void Reserve(size_t n);

    // --- The rows as loaded
    // The rows appended by AppendRef and AppendShort are the loaded rows,
    // numbered from 0 as they came. Out of range: a loaded row reads empty,
    // a row of the table has no loaded number and is edited, a loaded row
    // is in no row of the table.
    int LoadedRows() const { return static_cast<int>(loadedRows_); }
    // Loaded row r as it was read; a view into the caller's scratch for a
    // row made of pieces, else into the blocks (it lives with the store).
    std::string_view LoadedRow(int r, std::string& scratch) const;
    std::string_view LoadedField(int r, int idx) const;
    template <typename F>
    void ForEachLoadedPiece(int r, F&& f) const
    {
        if (r >= 0 && r < LoadedRows()) ForEachEntryPiece(LoadedEntry(r), f);
    }
    // Which loaded row row i is, or kNowhere for a row added since.
    int LoadedNumber(int i) const;
    // The row of the table that is loaded row r, or -1 (deleted).
    int IndexOfLoaded(int r) const;
    // False while row i holds the very bytes it was read with; true once
    // it was changed (also when changed back to the same texts) and for a
    // row from nowhere. Known from its entry, without comparing texts.
    bool Edited(int i) const;
    // The runs of consecutive loaded rows the table is made of, in order.
    const std::vector<RowOrigins::Run>& Runs() const { return origins_.Runs(); }

    // The SHA-256 of the loaded file, taken beside the reader (see
    // Sha256.h) and kept with the bytes it reads, so it goes before they do.
    void KeepLoadedHash(std::unique_ptr<TSha256Beside> hash);
    // Waits for it: lowercase hex, or empty when none was kept.
    std::string LoadedSha256() const;

    // --- Changes
    // Replaces field idx of row i. Throws std::invalid_argument for a text
    // with a comma (it would split the field) and std::out_of_range for a
    // field the row does not have.
    void SetField(int i, int idx, std::string_view text);
    // Replaces row i with the bytes (fields joined by commas).
    void SetRow(int i, std::string_view row);
    // Gives every row exactly fieldCount fields (drops or adds empty ones).
    void Reshape(int fieldCount);
    // Grows with rows of fieldCount empty fields, or drops rows at the end.
    void Resize(int n, int fieldCount);
    // Removes count rows starting at first; the later rows move up.
    void Erase(int first, int count);
    // Removes the rows at the given indices (ascending, distinct, in range)
    // in one pass; the others move up in order.
    void EraseSorted(const std::vector<int>& indices);
    void Clear();

    // --- Rows taken out and put back (the undo of a deletion)
    // Takes rows out of the table as Erase and EraseSorted do, but keeps
    // them, bytes where they lie, until they are put back or dropped.
    using Parked = uint32_t;
    Parked Park(int first, int count);
    Parked ParkSorted(const std::vector<int>& indices);
    // Puts parked rows back at the places they were taken from (the table
    // must be as it was just after they were taken); the handle is spent.
    void Unpark(Parked id);
    // Forgets parked rows for good (their loaded bytes stay readable); the
    // handle is spent.
    void DropParked(Parked id);
    // Rows held under a handle, and the bytes they keep alive besides the
    // file's blocks (their index entries and edited bytes).
    int ParkedRows(Parked id) const;
    size_t ParkedBytes(Parked id) const;

    // Bytes this store holds from the system: blocks, arena, index, pieces,
    // the loaded rows' entries and runs.
    size_t HeldBytes() const;
    // Bytes of the edit arena not used by any row (reclaimed by compaction).
    size_t DeadBytes() const { return dead_; }

private:
    // One piece of a row, whole fields; next is the index of the following
    // piece. arena: the bytes are the edit arena's, owned by this piece.
    struct Piece {
        const char* p;
        uint32_t len;
        uint32_t next : 31;
        uint32_t arena : 1;
    };
    static constexpr uint32_t kEnd = 0x7FFFFFFF;
    // A row changed by single values is its bytes cut around the new texts,
    // up to this many pieces; beyond, it is copied whole into the arena.
    static constexpr size_t kMaxPatchPieces = 9;

    // An entry: the pointer (48 bits) and the length (15 bits) of a plain
    // row, or kChain in the length bits and the index of its first piece;
    // the top bit marks bytes in the edit arena.
    static constexpr uint64_t kLowMask = (uint64_t{1} << 48) - 1;
    static constexpr uint64_t kChain = 0x7FFF;
    static constexpr uint64_t kEdited = uint64_t{1} << 63;
    static uint64_t LenBits(uint64_t e) { return (e >> 48) & kChain; }
    static const char* Ptr(uint64_t e) { return reinterpret_cast<const char*>(e & kLowMask); }
    static uint64_t PlainEntry(const char* p, size_t len);
    uint64_t* Entries() const { return reinterpret_cast<uint64_t*>(index_.get()); }

    // Reading through an entry, the table's or a loaded row's.
    bool Contiguous(uint64_t e, std::string_view& row) const;
    std::string_view EntryRow(uint64_t e, std::string& scratch) const;
    std::string_view EntryField(uint64_t e, int idx) const;
    template <typename F>
    void ForEachEntryPiece(uint64_t e, F&& f) const;
    uint64_t LoadedEntry(int r) const;

    void Push(uint64_t e);
    // Appends a row read from a file.
    void PushLoaded(uint64_t e);
    // Before the first change of a table with loaded rows: keeps their
    // entries. Until then each of them is in the table as it was read.
    void Fork()
    {
        if (!forked_ && loadedRows_ > 0) KeepLoadedEntries();
    }
    void KeepLoadedEntries();
    uint32_t NewPiece(const char* p, size_t len, uint32_t next);
    size_t FieldCount(int i) const;
    // Replaces field idx of row i (read from a file, or already patched) by
    // cutting the row into pieces; false when that would take too many.
    bool Patch(int i, int idx, std::string_view text);
    // Gives up the arena bytes and pieces an edited entry owns.
    void Forget(uint64_t e);
    char* ArenaAlloc(size_t len);
    // Puts a row of len bytes, written by fill, into the edit arena.
    template <typename Fill>
    void Put(int i, size_t len, Fill fill);
    void MaybeCompact();
    void Compact();
    // Copies the arena bytes of an edited entry to at; returns the entry
    // pointing there and advances at.
    uint64_t Move(uint64_t e, char*& at);
    // Arena bytes an edited entry owns.
    size_t OwnedBytes(uint64_t e) const;
    struct ParkedSet {
        PodArray<uint64_t> entries;
        std::vector<int> at;  // their indices, ascending; empty for a run
        int first = 0;        // index of the first, for a run
        RowOrigins::Taken origins;
        bool used = false;
    };
    ParkedSet& Slot(Parked id);
    const ParkedSet& Slot(Parked id) const;
    Parked NewSlot();
    // Room for n rows in all, ahead of inserting.
    void Grow(size_t n);
    // Throws std::out_of_range(what) unless rows first .. first + count − 1
    // lie in the table, or the indices ascend, distinct, inside it.
    void CheckRun(int first, int count, const char* what) const;
    void CheckSorted(const std::vector<int>& indices, const char* what) const;
    // Takes those rows out of the index, handing each entry to taken; the
    // later rows move up.
    template <typename Taken>
    void RemoveRun(int first, int count, Taken taken);
    template <typename Taken>
    void RemoveSorted(const std::vector<int>& indices, Taken taken);

    Bytes index_;
    size_t n_ = 0;
    size_t cap_ = 0;
    std::vector<Bytes> blocks_;
    PodArray<Piece> pieces_;
    std::vector<uint32_t> freePieces_;  // pieces of edited long rows since replaced
    std::vector<Bytes> arena_;
    char* arenaPos_ = nullptr;
    size_t arenaLeft_ = 0;
    size_t live_ = 0;  // arena bytes used by rows
    size_t dead_ = 0;  // arena bytes no row uses
    std::vector<ParkedSet> parked_;  // parked rows count as live
    uint32_t loadedRows_ = 0;
    RowOrigins origins_;
    PodArray<uint64_t> loaded_;  // the loaded rows' entries, once forked
    bool forked_ = false;
    // Reads the blocks: declared after them, so it stops first.
    std::unique_ptr<TSha256Beside> loadedHash_;
    mutable std::string scratch_;
};

template <typename F>
void RowStore::ForEachEntryPiece(uint64_t e, F&& f) const
{
    if (LenBits(e) != kChain) {
        f(std::string_view(Ptr(e), LenBits(e)));
        return;
    }
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask);;) {
        const Piece& piece = pieces_[k];
        f(std::string_view(piece.p, piece.len));
        if (piece.next == kEnd) break;
        f(std::string_view(",", 1));
        k = piece.next;
    }
}

}  // namespace trevalon
