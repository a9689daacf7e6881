#pragma once
// "まとめて修正" of the whole-record check: the spikes and gaps of the
// chosen channels written as one history entry. What can be written is
// worked out first, so the question before it tells the counts as they
// will be. No Qt.

#include "editor/ChangeKinds.h"
#include "examine/RecordCheck.h"

#include <span>
#include <string>
#include <vector>

namespace trevalon {

class TEditSession;
class TMeasureSet;

// What one channel's repair writes.
struct TChannelRepair {
    int channel = 0;
    std::vector<int> spikes;      // the listed samples the spike repair interpolates
    std::vector<TGapEnds> fills;  // the gaps filled
};

struct TRepairPlan {
    std::vector<TChannelRepair> channels;  // those with something to write
    int spikes = 0;      // samples the spike repair writes
    int spikesLeft = 0;  // listed samples it cannot: at the first or last data, or beside
                         // a cell that holds no number or one beyond single precision
    int gaps = 0, gapCells = 0;  // gaps filled and their cells
    int gapsLeft = 0;            // gaps not filled: too long, at an end, beyond single precision
    bool Empty() const { return channels.empty(); }
};

// The plan for checks (findings of channels as they are now in data), the
// spikes, the gaps or both chosen. A spike run is written only where the
// spike window's repair would write it; the gaps are those the check
// fills.
TRepairPlan PlanCheckRepair(const TMeasureSet& data, std::span<const TChannelCheck* const> checks, bool spikes,
                            bool gaps);

// The plan made as one history entry named title (nothing when it is
// empty); a failure takes back what it wrote. settings: what the findings
// were found with, for the entry's words.
void ApplyCheckRepair(TEditSession& session, const TRepairPlan& plan, const TCheckSettings& settings,
                      const std::string& title);

}  // namespace trevalon
