// The edit arena: values changed after reading, and its compaction.
#include "RowStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace trevalon {

namespace {

// Smallest block the arena takes from the system, 4 MiB. A longer text gets a block of its own
// size, and Compact leaves this much room free after the rows it has moved.
constexpr size_t kArenaBlock = 4u << 20;
// The arena is compacted once its dead bytes pass both this and the live ones.
// (The fuzz targets set it low, so that their small records compact too.)
#ifndef TREVALON_COMPACT_FROM
#define TREVALON_COMPACT_FROM (8u << 20)
#endif
constexpr size_t kCompactFrom = TREVALON_COMPACT_FROM;

}  // namespace

// Turns the entry's arena bytes from live to dead and hands its pieces back for reuse. The entry
// itself is not cleared, so the caller must overwrite or drop it before those pieces are taken
// again.
void RowStore::Forget(uint64_t e)
{
    // An unedited entry owns nothing: its bytes lie in the blocks, and its pieces, if it has some,
    // still serve the loaded row.
    if (!(e & kEdited)) return;
    if (LenBits(e) != kChain) {
        live_ -= LenBits(e);
        dead_ += LenBits(e);
        return;
    }
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next) {
        if (pieces_[k].arena) {
            live_ -= pieces_[k].len;
            dead_ += pieces_[k].len;
        }
        freePieces_.push_back(k);
    }
}

// Cuts len bytes off the current block, or off a new one when they don't fit. Counting them in
// live_ is left to the caller, once an entry points at them.
char* RowStore::ArenaAlloc(size_t len)
{
    if (len == 0) return const_cast<char*>(EmptyRow(1).data());  // never a null pointer, even for an empty row
    if (len > arenaLeft_) {
        const size_t size = std::max(kArenaBlock, len);
        arena_.emplace_back(size);
        arenaPos_ = arena_.back().get();
        arenaLeft_ = size;
    }
    char* at = arenaPos_;
    arenaPos_ += len;
    arenaLeft_ -= len;
    return at;
}

template <typename Fill>
void RowStore::Put(int i, size_t len, Fill fill)
{
    if (len > kMaxRowBytes) throw std::length_error("row longer than 4 GiB");
    char* at = ArenaAlloc(len);
    fill(at);  // may read the old bytes: they stay where they are until compaction
    const uint64_t old = Entries()[i];
    uint64_t e;
    // The 15 length bits hold at most 32766 for a plain row, since 32767 is kChain. A row of 32767
    // bytes or more therefore becomes a chain of one arena piece, whose len has 32 bits.
    if (len < kChain) {
        e = PlainEntry(at, len);
    } else {
        const uint32_t k = NewPiece(at, len, kEnd);
        pieces_[k].arena = 1;
        e = k | (kChain << 48);
    }
    // The old row is given up only after the new bytes and piece exist, so a failed allocation
    // above leaves the row and the live and dead counts as they were.
    Forget(old);
    Entries()[i] = e | kEdited;
    live_ += len;
    MaybeCompact();
}

