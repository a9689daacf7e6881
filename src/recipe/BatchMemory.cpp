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

uint64_t MemAvailableOf(std::string_view meminfo)
{
    constexpr std::string_view kKey = "MemAvailable:";
    size_t at = 0;
    while ((at = meminfo.find(kKey, at)) != std::string_view::npos && at > 0 && meminfo[at - 1] != '\n') ++at;
    if (at == std::string_view::npos) return 0;
    std::string_view rest = meminfo.substr(at + kKey.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    uint64_t kib = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (ec != std::errc() || kib > (UINT64_MAX >> 10)) return 0;
    const std::string_view unit = std::string_view(end, static_cast<size_t>(rest.data() + rest.size() - end));
    if (unit.substr(0, 3) != " kB") return 0;
    return kib << 10;
}

uint64_t AvailableMemory()
{
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // The line stands near the top; a few kilobytes hold it.
    std::string text(16384, '\0');
    size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(have);
    return MemAvailableOf(text);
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
    for (size_t i = 0; i < take && largest[i] <= available - used; ++i) {
        used += largest[i];
        ++fit;
    }
    return std::max(fit, 1);
}

void TMemoryGate::Admit(uint64_t bytes)
{
    std::unique_lock lock(mutex_);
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
    freed_.notify_all();
}

uint64_t TMemoryGate::Held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace trevalon
