#pragma once
// A recipe's file: read and checked, or written. Every problem of a file
// is found before any rule is applied; each names the line and the key.

#include "recipe/Recipe.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

// A recipe file holds at most this many bytes (a long recipe is a few
// kilobytes).
inline constexpr size_t kMaxRecipeBytes = size_t{1} << 20;
// Problems reported of one file at the most; the rest are not looked for.
inline constexpr size_t kMaxRecipeProblems = 50;

struct TRecipeProblem {
    int line = 0;         // from 1; 0 for the file as a whole
    std::string key;      // the key concerned, empty when none
    std::string message;  // Japanese, naming the key; without file and line
};

struct TRecipeRead {
    TRecipe recipe;  // holds no rules when there are problems
    std::vector<TRecipeProblem> problems;  // in line order
    bool Ok() const { return problems.empty(); }
};

// The rules of a recipe file's text (UTF-8, TOML).
TRecipeRead ParseRecipe(std::string_view text);
// The same of the file at path: a regular file of at most kMaxRecipeBytes.
TRecipeRead ReadRecipeFile(const std::string& path);

// "daily.toml の 12 行目：キー "sensitivity" の値 7 は選べません…" (file as
// the caller names it).
std::string ProblemText(std::string_view file, const TRecipeProblem& problem);

// The recipe as a file's text: a short heading, then each rule as a
// [[rule]] table after a comment line saying what it does. Read back, it
// gives the same rules.
std::string RecipeText(const TRecipe& recipe);

class RecipeWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Writes RecipeText to path through a temporary file beside it, renamed
// over path when complete. Throws RecipeWriteError naming the path and the
// reason (Japanese).
void WriteRecipeFile(const std::string& path, const TRecipe& recipe);

}  // namespace trevalon
