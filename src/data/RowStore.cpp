#include "RowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trevalon {

namespace {

constexpr size_t kMapFrom = 1u << 20;
constexpr size_t kArenaBlock = 4u << 20;
// The arena is compacted once its dead bytes pass both this and the live ones.
// (The fuzz targets set it low, so that their small records compact too.)
#ifndef TREVALON_COMPACT_FROM
#define TREVALON_COMPACT_FROM (8u << 20)
#endif
constexpr size_t kCompactFrom = TREVALON_COMPACT_FROM;
constexpr char kCommas[] =
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,";

size_t PageRound(size_t size)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page) throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

// Mapped memory; from 2 MB on it starts at a 2 MB boundary, so that huge
// pages cover all of it.
char* Map(size_t size)
{
    constexpr size_t kHuge = 2u << 20;
    const size_t len = PageRound(size);
    const size_t extra = len >= kHuge ? kHuge : 0;
    void* raw = ::mmap(nullptr, len + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(raw);
    if (extra) {
        const size_t head = (kHuge - reinterpret_cast<uintptr_t>(raw) % kHuge) % kHuge;
        if (head) ::munmap(raw, head);
        if (extra - head) ::munmap(p + head + len, extra - head);
        p += head;
    }
#ifdef MADV_HUGEPAGE
    ::madvise(p, len, MADV_HUGEPAGE);
#endif
    return p;
}

// memcpy that accepts an empty range at a null pointer.
void Copy(char* to, const char* from, size_t len)
{
    if (len) std::memcpy(to, from, len);
}

}  // namespace

// --- Bytes -------------------------------------------------------------------

Bytes::Bytes(size_t size)
{
    if (size >= kMapFrom) {
        p_ = Map(size);
        mapped_ = true;
    } else {
        p_ = static_cast<char*>(std::malloc(size ? size : 1));
        if (!p_) throw std::bad_alloc();
    }
    size_ = size;
}

Bytes::Bytes(Bytes&& other) noexcept : p_(other.p_), size_(other.size_), mapped_(other.mapped_)
{
    other.p_ = nullptr;
    other.size_ = 0;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept
{
    if (this != &other) {
        reset();
        p_ = other.p_;
        size_ = other.size_;
        mapped_ = other.mapped_;
        other.p_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void Bytes::reset()
{
    if (p_) {
        if (mapped_) {
            ::munmap(p_, PageRound(size_));
        } else {
            std::free(p_);
        }
    }
    p_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

void Bytes::Release(size_t offset, size_t len)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (!mapped_ || offset >= size_) return;
    const size_t end = std::min(size_, offset + std::min(len, size_ - offset));
    const size_t from = PageRound(offset), to = end / page * page;
    if (from < to) ::madvise(p_ + from, to - from, MADV_DONTNEED);
}

void Bytes::Resize(size_t size)
{
    if (!p_) {
        *this = Bytes(size);
        return;
    }
    if (size <= size_) {
        // Rows may point into the bytes kept: they stay where they are.
        if (mapped_ && PageRound(std::max<size_t>(size, 1)) < PageRound(size_)) {
            if (::mremap(p_, PageRound(size_), PageRound(std::max<size_t>(size, 1)), 0) == MAP_FAILED)
                return;  // the block stays as large as it was
        }
        if (mapped_) size_ = std::max<size_t>(size, 1);
        return;  // a small block keeps its allocation
    }
    if (mapped_) {
        void* p = ::mremap(p_, PageRound(size_), PageRound(size), MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, PageRound(size), MADV_HUGEPAGE);
#endif
        p_ = static_cast<char*>(p);
        size_ = size;
        return;
    }
    if (size < kMapFrom) {
        char* p = static_cast<char*>(std::realloc(p_, size));
        if (!p) throw std::bad_alloc();
        p_ = p;
        size_ = size;
        return;
    }
    Bytes other(size);
    Copy(other.get(), p_, size_);
    *this = std::move(other);
}

// --- Fields ------------------------------------------------------------------

#ifdef __SSE2__
#define TREVALON_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define TREVALON_POPCNT_CLONES
#endif

TREVALON_POPCNT_CLONES
size_t CountCommas(const char* p, size_t len)
{
    size_t n = 0;
    const char* end = p + len;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        n += static_cast<size_t>(__builtin_popcount(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma))));
    }
#endif
    for (; p < end; ++p) n += *p == ',';
    return n;
}

