#pragma once
// What the program keeps between runs: the recent records and where the
// windows were. What is read back is checked: a size no bigger than the
// screen, a place only where the whole window is on a screen, a recent
// record only when it is a usable path.

#include "app/Windows.h"

#include <QString>
#include <string>
#include <vector>

namespace trevalon {

// The kept recent records, newest first, each as the bytes of its path
// (Qt's file-name encoding); entries that are no usable path are dropped.
std::vector<std::string> KeptRecentFiles();
void KeepRecentFiles(const std::vector<std::string>& paths);
// The menu item's text for a recent record: its path with every invisible
// or bidirectional character and every byte that is not UTF-8 written out,
// '&' doubled (no accelerator).
QString RecentMenuLabel(const std::string& path);

// Before the windows first show: the main window where it was (else where
// the data table window fits beside it or below its top row), the table's
// place and size when kept. A place that would leave part of its window
// off the screens is not used; a size is at most what the screen offers.
void RestorePlaces(TWindows& windows);
// Also keeps the places of the other windows the user moved.
void KeepPlaces(const TWindows& windows);

}  // namespace trevalon
