// The index of rows: reading, filling from a file, the rows as loaded,
// resizing; the arena and the parked rows have files of their own.
#include "RowStore.h"

#include "Sha256.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace trevalon {

RowStore::RowStore() = default;

RowStore::RowStore(RowStore&& other) noexcept { *this = std::move(other); }

// The hash goes before the members are destroyed, since it reads bytes that the blocks own.
RowStore::~RowStore()
{
    loadedHash_.reset();
}

// Index entries and pieces hold raw addresses, so the blocks and the arena that own the bytes move
// together with them. Counters are exchanged for zero, and the closing Clear leaves other an empty
// store; by then its hash has moved here, so that Clear does not end it.
RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this == &other) return *this;
    loadedHash_.reset();  // it reads the blocks about to go
    index_ = std::move(other.index_);
    n_ = std::exchange(other.n_, 0);
    cap_ = std::exchange(other.cap_, 0);
    blocks_ = std::move(other.blocks_);
    pieces_ = std::move(other.pieces_);
    other.pieces_.clear();
    freePieces_ = std::move(other.freePieces_);
    arena_ = std::move(other.arena_);
    arenaPos_ = std::exchange(other.arenaPos_, nullptr);
    arenaLeft_ = std::exchange(other.arenaLeft_, 0);
    live_ = std::exchange(other.live_, 0);
    dead_ = std::exchange(other.dead_, 0);
    parked_ = std::move(other.parked_);
    other.parked_.clear();
    loadedRows_ = std::exchange(other.loadedRows_, 0);
    origins_ = std::move(other.origins_);
    loaded_ = std::move(other.loaded_);
    forked_ = std::exchange(other.forked_, false);
    loadedHash_ = std::move(other.loadedHash_);
    scratch_.clear();
    other.Clear();
    return *this;
}

// Packs a row into one word: the address in the low 48 bits, the length in the high 16. Address
// 0x1000 with length 5 gives 0x0005000000001000. The length must be below kChain, which in those
// high bits marks a row made of pieces; callers see to that.
uint64_t RowStore::PlainEntry(const char* p, size_t len)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (at > kLowMask) throw std::length_error("address beyond 48 bits");
    return at | (static_cast<uint64_t>(len) << 48);
}

void RowStore::Reserve(size_t n)
{
    if (n <= cap_) return;
    if (n > static_cast<size_t>(kMaxRows)) n = kMaxRows;
    index_.Resize(n * sizeof(uint64_t));
    cap_ = n;
}

void RowStore::Push(uint64_t e)
{
    if (n_ == cap_) {
        // Tested before growing, because Reserve caps its request at kMaxRows and would make no
        // room here. Otherwise the room doubles, from 64 to 128 to 256.
        if (n_ >= static_cast<size_t>(kMaxRows)) throw std::length_error("more rows than a table holds");
        Reserve(std::max<size_t>(64, cap_ * 2));
    }
    Entries()[n_++] = e;
}

uint32_t RowStore::NewPiece(const char* p, size_t len, uint32_t next)
{
    if (len > kMaxRowBytes) throw std::length_error("row longer than 4 GiB");
    // Pieces refer to one another by index, not by address, so a freed slot can be filled again
    // and pieces_ may move as it grows.
    if (!freePieces_.empty()) {
        const uint32_t k = freePieces_.back();
        freePieces_.pop_back();
        pieces_[k] = {p, static_cast<uint32_t>(len), next, 0};
        return k;
    }
    // kEnd marks the end of a chain, so it can never be the index of a piece.
    if (pieces_.size() >= kEnd) throw std::length_error("too many row pieces");
    pieces_.push_back({p, static_cast<uint32_t>(len), next, 0});
    return static_cast<uint32_t>(pieces_.size() - 1);
}

void RowStore::AdoptBlock(Bytes block)
{
    blocks_.push_back(std::move(block));
}

