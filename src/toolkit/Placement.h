#pragma once
// Where the main window and the data table window open: side by side when
// the screen has room, else with the main window's controls in sight and as
// much of its graph as the screen allows.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace trevalon {

// The main window's frame corner at start: the pair of frames centred
// where the screen is wide enough for both side by side, else at the
// screen's left edge (the most room for the table right of the controls);
// vertically centred.
QPoint MainPlace(const QRect& screen, const QSize& main, const QSize& table);

// The table window's frame, inside screen: the first of right of, below,
// left of and above the main window's frame where it covers none of it.
// Else, level with it, a place covering none of panel (the main window's
// controls), narrowed down to minWidth where that helps: the least of graph
// hidden, then the least of the main window, then the widest. Else, on a
// screen too small even for that, cascaded from the main window's corner.
QRect PlaceTable(const QRect& screen, const QRect& main, const QRect& panel, const QRect& graph, const QSize& size,
                 int minWidth, int cascade);

// A kept frame is used again only when its title bar lies on a screen.
bool OnSomeScreen(const QRect& frame, const QList<QRect>& screens);

// The frame a window of this inside size gets from the window manager, as
// the main window's shows it (an estimate before anything is shown).
QSize FrameSize(const QWidget* main, const QSize& inside);

// Shows window. The first time, unless it has been moved to a kept place,
// it is placed by PlaceTable beside main with panel and graph (global
// rectangles) in sight; later it opens where it was.
void ShowBeside(QWidget* window, QWidget* main, const QRect& panel, const QRect& graph, int minWidth);

}  // namespace trevalon
