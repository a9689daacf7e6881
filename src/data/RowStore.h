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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

// Memory from the system, freed on destruction. From 1 MB on it is mapped
// directly and marked for huge pages (a big record fills it with 512 times
// fewer page faults) and it grows or shrinks without copying.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(size_t size);  // throws std::bad_alloc
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { reset(); }

    char* get() const { return p_; }
    size_t size() const { return size_; }
    // Keeps the first min(old, new) bytes. Growing may move them (throws
    // std::bad_alloc); shrinking never does, and returns whole pages of a
    // mapped block to the system.
    void Resize(size_t size);
    // Gives the whole pages within bytes offset .. offset + len − 1 of a
    // mapped block back to the system; they read as zeros afterwards.
    void Release(size_t offset, size_t len);
    void reset();

private:
    char* p_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// A growing array of plain values in Bytes: grows without copying once it
// is large, so growing never needs the old and the new array at once.
template <typename T>
class PodArray {
public:
    size_t size() const { return n_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    void push_back(const T& v)
    {
        if (n_ * sizeof(T) == bytes_.size()) bytes_.Resize(std::max<size_t>(16, n_ * 2) * sizeof(T));
        data()[n_++] = v;
    }
    void reserve(size_t n)
    {
        if (n * sizeof(T) > bytes_.size()) bytes_.Resize(n * sizeof(T));
    }
    void clear()
    {
        bytes_.reset();
        n_ = 0;
    }
    size_t HeldBytes() const { return bytes_.size(); }

private:
    T* data() const { return reinterpret_cast<T*>(bytes_.get()); }
    Bytes bytes_;
    size_t n_ = 0;
};

// Field idx (0-based) of a comma-joined row; empty when the row has fewer.
std::string_view NthField(std::string_view row, int idx);

// Number of commas in the bytes.
size_t CountCommas(const char* p, size_t len);

// Position of the idx-th comma (1-based count) in the bytes, or nullptr.
const char* FindComma(const char* p, size_t len, int idx);

// Comma-joined empty fields: the bytes of a row of n empty fields (n <= 128).
std::string_view EmptyRow(int fieldCount);

class RowStore {
public:
    // Longest row a store holds, in bytes.
    static constexpr uint64_t kMaxRowBytes = UINT32_MAX;
    // Most rows a store holds.
    static constexpr int kMaxRows = INT32_MAX;

    RowStore() = default;
    RowStore(RowStore&& other) noexcept { *this = std::move(other); }
    RowStore& operator=(RowStore&& other) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int size() const { return static_cast<int>(n_); }

    // The whole row. A view of a row made of pieces lives until the next
    // call of Row; every other view until the row changes.
    std::string_view Row(int i) const { return Row(i, scratch_); }
    // The same, a row made of pieces built in the caller's scratch: threads
    // that each bring their own may read rows at once.
    std::string_view Row(int i, std::string& scratch) const;
    // Field idx (0-based) of row i; empty when the row has fewer. The view
    // lives until the row changes.
    std::string_view Field(int i, int idx) const;
    // Calls f with the bytes of row i in order, piece by piece (the row is
    // their concatenation), without building the row.
    template <typename F>
    void ForEachPiece(int i, F&& f) const;
    // Where row i's bytes start (its first piece): for asking the memory
    // for it ahead of reading.
    const char* RowStart(int i) const
    {
        const uint64_t e = Entries()[i];
        return LenBits(e) != kChain ? Ptr(e) : pieces_[e & kLowMask].p;
    }

    // --- Filling from a file
    // Takes ownership of a block of bytes that rows may reference.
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
    // Forgets parked rows for good; the handle is spent.
    void DropParked(Parked id);
    // Rows held under a handle, and the bytes they keep alive besides the
    // file's blocks (their index entries and edited bytes).
    int ParkedRows(Parked id) const;
    size_t ParkedBytes(Parked id) const;

    // Bytes this store holds from the system: blocks, arena, index, pieces.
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

    void Push(uint64_t e);
    uint32_t NewPiece(const char* p, size_t len, uint32_t next);
    // Bytes of row i if it is one contiguous run; false for a chain of pieces.
    bool Contiguous(int i, std::string_view& row) const;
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
        bool used = false;
    };
    ParkedSet& Slot(Parked id);
    const ParkedSet& Slot(Parked id) const;
    Parked NewSlot();
    // Room for n rows in all, ahead of inserting.
    void Grow(size_t n);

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
    mutable std::string scratch_;
};

template <typename F>
void RowStore::ForEachPiece(int i, F&& f) const
{
    const uint64_t e = Entries()[i];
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
