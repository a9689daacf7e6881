#pragma once
// What the program keeps between runs: the recent records and where the
// main window and the data table window were.

#include "app/Windows.h"

#include <string>
#include <vector>

namespace trevalon {

std::vector<std::string> KeptRecentFiles();
void KeepRecentFiles(const std::vector<std::string>& paths);

// Before the windows first show: the main window where it was (else where
// the data table window fits beside it), the table's place and size when
// kept. A place off every screen now is not used.
void RestorePlaces(TWindows& windows);
void KeepPlaces(const TWindows& windows);

}  // namespace trevalon
