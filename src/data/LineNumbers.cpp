#include "LineNumbers.h"

#include "Numbers.h"
#include "PlainDecimal.h"
#include "RowStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define TREVALON_WIDE_READING 1
#include <immintrin.h>
#endif

namespace trevalon {

namespace {

// --- One field at a time: any processor -------------------------------------

const char* FieldEnd(const char* p, const char* end)
{
    const void* comma = std::memchr(p, ',', static_cast<size_t>(end - p));
    return comma ? static_cast<const char*>(comma) : end;
}

// Converts the field starting at p and leaves p at its end (its comma or
// the end of the line).
FieldKind ReadField(const char*& p, const char* end, float& value)
{
    value = 0;
    if (p == end || *p == ',') return FieldKind::Empty;
    const char* q = p;
    double number = 0;
    if (detail::ScanPlainDecimal(q, end, number) && (q == end || *q == ',')) {
        p = q;
        value = static_cast<float>(number);
        return FieldKind::Number;
    }
    const char* fieldEnd = FieldEnd(p, end);
    const bool ok = TryStrictNumberGeneral({p, static_cast<size_t>(fieldEnd - p)}, number);
    p = fieldEnd;
    if (!ok) return FieldKind::Bad;
    value = static_cast<float>(number);
    return FieldKind::Number;
}

// Walks the line from p, the start of field at (-1: the line has no more
// fields), to each chosen field in turn.
bool ReadFields(const char* p, const char* end, int at, std::span<const int> fields, float* values, FieldKind* kinds)
{
    bool all = true;
    for (size_t j = 0; j < fields.size(); ++j) {
        const int field = fields[j];
        if (at >= 0 && field > at) {
            const int skip = field - at;
            const size_t left = static_cast<size_t>(end - p);
            const char* comma = left == 0 ? nullptr
                                : skip == 1 ? static_cast<const char*>(std::memchr(p, ',', left))
                                            : FindComma(p, left, skip);
            if (comma) {
                p = comma + 1;
                at = field;
            } else {
                at = -1;
            }
        }
        if (at < 0) {
            values[j] = 0;
            kinds[j] = FieldKind::Empty;
            all = false;
            continue;
        }
        kinds[j] = ReadField(p, end, values[j]);
        all = all && kinds[j] == FieldKind::Number;
        if (p < end) {
            ++p;  // over the comma
            ++at;
        } else {
            at = -1;
        }
    }
    return all;
}

bool ReadPlain(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds)
{
    const char* p = line.data();
    const char* end = p + line.size();
    const size_t n = fields.size();
    if (n == 0 || line.empty() || fields[n - 1] - fields[0] + 1 != static_cast<int>(n))
        return ReadFields(p, end, 0, fields, values, kinds);
    // A run of fields (a range of channels): each starts after the comma of
    // the one before, and up to the line's last comma a comma ends every
    // field, so a plain decimal there is read without looking for the end.
    const char* lastComma = static_cast<const char*>(memrchr(p, ',', line.size()));
    if (fields[0] > 0) {
        const char* comma = FindComma(p, line.size(), fields[0]);
        if (!comma) return ReadFields(p, end, 0, fields, values, kinds);
        p = comma + 1;
    }
    bool all = true;
    size_t j = 0;
    for (; j < n && p < lastComma; ++j, ++p) {
        const char* q = p;
        double number = 0;
        if (detail::ScanPlainDecimal<false>(q, nullptr, number) && *q == ',') {
            p = q;
            values[j] = static_cast<float>(number);
            kinds[j] = FieldKind::Number;
        } else {
            kinds[j] = ReadField(p, end, values[j]);
            all = all && kinds[j] == FieldKind::Number;
        }
    }
    if (j == n) return all;
    return ReadFields(p, end, fields[j], fields.subspan(j), values + j, kinds + j) && all;
}

// --- Four fields at a time: processors with AVX2 -----------------------------
#ifdef TREVALON_WIDE_READING
#define TREVALON_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define TREVALON_AVX2_INLINE __attribute__((target("avx2,bmi,popcnt"), always_inline)) inline

std::atomic<bool> wideReading{true};

bool HasAvx2()
{
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    return avx2;
}

// Four fields, each the first 8 bytes from its start in a 64-bit lane
// (words) beside its length: the numbers of those that are an optional
// minus and digits with at most one point, in at most 8 bytes: the same
// mantissa and the same division as ScanPlainDecimal's, so the same
// number. Returns a bit for each field that is not of that form (its
// number is then not given).
TREVALON_AVX2_INLINE unsigned FourShortDecimals(__m256i words, __m256i lengths, __m128& numbers)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i eight = _mm256_set1_epi64x(8);
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0,
                                           1, 2, 3, 4, 5, 6, 7);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8,
                                            8, 8, 8, 8, 8, 8, 8);
    // Byte 0 of each lane into all of its bytes, then compared with the
    // bytes' places: the field's bytes.
    const __m256i inField = _mm256_cmpgt_epi8(_mm256_shuffle_epi8(lengths, spread), index);
    // A minus in front counts as a leading zero digit.
    const __m256i minus = _mm256_and_si256(_mm256_cmpeq_epi8(words, _mm256_set1_epi8('-')), _mm256_set1_epi64x(0xFF));
    __m256i t = _mm256_sub_epi8(words, _mm256_set1_epi8('0'));
    t = _mm256_add_epi8(t, _mm256_and_si256(minus, _mm256_set1_epi8(3)));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(9)), t);
    const __m256i point = _mm256_and_si256(_mm256_cmpeq_epi8(words, _mm256_set1_epi8('.')), inField);
    const __m256i other = _mm256_andnot_si256(_mm256_or_si256(digit, point), inField);
    // The point taken out: from its byte on, each byte takes the next one.
    const __m256i pointBit = _mm256_and_si256(point, ones);
    const __m256i after = _mm256_sub_epi64(zero, pointBit);  // all bits from the point's on
    const __m256i twoPoints = _mm256_and_si256(pointBit, _mm256_sub_epi64(pointBit, one));
    const __m256i noPoint = _mm256_cmpeq_epi64(pointBit, zero);  // -1 or 0
    const __m256i compact = _mm256_blendv_epi8(t, _mm256_srli_epi64(t, 8), after);
    // Digits, the minus's zero too; at least one real one.
    const __m256i count = _mm256_sub_epi64(_mm256_sub_epi64(lengths, one), noPoint);
    const __m256i negative = _mm256_and_si256(minus, one);
    const __m256i noDigit = _mm256_cmpgt_epi64(_mm256_add_epi64(negative, one), count);
    // The last digit to the top byte: the bytes after it go out, zeros
    // (leading ones) come in under the first. Then pairs, fours and the eight.
    __m256i d = _mm256_sllv_epi64(compact, _mm256_slli_epi64(_mm256_sub_epi64(eight, count), 3));
    d = _mm256_maddubs_epi16(d, _mm256_set1_epi16(0x010A));
    d = _mm256_madd_epi16(d, _mm256_set1_epi32(0x00010064));
    const __m256i mantissa = _mm256_add_epi64(_mm256_mul_epu32(d, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(d, 32));
    // The mantissa as a double, exactly (it is below 2^52), with its sign.
    const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(0x4330000000000000));
    __m256d m = _mm256_sub_pd(_mm256_or_pd(_mm256_castsi256_pd(mantissa), magic), magic);
    m = _mm256_or_pd(m, _mm256_castsi256_pd(_mm256_slli_epi64(negative, 63)));
    // Digits after the point: the field's bytes from the point on, less one.
    const __m256i fromPoint = _mm256_sad_epu8(_mm256_and_si256(_mm256_and_si256(after, inField), ones), zero);
    const __m256i fraction = _mm256_sub_epi64(_mm256_sub_epi64(fromPoint, one), noPoint);
    // 10^fraction, fraction below 8 (powers of ten that a float holds
    // exactly): looked up by a permutation, not a gather, which is slow.
    const __m256i lows = _mm256_permutevar8x32_epi32(fraction, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    const __m256 power = _mm256_permutevar8x32_ps(_mm256_setr_ps(1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f), lows);
    numbers = _mm256_cvtpd_ps(_mm256_div_pd(m, _mm256_cvtps_pd(_mm256_castps256_ps128(power))));
    const __m256i bad = _mm256_or_si256(_mm256_or_si256(other, twoPoints),
                                        _mm256_or_si256(noDigit, _mm256_cmpgt_epi64(lengths, eight)));
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(bad, zero)))) ^ 15u;
}

