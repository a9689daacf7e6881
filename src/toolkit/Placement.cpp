#include "Placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>

namespace trevalon {

namespace {

// start, moved back so that length fits in [low, high] (low wins).
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length + 1)); }

// The frame moved into the screen as far as it fits.
QPoint OnScreen(const QRect& screen, const QPoint& p, const QSize& size)
{
    return {Clamp(p.x(), size.width(), screen.left(), screen.right()),
            Clamp(p.y(), size.height(), screen.top(), screen.bottom())};
}

// Right of, below, left of and above anchor, level with the main window's
// top or left edge.
std::array<QPoint, 4> Sides(const QRect& anchor, const QRect& main, const QSize& size)
{
    return {QPoint(anchor.right() + 1, main.top()), QPoint(main.left(), anchor.bottom() + 1),
            QPoint(anchor.left() - size.width(), main.top()), QPoint(main.left(), anchor.top() - size.height())};
}

long long Covered(const QRect& keep, const QPoint& p, const QSize& size)
{
    const QRect both = keep.intersected(QRect(p, size));
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

}  // namespace

QPoint PlaceBeside(const QRect& screen, const QRect& main, const QRect& keep, const QSize& size, int cascade)
{
    for (const QPoint& side : Sides(main, main, size)) {
        const QPoint p = OnScreen(screen, side, size);
        if (!QRect(p, size).intersects(main)) return p;
    }
    const QPoint cascaded = OnScreen(screen, main.topLeft() + QPoint(cascade, cascade), size);
    QPoint best = cascaded;
    long long least = Covered(keep, cascaded, size);
    for (const QPoint& side : Sides(keep, main, size)) {
        const QPoint p = OnScreen(screen, side, size);
        const long long covered = Covered(keep, p, size);
        if (covered < least) {
            best = p;
            least = covered;
        }
    }
    return best;
}

void ShowBeside(QWidget* window, QWidget* main, QWidget* keep)
{
    if (!window->testAttribute(Qt::WA_WState_ExplicitShowHide) && main->screen()) {
        // The new window's frame is not known before it is shown; take the
        // main window's.
        const QRect frame = main->frameGeometry();
        const QRect inner = main->geometry();
        const QSize border(frame.width() - inner.width(), frame.height() - inner.height());
        const QRect keepRect(keep->mapToGlobal(QPoint(0, 0)), keep->size());
        const int cascade = std::max(inner.top() - frame.top(), 24);  // a title bar's height
        window->move(PlaceBeside(main->screen()->availableGeometry(), frame, keepRect, window->size() + border,
                                 cascade));
    }
    window->show();
}

}  // namespace trevalon
