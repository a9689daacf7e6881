#pragma once
// The texts a recipe file is made of, shared by its reader and writer.

#include <initializer_list>
#include <string>
#include <string_view>

namespace trevalon {

// The shortest text that reads back as the same double, always with a
// point or an exponent: TOML reads it as a float, also beyond 64-bit
// integers ("2.0", "1e+20", "-0.0").
std::string ConstantText(double value);

// A TOML basic string: in double quotes, with \" \\ and the control
// characters escaped; bytes that are no UTF-8 become U+FFFD.
std::string QuotedString(std::string_view text);

// Where text stops being UTF-8 (text.size() when it is all UTF-8):
// overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
size_t Utf8Prefix(std::string_view text);

// At most limit bytes of text, cut at a whole character, with "…" when cut.
std::string Shortened(std::string_view text, size_t limit = 40);

// pattern with %1, %2, … replaced by the arguments in turn.
std::string Format(std::string_view pattern, std::initializer_list<std::string> args);

}  // namespace trevalon
