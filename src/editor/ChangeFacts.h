#pragma once
// The changes of the session's history as the correction record and the
// report list them: from the load to the current point, undone ones left
// out, a group's changes one by one (its name beside each kind, its reason
// on each), data ranges numbered as loaded, times as first made (a change
// restored from the journal keeps its own).

#include "data/CorrectionRecord.h"

#include <vector>

namespace trevalon {

class TEditSession;

struct TChangeList {
    std::vector<TChangeFacts> changes;
    int missing = 0;  // entries made before the first listed, dropped by the history's bound
};

TChangeList ChangesOf(const TEditSession& session);

}  // namespace trevalon
