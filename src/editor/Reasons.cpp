#include "Reasons.h"

#include "data/ShiftJis.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace trevalon {

namespace {

namespace text {
constexpr char kNotText[] = "理由の文字が読めません（UTF-8 ではありません）．";
constexpr char kControl[] = "理由に使えない文字（%s）があります．";
constexpr char kTooLong[] = "理由は %zu 文字までです．";
constexpr char kNoSjis[] = "理由に Shift-JIS で書けない文字があります（%s）．";
}  // namespace text

// The code point at text[at], its length in n; false for bytes that are no
// UTF-8 (overlong forms and surrogates included).
bool Decode(std::string_view s, size_t at, char32_t& c, size_t& n)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        c = lead;
        n = 1;
        return true;
    }
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (at + n > s.size()) return false;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return false;
        c = c << 6 | (b(i) & 0x3F);
    }
    return c >= min && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

bool LineBreakOrTab(char32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Controls, and the characters that reorder what is shown after them.
bool Refused(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool Space(char32_t c) { return c == ' ' || c == 0x3000; }

std::string Worded(const char* format, const std::string& what)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, what.c_str());
    return buf;
}

}  // namespace

std::string CleanReason(std::string_view typed)
{
    std::string out;
    out.reserve(std::min(typed.size(), kMaxReasonChars * 4 + 16));
    size_t chars = 0;
    size_t kept = 0;        // out's length up to its last character that is no space
    size_t keptChars = 0;
    bool afterCr = false;
    for (size_t at = 0; at < typed.size();) {
        char32_t c = 0;
        size_t n = 0;
        if (!Decode(typed, at, c, n)) throw ReasonError(text::kNotText);
        const std::string_view bytes = typed.substr(at, n);
        at += n;
        if (LineBreakOrTab(c)) {
            const bool crlf = afterCr && c == '\n';
            afterCr = c == '\r';
            if (crlf) continue;  // one break, one space
            c = ' ';
        } else {
            afterCr = false;
            if (Refused(c)) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
                throw ReasonError(Worded(text::kControl, name));
            }
        }
        if (out.empty() && Space(c)) continue;  // leading spaces go
        out.append(c == ' ' ? std::string_view(" ") : bytes);
        ++chars;
        if (!Space(c)) {
            kept = out.size();
            keptChars = chars;
        }
        // Checked as it grows: a pasted book costs no more than the cap.
        if (keptChars > kMaxReasonChars) {
            char buf[128];
            std::snprintf(buf, sizeof buf, text::kTooLong, kMaxReasonChars);
            throw ReasonError(buf);
        }
    }
    out.resize(kept);  // trailing spaces go
    try {
        (void)Utf8ToSjis(out);
    } catch (const EncodingError&) {
        // The first character Shift-JIS cannot hold, by itself.
        for (size_t at = 0; at < out.size();) {
            char32_t c = 0;
            size_t n = 0;
            Decode(out, at, c, n);
            const std::string one = out.substr(at, n);
            at += n;
            try {
                (void)Utf8ToSjis(one);
            } catch (const EncodingError&) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
                throw ReasonError(Worded(text::kNoSjis, "「" + one + "」" + name));
            }
        }
        throw ReasonError(Worded(text::kNoSjis, ""));
    }
    return out;
}

}  // namespace trevalon