TREVALON_POPCNT_CLONES
const char* FindComma(const char* p, size_t len, int idx)
{
    const char* end = p + len;
    int need = idx;
    if (need <= 0) return nullptr;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)));
        const int count = __builtin_popcount(mask);
        if (count >= need) {
            while (--need > 0) mask &= mask - 1;
            return p + __builtin_ctz(mask);
        }
        need -= count;
    }
#endif
    for (; p < end; ++p) {
        if (*p == ',' && --need == 0) return p;
    }
    return nullptr;
}

std::string_view NthField(std::string_view row, int idx)
{
    const char* start = row.data();
    const char* end = row.data() + row.size();
    if (idx > 0) {
        const char* c = FindComma(start, row.size(), idx);
        if (!c) return {};
        start = c + 1;
    }
    if (start == end) return {start, 0};
    const void* next = std::memchr(start, ',', static_cast<size_t>(end - start));
    const char* fieldEnd = next ? static_cast<const char*>(next) : end;
    return {start, static_cast<size_t>(fieldEnd - start)};
}

std::string_view EmptyRow(int fieldCount)
{
    const size_t commas = fieldCount > 1 ? static_cast<size_t>(fieldCount - 1) : 0;
    if (commas >= sizeof kCommas) throw std::out_of_range("too many fields for an empty row");
    return {kCommas, commas};
}

// --- RowStore ------------------------------------------------------------------

RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this == &other) return *this;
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
    scratch_.clear();
    other.Clear();
    return *this;
}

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
        if (n_ >= static_cast<size_t>(kMaxRows)) throw std::length_error("more rows than a table holds");
        Reserve(std::max<size_t>(64, cap_ * 2));
    }
    Entries()[n_++] = e;
}

uint32_t RowStore::NewPiece(const char* p, size_t len, uint32_t next)
{
    if (len > kMaxRowBytes) throw std::length_error("row longer than 4 GiB");
    if (!freePieces_.empty()) {
        const uint32_t k = freePieces_.back();
        freePieces_.pop_back();
        pieces_[k] = {p, static_cast<uint32_t>(len), next, 0};
        return k;
    }
    if (pieces_.size() >= kEnd) throw std::length_error("too many row pieces");
    pieces_.push_back({p, static_cast<uint32_t>(len), next, 0});
    return static_cast<uint32_t>(pieces_.size() - 1);
}

void RowStore::AdoptBlock(Bytes block)
{
    blocks_.push_back(std::move(block));
}

void RowStore::AppendRef(const char* p, size_t len)
{
    if (len < kChain) {
        Push(PlainEntry(p, len));
    } else {
        const uint32_t k = NewPiece(p, len, kEnd);
        Push(k | (kChain << 48));
    }
}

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
            if (h.len == len && (len == 0 || std::memcmp(h.p, p, len) == 0)) {
                Push(e);
                return;
            }
            // Field `have` starts in some piece; the row goes on from there.
            size_t skip = static_cast<size_t>(have);
            uint32_t k = head;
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
                tail = NewPiece(start, static_cast<size_t>(piece.p + piece.len - start), piece.next);
            }
        }
    }
    const uint32_t k = NewPiece(p, len, tail);
    Push(k | (kChain << 48));
}

bool RowStore::Contiguous(int i, std::string_view& row) const
{
    const uint64_t e = Entries()[i];
    if (LenBits(e) != kChain) {
        row = {Ptr(e), LenBits(e)};
        return true;
    }
    const Piece& piece = pieces_[e & kLowMask];
    if (piece.next != kEnd) return false;
    row = {piece.p, piece.len};
    return true;
}