// Stores only the address, without copying, so the bytes must stay in place while the row is used;
// AdoptBlock hands the store the memory behind them. A length that does not fit beside the address
// goes into a chain of a single piece.
void RowStore::AppendRef(const char* p, size_t len)
{
    if (len < kChain) {
        PushLoaded(PlainEntry(p, len));
    } else {
        const uint32_t k = NewPiece(p, len, kEnd);
        PushLoaded(k | (kChain << 48));
    }
}

// Adds a line that has only its first `have` fields; the others come from row `from`, or are empty
// when from is negative. The row becomes a chain, the line's piece followed by a tail, with the
// comma between pieces implied. Line "a,b" over row "1,2,3,4" gets the tail "3,4" and reads
// a,b,3,4.
void RowStore::AppendShort(const char* p, size_t len, int have, int fieldCount, int from)
{
    if (have < 1 || have >= fieldCount) throw std::logic_error("a short line has 1 to fieldCount - 1 fields");
    uint32_t tail;
    if (from < 0) {
        const std::string_view empty = EmptyRow(fieldCount - have);
        tail = NewPiece(empty.data(), empty.size(), kEnd);
    } else {
        const uint64_t e = Entries()[from];
        if (LenBits(e) != kChain) {
            const char* row = Ptr(e);
            const size_t rowLen = LenBits(e);
            const char* start = FindComma(row, rowLen, have) + 1;
            tail = NewPiece(start, static_cast<size_t>(row + rowLen - start), kEnd);
        } else {
            // The same line again under the same carried fields is the same
            // row: share it (a run of empty lines costs one entry per line).
            const uint32_t head = static_cast<uint32_t>(e & kLowMask);
            const Piece& h = pieces_[head];
            // Equal bytes in the head mean the same `have` fields, so what follows the head is
            // just what this line would carry over.
            if (h.len == len && (len == 0 || std::memcmp(h.p, p, len) == 0)) {
                PushLoaded(e);
                return;
            }
            // Field `have` starts in some piece; the row goes on from there.
            size_t skip = static_cast<size_t>(have);
            uint32_t k = head;
            // A piece with c commas holds c + 1 fields. Over the pieces "a,b" and "3,4" with have
            // = 3, the first piece leaves skip = 1 and the tail is "4"; with have = 2, skip is 0
            // and the second piece is shared as it is. There is no test for the end of the chain:
            // row `from` must have more than `have` fields.
            for (;;) {
                const Piece& piece = pieces_[k];
                const size_t commas = CountCommas(piece.p, piece.len);
                if (skip <= commas) break;
                skip -= commas + 1;
                k = piece.next;
            }
            if (skip == 0) {
                tail = k;
            } else {
                const Piece& piece = pieces_[k];
                const char* start = FindComma(piece.p, piece.len, static_cast<int>(skip)) + 1;
                // The new piece keeps the old link, so the rest of the chain is shared rather than
                // copied.
                tail = NewPiece(start, static_cast<size_t>(piece.p + piece.len - start), piece.next);
            }
        }
    }
    const uint32_t k = NewPiece(p, len, tail);
    PushLoaded(k | (kChain << 48));
}

// Gives the row as one stretch of bytes without copying, when it is a plain entry or a chain of
// one piece. On false, row is left as it was.
bool RowStore::Contiguous(uint64_t e, std::string_view& row) const
{
    if (LenBits(e) != kChain) {
        row = {Ptr(e), LenBits(e)};
        return true;
    }
    const Piece& piece = pieces_[e & kLowMask];
    if (piece.next != kEnd) return false;
    row = {piece.p, piece.len};
    return true;
}

// Only a chain of several pieces is gathered into scratch; such a view lasts until scratch is next
// changed.
std::string_view RowStore::EntryRow(uint64_t e, std::string& scratch) const
{
    std::string_view row;
    if (Contiguous(e, row)) return row;
    scratch.clear();
    ForEachEntryPiece(e, [&](std::string_view bytes) { scratch.append(bytes); });
    return scratch;
}

