#include "Numbers.h"

#include "ShiftJis.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <limits>

namespace trevalon {

namespace {

std::string MessageFor(ConversionError::Kind kind, std::string_view text)
{
    const std::string shown(text);
    return kind == ConversionError::Kind::Float
               ? "'" + shown + "' は浮動小数点数ではありません"
               : "'" + shown + "' は整数ではありません";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number found by the grammar scan, as positions in the text.
struct NumberSpan {
    size_t end = 0;       // one past the last byte of the number
    bool valid = false;   // at least a mantissa was found
    bool digits = false;  // the mantissa holds a digit (not a lone point)
};

// Scans sign, mantissa (digits with one optional point, not empty) and an
// optional exponent, starting at pos. A lone point counts as a mantissa.
NumberSpan ScanNumber(std::string_view s, size_t pos)
{
    NumberSpan span;
    size_t i = pos;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, point = false;
    while (i < s.size()) {
        if (IsDigit(s[i])) {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits && !point) return span;
    span.valid = true;
    span.digits = digits;
    span.end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const size_t expDigits = j;
        while (j < s.size() && IsDigit(s[j])) ++j;
        if (j > expDigits) span.end = j;
    }
    return span;
}

locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Converts a span accepted by ScanNumber. Returns false on overflow.
bool ConvertSpan(std::string_view number, double& out)
{
    // from_chars wants no '+' and at least one digit around the point.
    char buf[128] = {};
    std::string big;
    char* dst = buf;
    const size_t need = number.size() + 3;
    if (need > sizeof buf) {
        big.resize(need);
        dst = big.data();
    }
    size_t n = 0, i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
        if (number[i] == '-') dst[n++] = '-';
        ++i;
    }
    if (i < number.size() && number[i] == '.') dst[n++] = '0';
    for (; i < number.size(); ++i) {
        dst[n++] = number[i];
        if (number[i] == '.' && (i + 1 == number.size() || !IsDigit(number[i + 1])))
            dst[n++] = '0';
    }
    double value = 0;
    const auto res = std::from_chars(dst, dst + n, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow the slow way; this is rare.
        std::string z(dst, n);
        value = strtod_l(z.c_str(), nullptr, CLocale());
        if (std::isinf(value)) return false;
    } else if (res.ec != std::errc() || res.ptr != dst + n) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

ConversionError::ConversionError(Kind kind, std::string_view text)
    : std::runtime_error(MessageFor(kind, SjisToUtf8Lenient(text))), kind_(kind), text_(text)
{
}

ConversionError::ConversionError(Kind kind, std::string_view text, std::string_view typed)
    : std::runtime_error(MessageFor(kind, typed)), kind_(kind), text_(text)
{
}

bool TryStrictNumberGeneral(std::string_view text, double& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const NumberSpan span = ScanNumber(text, i);
    size_t end = span.end;
    while (span.valid && end < text.size() && text[end] == ' ') ++end;
    return span.valid && end == text.size() && ConvertSpan(text.substr(i, span.end - i), value);
}

void detail::RefuseNumber(std::string_view text) { throw ConversionError(ConversionError::Kind::Float, text); }

int StrictInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits = i;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1LL + std::numeric_limits<int>::max()) break;
    }
    if (i == digits || i != text.size())
        throw ConversionError(ConversionError::Kind::Integer, text);
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ConversionError(ConversionError::Kind::Integer, text);
    return static_cast<int>(value);
}

double LeadingNumber(std::string_view text)
{
    // Plain decimals, the usual cell, take the shortcut; one that an
    // exponent would continue goes the long way.
    const char* p = text.data();
    const char* const end = p + text.size();
    double value = 0;
    if (detail::ScanPlainDecimal(p, end, value) && (p == end || (*p != 'e' && *p != 'E') || p[-1] == ' '))
        return value;
    return LeadingNumberGeneral(text);
}

double LeadingNumberGeneral(std::string_view text)
{
    size_t i = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && space(text[i])) ++i;
    NumberSpan span = ScanNumber(text, i);
    if (!span.valid) return 0;
    // A lone point (with or without sign) is no number here.
    if (!span.digits) return 0;
    std::string_view number = text.substr(i, span.end - i);
    double value = 0;
    if (!ConvertSpan(number, value)) {
        return number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    }
    return value;
}

}  // namespace trevalon