std::string_view RowStore::Row(int i, std::string& scratch) const
{
    std::string_view row;
    if (Contiguous(i, row)) return row;
    scratch.clear();
    ForEachPiece(i, [&](std::string_view bytes) { scratch.append(bytes); });
    return scratch;
}

std::string_view RowStore::Field(int i, int idx) const
{
    std::string_view row;
    if (Contiguous(i, row)) return NthField(row, idx);
    if (idx < 0) return {};
    size_t skip = static_cast<size_t>(idx);
    for (uint32_t k = static_cast<uint32_t>(Entries()[i] & kLowMask); k != kEnd; k = pieces_[k].next) {
        const Piece& piece = pieces_[k];
        const size_t commas = CountCommas(piece.p, piece.len);
        if (skip <= commas) return NthField({piece.p, piece.len}, static_cast<int>(skip));
        skip -= commas + 1;
    }
    return {};
}

size_t RowStore::FieldCount(int i) const
{
    const uint64_t e = Entries()[i];
    if (LenBits(e) != kChain) return CountCommas(Ptr(e), LenBits(e)) + 1;
    size_t fields = 0;
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next)
        fields += CountCommas(pieces_[k].p, pieces_[k].len) + 1;
    return fields;
}

void RowStore::Forget(uint64_t e)
{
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

char* RowStore::ArenaAlloc(size_t len)
{
    if (len == 0) return const_cast<char*>(kCommas);  // never a null pointer, even for an empty row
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
    if (len < kChain) {
        e = PlainEntry(at, len);
    } else {
        const uint32_t k = NewPiece(at, len, kEnd);
        pieces_[k].arena = 1;
        e = k | (kChain << 48);
    }
    Forget(old);
    Entries()[i] = e | kEdited;
    live_ += len;
    MaybeCompact();
}

bool RowStore::Patch(int i, int idx, std::string_view text)
{
    struct Slice {
        const char* p;
        size_t len;
        bool arena;
    };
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
    if (end != wholeEnd) parts[m++] = {end + 1, static_cast<size_t>(wholeEnd - end - 1), whole.arena};
    if (n - 1 + m > kMaxPatchPieces) return false;

    char* at = ArenaAlloc(text.size());
    Copy(at, text.data(), text.size());
    parts[m == 1 || begin == whole.p ? 0 : 1].p = at;
    std::copy_backward(cut + s + 1, cut + n, cut + n + m - 1);
    std::copy(parts, parts + m, cut + s);
    n += m - 1;
    uint32_t next = kEnd;
    for (size_t k = n; k-- > 0;) {
        next = NewPiece(cut[k].p, cut[k].len, next);
        pieces_[next].arena = cut[k].arena;
    }
    const uint64_t old = Entries()[i];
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

void RowStore::SetField(int i, int idx, std::string_view text)
{
    if (text.find(',') != std::string_view::npos) throw std::invalid_argument("a field cannot hold a comma");
    {
        // A row as read, or one changed in few places: cut it around the
        // new text instead of copying it.
        const uint64_t e = Entries()[i];
        const bool asRead = !(e & kEdited) && LenBits(e) != kChain;
        const bool patched = (e & kEdited) && LenBits(e) == kChain && pieces_[e & kLowMask].next != kEnd;
        if ((asRead || patched) && Patch(i, idx, text)) return;
    }
    std::string_view row;
    if (!Contiguous(i, row)) row = Row(i);  // a chain of pieces is rebuilt whole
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
        Copy(at + before, text.data(), text.size());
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
        Copy(at, row.data(), before);
        Copy(at + before, text.data(), text.size());
        Copy(at + before + text.size(), row.data() + after, row.size() - after);
    });
}

void RowStore::SetRow(int i, std::string_view row)
{
    Put(i, row.size(), [&](char* at) { Copy(at, row.data(), row.size()); });
}

