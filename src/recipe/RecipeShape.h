#pragma once
// The text the TOML reader is given: ASCII only, every other character of
// a string written as its escape (a literal string as a basic one) and of
// a comment as "?". The reader's test of wide characters as blanks runs
// into undefined behaviour for many of them (kana among them), and it
// makes that test wherever it looks ahead, also past a quote; on ASCII it
// never does. The lines stay where they were.
//
// Refused before: bytes that are no UTF-8, wide characters outside strings
// and comments, and keys or values nested so deep that taking them apart
// would run out of stack (a key of 50,000 parts does). A recipe needs none
// of them.

#include "recipe/RecipeFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace trevalon {

// Full stops in one key or value at the most (a dotted key's parts less one).
inline constexpr int kMaxRecipeDots = 16;
// Arrays and inline tables open at once at the most.
inline constexpr int kMaxRecipeDepth = 32;

// The ASCII form of text, or the first problem of it with its line.
std::optional<TRecipeProblem> AsciiRecipeText(std::string_view text, std::string& ascii);

}  // namespace trevalon
