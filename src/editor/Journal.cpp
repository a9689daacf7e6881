#include "Journal.h"

#include "editor/Operations.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <xxhash.h>
#include <zlib.h>

namespace trevalon {

namespace {

// Every text of the journal, as the user reads it.
namespace text {
const char* const kNoFolder = "変更の記録を残すフォルダ %1 に書き込めません（%2）．\n"
                              "修正は続けられますが，異常終了したときに変更を復元できません．";
const char* const kNoWrite = "変更の記録 %1 を書き込めません（%2）．\n"
                             "修正は続けられますが，異常終了したときに変更を復元できません．";
const char* const kRecordChanged = "データファイル %1 が読み込んだ後で書き換えられたため，これからの変更は記録できません．\n"
                                   "異常終了したときには変更を復元できません．";
const char* const kBeforeSave = "保存した時点より前に戻した状態は記録できません．\n"
                                "もう一度保存するまで，異常終了したときには変更を復元できません．";
const char* const kNotJournal = "変更の記録として読めません";
}  // namespace text

// %1, %2 … of a message replaced by the arguments.
std::string Format(std::string message, std::initializer_list<std::string> args)
{
    int n = 1;
    for (const std::string& a : args) {
        const std::string mark = "%" + std::to_string(n++);
        if (const size_t at = message.find(mark); at != std::string::npos) message.replace(at, mark.size(), a);
    }
    return message;
}

int64_t NowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Put64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t Get(std::string_view bytes, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

uint32_t Crc(std::string_view payload)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    for (size_t at = 0; at < payload.size();) {
        const size_t n = std::min<size_t>(payload.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data() + at), static_cast<uInt>(n));
        at += n;
    }
    return static_cast<uint32_t>(crc);
}

// A record of the file: length, check, payload.
void Frame(std::string& out, std::string_view payload)
{
    Put32(out, static_cast<uint32_t>(payload.size()));
    Put32(out, Crc(payload));
    out.append(payload);
}

std::string Payload(char type, int64_t time, std::string_view op = {})
{
    std::string p(1, type);
    Put64(p, static_cast<uint64_t>(time));
    p.append(op);
    return p;
}

std::string HeaderPayload(const std::string& record, const TFileIdentity& id)
{
    std::string p = Payload('H', NowMillis());
    Put32(p, 1);  // the format's version
    Put32(p, static_cast<uint32_t>(record.size()));
    p += record;
    Put64(p, id.size);
    Put64(p, static_cast<uint64_t>(id.modifiedNs));
    Put64(p, id.inode);
    Put64(p, id.device);
    Put64(p, id.contentHash);
    return p;
}

// The same file as when the identity was taken: the content hash is not
// taken again (that would read the whole record).
bool SameFile(const TFileIdentity& a, const TFileIdentity& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.inode == b.inode && a.device == b.device;
}

std::string LockPathOf(const std::string& journal)
{
    return journal.substr(0, journal.size() - std::string_view(".journal").size()) + ".lock";
}

// Writes all of bytes; false with errno on failure.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

// The lock of a journal: an open-file-description lock on its lock file,
// so that another copy can look whether it is held without taking it.
bool TakeLock(int fd)
{
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool HeldByOther(const std::string& lockPath)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool EndsWith(const std::string& s, std::string_view end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool MakeFolders(const std::string& folder)
{
    for (size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

std::string JournalFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/trevalon";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] ? home : "";
    if (base.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) base = pw->pw_dir;
    }
    return base + "/.local/state/trevalon";
}

std::string JournalPathFor(const std::string& folder, const std::string& recordPath)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.journal",
                  static_cast<unsigned long long>(XXH3_64bits(recordPath.data(), recordPath.size())));
    return folder + "/" + name;
}

std::vector<std::string> JournalsIn(const std::string& folder)
{
    std::vector<std::pair<int64_t, std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".journal") != 0) continue;
        const std::string path = folder + "/" + name;
        if (HeldByOther(LockPathOf(path))) continue;  // a running copy's
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        found.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, path);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}

