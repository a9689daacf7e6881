#pragma once
// Opening a record, with no window: read → identity → lock → any journal
// left → a result. The window asks its questions (a journal left, a record
// busy elsewhere) and shows the result; a command line words it and turns
// it into an exit code. The record becomes the session's only when the
// caller says so (TakeInto), so a refused or cancelled open changes nothing.

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/Journal.h"

#include <optional>
#include <string>

namespace trevalon {

class TEditSession;
class TJournal;

struct TOpened {
    enum class Outcome {
        Read,       // read whole and locked: ready to be taken
        Cancelled,  // the progress said stop
        Refused,    // not readable as a record: error says why
        Busy,       // another running copy has the record open
    };
    Outcome outcome = Outcome::Read;
    std::optional<RecordError> error;
    TReadReport report;     // what the reader did beside taking the lines
    std::string realPath;   // absolute, links resolved; empty when the file is not there
    TFileIdentity identity; // of the bytes read
    // A journal of unsaved changes of this record, from a run that ended
    // without saving them (kind None: none; the window asks about it).
    TLeftJournal left;
};

class TRecordOpening {
public:
    // journal: the run's journal of unsaved changes, whose lock the record
    // takes; nullptr: no lock and no journal (a command line's own record).
    explicit TRecordOpening(TJournal* journal) : journal_(journal) {}

    // Reads the record at path (file-system bytes) into a data set of its
    // own and takes its lock. Another running copy's record is not read.
    TOpened Open(const std::string& path, const ReadProgress& progress = {});
    // The record read becomes the session's (an empty history, clean, no
    // pick), named by the last part of its path and marked loaded.
    void TakeInto(TEditSession& session);

private:
    TJournal* journal_;
    TMeasureSet fresh_;
    std::string fileName_;
    TMeasureSet::LoadedFrom from_;
};

}  // namespace trevalon
