/*
 * Locates the per-user state folder and finds, reads, sets aside and deletes the journals in it.
 * The functions that take a folder go through OpenFolder, which vets ownership and mode, and then
 * work relative to the open descriptor, so the folder checked is the folder used. Whether a
 * journal is free is decided by its lock file: one held through another open file marks it as
 * belonging to a running copy, while a missing one counts as free. LookForLeftJournal ties this
 * together when a record is opened, first by the name its identity gives, then by scanning the
 * free journals.
 */
#include "JournalFolder.h"

#include "data/PosixFiles.h"
#include "data/SystemErrors.h"
#include "editor/Journal.h"
#include "editor/JournalFormat.h"
#include "editor/JournalTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trevalon {

namespace text = journal_text;

namespace journal {

namespace {

bool EndsWith(std::string_view s, std::string_view end)
{
    // The size test comes first because the subtraction would wrap for an s shorter than end.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Call only after EndsWith has said yes: nothing here checks that s is long enough or really ends
// so.
std::string WithoutEnd(const std::string& s, std::string_view end) { return s.substr(0, s.size() - end.size()); }

// Makes the missing folders of path, each with mode 0700; false with errno.
bool MakeFolders(const std::string& folder)
{
    // Each pass makes one longer prefix: for "/a/b" first "/a", then, when find gives npos, the
    // whole path. The search starts past the leading slash, so "/" itself is not tried. EEXIST is
    // the normal case for the upper folders.
    for (size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

// The descriptor returned belongs to the caller, who must close it.
int OpenFolder(const std::string& folder, bool make, std::string& why)
{
    why.clear();
    if (make && !MakeFolders(folder)) {
        why = text::Format(text::kNoFolder, {folder, SystemReason(errno)});
        return -1;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        // A folder that is missing when none was to be made is no error: the result is -1 with why
        // left empty, so a caller can tell "no journals yet" from a real failure.
        if (make || errno != ENOENT) why = text::Format(text::kNoFolder, {folder, SystemReason(errno)});
        return -1;
    }
    // The checks look at the open descriptor, not at the path again, so a folder swapped in
    // between cannot pass for this one. Mode 0750 is accepted, 0770 is refused for its group write
    // bit.
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0) {
        why = text::Format(text::kNoFolder, {folder, SystemReason(errno)});
        return -1;
    }
    // Another user could plant names in it (links to the user's files).
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        why = text::Format(text::kNotOwnFolder, {folder});
        return -1;
    }
    return dir.Release();
}

std::string Stem(const TFileIdentity& identity)
{
    // Two numbers of 16 hexadecimal digits, the dash and the ending zero take 34 bytes. Device
    // 0x801 and inode 0x2a give "0000000000000801-000000000000002a"; the padding keeps the length
    // fixed.
    char name[40];
    std::snprintf(name, sizeof name, "%016llx-%016llx", static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.inode));
    return name;
}

int OpenIn(int folder, const std::string& name)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a FIFO of that name
    // from hanging the open. The file type is not checked here; callers use fstat on the result.
    return ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool LockHeld(int folder, const std::string& lockName)
{
    // A lock file that is missing or cannot be opened counts as not held.
    const Fd fd(OpenIn(folder, lockName));
    return fd.get() >= 0 && LockedElsewhere(fd.get());
}

namespace {

// The names in the folder.
std::vector<std::string> Names(int folder)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing works on a duplicate and the
    // caller's stays open. The two share one read position, which is why it is rewound before
    // reading: a second listing of the same folder would otherwise start at the end.
    const int listing = ::dup(folder);
    if (listing < 0) return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// The journals of folder no running copy holds, newest first: regular
// files of the user's, no larger than a journal can be.
std::vector<std::string> FreeJournals(int folder)
{
    // Modification time in nanoseconds with the name, to sort by.
    std::vector<std::pair<int64_t, std::string>> found;
    for (const std::string& name : Names(folder)) {
        // The exact ending also passes over ".journal.new" files and those kept aside, whose names
        // go on after ".journal".
        if (!EndsWith(name, ".journal")) continue;
        const Fd fd(OpenIn(folder, name));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            static_cast<uint64_t>(st.st_size) > kMaxBytes)
            continue;
        if (LockHeld(folder, WithoutEnd(name, ".journal") + ".lock")) continue;  // a running copy's
        // Seconds and nanoseconds joined in one number: 2 s and 5 ns become 2000000005, so
        // journals written within the same second still sort by age.
        found.emplace_back(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, name);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> names;
    for (auto& f : found) names.push_back(std::move(f.second));
    return names;
}

// The folder and the name of a path: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a bare
// "b" gives "." and "b".
std::pair<std::string, std::string> Split(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The folder of a journal's path, open; throws JournalError.
Fd FolderOf(const std::string& path)
{
    Fd dir(::open(Split(path).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) throw JournalError(SystemReason(errno));
    return dir;
}

// Opens by descriptor and name; folderPath only serves to build the path the result carries.
TJournalInfo ReadIn(int folder, const std::string& folderPath, const std::string& name, bool headerOnly)
{
    const Fd fd(OpenIn(folder, name));
    if (fd.get() < 0) throw JournalError(SystemReason(errno));
    return ReadFrom(fd.get(), folderPath + "/" + name, headerOnly);
}

// The same bytes as when the journal began: the device is not compared
// (its number may change from one start of the computer to the next).
bool SameBytes(const TFileIdentity& a, const TFileIdentity& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.inode == b.inode && a.contentHash == b.contentHash;
}

}  // namespace
}  // namespace journal

using namespace journal;

std::string JournalFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the folder would then depend on the working
    // directory. HOME comes next, and the password database only when HOME is unset or empty.
    if (state && state[0] == '/') return std::string(state) + "/trevalon";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] ? home : "";
    if (base.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) base = pw->pw_dir;
    }
    return base + "/.local/state/trevalon";
}

