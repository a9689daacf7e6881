#include "DialogFolder.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace trevalon {

namespace {
constexpr char kFolderKey[] = "dialogs/folder";
}  // namespace

void StartDialogsInKeptFolder()
{
    // Kept as the bytes of the path, like the recent records; anything else
    // (a text, a list, a file, a relative path, a folder gone) is no folder.
    const QVariant kept = OpenSettings()->value(kFolderKey);
    const QString folder = kept.typeId() == QMetaType::QByteArray ? QFile::decodeName(kept.toByteArray()) : QString();
    const QFileInfo info(folder);
    SetFileDialogFolder(!folder.isEmpty() && info.isAbsolute() && info.isDir() ? folder : QString());
}

void StartDialogsBeside(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    SetFileDialogFolder(folder);
    OpenSettings()->setValue(kFolderKey, QFile::encodeName(folder));
}

}  // namespace trevalon
