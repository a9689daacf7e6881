/*
 * Works out where window frames go, mostly from plain rectangles: MainPlace, PlaceTable and
 * PlaceClear keep no state and ask nothing of Qt's windows, while AvailableScreens and FrameSize
 * fetch the live figures such calls need. PlaceTable and PlaceClear try a set of candidate frames,
 * mostly pushed onto the screen by OnScreen, and compare them by tuples of hidden pixels, so an
 * earlier element outweighs any amount of a later one. QRect's right() and bottom() are the last
 * pixel inside, hence the + 1 and - 1 throughout.
 */
#include "Placement.h"

#include "toolkit/Controls.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

namespace trevalon {

namespace {

// start, moved back so that length fits in [low, high] (low wins).
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length + 1)); }

// The frame moved into the screen as far as it fits.
QPoint OnScreen(const QRect& screen, const QPoint& p, const QSize& size)
{
    // On a screen 0..1919, a frame 400 wide asked for at 1700 lands at 1519 + 1 = 1520. One 2000
    // wide would need -80, so it starts at 0 and runs off the right: the top left corner stays in
    // sight.
    return {Clamp(p.x(), size.width(), screen.left(), screen.right()),
            Clamp(p.y(), size.height(), screen.top(), screen.bottom())};
}

long long Covered(const QRect& keep, const QRect& frame)
{
    const QRect both = keep.intersected(frame);
    // Widened before multiplying, so a large overlap cannot overflow int.
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// A sum, not a union: where two rectangles of keep overlap, the shared pixels count twice. Zero
// still means that none of them is touched.
long long Covered(const QList<QRect>& keep, const QRect& frame)
{
    long long covered = 0;
    for (const QRect& r : keep) covered += Covered(r, frame);
    return covered;
}

// Pixels between two frames, across plus down (0 where they touch or meet).
long long Gap(const QRect& a, const QRect& b)
{
    // No owner gives every candidate the same 0, so nearness drops out of the comparison.
    if (a.isEmpty() || b.isEmpty()) return 0;
    // With a ending at 99 and b starting at 110, the ten pixels 100..109 lie between: 110 - 99 -
    // 1. At most one of the two differences is positive; 0LL makes the sums long long.
    const long long across = std::max({0LL, 0LL + a.left() - b.right() - 1, 0LL + b.left() - a.right() - 1});
    const long long down = std::max({0LL, 0LL + a.top() - b.bottom() - 1, 0LL + b.top() - a.bottom() - 1});
    return across + down;
}

// How far the frame's centre lies from the owner's, across plus down.
long long Off(const QRect& frame, const QRect& owner)
{
    if (owner.isEmpty()) return 0;
    return std::llabs(0LL + frame.center().x() - owner.center().x()) + std::llabs(0LL + frame.center().y() - owner.center().y());
}

}  // namespace

QPoint MainPlace(const QRect& screen, const QSize& main, const QSize& table, int band)
{
    // A main window taller than the screen would give a negative offset; it starts at the top
    // instead.
    const int centred = std::max(0, (screen.height() - main.height()) / 2);
    const int both = main.width() + table.width();
    if (both <= screen.width()) return {screen.left() + (screen.width() - both) / 2, screen.top() + centred};
    // The table goes right of the controls, under the band.
    const int room = screen.height() - table.height() - band;
    // On a screen 1080 high with a main window of 800 and a band of 100, the centred offset is
    // 140. A table of 300 leaves room 680, so 140 stands; a table of 900 leaves 80, and the window
    // moves up to 80 so that the table ends exactly at the bottom.
    return {screen.left(), screen.top() + std::max(0, std::min(centred, room))};
}

