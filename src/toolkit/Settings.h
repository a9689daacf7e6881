#pragma once
// What the program keeps between runs (window places, recent records): an
// INI file in the user's configuration folder. The file is input like any
// other: one that is not a regular file of a sensible size is neither read
// nor written, and every value is checked as it is taken.

#include <QSettings>
#include <memory>
#include <optional>

namespace trevalon {

// The settings, read afresh; changes are written when it is destroyed. A
// settings file that is not a regular file (a pipe, a device, a folder, or
// a link to one) or larger than kSettingsBytes gives empty settings that
// are not written back.
std::unique_ptr<QSettings> OpenSettings();
inline constexpr qint64 kSettingsBytes = 1 << 20;
// Uses the given file instead (tests); the empty text restores the user's.
void SetSettingsFile(const QString& path);
QString SettingsFile();

// A kept point or size: only a value stored as one, within a million
// pixels (a size also larger than 0 × 0); else nothing.
std::optional<QPoint> KeptPoint(const QSettings& settings, const QString& key);
std::optional<QSize> KeptSize(const QSettings& settings, const QString& key);

}  // namespace trevalon
