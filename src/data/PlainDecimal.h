#pragma once
// The shortcut for plain decimal texts such as "-12.345" or " 7 ": blanks,
// an optional sign, at most 19 digits holding at most one point, blanks.
// An integer mantissa of at most 2^53 divided by an exact power of ten is
// rounded correctly by one IEEE division, so the result is bit for bit the
// one the general conversion gives.

#include <cstdint>

namespace trevalon::detail {

inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                               1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Reads a plain decimal from p. Returns false when the text there is not
// one (no digit, too many digits, a mantissa beyond 2^53): the caller then
// takes the general conversion. On true, p stands after the trailing
// blanks, at the first byte that cannot continue the number; the caller
// accepts the number only at the end of its text (or of its field).
// Unbounded, end is not looked at: the caller knows that a byte that ends
// every number (a comma) comes before the end.
template <bool kBounded = true>
inline bool ScanPlainDecimal(const char*& p, const char* end, double& value)
{
    const char* s = p;
    const auto in = [end](const char* at) { return !kBounded || at < end; };
    while (in(s) && *s == ' ') ++s;
    bool negative = false;
    if (in(s) && (*s == '-' || *s == '+')) negative = *s++ == '-';
    uint64_t mantissa = 0;  // wraps past 19 digits; refused below
    const char* digits = s;
    while (in(s) && static_cast<unsigned char>(*s - '0') < 10) mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
    long count = s - digits;
    long fraction = 0;
    if (in(s) && *s == '.') {
        const char* after = ++s;
        while (in(s) && static_cast<unsigned char>(*s - '0') < 10)
            mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
        fraction = s - after;
        count += fraction;
    }
    if (count == 0 || count > 19 || mantissa > (uint64_t{1} << 53)) return false;
    while (in(s) && *s == ' ') ++s;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    p = s;
    return true;
}

}  // namespace trevalon::detail
