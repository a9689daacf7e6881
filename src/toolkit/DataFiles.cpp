/*
 * Builds the paths of installed files from one shared folder: the replacement while one is set,
 * otherwise a folder found from the executable's place at each call.
 */
#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace trevalon {

namespace {
QString dataDirectory;
}  // namespace

QString InstalledDataFile(const QString& relative)
{
    const QString directory = dataDirectory.isEmpty()
                                  ? QCoreApplication::applicationDirPath() + "/../share/trevalon"
                                  : dataDirectory;
    return QDir::cleanPath(directory + "/" + relative);
}

void SetInstalledDataDirectory(const QString& directory) { dataDirectory = directory; }

}  // namespace trevalon
