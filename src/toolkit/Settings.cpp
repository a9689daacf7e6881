#include "Settings.h"

#include <QFileInfo>
#include <QPoint>
#include <QSize>
#include <QStandardPaths>

namespace trevalon {

namespace {

constexpr int kFar = 1000000;

QString& Override()
{
    static QString path;
    return path;
}

// No file at all, or a regular one (links followed) of a sensible size.
bool Usable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    return info.exists() && info.isFile() && info.size() <= kSettingsBytes;
}

}  // namespace

std::unique_ptr<QSettings> OpenSettings()
{
    const QString path = SettingsFile();
    // Opening a pipe would block for ever, a device could be read without
    // end: a path under no folder reads as empty and cannot be written.
    if (!Usable(path)) return std::make_unique<QSettings>(QStringLiteral("/dev/null/trevalon.conf"), QSettings::IniFormat);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void SetSettingsFile(const QString& path) { Override() = path; }
QString SettingsFile()
{
    const QString path = Override();
    return path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/trevalon/trevalon.conf"
                          : path;
}

std::optional<QPoint> KeptPoint(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QPoint) return std::nullopt;
    const QPoint p = value.toPoint();
    if (p.x() < -kFar || p.x() > kFar || p.y() < -kFar || p.y() > kFar) return std::nullopt;
    return p;
}

std::optional<QSize> KeptSize(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QSize) return std::nullopt;
    const QSize s = value.toSize();
    if (s.width() <= 0 || s.height() <= 0) return std::nullopt;
    return s.boundedTo(QSize(kFar, kFar));
}

}  // namespace trevalon
