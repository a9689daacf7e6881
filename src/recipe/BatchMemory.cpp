/*
 * Estimates how much memory each record file will need and how many records can be worked on
 * together. RecordSizeOf samples a file, WorkingSpace turns that size into a byte estimate, and
 * RecordsInFlight compares the largest estimates with the memory available. TMemoryGate applies
 * the limit while workers run: its counters change only under its mutex, and each Admit needs a
 * later Release of the same byte count.
 */
#include "BatchMemory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trevalon {

namespace {

constexpr size_t kPiece = 64 << 10;

// Reads up to size bytes at offset; the count read, 0 on failure.
size_t ReadAt(int fd, char* into, size_t size, uint64_t offset)
{
    // pread may return less than asked, so the loop goes on until the piece is full, the file ends
    // or an error comes; bytes read before an error still count.
    size_t have = 0;
    while (have < size) {
        const ssize_t got = ::pread(fd, into + have, size - have, static_cast<off_t>(offset + have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    return have;
}

}  // namespace

TRecordSize RecordSizeOf(const std::string& path)
{
    TRecordSize size;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the fstat below then
    // turns away whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return size;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return size;
    }
    size.bytes = static_cast<uint64_t>(st.st_size);
    std::vector<char> piece(kPiece);
    const auto lines = [&](uint64_t offset, size_t length) {
        const size_t got = ReadAt(fd, piece.data(), length, offset);
        return static_cast<uint64_t>(std::count(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got), '\n'));
    };
    if (size.bytes <= 3 * kPiece) {
        uint64_t count = 0;
        for (uint64_t at = 0; at < size.bytes; at += kPiece) count += lines(at, kPiece);
        size.data = count;
    } else {
        uint64_t densest = 0;
        for (const uint64_t at : {uint64_t{0}, size.bytes / 2, size.bytes - kPiece}) densest = std::max(densest, lines(at, kPiece));
        // With 6,553,600 bytes and 1,000 lines in the densest piece, this gives 1,000 × 100 =
        // 100,000 lines.
        size.data = static_cast<uint64_t>(std::ceil(static_cast<double>(densest) * static_cast<double>(size.bytes) / kPiece));
    }
    ::close(fd);
    return size;
}

uint64_t WorkingSpace(const TRecordSize& record)
{
    const double bytes = std::ceil(static_cast<double>(record.bytes) * kWorkingBytesPerFileByte +
                                   static_cast<double>(record.data) * kWorkingBytesPerData);
    // Beyond 2^63 nothing fits anyway.
    return bytes >= 0x1p63 ? uint64_t{1} << 63 : static_cast<uint64_t>(bytes) + kWorkingFixedBytes;
}

int RecordsInFlight(std::span<const TRecordSize> records, uint64_t available, int jobs)
{
    if (jobs < 1 || records.empty()) return 1;
    std::vector<uint64_t> largest;
    for (const TRecordSize& r : records) largest.push_back(WorkingSpace(r));
    const size_t take = std::min(largest.size(), static_cast<size_t>(jobs));
    std::partial_sort(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(take), largest.end(),
                      std::greater<>());
    uint64_t used = 0;
    int fit = 0;
    // As used never exceeds available, the subtraction cannot wrap. Spaces of 50, 40 and 30 with
    // 100 available and 3 jobs give 2, since 30 is more than the 10 left.
    for (size_t i = 0; i < take && largest[i] <= available - used; ++i) {
        used += largest[i];
        ++fit;
    }
    return std::max(fit, 1);
}

void TMemoryGate::Admit(uint64_t bytes)
{
    std::unique_lock lock(mutex_);
    // A record larger than the budget gets in when nothing is in flight, which leaves held_ above
    // budget_; testing held_ first keeps the subtraction from wrapping then.
    freed_.wait(lock, [&] { return inFlight_ == 0 || (held_ <= budget_ && bytes <= budget_ - held_); });
    held_ += bytes;
    ++inFlight_;
}

void TMemoryGate::Release(uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= std::min(bytes, held_);
        if (inFlight_ > 0) --inFlight_;
    }
    // Waiters want different amounts, so all are woken: a single one woken might still not fit
    // while another would.
    freed_.notify_all();
}

uint64_t TMemoryGate::Held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace trevalon
