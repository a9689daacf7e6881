#pragma once
// The journal of unsaved changes. While the record has changes that are not
// saved, every change, undo and redo is written to a file of the user's
// state folder before it is shown as done, so that after a crash the
// changes can be made again on the same record.
//
// A journal file is a run of records: a 4-byte length, a 4-byte CRC-32
// (zlib) of the payload, the payload, all little-endian. The first payload
// names the record (its path and the identity of its bytes); each further
// one is a change ('E' with its operation), an undo ('U') or a redo ('R'),
// with its time. A record cut short at the end (the program killed while
// writing it) fails its check and is left out; one that fails before the
// end stops the reading there.
//
// Beside each journal a lock file, held while a running copy of the program
// has the record open, keeps two copies from writing into one journal.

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
    std::string recordPath;    // the record its changes belong to
    TFileIdentity identity;    // that record's bytes when the changes began
    std::vector<std::string> payloads;  // the changes: 'E' + operation, 'U', 'R' (time cut off)
    std::vector<int64_t> times;         // when each was made (milliseconds since 1970)
    int changes = 0;           // the changes made ('E'), undos and redos not counted
    int64_t lastTime = 0;      // milliseconds since 1970 of the last change (or of the journal)
    bool torn = false;         // the last record was cut short and is left out
    int damagedAt = 0;         // 1-based record at which a failed check stopped the reading; 0: none
};

// The state folder: $XDG_STATE_HOME/trevalon, else ~/.local/state/trevalon.
std::string JournalFolder();
// The journal file of a record (by its absolute path) in folder.
std::string JournalPathFor(const std::string& folder, const std::string& recordPath);
// The journals in folder that no running copy holds, newest first.
std::vector<std::string> JournalsIn(const std::string& folder);
// Reads a journal. Throws JournalError for a file that is no journal (its
// first record does not read whole).
TJournalInfo ReadJournal(const std::string& path);
// Makes the journal's changes again in the session, whose record is the
// journal's base, loaded as it was. Returns how many were made; stops at
// the first that cannot be made, with why.
int ReplayJournal(const TJournalInfo& journal, TEditSession& session, std::string& why);
// Removes what copies that died left in folder: locks nobody holds of
// journals that are gone, journals written anew only in part.
void TidyJournalFolder(const std::string& folder);
// Removes a journal (and its lock when nobody holds it): its changes are
// given up.
void DiscardJournal(const std::string& path);
// Moves a journal aside under a new name beside it; returns that name.
std::string KeepAside(const std::string& path);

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
    // session's record: its lock is taken, and the record open before is
    // closed (Close) only when that succeeded.
    OpenResult Open(const std::string& recordPath, const TFileIdentity& identity);
    // The record is closed without saving (exit, or another record loaded):
    // its journal and lock go.
    void Close();
    // Whether another running copy has the record at path open (looked at
    // without taking its lock).
    bool HeldElsewhere(const std::string& recordPath) const;
    // Writes the journal anew from the session's history (after a restore).
    void Rewrite(const TEditSession& session);
    // Said once per record when the journal cannot be written (a Japanese
    // message); editing goes on.
    std::function<void(const std::string& message)> problem;

    const std::string& RecordPath() const { return record_; }
    const std::string& Folder() const { return folder_; }
    // Whether a journal file is being written now.
    bool Writing() const { return fd_ >= 0; }

    void Changed(const TEditSession& session, TChange::Cause cause) override;
    void Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity) override;

private:
    void Write(const TEditSession& session, TChange::Cause cause);
    void SayFolder(const std::string& message);
    void Append(std::string payload);
    // Removes the journal file; the lock stays.
    void Remove();
    void Say(const std::string& message);
    void Stop(const std::string& message);
    // The background flush: a journal written is on the disk soon after,
    // without the window waiting for it.
    void SyncLoop();
    void SetFd(int fd);

    std::string folder_;
    std::string record_;  // absolute path of the open record; empty: none
    std::string journal_;
    std::string lock_;
    int lockFd_ = -1;
    int fd_ = -1;         // the journal being appended to
    bool said_ = false;   // the problem was said for this record
    bool folderSaid_ = false;  // the folder's problem was said in this run
    bool stopped_ = false;  // nothing more is written until the next clean point
    TFileIdentity loaded_;  // the record as loaded
    // The record file as last saved over itself: its identity and the
    // absolute history position (dropped entries counted) it holds.
    bool savedOver_ = false;
    TFileIdentity saved_;
    int64_t savedAt_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool quit_ = false;
    std::thread syncer_;
};

}  // namespace trevalon
