#pragma once
// The two records a command compares, read (and hashed) side by side.

#include "data/MeasureSet.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace trevalon::cli {

struct TInput {
    std::string path;
    TMeasureSet set;
    std::string sha256;  // when hashed
    uint64_t size = 0;   // the bytes hashed
};

// Reads both records, each on a thread of its own, and with hash takes
// each file's SHA-256 on two more; false, the reasons written to err, when
// either cannot be read.
bool ReadBoth(TInput& a, TInput& b, bool hash, std::ostream& err);

// A record's text (Shift-JIS) for the terminal: UTF-8 in 「」, cut after
// most bytes with "…".
std::string Shown(std::string_view sjis, size_t most = 60);

}  // namespace trevalon::cli
