#include "RasterCanvas.h"

#include "toolkit/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trevalon {

uint32_t ToRgb(TColor c) { return 0xFF000000u | (static_cast<uint32_t>(Red(c)) << 16) | (Green(c) << 8) | Blue(c); }
TColor FromRgb(uint32_t rgb) { return RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

RasterCanvas::RasterCanvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), font_(CanvasFont())
{
    image_.fill(0xFFFFFFFFu);
}

TColor RasterCanvas::Pixel(int x, int y) const
{
    return FromRgb(image_.pixel(x, y));
}

void RasterCanvas::Plot(int x, int y, uint32_t rgb)
{
    const int w = penWidth_;
    const int width = image_.width(), height = image_.height();
    if (w == 1) {
        if (x >= 0 && x < width && y >= 0 && y < height) bits_[static_cast<ptrdiff_t>(y) * stride_ + x] = rgb;
        return;
    }
    const int x0 = x - w / 2, y0 = y - w / 2;
    for (int yy = std::max(y0, 0); yy < std::min(y0 + w, height); ++yy) {
        for (int xx = std::max(x0, 0); xx < std::min(x0 + w, width); ++xx)
            bits_[static_cast<ptrdiff_t>(yy) * stride_ + xx] = rgb;
    }
}

// Bresenham from (x0, y0) up to, not including, (x1, y1).
void RasterCanvas::Segment(int x0, int y0, int x1, int y1)
{
    const uint32_t on = ToRgb(penColour_);
    const uint32_t off = ToRgb(brushColour_);
    const bool dotted = penStyle_ == PenStyle::Dot;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const int width = image_.width(), height = image_.height();
    auto inside = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
    if (!dotted && penWidth_ == 1 && inside(x0, y0) && inside(x1, y1)) {
        // The common case of a series: no clipping, no pattern, no stamp.
        // One loop per major axis, the minor step taken without a branch.
        uint32_t* p = bits_ + static_cast<ptrdiff_t>(y0) * stride_ + x0;
        const ptrdiff_t major = dx >= -dy ? sx : sy * stride_;
        const ptrdiff_t minor = dx >= -dy ? sy * stride_ : sx;
        const long a = dx >= -dy ? dx : -dy;  // steps along the major axis
        const long b = dx >= -dy ? -dy : dx;  // steps along the minor axis
        long err = 2 * b - a;
        for (long n = a; n > 0; --n) {
            *p = on;
            const long take = err >= 0 ? -1 : 0;  // all ones when the minor axis steps
            p += major + (minor & take);
            err += 2 * b - (2 * a & take);
        }
        return;
    }
    int err = dx + dy;
    long step = 0;
    while (x0 != x1 || y0 != y1) {
        Plot(x0, y0, dotted && (step & 1) ? off : on);
        ++step;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void RasterCanvas::TakePixels()
{
    bits_ = reinterpret_cast<uint32_t*>(image_.bits());
    stride_ = image_.bytesPerLine() / 4;
}

void RasterCanvas::LineTo(int x, int y)
{
    TakePixels();
    LineToNoFetch(x, y);
}

void RasterCanvas::PolylineTo(const Point* points, int n)
{
    TakePixels();
    for (int i = 0; i < n; ++i) {
        // A step that stays on its pixel paints nothing.
        if (points[i].x != pen_.x || points[i].y != pen_.y) LineToNoFetch(points[i].x, points[i].y);
    }
}

void RasterCanvas::LineToNoFetch(int x, int y)
{
    const Point from = pen_;
    pen_ = {x, y};
    const int w = image_.width(), h = image_.height();
    auto inside = [&](Point p) { return p.x >= -8 && p.x < w + 8 && p.y >= -8 && p.y < h + 8; };
    if (inside(from) && inside(pen_)) {
        Segment(from.x, from.y, x, y);
        return;
    }
    // A line from far outside: clip it to a margin around the picture
    // first (Liang-Barsky), so its length never costs more than the picture.
    double t0 = 0, t1 = 1;
    const double ddx = static_cast<double>(x) - from.x, ddy = static_cast<double>(y) - from.y;
    const double lo[2] = {-8.0, -8.0}, hi[2] = {w + 8.0, h + 8.0};
    const double p0[2] = {static_cast<double>(from.x), static_cast<double>(from.y)}, d[2] = {ddx, ddy};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (p0[axis] < lo[axis] || p0[axis] > hi[axis]) return;
            continue;
        }
        double ta = (lo[axis] - p0[axis]) / d[axis], tb = (hi[axis] - p0[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    const int ax = static_cast<int>(std::lround(from.x + t0 * ddx)), ay = static_cast<int>(std::lround(from.y + t0 * ddy));
    const int bx = static_cast<int>(std::lround(from.x + t1 * ddx)), by = static_cast<int>(std::lround(from.y + t1 * ddy));
    Segment(ax, ay, bx, by);
    if (t1 < 1) Plot(bx, by, ToRgb(penColour_));  // the clipped end is no line end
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
    painter.setRenderHint(QPainter::TextAntialiasing, false);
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

namespace {

void Prepare(QPainter& painter, TColor pen, int width, TColor brush)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen p{QColor::fromRgb(ToRgb(pen))};
    p.setWidth(width);
    painter.setPen(p);
    painter.setBrush(QColor::fromRgb(ToRgb(brush)));
}

}  // namespace

void RasterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainter painter(&image_);
    Prepare(painter, penColour_, penWidth_, brushColour_);
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void RasterCanvas::Polygon(const std::vector<Point>& points)
{
    QPolygon polygon;
    for (const Point& p : points) polygon << QPoint(p.x, p.y);
    QPainter painter(&image_);
    Prepare(painter, penColour_, penWidth_, brushColour_);
    painter.drawPolygon(polygon);
}

}  // namespace trevalon
