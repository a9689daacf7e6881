#pragma once
// The two records a command compares, read (and hashed) side by side.

#include "data/MeasureSet.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <thread>

namespace trevalon::cli {

struct TInput {
    std::string path;
    TMeasureSet set;
    std::string sha256;  // once hashed
    uint64_t size = 0;   // the bytes hashed
    std::string trouble; // why it could not be read or hashed
};

// Reads both records, each on a thread of its own, and with hash takes
// each file's SHA-256 on two more, which may go on after the reading:
// comparing can start while the hashes are taken.
class TInputs {
public:
    TInputs(const std::string& a, const std::string& b, bool hash);
    ~TInputs();
    TInputs(const TInputs&) = delete;
    TInputs& operator=(const TInputs&) = delete;
    // Waits for the reading; false, the reasons written to err, when either
    // file cannot be read.
    bool Read(std::ostream& err);
    // Waits for the hashes; false, the reasons written to err, when either
    // file cannot be hashed.
    bool Hashed(std::ostream& err);
    TInput a, b;

private:
    std::thread readA_, readB_, hashA_, hashB_;
    std::string hashTroubleA_, hashTroubleB_;
};

// A record's text (Shift-JIS) for the terminal: UTF-8 in 「」, control
// bytes as \xNN, cut after most bytes with "…".
std::string Shown(std::string_view sjis, size_t most = 60);

}  // namespace trevalon::cli