std::string JournalPathFor(const std::string& folder, const TFileIdentity& identity)
{
    return folder + "/" + JournalName(identity);
}

std::string JournalPathFor(const std::string& folder, const std::string& recordPath)
{
    TFileIdentity identity;
    // An empty string means the record's identity could not be read.
    return FileIdentityOf(recordPath, identity) ? JournalPathFor(folder, identity) : std::string();
}

std::vector<std::string> JournalsIn(const std::string& folder)
{
    std::string why;
    const Fd dir(OpenFolder(folder, false, why));
    // A missing folder and a refused one both give an empty list; why is dropped.
    if (dir.get() < 0) return {};
    std::vector<std::string> paths;
    for (const std::string& name : FreeJournals(dir.get())) paths.push_back(folder + "/" + name);
    return paths;
}

TJournalInfo ReadJournal(const std::string& path)
{
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ELOOP is what O_NOFOLLOW gives for a link, so the message speaks of a link instead of the
    // system's text about too many levels.
    if (fd.get() < 0) throw JournalError(errno == ELOOP ? NotRegularReason(S_IFLNK) : SystemReason(errno));
    return ReadFrom(fd.get(), path);
}

void TidyJournalFolder(const std::string& folder)
{
    std::string why;
    const Fd dir(OpenFolder(folder, false, why));
    if (dir.get() < 0) return;
    // The names are gathered before the first deletion, so removing files does not disturb the
    // listing. The order of names does not matter either: once a stale lock is gone, LockHeld says
    // no for the ".journal.new" beside it.
    for (const std::string& name : Names(dir.get())) {
        if (EndsWith(name, ".lock")) {
            // Left by a copy that died (or no lock at all); a copy taking it
            // now finds it gone and makes it again.
            const Fd fd(OpenIn(dir.get(), name));
            struct stat st {};
            const bool lock = fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                              st.st_uid == ::geteuid();
            if (!lock || !LockedElsewhere(fd.get())) ::unlinkat(dir.get(), name.c_str(), 0);
        } else if (EndsWith(name, ".journal.new")) {
            // With its lock held, this file may be one a running copy is writing at the moment.
            if (!LockHeld(dir.get(), WithoutEnd(name, ".journal.new") + ".lock")) ::unlinkat(dir.get(), name.c_str(), 0);
        }
    }
}