QRect PlaceTable(const QRect& screen, const QRect& main, const QRect& panel, const QRect& graph, const QSize& size,
                 int minWidth, int cascade)
{
    const std::array<QPoint, 4> sides = {QPoint(main.right() + 1, main.top()), QPoint(main.left(), main.bottom() + 1),
                                         QPoint(main.left() - size.width(), main.top()),
                                         QPoint(main.left(), main.top() - size.height())};
    // The overlap is tested after OnScreen, because moving a frame back into the screen can push
    // it over the main window. The first side that passes wins, whatever the others offer.
    for (const QPoint& side : sides) {
        const QRect frame(OnScreen(screen, side, size), size);
        if (!frame.intersects(main)) return frame;
    }
    const QRect band(main.topLeft(), QPoint(main.right(), graph.top() - 1));
    const QList<QRect> controls = {panel, band};
    // A table already narrower than minWidth is not widened.
    const int narrowest = std::min(minWidth, size.width());
    const int level = OnScreen(screen, main.topLeft(), size).y();
    const int left = std::max(panel.right() + 1, screen.left()), right = screen.right();
    const int wide = std::min(size.width(), right - left + 1);
    // Right of the controls (clear of the main window, clear of the graph,
    // or at the screen's edge, whole or at its narrowest), then left of them.
    const std::array<std::pair<int, int>, 5> spans = {
        std::pair{std::max(left, main.right() + 1), 0}, std::pair{std::max(left, graph.right() + 1), 0},
        std::pair{right - wide + 1, wide}, std::pair{right - narrowest + 1, narrowest},
        std::pair{std::max(screen.left(), panel.left() - size.width()), -1}};
    // The second number of a span says how wide it is: positive is the width itself, 0 means up to
    // the screen's right edge, -1 means from the screen's left edge to the panel.
    auto width = [&](const std::pair<int, int>& span) {
        const auto [x, w] = span;
        return w > 0 ? w : w == 0 ? right - x + 1 : panel.left() - screen.left();
    };
    QRect best;
    long long bestGraph = 0, bestMain = 0;
    for (const auto& span : spans) {
        if (width(span) < narrowest) continue;
        // Level with the main window is tried first, but passes only where the span is clear of
        // the band; the graph's top lies just below the band.
        for (const int top : {level, graph.top()}) {
            const QRect frame(QPoint(span.first, top), QSize(std::min(width(span), size.width()), size.height()));
            // Controls and band are a hard limit here, not a cost. A frame that would run past the
            // screen's bottom is dropped too, not moved up, since moving it could cover the band.
            if (!screen.contains(frame) || Covered(controls, frame) > 0) continue;
            const long long graphCovered = Covered(graph, frame), mainCovered = Covered(main, frame);
            // Hiding 0 pixels of graph and 90000 of the main window beats hiding 1 and 0. Full
            // ties, width included, keep the earlier candidate, so the order of spans matters.
            if (best.isNull() || std::tie(graphCovered, mainCovered) < std::tie(bestGraph, bestMain) ||
                (graphCovered == bestGraph && mainCovered == bestMain && frame.width() > best.width())) {
                best = frame;
                bestGraph = graphCovered;
                bestMain = mainCovered;
            }
        }
    }
    if (!best.isNull()) return best;
    // A screen too small: what hides the least of the controls.
    const int bottom = Clamp(screen.bottom(), size.height(), screen.top(), screen.bottom());
    // Passing the right edge as the start makes Clamp pull the frame back until it ends there. On
    // equal cost the earlier entry is kept, so full width is preferred to narrowed, and both to
    // cascaded.
    const std::array<QRect, 3> fallbacks = {
        QRect(QPoint(Clamp(right, size.width(), screen.left(), right), bottom), size),
        QRect(QPoint(Clamp(right, narrowest, screen.left(), right), bottom), QSize(narrowest, size.height())),
        QRect(OnScreen(screen, main.topLeft() + QPoint(cascade, cascade), size), size)};
    const QRect* least = &fallbacks[0];
    for (const QRect& frame : fallbacks) {
        if (std::pair(Covered(controls, frame), Covered(graph, frame)) <
            std::pair(Covered(controls, *least), Covered(graph, *least)))
            least = &frame;
    }
    return *least;
}

