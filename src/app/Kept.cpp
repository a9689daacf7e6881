#include "Kept.h"

#include "app/RecentFiles.h"
#include "app/UOpen.h"
#include "editor/UDatalist.h"
#include "graph/MyGraph.h"
#include "toolkit/Placement.h"
#include "toolkit/Settings.h"
#include "toolkit/ShownText.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace trevalon {

namespace {
constexpr char kRecentKey[] = "recent/files";
constexpr char kMainKey[] = "places/main";
constexpr char kTableKey[] = "places/table";
constexpr char kTableSizeKey[] = "places/tableSize";

// The screen a frame at p lies on most, else the primary one.
QRect ScreenAt(const QPoint& p)
{
    const QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

std::vector<std::string> KeptRecentFiles()
{
    std::vector<std::string> paths;
    // One entry is kept as a value, not as a list of one.
    const QVariant value = OpenSettings()->value(kRecentKey);
    const bool list = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
    const QVariantList kept = list ? value.toList() : QVariantList{value};
    for (const QVariant& entry : kept) {
        // Bytes as kept; a text (as kept before) in the file-name encoding.
        const QByteArray bytes = entry.typeId() == QMetaType::QByteArray ? entry.toByteArray()
                                 : entry.typeId() == QMetaType::QString  ? QFile::encodeName(entry.toString())
                                                                         : QByteArray();
        if (TRecentFiles::Usable(bytes.toStdString())) paths.push_back(bytes.toStdString());
        if (paths.size() == kRecentFiles) break;
    }
    return paths;
}

void KeepRecentFiles(const std::vector<std::string>& paths)
{
    QVariantList list;
    for (const std::string& path : paths) list << QByteArray::fromStdString(path);
    OpenSettings()->setValue(kRecentKey, list);
}

QString RecentMenuLabel(const std::string& path)
{
    return VisibleBytes(QByteArray::fromStdString(path)).replace("&", "&&");
}

void RestorePlaces(TWindows& windows)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    TOpen& open = *windows.Open;
    TDataList& table = *windows.DataList;
    const std::optional<QPoint> tablePlace = KeptPoint(*settings, kTableKey);
    if (const std::optional<QSize> kept = KeptSize(*settings, kTableSizeKey)) {
        // No bigger than the screen it goes on, no smaller than it works.
        const QSize border = FrameSize(&open, QSize());
        const QRect screen = ScreenAt(tablePlace.value_or(open.pos()));
        table.resize(kept->boundedTo(screen.size() - border).expandedTo(table.minimumSize()));
    }
    const QList<QRect> screens = AvailableScreens();
    const QSize mainFrame = FrameSize(&open, open.size());
    const std::optional<QPoint> main = KeptPoint(*settings, kMainKey);
    if (main && WholeOnScreens(QRect(*main, mainFrame), screens)) {
        open.move(*main);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The band over the graph: the title bar, the menu and the top row.
        const int band = mainFrame.height() - open.height() - (mainFrame.width() - open.width()) / 2 +
                         open.MyGraph1->mapTo(&open, QPoint(0, 0)).y();
        open.move(MainPlace(screen->availableGeometry(), mainFrame, FrameSize(&open, table.size()), band));
    }
    if (tablePlace && WholeOnScreens(QRect(*tablePlace, FrameSize(&open, table.size())), screens))
        table.move(*tablePlace);  // else placed beside the main window when it first shows
}

void KeepPlaces(const TWindows& windows)
{
    KeepMovedPlaces();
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
