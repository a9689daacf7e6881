#include "RowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <stdexcept>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trevalon {

namespace {
constexpr size_t kArenaBlock = 1 << 20;
constexpr char kCommas[] =
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,";
constexpr size_t kHugePage = 2u << 20;
}  // namespace

void FreeBytes::operator()(char* p) const
{
    std::free(p);
}

Bytes AllocateBytes(size_t size)
{
    if (size < kHugePage) {
        char* p = static_cast<char*>(std::malloc(size ? size : 1));
        if (!p) throw std::bad_alloc();
        return Bytes(p);
    }
    const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    char* p = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Bytes(p);
}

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

void RowStore::AppendRef(const char* p, size_t len)
{
    if (len > UINT32_MAX) throw std::length_error("row longer than 4 GiB");
    rows_.push_back({p, static_cast<uint32_t>(len)});
}

const char* RowStore::Store(std::string_view bytes)
{
    if (bytes.size() > arenaLeft_) {
        const size_t size = std::max(kArenaBlock, bytes.size());
        blocks_.push_back(AllocateBytes(size));
        arenaPos_ = blocks_.back().get();
        arenaLeft_ = size;
    }
    char* at = arenaPos_;
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    arenaPos_ += bytes.size();
    arenaLeft_ -= bytes.size();
    return at;
}

void RowStore::SetField(int i, int idx, std::string_view text)
{
    const std::string_view row = Row(i);
    const std::string_view old = NthField(row, idx);
    const size_t before = static_cast<size_t>(old.data() - row.data());
    const size_t after = before + old.size();
    std::string rebuilt;
    rebuilt.reserve(row.size() - old.size() + text.size());
    rebuilt.append(row.substr(0, before)).append(text).append(row.substr(after));
    rows_[i] = {Store(rebuilt), static_cast<uint32_t>(rebuilt.size())};
}

void RowStore::Reshape(int fieldCount)
{
    for (int i = 0; i < size(); ++i) {
        const std::string_view row = Row(i);
        const int have = static_cast<int>(CountCommas(row.data(), row.size())) + 1;
        if (have == fieldCount) continue;
        if (have > fieldCount) {
            const char* cut = fieldCount > 0 ? FindComma(row.data(), row.size(), fieldCount) : row.data();
            rows_[i].len = static_cast<uint32_t>(cut - row.data());
        } else {
            std::string grown(row);
            grown.append(static_cast<size_t>(fieldCount - have), ',');
            rows_[i] = {Store(grown), static_cast<uint32_t>(grown.size())};
        }
    }
}

void RowStore::Resize(int n, int fieldCount)
{
    if (n < 0) throw std::out_of_range("negative data count");
    if (n <= size()) {
        rows_.resize(static_cast<size_t>(n));
        return;
    }
    const std::string_view empty = EmptyRow(fieldCount);
    rows_.resize(static_cast<size_t>(n), Ref{empty.data(), static_cast<uint32_t>(empty.size())});
}

void RowStore::Erase(int first, int count)
{
    if (first < 0 || count < 0 || first + count > size()) throw std::out_of_range("rows to erase lie outside the data");
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
}

void RowStore::EraseSorted(const std::vector<int>& indices)
{
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= size() || (i > 0 && indices[i] <= indices[i - 1]))
            throw std::out_of_range("rows to erase are not ascending inside the data");
    }
    if (indices.empty()) return;
    size_t w = static_cast<size_t>(indices.front());
    size_t next = 0;
    for (size_t i = w; i < rows_.size(); ++i) {
        if (next < indices.size() && static_cast<size_t>(indices[next]) == i) {
            ++next;
            continue;
        }
        rows_[w++] = rows_[i];
    }
    rows_.resize(w);
}

void RowStore::Clear()
{
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    arenaPos_ = nullptr;
    arenaLeft_ = 0;
}

void RowStore::SetFieldRun(int first, int idx, const std::vector<std::string_view>& texts)
{
    if (first < 0 || first > size() || static_cast<size_t>(size() - first) < texts.size())
        throw std::out_of_range("rows to change lie outside the data");
    struct Cut {
        uint32_t at;   // the old field's offset in its row
        uint32_t len;  // and its length
    };
    std::vector<Cut> cuts(texts.size());
    size_t total = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string_view row = Row(first + static_cast<int>(i));
        const std::string_view old = NthField(row, idx);
        cuts[i] = {static_cast<uint32_t>(old.data() - row.data()), static_cast<uint32_t>(old.size())};
        const size_t len = row.size() - old.size() + texts[i].size();
        if (len > UINT32_MAX) throw std::length_error("row longer than 4 GiB");
        total += len;
    }
    if (total == 0) total = 1;
    blocks_.push_back(AllocateBytes(total));
    char* at = blocks_.back().get();
    for (size_t i = 0; i < texts.size(); ++i) {
        Ref& ref = rows_[static_cast<size_t>(first) + i];
        const char* row = ref.p;
        const size_t after = cuts[i].at + cuts[i].len;
        char* const start = at;
        std::memcpy(at, row, cuts[i].at);
        at += cuts[i].at;
        if (!texts[i].empty()) std::memcpy(at, texts[i].data(), texts[i].size());
        at += texts[i].size();
        std::memcpy(at, row + after, ref.len - after);
        at += ref.len - after;
        ref = {start, static_cast<uint32_t>(at - start)};
    }
}

}  // namespace trevalon
