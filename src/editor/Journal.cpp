// The journal's writer: the lock of the open record and the journal file.
#include "Journal.h"

#include "data/PosixFiles.h"
#include "data/SystemErrors.h"
#include "editor/JournalFolder.h"
#include "editor/JournalFormat.h"
#include "editor/JournalTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trevalon {

namespace {

namespace text = journal_text;
using namespace journal;

bool SamePlace(const TFileIdentity& a, const TFileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

// The records this process's journals hold: saving over one of them is
// its own copy's business.
std::mutex heldMutex;
std::vector<TFileIdentity> heldHere;

void HoldHere(const TFileIdentity& id)
{
    std::lock_guard<std::mutex> hold(heldMutex);
    heldHere.push_back(id);
}

void ReleaseHere(const TFileIdentity& id)
{
    std::lock_guard<std::mutex> hold(heldMutex);
    const auto it = std::find_if(heldHere.begin(), heldHere.end(), [&](const auto& h) { return SamePlace(h, id); });
    if (it != heldHere.end()) heldHere.erase(it);
}

bool HeldHere(const TFileIdentity& id)
{
    std::lock_guard<std::mutex> hold(heldMutex);
    return std::any_of(heldHere.begin(), heldHere.end(), [&](const auto& h) { return SamePlace(h, id); });
}

// Takes the lock file name of folder: 0 with fd set, EAGAIN when another
// holds it, else the errno. Whatever stands at that name and is no lock
// file of the user's (a link, a pipe) is removed, never followed.
int TakeLock(int folder, const std::string& name, int& fd)
{
    for (int tries = 0; tries < 20; ++tries) {
        Fd lock(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (lock.get() < 0 && errno == ENOENT)
            lock.Reset(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.get() < 0) {
            if (errno == EEXIST) continue;  // made by another copy meanwhile
            if (errno != ELOOP) return errno;
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        struct stat held {}, now {};
        if (::fstat(lock.get(), &held) != 0) return errno;
        if (!S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        if (!TryLock(lock.get())) return errno == EACCES ? EAGAIN : errno;
        // The file locked must still be the lock: one that went (its copy
        // closing) between the open and the lock is no lock.
        if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev) {
            fd = lock.Release();
            return 0;
        }
    }
    return EAGAIN;
}

}  // namespace

std::string SaveRefusal(const std::string& path, const std::string& folder)
{
    TFileIdentity id;
    if (!FileIdentityOf(path, id) || HeldHere(id)) return {};
    std::string why;
    const Fd dir(OpenFolder(folder, false, why));
    if (dir.get() < 0 || !LockHeld(dir.get(), LockName(id))) return {};
    return text::Format(text::kSaveBusy, {path});
}

TJournal::TJournal(std::string folder) : folder_(std::move(folder)), syncer_([this] { SyncLoop(); }) {}

TJournal::~TJournal()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    syncer_.join();
    if (fd_ >= 0) ::close(fd_);
    Unlock();
    if (dir_ >= 0) ::close(dir_);
}

void TJournal::SyncLoop()
{
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        wake_.wait(hold, [this] { return quit_ || dirty_; });
        if (!dirty_) return;
        dirty_ = false;
        const int fd = fd_ >= 0 ? ::dup(fd_) : -1;
        hold.unlock();
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        hold.lock();
        // A burst of changes is flushed a few times a second, not once a
        // change: a flush holds up the writes to the file while it runs.
        wake_.wait_for(hold, std::chrono::milliseconds(50), [this] { return quit_; });
    }
}

void TJournal::SetFd(int fd)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void TJournal::SayFolder(const std::string& message)
{
    // Once a run: the folder stays unwritable from record to record.
    if (folderSaid_) return;
    folderSaid_ = true;
    if (problem) problem(message);
}

bool TJournal::HeldElsewhere(const std::string& recordPath) const
{
    TFileIdentity id;
    if (!FileIdentityOf(recordPath, id) || (lockFd_ >= 0 && SamePlace(id, held_))) return false;
    std::string why;
    const Fd dir(OpenFolder(folder_, false, why));
    return dir.get() >= 0 && LockHeld(dir.get(), LockName(id));
}

void TJournal::Say(const std::string& message)
{
    if (said_) return;
    said_ = true;
    if (problem) problem(message);
}

void TJournal::Stop(const std::string& message)
{
    SetFd(-1);
    stopped_ = true;
    Say(message);
}

TJournal::OpenResult TJournal::Open(const std::string& recordPath, const TFileIdentity& identity)
{
    if (lockFd_ >= 0 && SamePlace(identity, held_)) {
        // The same record again, by whatever name: what was not saved was
        // given up.
        Remove();
        record_ = recordPath;
    } else {
        std::string why;
        Fd dir(OpenFolder(folder_, true, why));
        int lock = -1;
        int err = dir.get() < 0 ? -1 : TakeLock(dir.get(), LockName(identity), lock);
        if (err == EAGAIN) return OpenResult::Busy;
        if (err != 0) {
            Close();
            SayFolder(err > 0 ? text::Format(text::kNoFolder, {folder_, SystemReason(err)}) : why);
            return OpenResult::Unavailable;
        }
        Close();
        dir_ = dir.Release();
        record_ = recordPath;
        held_ = identity;
        journal_ = JournalName(identity);
        lock_ = LockName(identity);
        lockFd_ = lock;
        HoldHere(held_);
    }
    loaded_ = identity;
    savedOver_ = false;
    said_ = false;
    stopped_ = false;
    return OpenResult::Opened;
}

void TJournal::Close()
{
    if (record_.empty() && lockFd_ < 0) return;
    Remove();
    Unlock();
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    record_.clear();
    journal_.clear();
    lock_.clear();
}

void TJournal::Unlock()
{
    if (lockFd_ < 0) return;
    ::unlinkat(dir_, lock_.c_str(), 0);
    ::close(lockFd_);
    lockFd_ = -1;
    ReleaseHere(held_);
}

void TJournal::Remove()
{
    SetFd(-1);
    if (journal_.empty()) return;
    ::unlinkat(dir_, journal_.c_str(), 0);
    ::unlinkat(dir_, (journal_ + ".new").c_str(), 0);  // a rewrite cut short by a crash
}

void TJournal::Append(const std::string& payload)
{
    std::string bytes;
    Frame(bytes, payload);
    if (bytes_ + bytes.size() > kMaxBytes) {
        Stop(text::kTooBig);
        return;
    }
    if (!WriteAll(fd_, bytes)) {
        Stop(text::Format(text::kNoWrite, {JournalPath(), SystemReason(errno)}));
        return;
    }
    bytes_ += bytes.size();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        dirty_ = true;
    }
    wake_.notify_one();
}

