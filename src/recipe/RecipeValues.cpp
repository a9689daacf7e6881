/*
 * Turns numbers and strings into the texts of recipe files and messages. CharLength holds the
 * UTF-8 rules for the rest: QuotedString, Utf8Prefix and Shortened step through a string with it
 * and differ in what they do at a byte it rejects, which is replaced, ends the walk or counts as
 * one byte. The functions work on their arguments alone and share no state.
 */
#include "RecipeValues.h"

#include <charconv>
#include <cstdio>

namespace trevalon {

namespace {

// The length of the UTF-8 character at text[i], 0 when there is none.
size_t CharLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // This test must come before the reads below: a lead byte 0xE3 with one byte after it needs n
    // = 3, has 2 and gives 0.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string ConstantText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // 2.0 comes from to_chars as "2" and becomes "2.0"; 1e20 comes as "1e+20" and stays.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "n": inf and nan have no point to add
    return text;
}

std::string QuotedString(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char c = text[i];
        if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // Backslash, u, four digits and the closing zero take 7 of the 8 bytes.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
            out += esc;
        } else {
            out += c;
        }
        i += n;
    }
    return out + "\"";
}

size_t Utf8Prefix(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = CharLength(text, i);
        if (n == 0) return i;
        i += n;
    }
    return i;
}

std::string Shortened(std::string_view text, size_t limit)
{
    if (text.size() <= limit) return std::string(text);
    size_t end = 0;
    while (end < text.size()) {
        const size_t n = CharLength(text, end);
        // The mark added at the end is not counted in the limit. With limit 4 and three-byte
        // characters, end stops at 3, since 3 + 3 > 4.
        if (end + (n == 0 ? 1 : n) > limit) break;
        end += n == 0 ? 1 : n;
    }
    return std::string(text.substr(0, end)) + "…";
}

std::string Format(std::string_view pattern, std::initializer_list<std::string> args)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A place is % and one digit, so %10 is %1 followed by a 0. A number without an argument
        // gives nothing, and inserted text is not searched for places again.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace trevalon
