/*
 * Converts texts between UTF-8 and code page 932 through iconv, checks UTF-8, picks a record's
 * encoding from its header lines, and cuts texts at character boundaries. The iconv conversions
 * run until some input stops them; the lenient ones then put a substitute, skip that input and go
 * on, while the strict one throws. The UTF-8 branches use Utf8CharAt instead, which decodes and
 * checks one character at a time. The functions share no state.
 */
#include "ShiftJis.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace trevalon {

namespace {

// One iconv descriptor per call keeps this safe to use from any thread.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EncodingError(std::string("文字コード変換を開始できません: ") + from + " → " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; returns the position where it stopped.
    size_t Run(std::string_view in, std::string& out)
    {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            // E2BIG only means that buf is full, so the loop goes round with it emptied. Any other
            // error leaves src at the input that could not be converted, also when a character is
            // cut off at the end.
            if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
        }
        return in.size() - srcLeft;
    }

private:
    iconv_t cd_;
};

size_t Utf8Length(unsigned char lead)
{
    // Judges by the lead byte alone: 0xE6 shifted right by 4 is 0xE, so 3. Continuation bytes and
    // other bytes that start nothing count as 1, so callers can step over them.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// The length of the well-formed UTF-8 character at text[i], 0 when none
// starts there.
size_t Utf8CharAt(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    const size_t n = Utf8Length(lead);
    if (n == 1 || i + n > text.size()) return 0;
    // The mask keeps the lead's payload bits, 0x0F for n = 3. For E6 B8 A9, cp goes from 6 to
    // 0x1B8 to 0x6E29.
    unsigned cp = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) >> 6) != 2) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by n: the least value that needs n bytes. C0 80 decodes to 0, below 0x80, so it is
    // refused as overlong.
    static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string SjisToUtf8Lenient(std::string_view sjis)
{
    Converter conv("UTF-8", "CP932");
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    while (!sjis.empty()) {
        const size_t done = conv.Run(sjis, out);
        sjis.remove_prefix(done);
        if (sjis.empty()) break;
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no character
        // A lead byte goes together with the byte after it, so an unmapped pair gives one U+FFFD;
        // a lone lead at the end goes by itself.
        const bool pair = IsSjisLeadByte(static_cast<unsigned char>(sjis.front())) && sjis.size() >= 2;
        sjis.remove_prefix(pair ? 2 : 1);
    }
    return out;
}

std::string Utf8ToSjis(std::string_view utf8)
{
    Converter conv("CP932", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    const size_t done = conv.Run(utf8, out);
    if (done != utf8.size()) {
        const std::string_view bad =
            utf8.substr(done, Utf8Length(static_cast<unsigned char>(utf8[done])));
        throw EncodingError("'" + std::string(bad) + "' は Shift-JIS で表せない文字です");
    }
    return out;
}

std::string Utf8ToSjisLenient(std::string_view utf8)
{
    Converter conv("CP932", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const size_t done = conv.Run(utf8, out);
        utf8.remove_prefix(done);
        if (utf8.empty()) break;
        out += '?';
        utf8.remove_prefix(std::min(utf8.size(), Utf8Length(static_cast<unsigned char>(utf8.front()))));
    }
    return out;
}

std::string_view FitSjis(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t i = 0;
    while (i < maxBytes) {
        // A trail byte can look like a lead or like ASCII, so the walk has to start at the front.
        // Three double-byte characters with maxBytes 5 stop at i = 4.
        const size_t width = IsSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    return text.substr(0, i);
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8CharAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

TextEncoding EncodingOfHeader(const std::vector<std::string_view>& lines)
{
    if (!lines.empty() && lines.front().substr(0, 3) == "\xEF\xBB\xBF") return TextEncoding::Utf8;
    bool wide = false;
    for (const std::string_view line : lines) {
        if (!IsUtf8(line)) return TextEncoding::ShiftJis;
        wide = wide || std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
    return wide ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
}

std::string RecordTextToUtf8(TextEncoding encoding, std::string_view text)
{
    if (encoding == TextEncoding::ShiftJis) return SjisToUtf8Lenient(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8CharAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed, as the next may start a character: E6 41 gives U+FFFD and
            // then A.
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string Utf8ToRecordText(TextEncoding encoding, std::string_view utf8)
{
    return encoding == TextEncoding::ShiftJis ? Utf8ToSjis(utf8) : std::string(utf8);
}

std::string_view FitText(TextEncoding encoding, std::string_view text, size_t maxBytes)
{
    if (encoding == TextEncoding::ShiftJis) return FitSjis(text, maxBytes);
    if (text.size() <= maxBytes) return text;
    size_t i = 0;
    while (i < maxBytes) {
        // A 0 from Utf8CharAt becomes 1 so that the walk moves on. It is given the whole text, so
        // a character crossing maxBytes shows its full width and is left out.
        const size_t width = std::max<size_t>(Utf8CharAt(text, i), 1);
        if (i + width > maxBytes) break;
        i += width;
    }
    return text.substr(0, i);
}

}  // namespace trevalon