// The 8 bytes at p + at[i] in lane i (loads, not a gather, which is slow).
TREVALON_AVX2_INLINE __m256i Words(const char* p, __m128i at)
{
    const auto word = [p](uint32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)); };
    const __m128i low = _mm_unpacklo_epi64(word(static_cast<uint32_t>(_mm_cvtsi128_si32(at))),
                                           word(static_cast<uint32_t>(_mm_extract_epi32(at, 1))));
    const __m128i high = _mm_unpacklo_epi64(word(static_cast<uint32_t>(_mm_extract_epi32(at, 2))),
                                            word(static_cast<uint32_t>(_mm_extract_epi32(at, 3))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Bit i set where byte i of the 64 at p is a comma.
TREVALON_AVX2_INLINE uint64_t CommaMask(const char* p)
{
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const uint64_t low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, comma)));
    const uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, comma)));
    return low | high << 32;
}

// A field's text the long way: empty, a number or refused.
FieldKind ReadText(const char* p, const char* end, float& value)
{
    value = 0;
    if (p == end) return FieldKind::Empty;
    double number = 0;
    const char* q = p;
    if (!(detail::ScanPlainDecimal(q, end, number) && q == end) &&
        !TryStrictNumberGeneral({p, static_cast<size_t>(end - p)}, number))
        return FieldKind::Bad;
    value = static_cast<float>(number);
    return FieldKind::Number;
}

