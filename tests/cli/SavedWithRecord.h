#pragma once
// A record saved with its correction record beside it, as a save will
// write them, for the tests of the check.

#include "data/CorrectionRecord.h"
#include "data/MeasureSet.h"

#include <string>
#include <vector>

namespace trevalon::test {

// A record of `channels` channels and `data` data with Japanese header
// texts, a short line, runs of equal samples and a lone spike.
std::string SampleRecord(int channels, int data);

// Writes the data set (loaded from `original`) to `saved`, then its
// correction record beside it; returns the record's path.
std::string SaveWithRecord(const TMeasureSet& set, const std::string& original, const std::string& saved,
                           const std::vector<TChangeFacts>& changes = {}, int missing = 0);

}  // namespace trevalon::test
