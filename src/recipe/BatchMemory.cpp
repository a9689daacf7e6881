#include "BatchMemory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace trevalon {

uint64_t WorkingSpace(uint64_t fileBytes)
{
    const double bytes = std::ceil(static_cast<double>(fileBytes) * kWorkingBytesPerFileByte);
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

int RecordsInFlight(std::span<const uint64_t> fileSizes, uint64_t available, int jobs)
{
    if (jobs < 1 || fileSizes.empty()) return 1;
    std::vector<uint64_t> largest(fileSizes.begin(), fileSizes.end());
    const size_t take = std::min(largest.size(), static_cast<size_t>(jobs));
    std::partial_sort(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(take), largest.end(),
                      std::greater<>());
    uint64_t used = 0;
    int fit = 0;
    for (size_t i = 0; i < take; ++i) {
        const uint64_t need = WorkingSpace(largest[i]);
        if (need > available - used) break;
        used += need;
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
