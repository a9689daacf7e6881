#pragma once
// Writes synthetic measurement records: Shift-JIS headers and plausible
// sensor values, optionally with the faults the tool repairs.

#include <cstdint>
#include <string>

namespace trevalon::gen {

struct Options {
    int channels = 100;
    int data = 1000000;
    uint32_t seed = 1;
    bool faults = false;  // spikes, a zero jump with drift, runs of identical samples
};

// Writes the record to path (CR LF line ends); returns the bytes written.
uint64_t WriteRecordFile(const std::string& path, const Options& options);

}  // namespace trevalon::gen
