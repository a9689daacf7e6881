#pragma once
// The correction record written beside a save (NAME.修正記録.csv beside
// NAME.csv), side by side with the saved file: the record on a thread of
// its own with a place held for the saved file's SHA-256, which a third
// thread takes from the bytes the writer writes while it writes them, and
// which is put in its place once the file is saved, before the record is
// flushed and renamed into place. Both files are saved whole or not at all
// (SaveSafely).

#include "data/CorrectionRecord.h"
#include "data/FileIdentity.h"
#include "editor/ChangeFacts.h"

#include <string>

namespace trevalon {

class TEditSession;

// What a save writes beside the record: the facts of the file the record
// was loaded from (without a SHA-256, the one of the bytes as loaded) and
// the moment of the save.
struct TRecordBeside {
    TFileFacts original;
    TSaveMoment moment;
};

struct TSavedWithRecord {
    std::string file;         // the record file written
    TFileIdentity identity;   // its bytes
    std::string sha256;       // of them
    std::string record;       // the correction record written; empty when it could not be
    std::string trouble;      // why not (the saved file stands)
};

// Writes the session's record to path (as WriteRecord does) and its
// correction record beside it. Throws RecordError when the record file
// cannot be written (nothing is then written beside it); a correction
// record that cannot be written is said in trouble.
TSavedWithRecord WriteWithRecord(const TEditSession& session, const std::string& path, const TRecordBeside& beside);

}  // namespace trevalon
