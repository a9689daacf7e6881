#pragma once
// Shift-JIS (code page 932) helpers. Record bytes never pass through here:
// only texts shown to or typed by the user are converted.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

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

}  // namespace trevalon
