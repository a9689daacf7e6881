#pragma once
// The facts of a save's correction record, gathered from the session: the
// one gathering the window's save and `trevalon apply` both write, so the
// same corrections give the same bytes. The changes of the history as the
// record and the report list them: from the load to the current point,
// undone ones left out, a group's changes one by one (its name beside each
// kind, its reason on each), data ranges numbered as loaded, times as
// first made (a change restored from the journal keeps its own).

#include "data/CorrectionRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trevalon {

class TEditSession;

struct TChangeList {
    std::vector<TChangeFacts> changes;
    int missing = 0;  // entries made before the first listed, dropped by the history's bound
};

TChangeList ChangesOf(const TEditSession& session);

// When a save happens. Fixed (SOURCE_DATE_EPOCH set): the save and every
// change are dated then, so the same work gives the same bytes whenever
// and however it runs.
struct TSaveMoment {
    int64_t ms = 0;  // since 1970
    bool fixed = false;
};
// SOURCE_DATE_EPOCH (seconds since 1970) when it is set to a number, else
// the clock.
TSaveMoment SaveMomentNow();

// The login name and the host of this process, and the program as the
// record names it ("TREVALON 5.0").
std::string LoginName();
std::string HostName();
std::string ProgramText();

// Everything the correction record says besides the detail: the two files
// as given, the moment, the user, the host and the program, the changes
// (ChangesOf) and how many the history's bound dropped.
TCorrectionFacts CorrectionFactsOf(const TEditSession& session, const TFileFacts& original, const TFileFacts& saved,
                                   const TSaveMoment& moment);

}  // namespace trevalon