// Finds field idx, counted from 0, piece by piece, so a chained row need not be gathered first. An
// index below 0 or past the last field gives an empty view, just as an empty field does.
std::string_view RowStore::EntryField(uint64_t e, int idx) const
{
    std::string_view row;
    if (Contiguous(e, row)) return NthField(row, idx);
    if (idx < 0) return {};
    size_t skip = static_cast<size_t>(idx);
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next) {
        const Piece& piece = pieces_[k];
        const size_t commas = CountCommas(piece.p, piece.len);
        if (skip <= commas) return NthField({piece.p, piece.len}, static_cast<int>(skip));
        skip -= commas + 1;
    }
    return {};
}

// One more than the commas in each piece, so an empty row counts as one field, and "a,b" followed
// by "3,4" as four.
size_t RowStore::FieldCount(int i) const
{
    const uint64_t e = Entries()[i];
    if (LenBits(e) != kChain) return CountCommas(Ptr(e), LenBits(e)) + 1;
    size_t fields = 0;
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next)
        fields += CountCommas(pieces_[k].p, pieces_[k].len) + 1;
    return fields;
}

// --- The rows as loaded ---------------------------------------------------------

void RowStore::PushLoaded(uint64_t e)
{
    // Loaded numbers are not given out again when rows leave the table, so this limit counts every
    // row loaded since the last Clear, not the rows present.
    if (loadedRows_ >= static_cast<uint32_t>(kMaxRows)) throw std::length_error("more rows than a table holds");
    Push(e);
    // After the fork the table no longer stands for the record as loaded, so a row read later is
    // noted in both lists.
    if (forked_) loaded_.push_back(e);
    origins_.AppendLoaded(loadedRows_++);
}

// Copies the entries of the loaded rows so that they outlast changes to the table. It must run
// before the first loaded row is changed or taken out: the copy leaves out rows from nowhere and
// counts on the rest being complete, so that loaded_[r] is loaded row r.
void RowStore::KeepLoadedEntries()
{
    // Every loaded row is still in the table as it was read, in order.
    PodArray<uint64_t> kept;
    kept.reserve(loadedRows_);
    for (const RowOrigins::Run& run : origins_.Runs()) {
        if (run.nowhere) continue;
        kept.append(Entries() + run.at, run.count);
    }
    loaded_ = std::move(kept);
    forked_ = true;
}

// Before the fork every loaded row is still in the table, so Find cannot return -1 for a valid r.
// The range of r is checked by the callers.
uint64_t RowStore::LoadedEntry(int r) const
{
    return forked_ ? loaded_[static_cast<size_t>(r)] : Entries()[origins_.Find(static_cast<uint32_t>(r))];
}

std::string_view RowStore::LoadedRow(int r, std::string& scratch) const
{
    if (r < 0 || r >= LoadedRows()) return {};
    return EntryRow(LoadedEntry(r), scratch);
}

std::string_view RowStore::LoadedField(int r, int idx) const
{
    if (r < 0 || r >= LoadedRows()) return {};
    return EntryField(LoadedEntry(r), idx);
}

// Translates between two marks: the unsigned RowOrigins::kNowhere becomes this class's own
// kNowhere. An index outside the table gives the same answer as a row that was never loaded.
int RowStore::LoadedNumber(int i) const
{
    if (i < 0 || i >= size()) return kNowhere;
    const uint32_t r = origins_.Origin(static_cast<size_t>(i));
    return r == RowOrigins::kNowhere ? kNowhere : static_cast<int>(r);
}

int RowStore::IndexOfLoaded(int r) const
{
    if (r < 0 || r >= LoadedRows()) return -1;
    return static_cast<int>(origins_.Find(static_cast<uint32_t>(r)));
}

// Compares entries, that is, where the bytes are, not the text itself. Rows from nowhere count as
// edited, and so does an index outside the table, which returns before Entries() is read. Without
// a fork no loaded row has changed.
bool RowStore::Edited(int i) const
{
    const int r = LoadedNumber(i);
    if (r == kNowhere) return true;
    return forked_ && Entries()[i] != loaded_[static_cast<size_t>(r)];
}

void RowStore::KeepLoadedHash(std::unique_ptr<TSha256Beside> hash)
{
    loadedHash_ = std::move(hash);
}

// The empty string means that no hash was kept, or that it was dropped by Clear or a move.
std::string RowStore::LoadedSha256() const
{
    return loadedHash_ ? loadedHash_->Finish() : std::string();
}