QRect PlaceClear(const QRect& screen, const QSize& wanted, const TObstacles& obstacles, const QRect& owner)
{
    // Bounded first, so OnScreen can always fit the whole frame.
    const QSize size = wanted.boundedTo(screen.size());
    QList<int> xs = {screen.left(), screen.right() - size.width() + 1};
    QList<int> ys = {screen.top(), screen.bottom() - size.height() + 1};
    // Each rectangle offers four positions per axis: just past it, just before it, and flush with
    // either edge. For one spanning 100..299 and a frame 50 wide these are 300, 50, 100 and 250.
    // Every x is paired with every y, so the work grows with the square of the number of
    // rectangles.
    auto edges = [&](const QRect& r) {
        xs << r.right() + 1 << r.left() - size.width() << r.left() << r.right() - size.width() + 1;
        ys << r.bottom() + 1 << r.top() - size.height() << r.top() << r.bottom() - size.height() + 1;
    };
    for (const QList<QRect>* list : {&obstacles.controls, &obstacles.windows, &obstacles.free})
        for (const QRect& r : *list) edges(r);
    if (!owner.isEmpty()) edges(owner);
    QRect best;
    std::tuple<long long, long long, long long, long long> bestCost;
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect frame(OnScreen(screen, QPoint(x, y), size), size);
            if (Covered(obstacles.controls, frame) > 0) continue;
            const auto cost = std::tuple(Covered(obstacles.windows, frame), Covered(obstacles.free, frame),
                                         Gap(frame, owner), Off(frame, owner));
            // Ties go to the topmost, then leftmost frame, so the result does not depend on the
            // order in which the obstacles were listed.
            if (best.isNull() || cost < bestCost ||
                (cost == bestCost && std::pair(frame.top(), frame.left()) < std::pair(best.top(), best.left()))) {
                best = frame;
                bestCost = cost;
            }
        }
    }
    if (!best.isNull()) return best;
    // Nowhere clear: beside the window it belongs to.
    const QRect of = owner.isEmpty() ? QRect(screen.center(), QSize(1, 1)) : owner;
    const std::array<QPoint, 4> sides = {QPoint(of.right() + 1, of.top()), QPoint(of.left(), of.bottom() + 1),
                                         QPoint(of.left() - size.width(), of.top()),
                                         QPoint(of.left(), of.top() - size.height())};
    std::tuple<long long, long long, long long> leastCost;
    for (const QPoint& side : sides) {
        const QRect frame(OnScreen(screen, side, size), size);
        const auto cost = std::tuple(Covered(obstacles.controls, frame), Covered(obstacles.windows, frame),
                                     Covered(obstacles.free, frame));
        // Every place tried above hid some control, so controls now lead the cost instead of
        // ruling a place out. Ties keep the earlier side.
        if (best.isNull() || cost < leastCost) {
            best = frame;
            leastCost = cost;
        }
    }
    return best;
}

bool WholeOnScreens(const QRect& frame, const QList<QRect>& screens)
{
    constexpr int kFar = 1000000;
    const auto far = [](int v) { return v < -kFar || v > kFar; };
    // Extreme coordinates are refused before any region is built from them.
    if (frame.isEmpty() || far(frame.left()) || far(frame.top()) || frame.width() > kFar || frame.height() > kFar)
        return false;
    // Each screen is cut out of the frame and nothing may remain. A frame across the seam of two
    // adjoining screens therefore passes, which asking each screen in turn whether it contains the
    // frame would refuse. With no screens the answer is false.
    QRegion off(frame);
    for (const QRect& screen : screens) off -= QRegion(screen);
    return off.isEmpty();
}

QList<QRect> AvailableScreens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    return screens;
}

QSize FrameSize(const QWidget* reference, const QSize& inside)
{
    const QRect frame = reference->frameGeometry();
    const QRect inner = reference->geometry();
    QSize border(frame.width() - inner.width(), frame.height() - inner.height());
    // A hidden reference, or a border with no width or no height, gives no usable measure, so the
    // fixed estimate stands in. A frame of 806 × 636 around 800 × 600 gives 6 × 36.
    if (!reference->isVisible() || border.isEmpty()) border = QSize(kFrameWidth, kFrameHeight);
    return inside + border;
}

}  // namespace trevalon
