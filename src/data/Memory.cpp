/*
 * Reads /proc/meminfo and turns its MemAvailable line into bytes, giving 0 when the file cannot be
 * opened or the line is missing or malformed.
 */
#include "Memory.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace trevalon {

uint64_t MemAvailableOf(std::string_view meminfo)
{
    constexpr std::string_view kKey = "MemAvailable:";
    size_t at = 0;
    while ((at = meminfo.find(kKey, at)) != std::string_view::npos && at > 0 && meminfo[at - 1] != '\n') ++at;
    if (at == std::string_view::npos) return 0;
    std::string_view rest = meminfo.substr(at + kKey.size());
    // from_chars skips no blanks itself; if only blanks follow, min drops them all and the parse
    // fails, giving 0.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    uint64_t kib = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    // The bound keeps the shift by 10 from overflowing; 2048 kB gives 2097152.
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
    // read may return less than asked, so it repeats until the buffer is full, the file ends or an
    // error other than EINTR comes.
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

}  // namespace trevalon