// Cuts the slice holding the field into what lies before it, the new text and what lies after.
// Setting field 1 of "a,b,c" to "X" gives the pieces "a", "X" and "c"; the commas at the cuts are
// dropped because readers put one between pieces. Returning false or throwing out_of_range happens
// before anything has changed.
bool RowStore::Patch(int i, int idx, std::string_view text)
{
    struct Slice {
        const char* p;
        size_t len;
        bool arena;
    };
    // The loop below fills this without a bound check, so a row handed in may have at most 11
    // pieces. Patch itself leaves no more than nine.
    Slice cut[kMaxPatchPieces + 2];
    size_t n = 0;
    const uint64_t e = Entries()[i];
    if (LenBits(e) != kChain) {
        cut[n++] = {Ptr(e), LenBits(e), false};
    } else {
        for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next)
            cut[n++] = {pieces_[k].p, pieces_[k].len, pieces_[k].arena != 0};
    }
    // The slice that holds field idx, and where the field starts in it.
    size_t s = 0, skip = static_cast<size_t>(idx);
    const char* begin = nullptr;
    for (;; ++s) {
        if (s == n || idx < 0) throw std::out_of_range("field outside the row");
        if (skip == 0) {
            begin = cut[s].p;
            break;
        }
        if (const char* comma = FindComma(cut[s].p, cut[s].len, static_cast<int>(skip))) {
            begin = comma + 1;
            break;
        }
        // Fields still to skip after this slice. With slices "a,b" and "c" and idx 2, the first
        // slice takes away two, so the field starts where the second slice does.
        skip -= CountCommas(cut[s].p, cut[s].len) + 1;
    }
    const Slice whole = cut[s];
    const char* wholeEnd = whole.p + whole.len;
    const void* comma = begin == wholeEnd ? nullptr : std::memchr(begin, ',', static_cast<size_t>(wholeEnd - begin));
    const char* end = comma ? static_cast<const char*>(comma) : wholeEnd;
    Slice parts[3];
    size_t m = 0;
    if (begin != whole.p) parts[m++] = {whole.p, static_cast<size_t>(begin - 1 - whole.p), whole.arena};
    parts[m++] = {nullptr, text.size(), true};
    // The rest is kept even when it has no bytes: after field 1 of "a,b," it is an empty piece,
    // which stands for the empty last field.
    if (end != wholeEnd) parts[m++] = {end + 1, static_cast<size_t>(wholeEnd - end - 1), whole.arena};
    // Eight pieces with one cut in three would make ten, so the edit is refused and SetField
    // copies the row whole.
    if (n - 1 + m > kMaxPatchPieces) return false;

    char* at = ArenaAlloc(text.size());
    CopyBytes(at, text.data(), text.size());
    parts[m == 1 || begin == whole.p ? 0 : 1].p = at;
    std::copy_backward(cut + s + 1, cut + n, cut + n + m - 1);
    std::copy(parts, parts + m, cut + s);
    n += m - 1;
    uint32_t next = kEnd;
    // Built from the last piece to the first, since a piece needs the index of the one after it;
    // next ends as the head of the chain.
    for (size_t k = n; k-- > 0;) {
        next = NewPiece(cut[k].p, cut[k].len, next);
        pieces_[next].arena = cut[k].arena;
    }
    const uint64_t old = Entries()[i];
    // Forget would be wrong here: the other arena texts of the old chain live on in the new
    // pieces, so only the piece records are freed.
    if (old & kEdited) {
        for (uint32_t k = static_cast<uint32_t>(old & kLowMask); k != kEnd; k = pieces_[k].next) freePieces_.push_back(k);
    }
    if (whole.arena) {  // a text put by an earlier edit: the field was all of it
        live_ -= whole.len;
        dead_ += whole.len;
    }
    live_ += text.size();
    Entries()[i] = next | (kChain << 48) | kEdited;
    MaybeCompact();
    return true;
}