void DiscardJournal(const std::string& path)
{
    const Fd dir = FolderOf(path);
    const std::string name = Split(path).second;
    // A journal already gone counts as discarded, and its leftovers are still cleared below.
    if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) throw JournalError(SystemReason(errno));
    // A journal kept aside has another ending and no lock of its own, so the work is done.
    if (!EndsWith(name, ".journal")) return;
    const std::string lock = WithoutEnd(name, ".journal") + ".lock";
    // A running copy holds this lock; deleting the file would let another copy create and lock a
    // new one beside it.
    if (LockHeld(dir.get(), lock)) return;
    ::unlinkat(dir.get(), (name + ".new").c_str(), 0);
    ::unlinkat(dir.get(), lock.c_str(), 0);
}

std::string KeepAside(const std::string& path)
{
    const Fd dir = FolderOf(path);
    const std::string name = Split(path).second;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // RENAME_NOREPLACE refuses a taken name with EEXIST, so no earlier kept journal is
    // overwritten. The first try has no number, then "-1", "-2" and so on up to "-1000", after
    // which the error is thrown.
    for (int n = 0;; ++n) {
        const std::string aside = name + ".kept-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (::renameat2(dir.get(), name.c_str(), dir.get(), aside.c_str(), RENAME_NOREPLACE) == 0)
            return Split(path).first + "/" + aside;
        if (errno != EEXIST || n == 1000) throw JournalError(SystemReason(errno));
    }
}

TLeftJournal LookForLeftJournal(const std::string& folder, const std::string& realPath,
                                const TFileIdentity& identity)
{
    TLeftJournal left;
    std::string why;
    const Fd dir(OpenFolder(folder, false, why));
    if (dir.get() < 0) return left;
    // Fills left from a journal read. Other bytes mean Rewritten whatever the path; the same bytes
    // mean Found under the recorded path and Moved under another, and only these two set found.
    auto take = [&](TJournalInfo info) {
        const bool same = SameBytes(info.identity, identity);
        left.kind = !same ? TLeftJournal::Kind::Rewritten
                    : info.recordPath == realPath ? TLeftJournal::Kind::Found
                                                  : TLeftJournal::Kind::Moved;
        left.found = same;
        if (left.kind == TLeftJournal::Kind::Moved) info.foundAt = realPath;
        left.info = std::move(info);
        return left;
    };
    // The journal of this very file, under whatever name it was opened.
    const std::string direct = JournalName(identity);
    struct stat st {};
    // Links are not followed, so a link by this name counts as present and then fails in ReadIn,
    // which reports it as Unreadable instead of passing it over.
    if (::fstatat(dir.get(), direct.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        try {
            return take(ReadIn(dir.get(), folder, direct, false));
        } catch (const JournalError& e) {
            left.kind = TLeftJournal::Kind::Unreadable;
            left.info.path = folder + "/" + direct;
            left.reason = e.what();
            return left;
        }
    }
    // One of these bytes under another device number, or of this path and
    // other bytes (the file replaced since).
    for (const std::string& name : FreeJournals(dir.get())) {
        TJournalInfo head;
        try {
            // Only the header is read to compare, so a large journal of another record costs
            // little; the whole is read once the bytes match.
            head = ReadIn(dir.get(), folder, name, true);
            if (SameBytes(head.identity, identity)) return take(ReadIn(dir.get(), folder, name, false));
        } catch (const JournalError&) {
            continue;  // said when its own record is opened
        }
        // SameBytes has failed by now, so take says Rewritten. The info comes from the header
        // alone and has no payloads.
        if (head.recordPath == realPath) return take(std::move(head));
    }
    return left;
}

TRecordPlace PlaceOfRecord(const TJournalInfo& journal, std::string& now)
{
    struct stat st {};
    if (::stat(journal.recordPath.c_str(), &st) != 0) return TRecordPlace::Gone;
    // The hash is the journal's own, so in effect size, modification time and inode decide, and
    // the record's content is not read.
    const TFileIdentity at = IdentityOf(st, journal.identity.contentHash);
    if (!SameBytes(at, journal.identity)) return TRecordPlace::Replaced;
    char* real = ::realpath(journal.recordPath.c_str(), nullptr);
    // now is set only for There and Moved. If realpath fails, the recorded path stands in and the
    // answer is There.
    now = real ? real : journal.recordPath;
    std::free(real);
    return now == journal.recordPath ? TRecordPlace::There : TRecordPlace::Moved;
}

}  // namespace trevalon
