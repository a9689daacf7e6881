#include "RasterCanvas.h"

#include "data/Cores.h"
#include "graph/ColumnRuns.h"
#include "toolkit/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trevalon {

uint32_t ToRgb(TColor c) { return 0xFF000000u | (static_cast<uint32_t>(Red(c)) << 16) | (Green(c) << 8) | Blue(c); }
TColor FromRgb(uint32_t rgb) { return RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

namespace {

// Products of two line lengths need more than 64 bits.
__extension__ typedef __int128 Wide;

Wide FloorDiv(Wide a, Wide b)  // b > 0
{
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

inline Coord Hold(Coord v) { return v < -kFarLimit ? -kFarLimit : v > kFarLimit ? kFarLimit : v; }
inline Point Hold(Point p) { return {Hold(p.x), Hold(p.y)}; }

// A line as the drawing loop walks it: a pixels along the major axis (the
// end pixel left out), pixel m standing j(m) = floor((2mb + a) / 2a) steps
// along the minor axis. Ties step towards the end.
struct Walk {
    Coord a = 0, b = 0;  // major and minor lengths
    bool xMajor = true;
    int sx = 1, sy = 1;
    // The stretch drawn: pixels first … first + count − 1 of the line.
    Coord first = 0, count = 0;
    Coord x = 0, y = 0;  // pixel first
    // 2(first + 1)b − (2j + 1)a: after a pixel the minor axis steps when it
    // is not negative.
    Coord err = 0;

    void Step()
    {
        if (xMajor) {
            x += sx;
        } else {
            y += sy;
        }
        if (err >= 0) {
            if (xMajor) {
                y += sy;
            } else {
                x += sx;
            }
            err -= 2 * a;
        }
        err += 2 * b;
    }
};

inline Walk Whole(Point p0, Point p1)
{
    Walk w;
    const Coord dx = p1.x - p0.x, dy = p1.y - p0.y;
    w.sx = dx < 0 ? -1 : 1;
    w.sy = dy < 0 ? -1 : 1;
    const Coord ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    w.xMajor = ax >= ay;
    w.a = std::max(ax, ay);
    w.b = std::min(ax, ay);
    w.count = w.a;
    w.x = p0.x;
    w.y = p0.y;
    w.err = 2 * w.b - w.a;
    return w;
}

// Pixel centres [left, right] × [top, bottom] that can show.
struct Box {
    Coord left, top, right, bottom;
};

// The stretch of the line from p0 to p1 whose pixels lie in the box, with
// the stepping state the whole line has there: clipping changes no pixel.
Walk Visible(Point p0, Point p1, const Box& box)
{
    Walk w = Whole(p0, p1);
    w.count = 0;
    if (w.a == 0) return w;
    // Major axis: start M0, direction sM, bounds [mLo, mHi]; minor likewise.
    const Coord M0 = w.xMajor ? p0.x : p0.y, N0 = w.xMajor ? p0.y : p0.x;
    const int sM = w.xMajor ? w.sx : w.sy, sN = w.xMajor ? w.sy : w.sx;
    const Coord mLo = w.xMajor ? box.left : box.top, mHi = w.xMajor ? box.right : box.bottom;
    const Coord nLo = w.xMajor ? box.top : box.left, nHi = w.xMajor ? box.bottom : box.right;
    // Pixel indices m allowed by the major axis, and minor steps j by the other.
    Wide lo = std::max<Wide>(0, sM > 0 ? mLo - M0 : M0 - mHi);
    Wide hi = std::min<Wide>(w.a - 1, sM > 0 ? mHi - M0 : M0 - mLo);
    const Coord jLo = sN > 0 ? nLo - N0 : N0 - nHi;
    const Coord jHi = sN > 0 ? nHi - N0 : N0 - nLo;
    if (jHi < 0) return w;
    if (w.b == 0) {
        if (jLo > 0) return w;
    } else {
        // j(m) ≥ J  ⇔  2mb ≥ (2J − 1)a;  j(m) ≤ J  ⇔  2mb ≤ (2J + 1)a − 1.
        if (jLo > 0) lo = std::max(lo, CeilDiv(Wide(2 * jLo - 1) * w.a, Wide(2) * w.b));
        hi = std::min(hi, FloorDiv(Wide(2 * jHi + 1) * w.a - 1, Wide(2) * w.b));
    }
    if (lo > hi) return w;
    const Coord m = static_cast<Coord>(lo);
    const Coord j = static_cast<Coord>(FloorDiv(Wide(2) * m * w.b + w.a, Wide(2) * w.a));
    w.first = m;
    w.count = static_cast<Coord>(hi - lo) + 1;
    w.err = static_cast<Coord>(Wide(2) * (m + 1) * w.b - Wide(2 * j + 1) * w.a);
    const Coord major = M0 + sM * m, minor = N0 + sN * j;
    w.x = w.xMajor ? major : minor;
    w.y = w.xMajor ? minor : major;
    return w;
}

// Lines up to this long find their minor steps by a fixed-point product:
// with mul = ceil(2^32 / 2a), floor(N · mul / 2^32) = floor(N / 2a) for
// every N ≤ 2ab + a, since N · (mul · 2a − 2^32) < 4a³ ≤ 2^32.
constexpr Coord kFixedMax = 1024;
constexpr int kFixedShift = 32;

const std::vector<uint64_t> kFixedMul = [] {
    std::vector<uint64_t> mul(kFixedMax + 1, 0);
    for (uint64_t a = 1; a <= kFixedMax; ++a) mul[a] = ((uint64_t{1} << kFixedShift) + 2 * a - 1) / (2 * a);
    return mul;
}();

// A stretch wholly inside the picture in one colour, no pattern, one pixel wide.
void SolidWalk(uint32_t* bits, ptrdiff_t stride, const Walk& w, uint32_t on)
{
    const ptrdiff_t major = w.xMajor ? w.sx : w.sy * stride;
    const ptrdiff_t minor = w.xMajor ? w.sy * stride : w.sx;
    ptrdiff_t at = w.y * stride + w.x;
    if (w.a <= kFixedMax) {
        // No compare carried from pixel to pixel: j is read off a running sum.
        const uint64_t mul = kFixedMul[static_cast<size_t>(w.a)];
        const uint64_t a = static_cast<uint64_t>(w.a), b = static_cast<uint64_t>(w.b);
        uint64_t sum = (2 * static_cast<uint64_t>(w.first) * b + a) * mul;
        const uint64_t inc = 2 * b * mul;
        at -= static_cast<ptrdiff_t>(sum >> kFixedShift) * minor;
        for (Coord k = 0; k < w.count; ++k) {
            bits[at + static_cast<ptrdiff_t>(sum >> kFixedShift) * minor] = on;
            at += major;
            sum += inc;
        }
        return;
    }
    Coord err = w.err;
    const Coord a2 = 2 * w.a, b2 = 2 * w.b;
    for (Coord k = 0; k < w.count; ++k) {
        bits[at] = on;
        at += major;
        if (err >= 0) {
            at += minor;
            err -= a2;
        }
        err += b2;
    }
}

// A whole line from a pixel of the picture to another, the end left out:
// the common long line of a series, set up with as little as can be.
inline void SolidWhole(uint32_t* bits, ptrdiff_t stride, Point from, Point to, uint32_t on)
{
    const Coord dx = to.x - from.x, dy = to.y - from.y;
    const Coord ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool xMajor = ax >= ay;
    const Coord a = xMajor ? ax : ay, b = xMajor ? ay : ax;
    if (a > kFixedMax) {
        SolidWalk(bits, stride, Whole(from, to), on);
        return;
    }
    const ptrdiff_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -stride : stride;
    const ptrdiff_t major = xMajor ? sx : sy, minor = xMajor ? sy : sx;
    const uint64_t mul = kFixedMul[static_cast<size_t>(a)];
    uint64_t sum = static_cast<uint64_t>(a) * mul;  // pixel 0 takes no minor step
    const uint64_t inc = 2 * static_cast<uint64_t>(b) * mul;
    ptrdiff_t at = from.y * stride + from.x;
#pragma GCC unroll 4
    for (Coord k = 0; k < a; ++k, at += major, sum += inc)
        bits[at + static_cast<ptrdiff_t>(sum >> kFixedShift) * minor] = on;
}

}  // namespace

RasterCanvas::RasterCanvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), font_(CanvasFont())
{
    image_.fill(0xFFFFFFFFu);
}

TColor RasterCanvas::Pixel(int x, int y) const
{
    return FromRgb(image_.pixel(x, y));
}

void RasterCanvas::SetLineClip(int left, int top, int right, int bottom) { clip_ = {left, top, right, bottom}; }

void RasterCanvas::ClearLineClip() { clip_ = {0, 0, INT_MAX, INT_MAX}; }

void RasterCanvas::MoveTo(Coord x, Coord y)
{
    pen_ = Hold(Point{x, y});
    ++penMoves_;
}

void RasterCanvas::LineTo(Coord x, Coord y)
{
    const Point to{x, y};
    PolylineTo(&to, 1);
}

void RasterCanvas::PolylineTo(const Point* points, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidPolyline(n, [points](int i) { return Hold(points[i]); });
            return;
        }
        // Held first, so that the runs are those of the points drawn.
        Coord xs[kPointChunk], ys[kPointChunk];
        for (int from = 0; from < n; from += kPointChunk) {
            const int m = std::min(kPointChunk, n - from);
            for (int i = 0; i < m; ++i) {
                const Point p = Hold(points[from + i]);
                xs[i] = p.x;
                ys[i] = p.y;
            }
            SolidRuns<kPointChunk>(xs, ys, m);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Point to = Hold(points[i]);
        PenLine(pen_, to);
        pen_ = to;
    }
}

