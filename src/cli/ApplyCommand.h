#pragma once
// "trevalon apply RECIPE FILE... --out DIR [-j N] [--dry-run]
// [--summary FILE.csv]" as a function: the arguments after "apply" in,
// texts to out (the summary, a dry run's answer) and err (a line per
// record as it finishes, the progress, trouble), the exit code back.

#include <iosfwd>
#include <string>
#include <vector>

namespace trevalon::cli {

constexpr int kAllDone = 0;       // every record corrected and written
constexpr int kSomeNotDone = 1;   // some refused or failed (named); the others done
constexpr int kWrongCommand = 2;  // the recipe or the command is wrong: nothing read or written

struct TApplyTerminal {
    bool progress = false;  // err is a terminal: an overall progress bar on it
    int width = 80;         // its columns
    int cores = 0;          // -j when not given (0: the processor's cores)
    uint64_t memory = 0;    // bytes available to the records in flight (0: as /proc/meminfo says)
};

int RunApply(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const TApplyTerminal& terminal = {});

// The usage text.
const char* ApplyUsage();

}  // namespace trevalon::cli