// Cuts or pads each row to fieldCount fields. For 3 fields, "a,b,c,d" becomes "a,b,c" and "a"
// becomes "a,,". Fork comes first, because the entries are overwritten and the loaded rows must
// stay readable.
void RowStore::Reshape(int fieldCount)
{
    const std::string_view empty = EmptyRow(fieldCount);
    Fork();
    if (fieldCount <= 0) {  // no fields at all: every row is empty
        for (int i = 0; i < size(); ++i) {
            Forget(Entries()[i]);
            Entries()[i] = PlainEntry(empty.data(), empty.size());
        }
        MaybeCompact();
        return;
    }
    for (int i = 0; i < size(); ++i) {
        const size_t have = FieldCount(i);
        const size_t want = static_cast<size_t>(std::max(fieldCount, 1));
        if (have == want) continue;
        std::string row(Row(i));
        if (have > want) {
            // The comma numbered want ends the last field to keep, so the cut drops that comma
            // too.
            row.resize(static_cast<size_t>(FindComma(row.data(), row.size(), static_cast<int>(want)) - row.data()));
        } else if (CountCommas(row.data(), row.size()) == row.size()) {
            // A row of nothing but commas, or of no bytes, has only empty fields, so it takes the
            // common empty text instead of storing its own.
            Forget(Entries()[i]);
            Entries()[i] = PlainEntry(empty.data(), empty.size());
            continue;
        } else {
            row.append(want - have, ',');
        }
        SetRow(i, row);
    }
}

void RowStore::Resize(int n, int fieldCount)
{
    if (n < 0) throw std::out_of_range("negative row count");
    const size_t want = static_cast<size_t>(n);
    if (want <= n_) {
        // Only a real cut takes rows out of the table, so only then are the loaded entries saved,
        // and before the rows go. Growing leaves each loaded row where it is.
        if (want < n_) Fork();
        origins_.Truncate(want);
        for (size_t i = want; i < n_; ++i) Forget(Entries()[i]);
        n_ = want;
        MaybeCompact();
        return;
    }
    const std::string_view empty = EmptyRow(fieldCount);
    // Room is made before origins_ and n_ change, so if memory runs out the two still agree on the
    // number of rows. Entries() is asked for again afterwards, as the index may have moved.
    Reserve(want);
    const uint64_t e = PlainEntry(empty.data(), empty.size());
    origins_.AppendNowhere(want - n_, loadedRows_);
    // All the added rows share one entry for the same empty text, so each costs a single word of
    // the index.
    std::fill(Entries() + n_, Entries() + want, e);
    n_ = want;
}

void RowStore::Clear()
{
    // Ended first, while the blocks it reads are still there.
    loadedHash_.reset();
    parked_.clear();
    index_.reset();
    n_ = 0;
    cap_ = 0;
    blocks_.clear();
    pieces_.clear();
    freePieces_.clear();
    freePieces_.shrink_to_fit();
    arena_.clear();
    arenaPos_ = nullptr;
    arenaLeft_ = 0;
    live_ = 0;
    dead_ = 0;
    loadedRows_ = 0;
    origins_.Clear();
    loaded_.clear();
    forked_ = false;
    scratch_.clear();
    scratch_.shrink_to_fit();
}

// Counts memory held rather than used: capacities, whole blocks and arena chunks, and the rows
// parked outside the table. The fixed size of the objects themselves is left out.
size_t RowStore::HeldBytes() const
{
    size_t held = index_.size() + pieces_.HeldBytes() + freePieces_.capacity() * sizeof(uint32_t) +
                  scratch_.capacity();
    for (const Bytes& b : blocks_) held += b.size();
    for (const Bytes& b : arena_) held += b.size();
    for (const ParkedSet& set : parked_)
        held += set.entries.HeldBytes() + set.at.capacity() * sizeof(int) + set.origins.capacity() * sizeof(RowOrigins::Run);
    held += loaded_.HeldBytes() + origins_.HeldBytes();
    return held;
}

}  // namespace trevalon
