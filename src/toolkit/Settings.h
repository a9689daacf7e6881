#pragma once
// What the program keeps between runs (window places, recent records): an
// INI file in the user's configuration folder.

#include <QSettings>
#include <memory>

namespace trevalon {

// The settings, read afresh; changes are written when it is destroyed.
std::unique_ptr<QSettings> OpenSettings();
// Uses the given file instead (tests); the empty text restores the user's.
void SetSettingsFile(const QString& path);
QString SettingsFile();

}  // namespace trevalon
