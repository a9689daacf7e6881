#pragma once
// Where the windows open. The main window and the data table window side by
// side when the screen has room, else the table below the main window's
// top row and right of its controls, over as little of its graph as the
// screen allows. Every other window opens where it covers no control of
// those two, else beside the window it belongs to; always whole on a
// screen. A window the user moved opens where it was, in this run and the
// next.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace trevalon {

// The main window's frame corner at start: the pair of frames centred
// where the screen is wide enough for both side by side, else at the
// screen's left edge, vertically centred but high enough for a table of
// that height below the band of the main window's top (the frame's top
// edge to the top of the graph: title bar, menu and the top row of
// controls).
QPoint MainPlace(const QRect& screen, const QSize& main, const QSize& table, int band);

// The table window's frame, inside screen: the first of right of, below,
// left of and above the main window's frame where it covers none of it.
// Else one covering neither panel (the main window's controls) nor the
// band above graph: right of the controls, level with the main window
// where clear of its frame, else below the band; or left of the controls;
// narrowed down to minWidth where that helps: the least of graph hidden,
// then the least of the main window, then the widest. Else, on a screen
// too small even for that, the place hiding the least of the controls
// and the band: at the screen's bottom right of the controls, or cascaded
// from the main window's corner.
QRect PlaceTable(const QRect& screen, const QRect& main, const QRect& panel, const QRect& graph, const QSize& size,
                 int minWidth, int cascade);

// What a window opening keeps clear of, as frames on the screen.
struct TObstacles {
    QList<QRect> controls;  // never covered where the screen allows
    QList<QRect> windows;   // other such windows: covered next
    QList<QRect> free;      // parts that may be covered (a graph): covered last
};

// A frame of size (bounded by the screen) inside screen. Where one covers
// no control: the one covering the least of the other windows, then of the
// free parts, then nearest owner (the frame of the window it belongs to;
// may be empty), then the most nearly centred on it. Else beside owner (right of, below, left of or above it,
// moved into the screen), the one covering the least of the controls,
// then of the rest.
QRect PlaceClear(const QRect& screen, const QSize& size, const TObstacles& obstacles, const QRect& owner);

// Whether every pixel of frame lies on one of the screens (their available
// areas). Coordinates beyond a million pixels are on none.
bool WholeOnScreens(const QRect& frame, const QList<QRect>& screens);
// The available areas of the screens now.
QList<QRect> AvailableScreens();

// The frame a window of this inside size gets from the window manager, as
// reference's shows it (an estimate before anything is shown).
QSize FrameSize(const QWidget* reference, const QSize& inside);

// Shows window (the data table window). The first time, unless it has been
// moved to a kept place, it is placed by PlaceTable beside main with panel
// and graph (global rectangles) in sight; later it opens where it was.
// Others then keep clear of main's panel and of the band above its graph,
// and may cover its graph.
void ShowBeside(QWidget* window, QWidget* main, const QRect& panel, const QRect& graph, int minWidth);

// Shows a secondary window (each time it opens), or raises it when it
// shows. Unless the user moved it (this run or one before, and it is still
// whole on a screen), it is placed by PlaceClear: clear of every other
// window that shows (the main window's controls as ShowBeside names them,
// windows that others keep clear of whole), beside owner (the window it
// belongs to; when hidden or null, the biggest window showing).
void ShowClear(QWidget* window, QWidget* owner);

// Keeps, for the next run, the places of the windows ShowClear shows that
// the user moved (also done when each is hidden).
void KeepMovedPlaces();

}  // namespace trevalon
