#pragma once
// The journal of unsaved changes. While the record has changes that are not
// saved, every change, undo and redo is written to a file of the user's
// state folder before it is shown as done, so that after a crash the
// changes can be made again on the same record.
//
// The file format is in JournalFormat.h, the folder and its names in
// JournalFolder.h. A record cut short at the end (the program killed while
// writing it) fails its check and is left out; one that fails before the
// end stops the reading there.
//
// A journal is input like any other file: it is read in pieces, never more
// than the file holds nor a file larger than a journal can be, and each of
// its changes is made again only as the windows would make it; the first
// that cannot be made stops the replay.
//
// Beside each journal a lock file, held while a running copy of the program
// has the record open, keeps two copies from one record.

#include "data/Record.h"
#include "editor/EditSession.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace trevalon {

// A journal that cannot be read or written; the message says why (UTF-8).
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a journal holds, as far as it reads whole.
struct TJournalInfo {
    std::string path;          // the journal file
    std::string recordPath;    // the record its changes belong to, as it was named then
    TFileIdentity identity;    // that record's bytes when the changes began
    std::vector<std::string> payloads;  // the changes: 'E' + operation, 'U', 'R', 'N' + entry + reason (time cut off)
    std::vector<int64_t> times;         // when each was made (milliseconds since 1970)
    int changes = 0;           // the changes made ('E'), undos, redos and reasons not counted
    int done = 0;              // the changes done at the end: those a restore makes
    int64_t doneTime = 0;      // milliseconds since 1970 when the last of those was made; 0: none
    int64_t lastTime = 0;      // milliseconds since 1970 of the last record (or of the journal)
    bool torn = false;         // the last record was cut short and is left out
    int damagedAt = 0;         // 1-based record at which a failed check stopped the reading; 0: none
    // Where the record is now, when the search found it under another name
    // than recordPath (moved); empty otherwise.
    std::string foundAt;
};

// The state folder: $XDG_STATE_HOME/trevalon, else ~/.local/state/trevalon.
std::string JournalFolder();
// The journal of the record file with this identity in folder.
std::string JournalPathFor(const std::string& folder, const TFileIdentity& identity);
// The journal of the record file at path as it stands now (empty when
// there is no such file).
std::string JournalPathFor(const std::string& folder, const std::string& recordPath);
// The journals in folder that no running copy holds, newest first; none
// when the folder is not the user's own.
std::vector<std::string> JournalsIn(const std::string& folder);
// Reads a journal. Throws JournalError for a file that is no journal (not
// a regular file of the user's, larger than a journal can be, or its
// first record does not read whole).
TJournalInfo ReadJournal(const std::string& path);
// Removes what copies that died left in folder: locks nobody holds,
// journals written anew only in part.
void TidyJournalFolder(const std::string& folder);
// Removes a journal (and its lock when nobody holds it): its changes are
// given up. Throws JournalError when it cannot (the folder is not
// writable, ...).
void DiscardJournal(const std::string& path);
// Moves a journal aside under a new name beside it; returns that name.
// Throws JournalError when it cannot.
std::string KeepAside(const std::string& path);

// The journal a record file just read (realPath: its path with every link
// resolved; identity: as read, content hash included) may have left.
struct TLeftJournal {
    enum class Kind {
        None,        // no journal
        Found,       // of these bytes at this path: its changes can be made again
        Moved,       // of these bytes, named by another path (info.foundAt says where now)
        Rewritten,   // of this file or path, but its bytes changed since
        Unreadable,  // no journal can be read from it (reason says why)
    };
    Kind kind = Kind::None;
    bool found = false;  // Found or Moved
    TJournalInfo info;   // info.path is set for every kind but None
    std::string reason;
};
TLeftJournal LookForLeftJournal(const std::string& folder, const std::string& realPath,
                                const TFileIdentity& identity);

// Where the record a journal names is now.
enum class TRecordPlace {
    There,     // at recordPath, the same file
    Moved,     // recordPath leads to it through links: now is its path
    Gone,      // nothing is at recordPath
    Replaced,  // another file, or this one changed, is at recordPath
};
TRecordPlace PlaceOfRecord(const TJournalInfo& journal, std::string& now);

// Makes the journal's changes again in the session, whose record is the
// journal's base, loaded as it was. Undos and redos are made as undos and
// redos, and an undo and a redo that cancel are not made at all. A reason
// is given to its entry where it comes (one of an entry the history's
// bound dropped meanwhile is left out; one of an entry not made, or a
// text no reason can be, stops the replay). Returns
// how many records of the journal were made; stops at the first that
// cannot be made, with why.
int ReplayJournal(const TJournalInfo& journal, TEditSession& session, std::string& why);