void RasterCanvas::PolylineTo(const int* xs, const int* ys, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidPolyline(n, [xs, ys](int i) { return Point{xs[i], ys[i]}; });
            return;
        }
        for (int from = 0; from < n; from += kRunChunk)
            SolidRuns<kRunChunk>(xs + from, ys + from, std::min(kRunChunk, n - from));
        return;
    }
    ICanvas::PolylineTo(xs, ys, n);
}

void RasterCanvas::PrepareShortLines()
{
    shortStride_ = image_.bytesPerLine() / 4;
    shortLines_.assign(kShortSide * kShortSide * kShortReach, 0);
    for (int dy = -kShortReach; dy <= kShortReach; ++dy) {
        for (int dx = -kShortReach; dx <= kShortReach; ++dx) {
            Walk w = Whole({0, 0}, {dx, dy});
            int32_t* offsets = &shortLines_[static_cast<size_t>(ShortLine(dx, dy))];
            w.Step();
            for (Coord k = 1; k < w.count; ++k, w.Step())
                offsets[k - 1] = static_cast<int32_t>(w.y * shortStride_ + w.x);
        }
    }
}

template <class At>
void RasterCanvas::SolidPolyline(int n, At at)
{
    uint32_t* bits = reinterpret_cast<uint32_t*>(image_.bits());
    const ptrdiff_t stride = image_.bytesPerLine() / 4;
    if (stride != shortStride_) PrepareShortLines();
    const int32_t* shortLines = shortLines_.data();
    const uint32_t on = ToRgb(penColour_);
    // The picture within the clip; a line with both ends inside draws
    // nothing outside, since its pixels lie between them.
    const Coord left = std::max(clip_.left, 0), top = std::max(clip_.top, 0);
    const Coord right = std::min(clip_.right, image_.width()), bottom = std::min(clip_.bottom, image_.height());
    if (right <= left || bottom <= top) {
        if (n > 0) pen_ = at(n - 1);
        return;
    }
    const uint64_t width = static_cast<uint64_t>(right - left), height = static_cast<uint64_t>(bottom - top);
    const Box box{left, top, right - 1, bottom - 1};
    auto inside = [&](Point p) {
        return static_cast<uint64_t>(p.x - left) < width && static_cast<uint64_t>(p.y - top) < height;
    };
    uint32_t sink = 0;  // where a line of no length writes
    Point from = pen_;
    bool fromInside = inside(from);
    for (int i = 0; i < n; ++i) {
        const Point to = at(i);
        const bool toInside = inside(to);
        const Coord dx = to.x - from.x, dy = to.y - from.y;
        constexpr uint64_t kSide = kShortSide;
        if (fromInside & toInside & (static_cast<uint64_t>(dx + kShortReach) < kSide) &
            (static_cast<uint64_t>(dy + kShortReach) < kSide)) {
            // A short line: always the same writes, some of them repeated,
            // so that its length takes no branch.
            const int32_t* o = shortLines + ShortLine(dx, dy);
            uint32_t* p = (dx | dy) ? bits + from.y * stride + from.x : &sink;
            p[0] = on;
#pragma GCC unroll 8
            for (int k = 0; k < kShortReach; ++k) p[o[k]] = on;
        } else if (fromInside && toInside) {
            SolidWhole(bits, stride, from, to, on);
        } else if ((dx | dy) && !((from.x < left && to.x < left) || (from.x >= right && to.x >= right) ||
                                  (from.y < top && to.y < top) || (from.y >= bottom && to.y >= bottom))) {
            // Both ends beyond one edge: nothing of the line shows.
            const Walk w = Visible(from, to, box);
            if (w.count > 0) SolidWalk(bits, stride, w, on);
        }
        from = to;
        fromInside = toInside;
    }
    pen_ = from;
}