// Tries three ways in turn: cutting the row around the text, overwriting an arena row in place,
// and writing a new copy through Put. Fork comes first so the loaded entries are kept before this
// one changes.
void RowStore::SetField(int i, int idx, std::string_view text)
{
    if (text.find(',') != std::string_view::npos) throw std::invalid_argument("a field cannot hold a comma");
    Fork();
    {
        // A row as read, or one changed in few places: cut it around the
        // new text instead of copying it.
        const uint64_t e = Entries()[i];
        const bool asRead = !(e & kEdited) && LenBits(e) != kChain;
        // An edited chain of a single piece is left to the copying path below.
        const bool patched = (e & kEdited) && LenBits(e) == kChain && pieces_[e & kLowMask].next != kEnd;
        if ((asRead || patched) && Patch(i, idx, text)) return;
    }
    std::string_view row;
    if (!Contiguous(Entries()[i], row)) row = Row(i);  // a chain of pieces is rebuilt whole
    size_t before = 0;
    if (idx < 0) throw std::out_of_range("field outside the row");
    if (idx > 0) {
        const char* comma = FindComma(row.data(), row.size(), idx);
        if (!comma) throw std::out_of_range("field outside the row");
        before = static_cast<size_t>(comma + 1 - row.data());
    }
    const size_t next = row.find(',', before);
    const size_t after = next == std::string_view::npos ? row.size() : next;
    const std::string_view old = row.substr(before, after - before);
    uint64_t& e = Entries()[i];
    if ((e & kEdited) && LenBits(e) != kChain && text.size() <= old.size()) {
        // A row of the arena belongs to this entry alone: change it in place.
        char* at = const_cast<char*>(row.data());
        CopyBytes(at + before, text.data(), text.size());
        // For "ab,cdef,g" with field 1 set to "xy", the tail ",g" moves from offset 7 to 5, the
        // row shrinks from 9 bytes to 7, and 2 bytes become dead.
        if (text.size() < old.size()) {
            std::memmove(at + before + text.size(), at + after, row.size() - after);
            const size_t shrink = old.size() - text.size();
            e = (PlainEntry(at, row.size() - shrink)) | kEdited;
            live_ -= shrink;
            dead_ += shrink;
            MaybeCompact();
        }
        return;
    }
    Put(i, row.size() - old.size() + text.size(), [&](char* at) {
        CopyBytes(at, row.data(), before);
        CopyBytes(at + before, text.data(), text.size());
        CopyBytes(at + before + text.size(), row.data() + after, row.size() - after);
    });
}

// The caller must bring the table's number of fields, as the commas are not counted here.
void RowStore::SetRow(int i, std::string_view row)
{
    Fork();
    Put(i, row.size(), [&](char* at) { CopyBytes(at, row.data(), row.size()); });
}

// With 9 MiB dead and the default threshold, 10 MiB live means no compaction and 6 MiB live starts
// one. Arena bytes may move here, so views into them must not be used after a call that ends in
// this.
void RowStore::MaybeCompact()
{
    if (dead_ <= live_ || dead_ < kCompactFrom) return;
    try {
        Compact();
    } catch (const std::bad_alloc&) {
        // No room for the compacted copy: the dead bytes stay until there is.
    }
}

// A plain row gets a new entry. A chain keeps its entry, because the pointers inside its arena
// pieces are changed instead; pieces lying in the blocks stay put.
uint64_t RowStore::Move(uint64_t e, char*& at)
{
    if (!(e & kEdited)) return e;
    if (LenBits(e) != kChain) {
        CopyBytes(at, Ptr(e), LenBits(e));
        const uint64_t moved = PlainEntry(at, LenBits(e)) | kEdited;
        at += LenBits(e);
        return moved;
    }
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next) {
        Piece& piece = pieces_[k];
        if (!piece.arena) continue;
        CopyBytes(at, piece.p, piece.len);
        piece.p = at;
        at += piece.len;
    }
    return e;
}

// For a chain the piece records count too: one arena piece of 10 bytes between two block pieces
// gives 10 plus three times sizeof(Piece).
size_t RowStore::OwnedBytes(uint64_t e) const
{
    if (!(e & kEdited)) return 0;
    if (LenBits(e) != kChain) return LenBits(e);
    size_t bytes = 0;
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next)
        bytes += sizeof(Piece) + (pieces_[k].arena ? pieces_[k].len : 0);
    return bytes;
}

void RowStore::Compact()
{
    // Sized by live_, so live_ must equal the arena bytes of the table's and the parked rows
    // together; Move does not check for room. This allocation precedes the first move, so its
    // failure changes nothing.
    Bytes fresh(live_ + kArenaBlock);
    char* at = fresh.get();
    uint64_t* entries = Entries();
    for (size_t i = 0; i < n_; ++i) entries[i] = Move(entries[i], at);
    // Parked rows point into the old arena too and would dangle once it is cleared below.
    for (ParkedSet& set : parked_) {
        if (!set.used) continue;
        for (size_t i = 0; i < set.entries.size(); ++i) set.entries[i] = Move(set.entries[i], at);
    }
    arena_.clear();
    arenaLeft_ = fresh.size() - static_cast<size_t>(at - fresh.get());
    arenaPos_ = at;
    arena_.push_back(std::move(fresh));
    dead_ = 0;
}

}  // namespace trevalon