// What a restore did.
struct TRestoreResult {
    int made = 0;            // records of the journal made again
    int failedChange = 0;    // 1-based change (as the journal counts 'E') that could not be made; 0: none
    std::string failedTitle; // its kind, or "元に戻す" / "やり直し"
    std::string why;
    bool cancelled = false;  // the user cancelled: the record is as loaded
    int leftMade = 0;        // cancelled: changes that could not be taken back (dropped by the bound)
    std::string keptAs;      // where the journal was kept aside; empty when it was not
    bool Whole() const { return failedChange == 0 && !cancelled && keptAs.empty(); }
};
// Replays the journal into the session (its record just loaded) with the
// session's log off, reporting progress (made, of all records); returning
// false cancels, and what was made is taken back. A journal not made again
// whole, damaged or cancelled, is kept aside; otherwise the writer writes
// the journal anew from the result.
class TJournal;
TRestoreResult RestoreFromJournal(const TJournalInfo& journal, TEditSession& session, TJournal& writer,
                                  const ReadProgress& progress = {});

// Why the file at path cannot be saved over now: another running copy has
// it open (a Japanese message naming the file); empty when it can.
std::string SaveRefusal(const std::string& path, const std::string& folder = JournalFolder());

class TJournal : public IChangeLog {
public:
    explicit TJournal(std::string folder = JournalFolder());
    // Closing keeps the journal: the program ends without being asked.
    ~TJournal() override;
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    enum class OpenResult {
        Opened,       // the record's lock is held; its journal (if any) untouched
        Busy,         // another running copy has this record open
        Unavailable,  // no lock or journal can be written (said through problem)
    };
    // The record at path (absolute), read with identity, is to become the
    // session's record: its lock is taken (by its device and inode), and the
    // record open before is closed (Close) only when that succeeded.
    OpenResult Open(const std::string& recordPath, const TFileIdentity& identity);
    // The record is closed without saving (exit, or another record loaded):
    // its journal and lock go.
    void Close();
    // Whether another running copy has the record file at path (by any
    // name) open, looked at without taking its lock.
    bool HeldElsewhere(const std::string& recordPath) const;
    // Writes the journal anew from the session's history (after a restore).
    void Rewrite(const TEditSession& session);
    // Said once per record when the journal cannot be written (a Japanese
    // message); editing goes on.
    std::function<void(const std::string& message)> problem;

    const std::string& RecordPath() const { return record_; }
    const std::string& Folder() const { return folder_; }
    // The journal file of the open record (written or not); empty: none.
    std::string JournalPath() const { return journal_.empty() ? std::string() : folder_ + "/" + journal_; }
    // Whether a journal file is being written now.
    bool Writing() const { return fd_ >= 0; }

    void Changed(const TEditSession& session, TChange::Cause cause) override;
    void Reasoned(const TEditSession& session, int i) override;
    void Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity) override;

private:
    // Takes the lock of identity in folder_ (open as dir_).
    OpenResult Lock(const TFileIdentity& identity, int& fd);
    void Unlock();
    void Write(const TEditSession& session, TChange::Cause cause);
    void WriteAnew(const TEditSession& session);
    void SayFolder(const std::string& message);
    void Append(const std::string& payload);
    // Removes the journal file; the lock stays.
    void Remove();
    void Say(const std::string& message);
    void Stop(const std::string& message);
    // The background flush: a journal written is on the disk soon after,
    // without the window waiting for it.
    void SyncLoop();
    void SetFd(int fd);

    std::string folder_;
    int dir_ = -1;        // the folder, open while a record is
    std::string record_;  // absolute path of the open record; empty: none
    std::string journal_; // names in the folder
    std::string lock_;
    TFileIdentity held_;  // whose lock is held (device and inode)
    int lockFd_ = -1;
    int fd_ = -1;         // the journal being appended to
    uint64_t bytes_ = 0;  // its size
    bool said_ = false;   // the problem was said for this record
    bool folderSaid_ = false;  // the folder's problem was said in this run
    bool stopped_ = false;  // nothing more is written until the next clean point
    TFileIdentity loaded_;  // the record as loaded
    // The record file as last saved over itself: its identity and the
    // absolute history position (dropped entries counted) it holds.
    bool savedOver_ = false;
    TFileIdentity saved_;
    int64_t savedAt_ = 0;
    // The absolute history position the journal being written starts from.
    int64_t start_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool quit_ = false;
    std::thread syncer_;
};

}  // namespace trevalon