template <int N, class V>
void RasterCanvas::SolidRuns(const V* xs, const V* ys, int n)
{
    // Each stretch keeps its own first and last point, so a run split
    // between two of them still draws the same.
    V columnX[N], columnY[N], rowX[N], rowY[N];
    const bool always = runs_ == Runs::Always;
    if (always || ColumnRunsPay(xs, n)) {
        n = ReduceColumnRuns(xs, ys, n, columnX, columnY);
        xs = columnX;
        ys = columnY;
    }
    if (always || ColumnRunsPay(ys, n)) {
        n = ReduceColumnRuns(ys, xs, n, rowY, rowX);
        xs = rowX;
        ys = rowY;
    }
    SolidPolyline(n, [xs, ys](int i) { return Point{xs[i], ys[i]}; });
}

void RasterCanvas::PenLine(Point from, Point to)
{
    // The pen's square of w pixels from (x − w/2, y − w/2) reaches the
    // picture from centres this far outside it.
    const int w = penWidth_;
    const int width = image_.width(), height = image_.height();
    const Coord before = w - 1 - w / 2, after = w / 2;
    Walk walk = Visible(from, to, {-before, -before, width - 1 + after, height - 1 + after});
    const uint32_t on = ToRgb(penColour_), off = ToRgb(brushColour_);
    const bool dotted = penStyle_ == PenStyle::Dot;
    for (Coord k = 0; k < walk.count; ++k, walk.Step()) {
        // The dots count from the start of the line, seen or not.
        const uint32_t rgb = dotted && ((walk.first + k) & 1) ? off : on;
        const int x0 = static_cast<int>(walk.x - after), y0 = static_cast<int>(walk.y - after);
        for (int y = std::max(y0, 0); y < std::min(y0 + w, height); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x) line[x] = rgb;
        }
    }
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom)
{
    const uint32_t rgb = ToRgb(brushColour_);
    for (int y = std::max(top, 0); y < std::min(bottom, image_.height()); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
        std::fill(line + std::clamp(left, 0, image_.width()), line + std::clamp(right, 0, image_.width()), rgb);
    }
}

