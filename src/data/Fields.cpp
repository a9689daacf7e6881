/*
 * Scans comma-joined rows for their separators, sixteen bytes at a time with SSE2 and byte by byte
 * for what is left. NthField lets FindComma reach a field's start, then looks for the comma that
 * ends it. The views returned point into the caller's row or into a static run of commas, so no
 * bytes are copied.
 */
#include "Fields.h"

#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trevalon {

namespace {

constexpr char kCommas[] =
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,";

}  // namespace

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
    // Full blocks only, so no load reads past end; the leftover bytes go to the loop below.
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
        // The wanted comma is in this block. Clearing the lowest set bit need - 1 times leaves it
        // lowest: mask 0b10110 with need 3 loses bits 1 and 2, giving p + 4.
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
    // A trailing comma leaves an empty last field: field 1 of "a," starts at the end.
    if (start == end) return {start, 0};
    const void* next = std::memchr(start, ',', static_cast<size_t>(end - start));
    const char* fieldEnd = next ? static_cast<const char*>(next) : end;
    return {start, static_cast<size_t>(fieldEnd - start)};
}

std::string_view EmptyRow(int fieldCount)
{
    const size_t commas = fieldCount > 1 ? static_cast<size_t>(fieldCount - 1) : 0;
    // sizeof counts the closing NUL, so commas may be at most sizeof - 1, the whole literal.
    if (commas >= sizeof kCommas) throw std::out_of_range("too many fields for an empty row");
    return {kCommas, commas};
}

}  // namespace trevalon
