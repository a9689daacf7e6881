#include "SafeSave.h"

#include "data/PosixFiles.h"
#include "data/Record.h"
#include "data/SystemErrors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trevalon {

namespace {

constexpr char kTempPrefix[] = ".trevalon-save-";
const char* const kOldKept = "（元のファイルはそのままです）";
std::atomic<bool> unnamedTemporaries{true};

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string NameOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The file a name leads to through symbolic links (the name itself when it
// is none); the file need not exist.
std::string FollowLinks(const std::string& target)
{
    std::string file = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        if (hops == 40) WriteFailure(target, SystemReason(ELOOP));
        std::string link(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
        if (n < 0) WriteFailure(target, SystemReason(errno));
        link.resize(static_cast<size_t>(n));
        file = !link.empty() && link[0] == '/' ? link : FolderOf(file) + "/" + link;
    }
}

void Sync(const std::string& target, int folder)
{
    if (const int err = SyncFolder(folder))
        WriteFailure(target, "保存したファイルの確定に失敗しました: " + SystemReason(err));
}

std::string TempName()
{
    // One per thread: saves may run side by side (a batch).
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kTempPrefix;
    for (int i = 0; i < 8; ++i) name += kChars[rng() % (sizeof kChars - 1)];
    return name;
}

// Removes the temporary files of saves that were killed: ours, and locked
// by no save that runs.
void SweepKilledSaves(int folder)
{
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kTempPrefix, sizeof kTempPrefix - 1) == 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (TryLock(fd.get())) ::unlinkat(folder, name.c_str(), 0);
    }
}

// A name in the folder that the temporary file gets only once complete.
std::string LinkUnderTempName(const std::string& target, int folder, int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0;; ++tries) {
        const std::string name = TempName();
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST || tries == 100) WriteFailure(target, SystemReason(errno) + kOldKept);
    }
}

mode_t NewFileMode()
{
    // Read once: umask can only be read by setting it, and saves side by
    // side (a batch) would each see the other's 0 and leave it set.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// Writes a fresh file beside the old one and renames it over it, so the old
// file stays whole until the new one is complete. Every name is made and
// changed within the folder opened first, so a folder moved meanwhile
// takes the save with it. Returns false, having written nothing, when the
// old file's owner cannot be kept this way.
bool WriteReplacing(const std::string& target, const std::string& file, const struct stat* old,
                    const std::function<void(int)>& content)
{
    Fd folder(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) WriteFailure(target, SystemReason(errno));
    const std::string name = NameOf(file);
    std::string named;  // the temporary's name while it has one
    Fd fd;
    if (unnamedTemporaries) fd.Reset(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool unnamed = fd.get() >= 0;
    if (!unnamed && unnamedTemporaries && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        WriteFailure(target, SystemReason(errno));
    SweepKilledSaves(folder.get());
    if (!unnamed) {
        for (int tries = 0;; ++tries) {
            named = TempName();
            fd.Reset(::openat(folder.get(), named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.get() >= 0) break;
            const int err = errno;
            named.clear();
            if (err != EEXIST || tries == 100) WriteFailure(target, SystemReason(err));
        }
    }
    // Held while the save runs: a file of this name nobody holds is a
    // killed save's.
    TryLock(fd.get());
    struct Cleanup {
        int folder;
        std::string& name;
        ~Cleanup()
        {
            if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
        }
    } cleanup{folder.get(), named};

    if (old && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
        if (errno == EPERM) return false;
        WriteFailure(target, SystemReason(errno));
    }
    if (::fchmod(fd.get(), old ? old->st_mode & 07777 : NewFileMode()) != 0) WriteFailure(target, SystemReason(errno));
    try {
        content(fd.get());
    } catch (const IoFailure& f) {
        WriteFailure(target, SystemReason(f.err) + kOldKept);
    }
    if (::fsync(fd.get()) != 0) WriteFailure(target, SystemReason(errno) + kOldKept);

    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (!old && ::linkat(AT_FDCWD, self.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (const int err = fd.Close()) WriteFailure(target, SystemReason(err));
            Sync(target, folder.get());
            return true;
        }
        // Linked in under a temporary name only now that it is complete,
        // then renamed over the old file.
        named = LinkUnderTempName(target, folder.get(), fd.get());
    }
    if (::renameat(folder.get(), named.c_str(), folder.get(), name.c_str()) != 0)
        WriteFailure(target, SystemReason(errno) + kOldKept);
    named.clear();
    if (const int err = fd.Close()) WriteFailure(target, SystemReason(err));
    Sync(target, folder.get());
    return true;
}

// Writes over the old file itself: its links, owner and mode stay. Space
// for the new content is claimed first, so a full disk is found before a
// byte changes; a failure after that can leave the file incomplete.
void WriteInPlace(const std::string& target, const std::string& file, const std::function<uint64_t()>& size,
                  const std::function<void(int)>& content)
{
    Fd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) WriteFailure(target, SystemReason(errno));
    const uint64_t bytes = size();
    if (bytes > 0 && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        WriteFailure(target, SystemReason(errno) + "（ファイルはそのままです）");
    const std::string incomplete = "（上書きの途中で失敗したため、ファイルの内容が不完全な可能性があります）";
    try {
        content(fd.get());
    } catch (const IoFailure& f) {
        WriteFailure(target, SystemReason(f.err) + incomplete);
    }
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0 || ::fsync(fd.get()) != 0)
        WriteFailure(target, SystemReason(errno) + incomplete);
    if (const int err = fd.Close()) WriteFailure(target, SystemReason(err) + incomplete);
}

}  // namespace

void WriteFailure(const std::string& target, const std::string& reason)
{
    throw RecordError("'" + target + "' に書き込めません: " + reason);
}

std::string SaveSafely(const std::string& target, const std::function<uint64_t()>& size,
                       const std::function<void(int fd)>& content)
{
    const std::string file = FollowLinks(target);
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) WriteFailure(target, SystemReason(errno));
    if (exists) {
        if (!S_ISREG(st.st_mode)) WriteFailure(target, NotRegularReason(st.st_mode));
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) WriteFailure(target, SystemReason(errno));
    }
    // A file with other names, or in a folder where no new file can be
    // made, is written where it is.
    const bool folderWritable = ::faccessat(AT_FDCWD, FolderOf(file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (exists && (st.st_nlink > 1 || !folderWritable)) {
        WriteInPlace(target, file, size, content);
        return file;
    }
    // A refusal comes before the first byte is written.
    if (!WriteReplacing(target, file, exists ? &st : nullptr, content)) WriteInPlace(target, file, size, content);
    return file;
}

void detail::UseUnnamedTemporaries(bool use) { unnamedTemporaries = use; }

}  // namespace trevalon
