/*
 * Works out which file a save writes and carries the save out: refusal check, writing with or
 * without a correction record, then the session's saved point.
 */
#include "Saving.h"

#include "editor/EditSession.h"
#include "editor/Journal.h"
#include "editor/RecordBeside.h"

#include <sys/stat.h>

namespace trevalon {

TSaveTarget SaveTargetOf(const std::string& path)
{
    TSaveTarget target;
    target.path = path;
    target.file = RecordPath(path);
    struct stat st {};
    target.replacesOther = target.file != path && ::stat(target.file.c_str(), &st) == 0;
    return target;
}

TSaved SaveRecord(TEditSession& session, const std::string& path, const TRecordBeside* beside)
{
    // Not over a record another running copy has open.
    if (const std::string busy = SaveRefusal(RecordPath(path)); !busy.empty()) throw RecordError(busy);
    TSaved saved;
    if (beside) {
        TSavedWithRecord both = WriteWithRecord(session, path, *beside);
        saved = {both.file, both.identity, both.sha256, both.record, both.trouble};
    } else {
        saved.file = WriteRecord(path, session.Data(), &saved.identity);
    }
    // Reached only when the writing did not throw, so a failed save leaves the saved point alone;
    // a correction record that failed does not stop it.
    session.Saved(saved.file, &saved.identity);
    return saved;
}

}  // namespace trevalon