void TJournal::Changed(const TEditSession& session, TChange::Cause cause)
{
    try {
        Write(session, cause);
    } catch (const std::exception& e) {
        // The change stands; only its journal could not be written.
        Stop(text::Format(text::kNoWrite, {JournalPath(), e.what()}));
    }
}

void TJournal::Write(const TEditSession& session, TChange::Cause cause)
{
    if (record_.empty() || stopped_ || lockFd_ < 0) return;
    if (fd_ < 0) {
        Rewrite(session);  // the first change since the record was clean
        return;
    }
    const int64_t now = NowMillis();
    switch (cause) {
    case TChange::Cause::Made: {
        const int i = session.Position() - 1;
        Append(ChangePayload('E', session.Entry(i).time, session.EntryOp(i)));
        break;
    }
    case TChange::Cause::Undone: Append(ChangePayload('U', now)); break;
    case TChange::Cause::Redone: Append(ChangePayload('R', now)); break;
    case TChange::Cause::Loaded: break;
    }
}

void TJournal::Reasoned(const TEditSession& session, int i)
{
    // Nothing unsaved, no journal: the next change writes it anew, reasons
    // and all.
    if (record_.empty() || stopped_ || lockFd_ < 0 || fd_ < 0) return;
    const int64_t entry = session.DroppedEntries() + i - start_;
    if (entry < 0) return;  // before the file the journal starts from
    try {
        Append(ReasonPayload(NowMillis(), static_cast<uint32_t>(entry), session.EntryReason(i)));
    } catch (const std::exception& e) {
        Stop(text::Format(text::kNoWrite, {JournalPath(), e.what()}));
    }
}

