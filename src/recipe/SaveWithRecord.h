#pragma once
// A corrected record saved with its correction record beside it
// (NAME.修正記録.csv beside NAME.csv), for the command line: the window's
// save (editor/RecordBeside.h), its facts gathered by the same function
// (editor/ChangeFacts.h), so the same corrections give the same two files.

#include "data/CorrectionRecord.h"
#include "editor/ChangeFacts.h"

#include <string>

namespace trevalon {

class TEditSession;

// The facts of a file for the record: its real path, size, SHA-256 and
// last change. Throws RecordError naming the file and the reason.
TFileFacts FileFactsOf(const std::string& path);

// Writes the session's record to target (RecordPath's rule: ".csv" added
// to a name without a full stop) and its correction record beside it, each
// through a temporary file renamed over the old one when complete.
// original: the facts of the file the record was read from. Returns the
// record's path; throws RecordError naming the file and the reason, also
// when the correction record could not be written. The session's saved
// point is the caller's.
std::string SaveWithRecord(const TEditSession& session, const TFileFacts& original, const std::string& target,
                           const TSaveMoment& moment);

}  // namespace trevalon