// First where the commas stand (for as many fields as are read), then the
// fields four at a time: none waits on where the one before ended.
TREVALON_AVX2 bool ReadWide(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds,
                            std::vector<uint32_t>& commaStore, char* tail, uint64_t& longWay)
{
    constexpr size_t kTail = LineReader::kTail;
    const size_t n = fields.size();
    const char* p = line.data();
    const size_t len = line.size();
    // Field f lies between commas[f] + 1 and commas[f + 1]: the first entry
    // stands before the line, the last found is its end.
    const size_t need = static_cast<size_t>(fields[n - 1]) + 1;
    // The scan stops in the block where the need is met: at most a block's
    // commas more, whatever the line's length.
    if (commaStore.size() < need + 66) commaStore.resize(need + 66);
    uint32_t* commas = commaStore.data();
    commas[0] = UINT32_MAX;
    size_t count = 0;
    for (size_t at = 0; at < len && count < need; at += 64) {
        uint64_t mask;
        if (len - at >= 64) {
            mask = CommaMask(p + at);
        } else {
            alignas(32) char last[64] = {};
            std::memcpy(last, p + at, len - at);
            mask = CommaMask(last);
        }
        for (; mask; mask = _blsr_u64(mask)) commas[++count] = static_cast<uint32_t>(at + _tzcnt_u64(mask));
    }
    commas[count + 1] = static_cast<uint32_t>(len);

    // Words near the end of the line are read from a copy with room after it.
    const size_t kept = std::min<size_t>(len, kTail), cut = len - kept;
    std::memcpy(tail, p + cut, kept);
    const bool run = fields[n - 1] - fields[0] + 1 == static_cast<int>(n);
    bool all = true;
    // Fields not read as short decimals, the long way.
    const auto refuse = [&](size_t j, unsigned refused, unsigned missing, const uint32_t* start, const uint32_t* end) {
        for (size_t i = 0; i < 4 && j + i < n; ++i) {
            if (!(refused >> i & 1)) continue;
            if (missing >> i & 1) {
                values[j + i] = 0;
                kinds[j + i] = FieldKind::Empty;
            } else {
                kinds[j + i] = ReadText(p + start[i], p + end[i], values[j + i]);
                ++longWay;
            }
            all = all && kinds[j + i] == FieldKind::Number;
        }
    };
    size_t j = 0;
    if (run) {
        // The usual case, the fields of a range of channels: four at a time
        // while all four lie on the line with 8 bytes after their starts.
        const uint32_t* c = commas + fields[0];
        const size_t present = count + 1 - std::min<size_t>(count + 1, static_cast<size_t>(fields[0]));
        for (; j + 4 <= std::min(n, present) && size_t{c[j + 3]} + 9 <= len; j += 4) {
            const __m128i starts = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j)), _mm_set1_epi32(1));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j + 1));
            const __m256i lengths = _mm256_cvtepu32_epi64(_mm_sub_epi32(ends, starts));
            const auto word = [&](size_t i) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + static_cast<uint32_t>(c[j + i] + 1)));
            };
            const __m256i words = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(word(0), word(1))),
                                                          _mm_unpacklo_epi64(word(2), word(3)), 1);
            __m128 numbers;
            const unsigned refused = FourShortDecimals(words, lengths, numbers);
            _mm_storeu_ps(values + j, numbers);
            const uint32_t numbers4 = static_cast<uint32_t>(FieldKind::Number) * 0x01010101u;
            std::memcpy(kinds + j, &numbers4, 4);
            if (refused) {
                uint32_t start[4], end[4];
                for (size_t i = 0; i < 4; ++i) start[i] = static_cast<uint32_t>(c[j + i] + 1), end[i] = c[j + i + 1];
                refuse(j, refused, 0, start, end);
            }
        }
    }
    for (; j < n; j += 4) {
        // Four fields; past the last chosen one, the last again. A field
        // beyond the line's last is read as the last, then set empty.
        const size_t lanes = std::min<size_t>(4, n - j);
        __m128i starts, ends;
        unsigned missing = 0;
        {
            alignas(16) uint32_t start[4], end[4];
            for (size_t i = 0; i < 4; ++i) {
                size_t f = static_cast<size_t>(fields[j + std::min(i, lanes - 1)]);
                if (f > count) missing |= 1u << i, f = count;
                start[i] = commas[f] + 1;
                end[i] = commas[f + 1];
            }
            starts = _mm_load_si128(reinterpret_cast<const __m128i*>(start));
            ends = _mm_load_si128(reinterpret_cast<const __m128i*>(end));
        }
        const __m256i lengths = _mm256_cvtepu32_epi64(_mm_sub_epi32(ends, starts));
        // Starts never fall from lane to lane (a repeated or missing field's
        // is the greatest).
        const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(starts));
        const uint32_t furthest = static_cast<uint32_t>(_mm_extract_epi32(starts, 3));
        __m256i words;
        if (size_t{furthest} + 8 <= len) {
            words = Words(p, starts);
        } else if (first >= cut) {
            words = Words(tail, _mm_sub_epi32(starts, _mm_set1_epi32(static_cast<int>(cut))));
        } else {
            alignas(32) uint64_t word[4] = {};
            alignas(16) uint32_t start[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(start), starts);
            for (int i = 0; i < 4; ++i) std::memcpy(&word[i], p + start[i], std::min<size_t>(8, len - start[i]));
            words = _mm256_load_si256(reinterpret_cast<const __m256i*>(word));
        }
        __m128 numbers;
        const unsigned refused = FourShortDecimals(words, lengths, numbers) | missing;
        if (lanes == 4) {
            _mm_storeu_ps(values + j, numbers);
        } else {
            alignas(16) float four[4];
            _mm_store_ps(four, numbers);
            for (size_t i = 0; i < lanes; ++i) values[j + i] = four[i];
        }
        if (lanes == 4) {
            const uint32_t numbers4 = static_cast<uint32_t>(FieldKind::Number) * 0x01010101u;
            std::memcpy(kinds + j, &numbers4, 4);
        } else {
            std::memset(kinds + j, static_cast<int>(FieldKind::Number), lanes);
        }
        if (refused & ((1u << lanes) - 1)) {
            alignas(16) uint32_t start[4], end[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(start), starts);
            _mm_store_si128(reinterpret_cast<__m128i*>(end), ends);
            refuse(j, refused, missing, start, end);
        }
    }
    return all;
}
#endif

}  // namespace

bool LineReader::ReadsSeveral() const
{
#ifdef TREVALON_WIDE_READING
    return wide_ && wideReading.load(std::memory_order_relaxed) && HasAvx2();
#else
    return false;
#endif
}

LineReader::LineReader(bool wide) : wide_(wide) { std::memset(tail_, 0, sizeof tail_); }

bool LineReader::Read(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds)
{
    if (fields.empty()) return true;
#ifdef TREVALON_WIDE_READING
    if (ReadsSeveral()) return ReadWide(line, fields, values, kinds, commas_, tail_, longWay_);
#endif
    return ReadPlain(line, fields, values, kinds);
}

void UseWideReading(bool wide)
{
#ifdef TREVALON_WIDE_READING
    wideReading = wide;
#else
    (void)wide;
#endif
}

bool ReadLineNumbers(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds)
{
    thread_local LineReader reader;
    return reader.Read(line, fields, values, kinds);
}

}  // namespace trevalon
