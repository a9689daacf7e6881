#pragma once
// A recipe applied to the session's record: its rules in the order
// written, the whole as one history entry ("修正手順 NAME"), each rule
// doing exactly what the same change made in its window does (the
// identical-run window's test and 削除, the spike window's テスト and
// 補　間, the gap fill, the data table's constant addition, row deletion
// and range interpolation), so the record's bytes are the same either way.
//
// A rule that cannot be applied (a channel the record lacks, a range
// beyond it, a cell that is no number where a number is read) refuses the
// whole record: nothing of the recipe stays, the record is as it was.

#include "recipe/Recipe.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TEditSession;

// What one rule did.
struct TRuleOutcome {
    TRuleKind kind = TRuleKind::DeleteRows;
    std::vector<int> channels;  // as resolved in this record (none for row deletion)
    bool changed = false;       // it wrote or removed anything
    int valuesWritten = 0;      // values its changes wrote
    int rowsRemoved = 0;
    // Spike repair: samples listed by the test, written, and left because
    // their run touches the first or last data.
    int spikesFound = 0, spikesRepaired = 0, spikesAtEnds = 0;
    // Gap filling: gaps (and their cells) filled, and left (too long, at an
    // end, or beyond single precision).
    int gapsFilled = 0, gapCellsFilled = 0, gapsLeft = 0, gapCellsLeft = 0;
    // Seconds spent finding what to change (the identical-run, spike and
    // gap tests); the rest of the rule's time went into the changes.
    double findSeconds = 0;
};

struct TApplyReport {
    // Per rule, in order; empty when the record was refused or the
    // application cancelled.
    std::vector<TRuleOutcome> rules;
    int refusedRule = 0;   // from 1; 0 when none was refused
    std::string refusal;   // Japanese, naming the rule and the reason
    bool cancelled = false;
    // Made one history entry (false: refused, cancelled or nothing to do).
    bool changed = false;
    int ValuesWritten() const;
    int RowsRemoved() const;
    bool Ok() const { return refusedRule == 0 && !cancelled; }
};

// Called before each step (a rule on one channel) with the steps done and
// their total; false cancels the application (the record as it was).
using ApplyProgress = std::function<bool(int done, int total)>;

// The history entry's title for a recipe of that name: "修正手順 daily".
std::string RecipeEntryTitle(std::string_view recipeName);

// Applies recipe to the session's record as one history entry titled
// RecipeEntryTitle(recipeName) (none when nothing changed). Every rule's
// channels and data ranges are checked against the record before anything
// is changed; a rule refused on the way (a range beyond the rows left by
// the rules before it, a cell that is no number) takes back what the
// rules before it did. Exceptions other than refusals (no memory) leave
// the record as it was and pass on. The session must not be in a group.
TApplyReport ApplyRecipe(TEditSession& session, const TRecipe& recipe, std::string_view recipeName,
                         const ApplyProgress& progress = {});

// One line of Japanese per rule: "規則 2（12 行目、repair-spikes）：
// チャンネル 1, 2 のスパイク 5 個を補間（端の 1 個は残す）".
std::string OutcomeText(const TRule& rule, int index, const TRuleOutcome& outcome);

}  // namespace trevalon