void RowStore::Reshape(int fieldCount)
{
    const std::string_view empty = EmptyRow(fieldCount);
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
            row.resize(static_cast<size_t>(FindComma(row.data(), row.size(), static_cast<int>(want)) - row.data()));
        } else if (CountCommas(row.data(), row.size()) == row.size()) {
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
        for (size_t i = want; i < n_; ++i) Forget(Entries()[i]);
        n_ = want;
        MaybeCompact();
        return;
    }
    const std::string_view empty = EmptyRow(fieldCount);
    Reserve(want);
    const uint64_t e = PlainEntry(empty.data(), empty.size());
    std::fill(Entries() + n_, Entries() + want, e);
    n_ = want;
}

void RowStore::Erase(int first, int count)
{
    if (first < 0 || count < 0 || first > size() - count) throw std::out_of_range("rows to erase lie outside the table");
    uint64_t* entries = Entries();
    for (int i = first; i < first + count; ++i) Forget(entries[i]);
    std::memmove(entries + first, entries + first + count, (n_ - static_cast<size_t>(first + count)) * sizeof *entries);
    n_ -= static_cast<size_t>(count);
    MaybeCompact();
}

void RowStore::MaybeCompact()
{
    if (dead_ <= live_ || dead_ < kCompactFrom) return;
    try {
        Compact();
    } catch (const std::bad_alloc&) {
        // No room for the compacted copy: the dead bytes stay until there is.
    }
}

uint64_t RowStore::Move(uint64_t e, char*& at)
{
    if (!(e & kEdited)) return e;
    if (LenBits(e) != kChain) {
        Copy(at, Ptr(e), LenBits(e));
        const uint64_t moved = PlainEntry(at, LenBits(e)) | kEdited;
        at += LenBits(e);
        return moved;
    }
    for (uint32_t k = static_cast<uint32_t>(e & kLowMask); k != kEnd; k = pieces_[k].next) {
        Piece& piece = pieces_[k];
        if (!piece.arena) continue;
        Copy(at, piece.p, piece.len);
        piece.p = at;
        at += piece.len;
    }
    return e;
}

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
    Bytes fresh(live_ + kArenaBlock);
    char* at = fresh.get();
    uint64_t* entries = Entries();
    for (size_t i = 0; i < n_; ++i) entries[i] = Move(entries[i], at);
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

void RowStore::EraseSorted(const std::vector<int>& indices)
{
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= size() || (i > 0 && indices[i] <= indices[i - 1]))
            throw std::out_of_range("rows to erase are not ascending inside the table");
    }
    if (indices.empty()) return;
    uint64_t* entries = Entries();
    size_t w = static_cast<size_t>(indices.front());
    size_t next = 0;
    for (size_t i = w; i < n_; ++i) {
        if (next < indices.size() && static_cast<size_t>(indices[next]) == i) {
            Forget(entries[i]);
            ++next;
            continue;
        }
        entries[w++] = entries[i];
    }
    n_ = w;
    MaybeCompact();
}

RowStore::ParkedSet& RowStore::Slot(Parked id)
{
    if (id >= parked_.size() || !parked_[id].used) throw std::logic_error("no rows are parked under this handle");
    return parked_[id];
}

const RowStore::ParkedSet& RowStore::Slot(Parked id) const
{
    return const_cast<RowStore*>(this)->Slot(id);
}

RowStore::Parked RowStore::NewSlot()
{
    for (size_t i = 0; i < parked_.size(); ++i) {
        if (!parked_[i].used) {
            parked_[i].used = true;
            return static_cast<Parked>(i);
        }
    }
    parked_.emplace_back();
    parked_.back().used = true;
    return static_cast<Parked>(parked_.size() - 1);
}

RowStore::Parked RowStore::Park(int first, int count)
{
    if (first < 0 || count < 0 || first > size() - count) throw std::out_of_range("rows to park lie outside the table");
    const Parked id = NewSlot();
    ParkedSet& set = parked_[id];
    try {
        set.entries.reserve(static_cast<size_t>(count));
    } catch (...) {
        set = ParkedSet{};
        throw;
    }
    uint64_t* entries = Entries();
    for (int i = first; i < first + count; ++i) set.entries.push_back(entries[i]);
    set.first = first;
    std::memmove(entries + first, entries + first + count, (n_ - static_cast<size_t>(first + count)) * sizeof *entries);
    n_ -= static_cast<size_t>(count);
    return id;
}