void RasterCanvas::TextOut(int x, int y, const std::string& text)
{
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(font_);
    FillRect(x, y, x + metrics.horizontalAdvance(s), y + metrics.height());
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing, true);  // texts only: lines keep their exact pixels
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(ToRgb(fontColour_)));
    painter.drawText(x, y + metrics.ascent(), s);
}

int RasterCanvas::TextWidth(const std::string& text)
{
    return QFontMetrics(font_).horizontalAdvance(QString::fromStdString(text));
}

int RasterCanvas::TextHeight(const std::string&)
{
    return QFontMetrics(font_).height();
}

void RasterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen{QColor::fromRgb(ToRgb(penColour_))};
    pen.setWidth(penWidth_);
    if (penStyle_ == PenStyle::Dot) {
        // One pixel on, one off, the gaps in the brush colour as on lines.
        pen.setDashPattern({1, 1});
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor::fromRgb(ToRgb(brushColour_)));
    }
    painter.setPen(pen);
    painter.setBrush(QColor::fromRgb(ToRgb(brushColour_)));
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void RasterCanvas::Polygon(const std::vector<Point>& points)
{
    if (points.empty()) return;
    constexpr Coord kQtRange = Coord{1} << 30;
    QPolygon polygon;
    for (const Point& p : points)
        polygon << QPoint(static_cast<int>(std::clamp(p.x, -kQtRange, kQtRange)),
                          static_cast<int>(std::clamp(p.y, -kQtRange, kQtRange)));
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(ToRgb(brushColour_)));
        painter.drawPolygon(polygon);
    }
    // The outline through the canvas's own lines, with the pen as set; the
    // pen position stays where it was.
    const Point kept = pen_;
    pen_ = Hold(points.front());
    PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
    LineTo(points.front().x, points.front().y);
    pen_ = kept;
}

