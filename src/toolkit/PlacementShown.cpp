// Placing windows as they show, and keeping the places the user gave them.
#include "Placement.h"

#include "toolkit/Settings.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace trevalon {

namespace {

// On the main window (from ShowBeside): its controls and its graph, as
// frames relative to its frame's corner.
constexpr char kControls[] = "trevalonKeepClear";
// Both are dynamic properties written by ShowBeside and read by Obstacles, so the main window's
// class needs no members for them.
constexpr char kFree[] = "trevalonMayCover";
// On a window ShowClear shows: where it was put, and where the user put it.
constexpr char kPlacedAt[] = "trevalonPlacedAt";
// Set only once there is such a place, from a move or from the settings; its validity is the test
// in ShowClear.
constexpr char kUserPlace[] = "trevalonUserPlace";

// The windows ShowClear has taken on. A QPointer turns null when its widget is destroyed, so
// entries do not dangle. Obstacles and Biggest also use the list to tell these windows from the
// others.
QList<QPointer<QWidget>>& Shown()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The class name without its namespace: "a::TNotes" gives "places/TNotes". With no colon
// lastIndexOf gives -1 and the whole name is used. Windows of one class share one key, so the last
// one moved decides the place for the next run.
QString PlaceKey(const QWidget* window)
{
    const QString name = QString::fromLatin1(window->metaObject()->className());
    return "places/" + name.mid(name.lastIndexOf(':') + 1);
}

// Relative to the frame's corner, the rectangles stay right when the main window is moved later.
QVariantList Relative(const QList<QRect>& rects, const QPoint& corner)
{
    QVariantList list;
    for (const QRect& r : rects) list << r.translated(-corner);
    return list;
}

QList<QRect> Global(const QVariant& relative, const QPoint& corner)
{
    QList<QRect> rects;
    for (const QVariant& r : relative.toList()) rects << r.toRect().translated(corner);
    return rects;
}

// A moved window's place is remembered when it is hidden and at the end.
// A window manager may shift a window it maps by its frame: that is no move.
constexpr int kMoved = 48;

void RememberMove(QWidget* window)
{
    const QVariant placed = window->property(kPlacedAt);
    // Across and down are added: a shift of 24 and 24 is 48 and no move, 30 and 20 is 50 and
    // counts. A window ShowClear never placed has no kPlacedAt and is skipped.
    if (!placed.isValid() || (window->pos() - placed.toPoint()).manhattanLength() <= kMoved) return;
    window->setProperty(kUserPlace, window->pos());
    // The new place becomes the reference, so a further call writes nothing until the window is
    // moved again.
    window->setProperty(kPlacedAt, window->pos());
    OpenSettings()->setValue(PlaceKey(window), window->pos());
}

class HideWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) RememberMove(static_cast<QWidget*>(watched));
        // The event is only observed; true would keep it from the window.
        return false;
    }
};

// The first time ShowClear sees window: watched, and its kept place known.
void Adopt(QWidget* window)
{
    // Guards against a second filter on the same window, and against the settings replacing a
    // place given in this run.
    if (Shown().contains(window)) return;
    Shown().removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    Shown() << window;
    window->installEventFilter(new HideWatch(window));
    if (const std::optional<QPoint> kept = KeptPoint(*OpenSettings(), PlaceKey(window)))
        window->setProperty(kUserPlace, *kept);
}

// The type must match exactly, so popups, tool windows and splash screens neither count as
// obstacles nor serve as owner.
bool Placeable(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && !w->isMinimized() && (type == Qt::Window || type == Qt::Dialog);
}

TObstacles Obstacles(const QWidget* window)
{
    TObstacles obstacles;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !Placeable(w)) continue;
        const QRect frame = w->frameGeometry();
        if (Shown().contains(w)) {
            obstacles.windows << frame;
        } else if (w->property(kControls).isValid()) {
            // The corner is read now, so the rectangles lie where the main window currently is.
            obstacles.controls << Global(w->property(kControls), frame.topLeft());
            obstacles.free << Global(w->property(kFree), frame.topLeft());
        } else {
            obstacles.controls << frame;
        }
    }
    return obstacles;
}

// The biggest window showing that ShowClear does not place.
QWidget* Biggest(const QWidget* window)
{
    QWidget* biggest = nullptr;
    long long area = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !Placeable(w) || Shown().contains(w)) continue;
        const long long a = 1LL * w->width() * w->height();
        if (a > area) {
            biggest = w;
            area = a;
        }
    }
    return biggest;
}

}  // namespace

// The main window's rectangles are renewed on each call, so a changed layout reaches later
// ShowClear calls even when the table itself is not placed again.
void ShowBeside(QWidget* window, QWidget* main, const QRect& panel, const QRect& graph, int minWidth)
{
    const QRect mainFrame = main->frameGeometry();
    const QRect band(mainFrame.topLeft(), QPoint(mainFrame.right(), graph.top() - 1));
    main->setProperty(kControls, Relative({panel, band}, mainFrame.topLeft()));
    main->setProperty(kFree, Relative({graph}, mainFrame.topLeft()));
    // Qt sets these attributes once a widget has been shown or hidden explicitly, or moved; either
    // one means the table already has a place.
    if (!window->testAttribute(Qt::WA_WState_ExplicitShowHide) && !window->testAttribute(Qt::WA_Moved) &&
        main->screen()) {
        const QSize frameSize = FrameSize(main, window->size());
        const QSize border = frameSize - window->size();
        const int cascade = std::max(main->geometry().top() - main->frameGeometry().top(), 24);  // a title bar
        const QRect frame =
            PlaceTable(main->screen()->availableGeometry(), mainFrame, panel, graph, frameSize, minWidth, cascade);
        window->move(frame.topLeft());
        // PlaceTable speaks of frames but resize takes the inside: a frame narrowed to 500 with a
        // border of 6 gives 494.
        if (frame.width() < frameSize.width()) window->resize(frame.width() - border.width(), window->height());
    }
    window->show();
}

void ShowClear(QWidget* window, QWidget* owner)
{
    if (!window->isVisible()) {
        // Must come before kUserPlace is read below, since it loads the place kept from an earlier
        // run.
        Adopt(window);
        QWidget* of = owner && Placeable(owner) ? owner : Biggest(window);
        const QSize frameSize = FrameSize(of ? of : window, window->size());
        const QVariant kept = window->property(kUserPlace);
        QPoint place;
        // A place on a screen that is gone is passed over but not erased, so it serves again when
        // that screen returns, unless the user moves the window meanwhile.
        if (kept.isValid() && WholeOnScreens(QRect(kept.toPoint(), frameSize), AvailableScreens())) {
            place = kept.toPoint();
        } else {
            const QScreen* screen = of && of->screen() ? of->screen() : QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
            place = PlaceClear(area, frameSize, Obstacles(window), of ? of->frameGeometry() : QRect()).topLeft();
        }
        window->move(place);
        // RememberMove measures from here, so a window merely reopened at its place does not count
        // as moved.
        window->setProperty(kPlacedAt, place);
    }
    window->show();
    window->raise();
}

// Catches windows still showing; those hidden earlier were handled by HideWatch as they hid.
void KeepMovedPlaces()
{
    for (const QPointer<QWidget>& window : Shown())
        if (window && window->isVisible()) RememberMove(window);
}

}  // namespace trevalon
