// The number conversions against a model written from their rules alone:
// a character-by-character grammar and the C library's strtod/strtol in the
// C locale for the values.
#include "data/Numbers.h"

#include "FuzzCheck.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

using namespace trevalon;

namespace {

locale_t C()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A number at s[i]: sign, digits with at most one point (a point alone
// counts only when lonePoint), then an exponent if it has digits. Returns
// the end and the text strtod can read, or nothing.
std::optional<size_t> Number(const std::string& s, size_t i, bool lonePoint, std::string& plain)
{
    plain.clear();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    size_t digits = 0, points = 0;
    std::string mantissa;
    while (i < s.size() && (Digit(s[i]) || (s[i] == '.' && points == 0))) {
        if (s[i] == '.') ++points; else ++digits;
        mantissa += s[i++];
    }
    if (digits == 0 && !(lonePoint && points == 1)) return std::nullopt;
    plain += digits == 0 ? "0" : mantissa;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
        const size_t first = j;
        while (j < s.size() && Digit(s[j])) exponent += s[j++];
        if (j > first) {
            plain += exponent;
            i = j;
        }
    }
    return i;
}

double Value(const std::string& plain)
{
    return strtod_l(plain.c_str(), nullptr, C());
}

bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

// What StrictNumber must give: the value, or nothing for a conversion error.
std::optional<double> StrictModel(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::string plain;
    const auto end = Number(s, i, true, plain);
    if (!end) return std::nullopt;
    size_t j = *end;
    while (j < s.size() && s[j] == ' ') ++j;
    if (j != s.size()) return std::nullopt;
    const double v = Value(plain);
    if (std::isinf(v)) return std::nullopt;  // too large for a double
    return v;
}

std::optional<int> IntegerModel(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t digits = i;
    while (i < s.size() && Digit(s[i])) ++i;
    if (i == digits || i != s.size()) return std::nullopt;
    errno = 0;
    const long long v = strtoll_l(s.c_str() + start, nullptr, 10, C());
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

double LeadingModel(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    std::string plain;
    if (!Number(s, i, false, plain)) return 0;
    return Value(plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;  // the model reads C strings

    const std::optional<double> strict = StrictModel(text);
    try {
        const double v = StrictNumber(text);
        FUZZ_CHECK(strict.has_value(), "StrictNumber accepted a text its rules refuse");
        FUZZ_CHECK(Same(v, *strict), "StrictNumber gave another value");
    } catch (const ConversionError& e) {
        FUZZ_CHECK(!strict.has_value(), "StrictNumber refused a number");
        FUZZ_CHECK(e.text() == text && e.kind() == ConversionError::Kind::Float, "the error names another text");
    }

    const std::optional<int> integer = IntegerModel(text);
    try {
        const int v = StrictInteger(text);
        FUZZ_CHECK(integer.has_value(), "StrictInteger accepted a text its rules refuse");
        FUZZ_CHECK(v == *integer, "StrictInteger gave another value");
    } catch (const ConversionError& e) {
        FUZZ_CHECK(!integer.has_value(), "StrictInteger refused an integer");
        FUZZ_CHECK(e.text() == text && e.kind() == ConversionError::Kind::Integer, "the error names another text");
    }

    FUZZ_CHECK(Same(LeadingNumber(text), LeadingModel(text)), "LeadingNumber gave another value");
    return 0;
}
