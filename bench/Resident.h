#pragma once
// The process's resident memory, for benchmarks that measure what a step
// keeps.

#include <fstream>
#include <unistd.h>

namespace trevalon::bench {

inline double RssMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace trevalon::bench