void TJournal::Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity)
{
    Remove();
    stopped_ = false;
    if (!identity || file.empty() || lockFd_ < 0) return;
    char* real = ::realpath(file.c_str(), nullptr);
    const bool over = real && record_ == real;
    std::free(real);
    if (!over) return;
    // The record's own file now holds this point.
    savedOver_ = true;
    saved_ = *identity;
    savedAt_ = session.DroppedEntries() + session.Position();
    if (SamePlace(*identity, held_)) return;
    // Saved as a new file in its place: the lock goes with the name.
    int lock = -1;
    if (TakeLock(dir_, LockName(*identity), lock) != 0) {
        Stop(text::Format(text::kRelockFailed, {record_}));
        return;
    }
    Unlock();
    held_ = *identity;
    journal_ = JournalName(held_);
    lock_ = LockName(held_);
    lockFd_ = lock;
    HoldHere(held_);
}

void TJournal::Rewrite(const TEditSession& session)
{
    if (record_.empty() || lockFd_ < 0) return;
    SetFd(-1);
    stopped_ = false;
    WriteAnew(session);
}

void TJournal::WriteAnew(const TEditSession& session)
{
    // The journal starts from a file that holds a state of this history: the
    // record as loaded, or as last saved over itself.
    TFileIdentity now;
    const bool readable = FileIdentityOf(record_, now);
    const int64_t dropped = session.DroppedEntries();
    const int64_t position = dropped + session.Position();
    const int64_t size = dropped + session.HistorySize();
    int64_t start = 0;
    TFileIdentity base;
    if (readable && SameFile(now, loaded_) && !session.DroppedOpsLost()) {
        base = loaded_;
    } else if (readable && savedOver_ && SameFile(now, saved_) && (savedAt_ >= dropped || !session.DroppedOpsLost())) {
        base = saved_;
        start = savedAt_;
        if (start > position) {
            Stop(text::kBeforeSave);
            return;
        }
    } else {
        Stop(text::Format(text::kRecordChanged, {record_}));
        return;
    }

    // Written beside it and renamed over it: the journal is the old one or
    // the new one whole, whenever the program dies.
    const std::string fresh = journal_ + ".new";
    auto create = [&] {
        return ::openat(dir_, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    };
    Fd fd(create());
    if (fd.get() < 0 && errno == EEXIST) {
        // Left by a rewrite cut short (this copy holds the lock: nobody
        // else writes it), or planted: the name goes, not what it leads to.
        ::unlinkat(dir_, fresh.c_str(), 0);
        fd.Reset(create());
    }
    int err = fd.get() < 0 ? errno : 0;
    bool tooBig = false;
    uint64_t written = 0;
    if (err == 0) {
        try {
            FdWriter out(fd.get());
            std::string frame;
            auto put = [&](const std::string& payload) {
                frame.clear();
                Frame(frame, payload);
                written += frame.size();
                if (written > kMaxBytes) throw IoFailure{EFBIG};
                out.Add(frame);
            };
            put(HeaderPayload(record_, base, NowMillis()));
            const int64_t at = NowMillis();
            for (int64_t a = start; a < size; ++a) {
                if (a < dropped) {
                    put(ChangePayload('E', at, session.DroppedOps()[static_cast<size_t>(a)]));
                } else {
                    const int i = static_cast<int>(a - dropped);
                    put(ChangePayload('E', session.Entry(i).time, session.EntryOp(i)));
                }
            }
            for (int64_t a = std::max(start, dropped); a < size; ++a) {
                const int i = static_cast<int>(a - dropped);
                if (!session.EntryReason(i).empty())
                    put(ReasonPayload(at, static_cast<uint32_t>(a - start), session.EntryReason(i)));
            }
            for (int64_t u = position; u < size; ++u) put(ChangePayload('U', at));
            out.Flush();
        } catch (const IoFailure& f) {
            err = f.err;
            tooBig = written > kMaxBytes;
        }
    }
    if (err == 0 && ::fdatasync(fd.get()) != 0) err = errno;
    if (err == 0 && ::renameat(dir_, fresh.c_str(), dir_, journal_.c_str()) != 0) err = errno;
    if (err != 0) {
        if (fd.get() >= 0) ::unlinkat(dir_, fresh.c_str(), 0);
        Stop(tooBig ? std::string(text::kTooBig) : text::Format(text::kNoWrite, {JournalPath(), SystemReason(err)}));
        return;
    }
    SyncFolder(dir_);  // the new name lasts a power cut too
    bytes_ = written;
    start_ = start;
    SetFd(fd.Release());
}

}  // namespace trevalon