TJournalInfo ReadJournal(const std::string& path)
{
    std::string bytes;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw JournalError(SystemReason(errno));
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    TJournalInfo info;
    info.path = path;
    size_t at = 0;
    for (int index = 1; at < bytes.size(); ++index) {
        if (bytes.size() - at < 8) {
            info.torn = true;
            break;
        }
        const uint64_t length = Get(bytes, at, 4);
        const uint32_t check = static_cast<uint32_t>(Get(bytes, at + 4, 4));
        if (length > bytes.size() - at - 8) {
            info.torn = true;
            break;
        }
        const std::string_view payload = std::string_view(bytes).substr(at + 8, length);
        if (Crc(payload) != check) {
            if (at + 8 + length == bytes.size()) {
                info.torn = true;
            } else {
                info.damagedAt = index;
            }
            break;
        }
        at += 8 + length;
        if (payload.size() < 9) {
            info.damagedAt = index;
            break;
        }
        const char type = payload[0];
        const auto time = static_cast<int64_t>(Get(payload, 1, 8));
        if (index == 1) {
            // The header: version, the record's path and identity.
            if (type != 'H' || payload.size() < 9 + 8 || Get(payload, 9, 4) != 1) throw JournalError(text::kNotJournal);
            const uint64_t n = Get(payload, 13, 4);
            if (payload.size() != 17 + n + 40) throw JournalError(text::kNotJournal);
            info.recordPath = std::string(payload.substr(17, n));
            const size_t id = 17 + n;
            info.identity.size = Get(payload, id, 8);
            info.identity.modifiedNs = static_cast<int64_t>(Get(payload, id + 8, 8));
            info.identity.inode = Get(payload, id + 16, 8);
            info.identity.device = Get(payload, id + 24, 8);
            info.identity.contentHash = Get(payload, id + 32, 8);
            info.lastTime = time;
            continue;
        }
        if (type != 'E' && type != 'U' && type != 'R') {
            info.damagedAt = index;
            break;
        }
        std::string change(1, type);
        change.append(payload.substr(9));
        info.payloads.push_back(std::move(change));
        info.times.push_back(time);
        info.changes += type == 'E';
        info.lastTime = time;
    }
    if (info.recordPath.empty()) throw JournalError(text::kNotJournal);
    return info;
}

int ReplayJournal(const TJournalInfo& journal, TEditSession& session, std::string& why)
{
    int made = 0;
    for (const std::string& change : journal.payloads) {
        try {
            if (change[0] == 'E') {
                op::Replay(session, std::string_view(change).substr(1));
                // The change keeps the time it was first made.
                if (session.Position() > 0) session.SetEntryTime(session.Position() - 1, journal.times[static_cast<size_t>(made)]);
            } else if (change[0] == 'U') {
                if (!session.CanUndo()) throw JournalError("nothing to undo");
                session.Undo();
            } else {
                if (!session.CanRedo()) throw JournalError("nothing to redo");
                session.Redo();
            }
        } catch (const std::exception& e) {
            why = e.what();
            return made;
        }
        ++made;
    }
    return made;
}

void TidyJournalFolder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (EndsWith(name, ".lock")) {
            // Left by a copy that died; a copy taking it now finds it gone
            // and makes it again.
            const std::string journal = path.substr(0, path.size() - 5) + ".journal";
            if (!HeldByOther(path) && ::access(journal.c_str(), F_OK) != 0) ::unlink(path.c_str());
        } else if (EndsWith(name, ".journal.new")) {
            if (!HeldByOther(LockPathOf(path.substr(0, path.size() - 4)))) ::unlink(path.c_str());
        }
    }
}

void DiscardJournal(const std::string& path)
{
    ::unlink(path.c_str());
    ::unlink((path + ".new").c_str());
    if (!HeldByOther(LockPathOf(path))) ::unlink(LockPathOf(path).c_str());
}

std::string KeepAside(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 0;; ++n) {
        const std::string aside = path + ".kept-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (::access(aside.c_str(), F_OK) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) throw JournalError(SystemReason(errno));
        return aside;
    }
}

