#pragma once
// Small helpers over POSIX descriptors, shared by the record writer and
// the journal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevalon {

class ContentHash;

// Owns a descriptor; closes it at the end.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    int get() const { return fd_; }
    void Reset(int fd);
    // Lets go of the descriptor without closing it.
    int Release();
    // Closes now, returning close's errno (0 on success).
    int Close();

private:
    int fd_;
};

// Writes all of bytes; false with errno on failure.
bool WriteAll(int fd, std::string_view bytes);

// A write that failed, with its errno.
struct IoFailure {
    int err;
};

// Buffered writes to a descriptor; throws IoFailure. With a hash, it takes
// every byte written.
class FdWriter {
public:
    explicit FdWriter(int fd, ContentHash* hash = nullptr) : fd_(fd), hash_(hash) {}
    void Add(std::string_view bytes);
    void Flush();
    uint64_t Written() const { return written_; }

private:
    void Write(std::string_view bytes);

    static constexpr size_t kFlushAt = 4u << 20;
    int fd_;
    ContentHash* hash_;
    std::string buf_;
    uint64_t written_ = 0;
};

// Flushes a folder (its names: a rename or a new file lasts a power cut);
// 0, or the errno. File systems that cannot flush a folder and say so
// count as flushed.
int SyncFolder(int folder);

// Takes a lock of the whole file on the descriptor's open file (not the
// process's: another descriptor of the same process does not share it);
// false with errno (EAGAIN, EACCES: another holds it).
bool TryLock(int fd);
// Whether another open file of it holds such a lock.
bool LockedElsewhere(int fd);

// Milliseconds since 1970.
int64_t NowMillis();

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG and
// is said as any other failure, instead of the signal ending the program.
// Every program of the system calls it first thing.
void IgnoreFileSizeSignal();

}  // namespace trevalon
