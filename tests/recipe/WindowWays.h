#pragma once
// The changes a recipe's rules stand for, made through the session the
// way their windows make them: what a rule must write byte for byte.

#include "editor/EditSession.h"
#include "examine/Choices.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"

#include <vector>

namespace trevalon::test {

// The identical-run window: テスト, then 削除 (enabled only when something
// is listed), with the settings it shows.
inline void IdenticalRunWindow(TEditSession& s, int c, int toleranceItem, int maximumRun)
{
    const DeletionList listing = FindIdenticalRuns(s.Data(), c, kToleranceChoices[toleranceItem].fraction, maximumRun);
    if (listing.empty()) return;
    s.RemoveListed(listing.DataNumbers(), {c, kToleranceChoices[toleranceItem].denominator, maximumRun});
}

// The spike window: テスト, then 補　間 of every listed sample; settings
// given to the session only when asked (the window gives none).
inline void SpikeWindow(TEditSession& s, int c, int sensitivity, int halfWidth, bool withSettings = false)
{
    std::vector<int> numbers;
    for (const SpikeEntry& e : FindSpikes(s.Data(), c, sensitivity, halfWidth).entries) numbers.push_back(e.data);
    if (numbers.empty()) return;
    s.RepairSpikes(c, numbers, withSettings ? TSpikeSettings{double(sensitivity), halfWidth} : TSpikeSettings{});
}

// Gap filling: every gap the plan fills, as one change.
inline void GapFill(TEditSession& s, int c, int longest)
{
    std::vector<TGapEnds> ends;
    for (const TGap& g : PlanGapFill(s.Data(), c, longest).gaps)
        if (g.fate == TGapFate::Filled) ends.push_back({g.Before(), g.After()});
    if (!ends.empty()) s.FillGaps(c, ends, longest);
}

}  // namespace trevalon::test