// --- TJournal ------------------------------------------------------------------------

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
    if (lockFd_ >= 0) {
        ::unlink(lock_.c_str());
        ::close(lockFd_);
    }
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
    return recordPath != record_ && HeldByOther(LockPathOf(JournalPathFor(folder_, recordPath)));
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
    if (recordPath == record_ && lockFd_ >= 0) {
        // The same record again: what was not saved was given up.
        Remove();
    } else {
        if (!MakeFolders(folder_)) {
            const int err = errno;
            Close();
            SayFolder(Format(text::kNoFolder, {folder_, SystemReason(err)}));
            return OpenResult::Unavailable;
        }
        const std::string journal = JournalPathFor(folder_, recordPath);
        const std::string lock = LockPathOf(journal);
        int fd = -1;
        for (int tries = 0; fd < 0; ++tries) {
            fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) {
                const int err = errno;
                Close();
                SayFolder(Format(text::kNoFolder, {folder_, SystemReason(err)}));
                return OpenResult::Unavailable;
            }
            if (!TakeLock(fd)) {
                const int err = errno;
                ::close(fd);
                if (err == EAGAIN || err == EACCES) return OpenResult::Busy;
                Close();
                SayFolder(Format(text::kNoFolder, {folder_, SystemReason(err)}));
                return OpenResult::Unavailable;
            }
            // The file locked must still be the lock: one that went (its
            // copy closing) between the open and the lock is no lock.
            struct stat held {}, now {};
            if (::fstat(fd, &held) == 0 && ::stat(lock.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
                held.st_dev == now.st_dev)
                break;
            ::close(fd);
            fd = -1;
            if (tries == 20) return OpenResult::Busy;
        }
        Close();
        record_ = recordPath;
        journal_ = journal;
        lock_ = lock;
        lockFd_ = fd;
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
    if (lockFd_ >= 0) {
        ::unlink(lock_.c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
    record_.clear();
    journal_.clear();
    lock_.clear();
}

void TJournal::Remove()
{
    SetFd(-1);
    if (journal_.empty()) return;
    ::unlink(journal_.c_str());
    ::unlink((journal_ + ".new").c_str());  // a rewrite cut short by a crash
}

void TJournal::Append(std::string payload)
{
    std::string bytes;
    Frame(bytes, payload);
    if (!WriteAll(fd_, bytes)) {
        Stop(Format(text::kNoWrite, {journal_, SystemReason(errno)}));
        return;
    }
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
        Stop(Format(text::kNoWrite, {journal_, e.what()}));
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
        Append(Payload('E', session.Entry(i).time, session.EntryOp(i)));
        break;
    }
    case TChange::Cause::Undone: Append(Payload('U', now)); break;
    case TChange::Cause::Redone: Append(Payload('R', now)); break;
    case TChange::Cause::Loaded: break;
    }
}

void TJournal::Clean(const TEditSession& session, const std::string& file, const TFileIdentity* identity)
{
    Remove();
    stopped_ = false;
    if (identity && !file.empty()) {
        char* real = ::realpath(file.c_str(), nullptr);
        const bool over = real && record_ == real;
        std::free(real);
        if (over) {
            // The record's own file now holds this point.
            savedOver_ = true;
            saved_ = *identity;
            savedAt_ = session.DroppedEntries() + session.Position();
        }
    }
}

void TJournal::Rewrite(const TEditSession& session)
{
    if (record_.empty() || lockFd_ < 0) return;
    SetFd(-1);
    stopped_ = false;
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
        Stop(Format(text::kRecordChanged, {record_}));
        return;
    }
    std::string bytes;
    Frame(bytes, HeaderPayload(record_, base));
    const int64_t written = NowMillis();
    for (int64_t a = start; a < size; ++a) {
        if (a < dropped) {
            Frame(bytes, Payload('E', written, session.DroppedOps()[static_cast<size_t>(a)]));
        } else {
            const int i = static_cast<int>(a - dropped);
            Frame(bytes, Payload('E', session.Entry(i).time, session.EntryOp(i)));
        }
    }
    for (int64_t u = position; u < size; ++u) Frame(bytes, Payload('U', written));

    // Written beside it and renamed over it: the journal is the old one or
    // the new one whole, whenever the program dies.
    const std::string fresh = journal_ + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || !WriteAll(fd, bytes) || ::fdatasync(fd) != 0 || ::rename(fresh.c_str(), journal_.c_str()) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(fresh.c_str());
        Stop(Format(text::kNoWrite, {journal_, SystemReason(err)}));
        return;
    }
    SyncFolder(folder_);  // the new name lasts a power cut too
    SetFd(fd);
}

}  // namespace trevalon
