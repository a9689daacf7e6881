#pragma once
// The memory the machine has free, for work that sizes itself to it (a
// batch of records, the whole-record check).

#include <cstdint>
#include <string_view>

namespace trevalon {

// The MemAvailable line of /proc/meminfo's text, in bytes; 0 when there is
// none or it is no number.
uint64_t MemAvailableOf(std::string_view meminfo);
// The same of /proc/meminfo now; 0 when it cannot be read.
uint64_t AvailableMemory();

}  // namespace trevalon
