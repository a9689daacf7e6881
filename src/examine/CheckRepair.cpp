/*
 * Turns the findings of a record check into a repair plan and writes that plan through an edit
 * session. Planning only reads the data: listed spikes are cut into runs, each run is tried, and
 * what can and cannot be written is counted. Applying takes the plan as it stands, so the data
 * should not change between the two steps.
 */
#include "CheckRepair.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "editor/Corrections.h"
#include "editor/EditSession.h"

namespace trevalon {

namespace {

// Whether the spike repair can write the run first .. last of channel c:
// it plans it as the session does, which refuses what it cannot write.
bool Repairable(const TMeasureSet& data, int c, int first, int last)
{
    // A run touching the first or last data lacks a neighbour on one side.
    if (first <= 1 || last >= data.DataCount()) return false;
    // The planned values are dropped; only whether planning throws matters. Exceptions other than
    // the two caught go on to the caller.
    try {
        if (first == last) {
            PlanInterpolatePoint(data, c, first);
        } else {
            // Takes the neighbours, not the run: 5 .. 7 is passed as 4 and 8.
            PlanInterpolateRows(data, c, first - 1, last + 1);
        }
        return true;
    } catch (const CorrectionRefused&) {
        return false;
    } catch (const ConversionError&) {
        return false;
    }
}

}  // namespace

TRepairPlan PlanCheckRepair(const TMeasureSet& data, std::span<const TChannelCheck* const> checks, bool spikes,
                            bool gaps)
{
    TRepairPlan plan;
    for (const TChannelCheck* check : checks) {
        TChannelRepair repair;
        repair.channel = check->channel;
        if (spikes) {
            const std::vector<int>& listed = check->spikes;
            // Relies on ascending numbers without repeats: 4, 5, 6, 8 gives the runs 4 .. 6 and 8.
            // Both lean on data 7, which is not listed, so no run depends on another's repaired
            // values. A run is taken or left whole.
            for (size_t i = 0; i < listed.size();) {
                size_t j = i + 1;
                while (j < listed.size() && listed[j] == listed[j - 1] + 1) ++j;
                const int count = static_cast<int>(j - i);
                if (Repairable(data, check->channel, listed[i], listed[j - 1])) {
                    repair.spikes.insert(repair.spikes.end(), listed.begin() + static_cast<std::ptrdiff_t>(i),
                                         listed.begin() + static_cast<std::ptrdiff_t>(j));
                    plan.spikes += count;
                } else {
                    plan.spikesLeft += count;
                }
                i = j;
            }
        }
        if (gaps) {
            repair.fills = check->fills;
            plan.gaps += static_cast<int>(check->fills.size());
            plan.gapCells += check->filledCells;
            plan.gapsLeft += check->gaps - static_cast<int>(check->fills.size());
        }
        // A channel with nothing to write is dropped, but its left-over counts are already in the
        // totals.
        if (!repair.spikes.empty() || !repair.fills.empty()) plan.channels.push_back(std::move(repair));
    }
    return plan;
}

void ApplyCheckRepair(TEditSession& session, const TRepairPlan& plan, const TCheckSettings& settings,
                      const std::string& title)
{
    if (plan.Empty()) return;
    TChangeGroup group(session, title);
    for (const TChannelRepair& r : plan.channels) {
        // Spikes go first, while the gaps are still unfilled, as they were when the runs were
        // tried.
        if (!r.spikes.empty()) session.RepairSpikes(r.channel, r.spikes, TSpikeSettings{settings.sensitivity, settings.halfWidth});
        if (!r.fills.empty()) session.FillGaps(r.channel, r.fills, settings.longestGap);
    }
    // Reached only when every repair went through; an exception leaves the group without End.
    group.End();
}

}  // namespace trevalon
