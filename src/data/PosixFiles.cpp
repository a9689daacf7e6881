/*
 * Descriptor ownership, complete writes and whole-file locks. Bytes given to FdWriter::Add gather
 * in buf_ and go out through Write, which then feeds the hash and the count. Destruction does not
 * flush, so callers must end with Flush.
 */
#include "PosixFiles.h"

#include "data/FileIdentity.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace trevalon {

Fd::~Fd()
{
    if (fd_ >= 0) ::close(fd_);
}

void Fd::Reset(int fd)
{
    Close();
    fd_ = fd;
}

int Fd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int Fd::Close()
{
    // Release comes first, so the destructor cannot close the same number again, even if close
    // fails.
    const int fd = Release();
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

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

void FdWriter::Add(std::string_view bytes)
{
    if (bytes.size() >= kFlushAt) {
        // Bytes buffered earlier go out first to keep the order; the big piece then skips the
        // buffer.
        Flush();
        Write(bytes);
        return;
    }
    buf_.append(bytes);
    if (buf_.size() >= kFlushAt) Flush();
}

void FdWriter::Flush()
{
    Write(buf_);
    buf_.clear();
}

void FdWriter::Write(std::string_view bytes)
{
    if (!WriteAll(fd_, bytes)) throw IoFailure{errno};
    if (hash_) hash_->Add(bytes.data(), bytes.size());
    written_ += bytes.size();
}

int SyncFolder(int folder)
{
    if (::fsync(folder) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

namespace {

struct flock WholeFile(short type)
{
    // Zero l_start and l_len cover the whole file however it grows, and open-file locks require
    // l_pid to be 0.
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

}  // namespace

bool TryLock(int fd)
{
    struct flock l = WholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool LockedElsewhere(int fd)
{
    struct flock l = WholeFile(F_WRLCK);
    // The call sets l_type to F_UNLCK when no other lock stands in the way.
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

int64_t NowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace trevalon
