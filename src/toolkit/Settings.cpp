#include "Settings.h"

#include <QStandardPaths>

namespace trevalon {

namespace {
QString& Override()
{
    static QString path;
    return path;
}
}  // namespace

std::unique_ptr<QSettings> OpenSettings()
{
    QString path = Override();
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/trevalon/trevalon.conf";
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void SetSettingsFile(const QString& path) { Override() = path; }
QString SettingsFile() { return OpenSettings()->fileName(); }

}  // namespace trevalon
