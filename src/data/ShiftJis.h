#pragma once
// Shift-JIS (code page 932) helpers, and a record's texts in the encoding
// its reader found (Shift-JIS, or UTF-8). Record bytes never pass through
// here: only texts shown to or typed by the user are converted.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shift-JIS bytes to UTF-8; bytes that are no Shift-JIS become U+FFFD.
std::string SjisToUtf8Lenient(std::string_view sjis);

// UTF-8 text to Shift-JIS bytes; throws EncodingError naming the first
// character that Shift-JIS cannot hold.
std::string Utf8ToSjis(std::string_view utf8);

// True when byte b starts a double-byte Shift-JIS character.
constexpr bool IsSjisLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// UTF-8 text to Shift-JIS bytes, '?' for what Shift-JIS cannot hold.
std::string Utf8ToSjisLenient(std::string_view utf8);

// The longest prefix of text of at most maxBytes bytes that ends on a whole
// Shift-JIS character.
std::string_view FitSjis(std::string_view text, size_t maxBytes);

// How a record's texts are written: Shift-JIS, the usual, or UTF-8.
enum class TextEncoding { ShiftJis, Utf8 };

// The encoding of a record by its header lines: UTF-8 where the first
// starts with a UTF-8 byte order mark, or all are well-formed UTF-8 and
// one has a character of several bytes; else Shift-JIS (plain ASCII too). Shift-JIS names are next to never well-formed UTF-8: their kanji
// and kana start with bytes UTF-8 has only inside a character. A UTF-8
// name may read as Shift-JIS too ("温度" does), so that is not asked.
TextEncoding EncodingOfHeader(const std::vector<std::string_view>& lines);

// Well-formed UTF-8: no overlong forms, no surrogates, at most U+10FFFF.
bool IsUtf8(std::string_view text);

// A record's text as UTF-8; bytes that are no character of the encoding
// become U+FFFD.
std::string RecordTextToUtf8(TextEncoding encoding, std::string_view text);
// UTF-8 text in the record's encoding; throws EncodingError naming the
// first character Shift-JIS cannot hold (UTF-8 holds them all).
std::string Utf8ToRecordText(TextEncoding encoding, std::string_view utf8);
// The longest prefix of at most maxBytes bytes that ends on a whole
// character of the encoding (a byte that is no UTF-8 counts as one).
std::string_view FitText(TextEncoding encoding, std::string_view text, size_t maxBytes);

}  // namespace trevalon