RowStore::Parked RowStore::ParkSorted(const std::vector<int>& indices)
{
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= size() || (i > 0 && indices[i] <= indices[i - 1]))
            throw std::out_of_range("rows to park are not ascending inside the table");
    }
    const Parked id = NewSlot();
    ParkedSet& set = parked_[id];
    try {
        set.entries.reserve(indices.size());
        set.at = indices;
    } catch (...) {
        set = ParkedSet{};
        throw;
    }
    if (indices.empty()) return id;
    uint64_t* entries = Entries();
    size_t w = static_cast<size_t>(indices.front());
    size_t next = 0;
    for (size_t i = w; i < n_; ++i) {
        if (next < indices.size() && static_cast<size_t>(indices[next]) == i) {
            set.entries.push_back(entries[i]);
            ++next;
            continue;
        }
        entries[w++] = entries[i];
    }
    n_ = w;
    return id;
}

void RowStore::Grow(size_t n)
{
    if (n > static_cast<size_t>(kMaxRows)) throw std::length_error("more rows than a table holds");
    if (n > cap_) Reserve(std::max(n, cap_ + cap_ / 2));
}

void RowStore::Unpark(Parked id)
{
    ParkedSet& set = Slot(id);
    const size_t m = set.entries.size();
    if (set.at.empty() && static_cast<size_t>(set.first) > n_) throw std::logic_error("parked rows no longer fit the table");
    if (!set.at.empty() && static_cast<size_t>(set.at.back()) >= n_ + m)
        throw std::logic_error("parked rows no longer fit the table");
    Grow(n_ + m);
    uint64_t* entries = Entries();
    if (set.at.empty()) {
        const size_t first = static_cast<size_t>(set.first);
        std::memmove(entries + first + m, entries + first, (n_ - first) * sizeof *entries);
        for (size_t i = 0; i < m; ++i) entries[first + i] = set.entries[i];
    } else {
        // From the end: every row keeps or raises its index, so nothing is
        // overwritten before it has moved; the rows below the first parked
        // one stay where they are.
        size_t from = n_;
        for (size_t i = n_ + m, next = m; next > 0;) {
            --i;
            if (static_cast<size_t>(set.at[next - 1]) == i) {
                entries[i] = set.entries[--next];
            } else {
                entries[i] = entries[--from];
            }
        }
    }
    n_ += m;
    set = ParkedSet{};
}

void RowStore::DropParked(Parked id)
{
    ParkedSet& set = Slot(id);
    for (size_t i = 0; i < set.entries.size(); ++i) Forget(set.entries[i]);
    set = ParkedSet{};
    MaybeCompact();
}

int RowStore::ParkedRows(Parked id) const
{
    return static_cast<int>(Slot(id).entries.size());
}

size_t RowStore::ParkedBytes(Parked id) const
{
    const ParkedSet& set = Slot(id);
    size_t bytes = set.entries.HeldBytes() + set.at.capacity() * sizeof(int);
    for (size_t i = 0; i < set.entries.size(); ++i) bytes += OwnedBytes(set.entries[i]);
    return bytes;
}

void RowStore::Clear()
{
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
    scratch_.clear();
    scratch_.shrink_to_fit();
}

size_t RowStore::HeldBytes() const
{
    size_t held = index_.size() + pieces_.HeldBytes() + freePieces_.capacity() * sizeof(uint32_t) +
                  scratch_.capacity();
    for (const Bytes& b : blocks_) held += b.size();
    for (const Bytes& b : arena_) held += b.size();
    for (const ParkedSet& set : parked_) held += set.entries.HeldBytes() + set.at.capacity() * sizeof(int);
    return held;
}

}  // namespace trevalon