bool DrawSeries(RasterCanvas& canvas, const std::vector<TColor>& colours,
                const std::function<void(ICanvas& c, int series)>& draw, const std::function<bool(int done)>& progress)
{
    const int count = static_cast<int>(colours.size());
    const int cores = std::min(CoreCount(), count);
    constexpr int kMostSeries = 0xFFFFFF;  // numbered in a pixel's 24 colour bits
    if (cores <= 1 || count > kMostSeries || canvas.GetPenStyle() != PenStyle::Solid || canvas.PenWidth() != 1) {
        for (int s = 0; s < count; ++s) {
            canvas.SetPenColor(colours[static_cast<size_t>(s)]);
            draw(canvas, s);
            if (!progress(s + 1)) return false;
        }
        return true;
    }
    // A solid one-pixel line covers the same pixels whatever its colour, and
    // each of its writes replaces the pixel. So each thread draws its series
    // into a layer of its own, in 1 + the series' number; a thread's series
    // come in increasing order, so a layer's pixel holds the last of them
    // over it. The highest number over a pixel in any layer is the series
    // that wrote it last one after another: the pixel takes its colour.
    const int width = canvas.Image().width(), height = canvas.Image().height();
    std::vector<std::unique_ptr<RasterCanvas>> layers;
    for (int t = 0; t < cores; ++t) {
        layers.push_back(std::make_unique<RasterCanvas>(width, height));
        layers.back()->Image().fill(0u);
        layers.back()->SetRunReduction(canvas.RunReduction());
        const RasterCanvas::Clip clip = canvas.LineClip();
        layers.back()->SetLineClip(clip.left, clip.top, clip.right, clip.bottom);
    }
    // The pen after each series that moved it.
    std::vector<std::optional<Point>> ends(colours.size());
    const bool complete = RunOnCores(
        count, cores,
        [&](int s, int thread) {
            RasterCanvas& layer = *layers[static_cast<size_t>(thread)];
            layer.SetPenColor(FromRgb(static_cast<uint32_t>(s) + 1));
            const uint64_t moves = layer.PenMoves();
            draw(layer, s);
            if (layer.PenMoves() != moves) ends[static_cast<size_t>(s)] = layer.PenPos();
        },
        progress);
    if (!complete) return false;
    std::vector<uint32_t> rgb(colours.size());
    std::transform(colours.begin(), colours.end(), rgb.begin(), ToRgb);
    std::vector<const uint32_t*> rows(layers.size());
    for (int y = 0; y < height; ++y) {
        for (size_t t = 0; t < layers.size(); ++t)
            rows[t] = reinterpret_cast<const uint32_t*>(std::as_const(layers[t]->Image()).scanLine(y));
        auto* out = reinterpret_cast<uint32_t*>(canvas.Image().scanLine(y));
        for (int x = 0; x < width; ++x) {
            uint32_t last = 0;
            for (const uint32_t* row : rows) last = std::max(last, row[x] & 0xFFFFFFu);
            if (last) out[x] = rgb[last - 1];
        }
    }
    canvas.SetPenColor(colours.back());
    // Where the last series that moved the pen left it; if none did, where it was.
    const auto last = std::find_if(ends.rbegin(), ends.rend(), [](const auto& end) { return end.has_value(); });
    if (last != ends.rend()) canvas.MoveTo((*last)->x, (*last)->y);
    return true;
}

}  // namespace trevalon
