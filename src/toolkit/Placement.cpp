#include "Placement.h"

#include "toolkit/Controls.h"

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

long long Covered(const QRect& keep, const QRect& frame)
{
    const QRect both = keep.intersected(frame);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

}  // namespace

QPoint MainPlace(const QRect& screen, const QSize& main, const QSize& table)
{
    const int y = screen.top() + std::max(0, (screen.height() - main.height()) / 2);
    const int both = main.width() + table.width();
    if (both <= screen.width()) return {screen.left() + (screen.width() - both) / 2, y};
    return {screen.left(), y};
}

QRect PlaceTable(const QRect& screen, const QRect& main, const QRect& panel, const QRect& graph, const QSize& size,
                 int minWidth, int cascade)
{
    const std::array<QPoint, 4> sides = {QPoint(main.right() + 1, main.top()), QPoint(main.left(), main.bottom() + 1),
                                         QPoint(main.left() - size.width(), main.top()),
                                         QPoint(main.left(), main.top() - size.height())};
    for (const QPoint& side : sides) {
        const QRect frame(OnScreen(screen, side, size), size);
        if (!frame.intersects(main)) return frame;
    }
    // Level with the main window, right or left of the controls, narrowed
    // down to minWidth where that helps: the one hiding least of the graph,
    // then least of the rest of the main window, then the widest.
    const int top = OnScreen(screen, main.topLeft(), size).y();
    const int narrowest = std::min(minWidth, size.width());
    QRect best;
    long long bestGraph = 0, bestMain = 0;
    auto consider = [&](int x, int width) {
        if (width < narrowest) return;
        const QRect frame(QPoint(x, top), QSize(std::min(width, size.width()), size.height()));
        const long long graphCovered = Covered(graph, frame), mainCovered = Covered(main, frame);
        if (best.isNull() || graphCovered < bestGraph || (graphCovered == bestGraph && mainCovered < bestMain) ||
            (graphCovered == bestGraph && mainCovered == bestMain && frame.width() > best.width())) {
            best = frame;
            bestGraph = graphCovered;
            bestMain = mainCovered;
        }
    };
    const int left = std::max(panel.right() + 1, screen.left()), right = screen.right();
    for (const int from : {std::max(left, main.right() + 1), std::max(left, graph.right() + 1)})
        consider(from, right - from + 1);
    const int wide = std::min(size.width(), right - left + 1);
    consider(right - wide + 1, wide);
    const int room = panel.left() - screen.left();
    consider(std::max(screen.left(), panel.left() - size.width()), room);
    if (!best.isNull()) return best;
    return {OnScreen(screen, main.topLeft() + QPoint(cascade, cascade), size), size};
}

bool OnSomeScreen(const QRect& frame, const QList<QRect>& screens)
{
    const int titleHeight = std::min(frame.height(), 24);
    const QRect title(frame.topLeft(), QSize(frame.width(), titleHeight));
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect both = screen.intersected(title);
        return both.height() == titleHeight && both.width() >= std::min(frame.width(), 100);
    });
}

QSize FrameSize(const QWidget* main, const QSize& inside)
{
    const QRect frame = main->frameGeometry();
    const QRect inner = main->geometry();
    QSize border(frame.width() - inner.width(), frame.height() - inner.height());
    if (!main->isVisible() || border.isEmpty()) border = QSize(kFrameWidth, kFrameHeight);
    return inside + border;
}

void ShowBeside(QWidget* window, QWidget* main, const QRect& panel, const QRect& graph, int minWidth)
{
    if (!window->testAttribute(Qt::WA_WState_ExplicitShowHide) && !window->testAttribute(Qt::WA_Moved) &&
        main->screen()) {
        const QSize frameSize = FrameSize(main, window->size());
        const QSize border = frameSize - window->size();
        const int cascade = std::max(main->geometry().top() - main->frameGeometry().top(), 24);  // a title bar
        const QRect frame = PlaceTable(main->screen()->availableGeometry(), main->frameGeometry(), panel, graph,
                                       frameSize, minWidth, cascade);
        window->move(frame.topLeft());
        if (frame.width() < frameSize.width()) window->resize(frame.width() - border.width(), window->height());
    }
    window->show();
}

}  // namespace trevalon
