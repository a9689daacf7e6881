#pragma once
// The recipe of what was done to a record (編集 → "修正手順を保存..."): the
// session's changes that a rule can make again on any record of the
// logger, with the settings they were made with, in the order made.
//
// Rules: identical-run removals, spike repairs and gap fills. Range
// changes (constant addition, row deletion, range interpolation) name data
// numbers of this record and become rules only when asked for. Typed
// values, single-point interpolations and "戻す" are no rule. A change
// made without its settings known (a listing the window found without
// saying how) cannot be made again as it was: it is left out and counted.

#include "recipe/Recipe.h"

#include <string>

namespace trevalon {

class TEditSession;

struct TSessionRecipeChoice {
    bool ranges = false;  // range changes as rules too
    bool names = true;    // channels by their name where it is the name of that channel alone
};

struct TSessionRecipe {
    TRecipe recipe;
    // Changes done and left out: no rule for their kind, range changes not
    // asked for, and rule changes whose settings are not known.
    int notRules = 0, ranges = 0, unknownSettings = 0;
    bool dropsLost = false;  // some changes the history's bound dropped are not known any more
};

// The changes done (those the history's bound dropped, then the entries up
// to the current point, a group's changes one by one). Consecutive spike
// repairs, and gap fills, of the same settings on other channels join one
// rule.
TSessionRecipe RecipeFromSession(const TEditSession& session, const TSessionRecipeChoice& choice = {});

// What was left out in one line of Japanese, empty when nothing was:
// "値の入力など規則にならない変更 2 件、範囲の変更 1 件は含めていません．"
std::string LeftOutText(const TSessionRecipe& made);

}  // namespace trevalon
