#pragma once
// What the TOML reader is spared: bytes that are no UTF-8, and keys or
// values nested so deep that taking them apart would run out of stack (a
// key of 50,000 parts does). A recipe needs neither.

#include "recipe/RecipeFile.h"

#include <optional>
#include <string_view>

namespace trevalon {

// Full stops in one key or value at the most (a dotted key's parts less one).
inline constexpr int kMaxRecipeDots = 16;
// Arrays and inline tables open at once at the most.
inline constexpr int kMaxRecipeDepth = 32;

// The first such problem of the text, with its line.
std::optional<TRecipeProblem> ShapeProblem(std::string_view text);

}  // namespace trevalon
