#pragma once
// Saving the session's record, with no window: the path rule, the writing,
// the session's saved point and the journal made clean (the session tells
// its log). The window asks its questions (the file to write, whether to
// replace another) and words a failure.

#include "data/Record.h"

#include <string>

namespace trevalon {

class TEditSession;

// Where a save chosen as path writes: ".csv" appended to a name without a
// full stop (RecordPath). replacesOther: that is another name than path and
// a file of that name is there (a dialog that asked about path did not ask
// about it).
struct TSaveTarget {
    std::string path;
    std::string file;
    bool replacesOther = false;
};
TSaveTarget SaveTargetOf(const std::string& path);

struct TSaved {
    std::string file;        // the file written
    TFileIdentity identity;  // its bytes
    // With a correction record (RecordBeside.h): the file's SHA-256, the
    // record written, or why it could not be (the file stands).
    std::string sha256;
    std::string record;
    std::string recordTrouble;
};

struct TRecordBeside;

// Writes the session's record to path (WriteRecord), with beside its
// correction record next to it (WriteWithRecord), and makes it the saved
// point. Throws RecordError (the record and its marks stay as they were),
// also when another running copy has the file open.
TSaved SaveRecord(TEditSession& session, const std::string& path, const TRecordBeside* beside = nullptr);

}  // namespace trevalon
