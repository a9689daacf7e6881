#pragma once
// Files installed with the program (the help page), found beside the
// executable the way `cmake --install` lays them out: <prefix>/bin/trevalon
// and <prefix>/share/trevalon/.

#include <QString>

namespace trevalon {

// <folder of the executable>/../share/trevalon/<relative>, cleaned.
QString InstalledDataFile(const QString& relative);
// Replaces the folder of installed files (tests); the empty text restores it.
void SetInstalledDataDirectory(const QString& directory);

}  // namespace trevalon
