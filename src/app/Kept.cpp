#include "Kept.h"

#include "app/UOpen.h"
#include "editor/UDatalist.h"
#include "toolkit/Placement.h"
#include "toolkit/Settings.h"

#include <QGuiApplication>
#include <QScreen>

namespace trevalon {

namespace {
constexpr char kRecentKey[] = "recent/files";
constexpr char kMainKey[] = "places/main";
constexpr char kTableKey[] = "places/table";
constexpr char kTableSizeKey[] = "places/tableSize";

QList<QRect> Screens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    return screens;
}
}  // namespace

std::vector<std::string> KeptRecentFiles()
{
    std::vector<std::string> paths;
    for (const QString& path : OpenSettings()->value(kRecentKey).toStringList()) paths.push_back(path.toStdString());
    return paths;
}

void KeepRecentFiles(const std::vector<std::string>& paths)
{
    QStringList list;
    for (const std::string& path : paths) list << QString::fromStdString(path);
    OpenSettings()->setValue(kRecentKey, list);
}

void RestorePlaces(TWindows& windows)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    TOpen& open = *windows.Open;
    TDataList& table = *windows.DataList;
    const QSize tableSize = settings->value(kTableSizeKey).toSize();
    if (tableSize.isValid()) table.resize(tableSize.expandedTo(table.minimumSize()));
    const QList<QRect> screens = Screens();
    const QVariant main = settings->value(kMainKey);
    if (main.isValid() && OnSomeScreen(QRect(main.toPoint(), FrameSize(&open, open.size())), screens)) {
        open.move(main.toPoint());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        open.move(MainPlace(screen->availableGeometry(), FrameSize(&open, open.size()),
                            FrameSize(&open, table.size())));
    }
    const QVariant place = settings->value(kTableKey);
    if (place.isValid() && OnSomeScreen(QRect(place.toPoint(), FrameSize(&open, table.size())), screens))
        table.move(place.toPoint());  // else placed beside the main window when it first shows
}

void KeepPlaces(const TWindows& windows)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    const TOpen& open = *windows.Open;
    const TDataList& table = *windows.DataList;
    if (open.testAttribute(Qt::WA_WState_ExplicitShowHide)) settings->setValue(kMainKey, open.pos());
    if (table.testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        settings->setValue(kTableKey, table.pos());
        settings->setValue(kTableSizeKey, table.size());
    }
}

}  // namespace trevalon
