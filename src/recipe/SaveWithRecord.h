#pragma once
// A corrected record saved with its correction record beside it
// (NAME.修正記録.csv beside NAME.csv), the facts of the record gathered from
// the session: the one way both the command line and the program save, so
// the same corrections give the same two files.

#include "data/CorrectionRecord.h"

#include <cstdint>
#include <string>

namespace trevalon {

class TEditSession;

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

// What the correction record says besides the detail: the two files, the
// moment, the user, the host and the program, the changes done from the
// load (the history's entries up to its current point, each as the history
// window lists it) and how many the history's bound dropped.
TCorrectionFacts CorrectionFactsOf(const TEditSession& session, const TFileFacts& original, const TFileFacts& saved,
                                   const TSaveMoment& moment);

// The facts of a file for the record: its real path, size, SHA-256 and
// last change. Throws RecordError naming the file and the reason.
TFileFacts FileFactsOf(const std::string& path);

// Writes the session's record to target (RecordPath's rule: ".csv" added
// to a name without a full stop) and then its correction record beside it,
// each through a temporary file renamed over the old one when complete.
// original: the facts of the file the record was read from. Returns the
// record's path; throws RecordError naming the file and the reason. The
// session's saved point is the caller's.
std::string SaveWithRecord(const TEditSession& session, const TFileFacts& original, const std::string& target,
                           const TSaveMoment& moment);

}  // namespace trevalon
