#include "Placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace trevalon {

namespace {

// start, moved back so that length fits in [low, high] (low wins).
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length + 1)); }

// The first side of anchor where the frame fits inside screen.
std::optional<QPoint> Beside(const QRect& screen, const QRect& anchor, const QRect& main, const QSize& size)
{
    const int y = Clamp(main.top(), size.height(), screen.top(), screen.bottom());
    const int x = Clamp(main.left(), size.width(), screen.left(), screen.right());
    const QPoint tries[] = {{anchor.right() + 1, y},
                            {x, anchor.bottom() + 1},
                            {anchor.left() - size.width(), y},
                            {x, anchor.top() - size.height()}};
    for (const QPoint& p : tries)
        if (screen.contains(QRect(p, size))) return p;
    return std::nullopt;
}

}  // namespace

QPoint PlaceBeside(const QRect& screen, const QRect& main, const QRect& keep, const QSize& size, int cascade)
{
    if (auto p = Beside(screen, main, main, size)) return *p;
    if (auto p = Beside(screen, keep, main, size)) return *p;
    return {Clamp(main.left() + cascade, size.width(), screen.left(), screen.right()),
            Clamp(main.top() + cascade, size.height(), screen.top(), screen.bottom())};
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
