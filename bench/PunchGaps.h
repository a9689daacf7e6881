#pragma once
// Gaps punched into a generated record: cells emptied, so the benchmarks
// of recipes have gaps to fill.

#include <string>

namespace trevalon::bench {

// Copies the record from to to with 1 to longest empty cells of one
// channel every 397 data, the channel and the length turning.
void PunchGaps(const std::string& from, const std::string& to, int channels, int longest = 5);

}  // namespace trevalon::bench
