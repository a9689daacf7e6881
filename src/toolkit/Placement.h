#pragma once
// Where a secondary window opens: beside the main window when the screen
// has room, so the main window's graph stays in sight.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace trevalon {

// The top-left corner for a window frame of the given size, inside screen:
// the first of right of, below, left of and above the main window's frame
// where it covers none of the main window (level with its top or left edge
// where the screen allows). Else the place that covers least of keep (a
// part of the main window that should stay in sight): beside keep, or at
// the screen's edge next to it; cascaded from the main window's corner by
// cascade pixels when no such place covers less of keep than that.
QPoint PlaceBeside(const QRect& screen, const QRect& main, const QRect& keep, const QSize& size, int cascade);

// Shows window. The first time, it is placed by PlaceBeside next to main,
// keeping keep (a child of main) uncovered; later it opens where it was.
void ShowBeside(QWidget* window, QWidget* main, QWidget* keep);

}  // namespace trevalon
