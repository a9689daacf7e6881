/*
 * Draws lines, shapes and text through a borrowed QPainter, holding line segments back so that
 * connected ones are stroked as one path, with joined corners and an unbroken dash pattern.
 * Segment clips each line and adds it to the pending polylines, and DrawPending strokes them with
 * the current pen. Pen changes and the other drawing calls therefore draw the pending lines first,
 * which keeps both their look and the painting order. The painter must stay active until the last
 * Flush or the destructor, which draws what is left.
 */
#include "PainterCanvas.h"

#include "graph/Raster.h"
#include "toolkit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace trevalon {

namespace {

// The part of the segment a → b within box (Liang–Barsky); false when none
// is. Far ends in doubles lose only bits far below a pixel at the box.
bool ClipSegment(const QRectF& box, QPointF& a, QPointF& b)
{
    // The visible part runs from t0 to t1 along the segment, and each of the four edges can only
    // narrow it. With a box from 0 to 10 both ways, (-5, 5) to (15, 5) gives t0 = 5/20 = 0.25 and
    // t1 = 15/20 = 0.75, so the ends become (0, 5) and (10, 5).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is wholly inside or outside it, and there is nothing
        // to divide by. A segment of no length passes here four times and is kept if its point is
        // in the box.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both ends are computed from the original start, which the next line may overwrite.
    const QPointF from = a;
    if (t0 > 0) a = QPointF(from.x() + t0 * dx, from.y() + t0 * dy);
    if (t1 < 1) b = QPointF(from.x() + t1 * dx, from.y() + t1 * dy);
    return true;
}

QColor Colour(TColor c) { return ToQColor(c); }

// A dotted or dashed pen: the raster's pattern (in pixels at width 1),
// its lengths growing with the pen's width; a subpath starts it anew.
QPen Patterned(const QColor& colour, double width, PenStyle style)
{
    // Qt counts dash lengths in pen widths, so a pattern of 1 on, 1 off at width 3 draws 3 pixels
    // on and 3 off.
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    if (style == PenStyle::Dash) {
        pen.setDashPattern({double(Raster::kDashOn), double(Raster::kDashOff)});
    } else {
        pen.setDashPattern({1.0, 1.0});
    }
    return pen;
}

}  // namespace

TPainterCanvas::TPainterCanvas(QPainter& painter, int width, int height, const QFont& font)
    : painter_(painter), width_(width), height_(height), font_(font)
{
}

TPainterCanvas::~TPainterCanvas() { Flush(); }

void TPainterCanvas::Flush() { DrawPending(); }

void TPainterCanvas::SetPenColor(TColor colour)
{
    // Pending lines were added under the old colour and have to be drawn with it. Setting the same
    // colour again does not split a polyline.
    if (colour != penColour_) DrawPending();
    penColour_ = colour;
}

void TPainterCanvas::SetPenWidth(int width)
{
    // Qt takes width 0 as a hairline that ignores scaling, so 1 is the least.
    width = std::max(width, 1);
    if (width != penWidth_) DrawPending();
    penWidth_ = width;
}

void TPainterCanvas::SetPenStyle(PenStyle style)
{
    if (style != penStyle_) DrawPending();
    penStyle_ = style;
}

void TPainterCanvas::SetBrushColor(TColor colour)
{
    // A dotted line's gaps are of the brush.
    if (colour != brushColour_ && penStyle_ != PenStyle::Solid) DrawPending();
    brushColour_ = colour;
}

void TPainterCanvas::SetLineClip(int left, int top, int right, int bottom)
{
    // Only Segment uses the clip, and it does so as a line is added; pending lines keep the clip
    // they were added under, and fills, text and shapes are not cut.
    clipped_ = true;
    clip_ = QRectF(QPointF(left, top), QPointF(right, bottom));
}

void TPainterCanvas::ClearLineClip() { clipped_ = false; }

void TPainterCanvas::MoveTo(Coord x, Coord y) { pen_ = {x, y}; }

void TPainterCanvas::Segment(Coord x, Coord y)
{
    QPointF a(static_cast<double>(pen_.x), static_cast<double>(pen_.y));
    QPointF b(static_cast<double>(x), static_cast<double>(y));
    // The segment continues the last polyline only if that ends at the pen. After a MoveTo
    // elsewhere, or a line cut short by the clip, a new one begins.
    const bool fromPen = !pending_.empty() && pending_.back().last() == a;
    // The pen moves even when the segment is clipped away, so the next line starts from the right
    // place.
    pen_ = {x, y};
    // Unclipped, lines may leave the picture by a few of its sizes: enough
    // for any pen, little enough for any viewer.
    const double margin = 4.0 * std::max(width_, height_) + 16;
    // For a 600 × 400 picture the margin is 4 × 600 + 16 = 2416, so x may run from -2416 to 3016.
    const QRectF box = clipped_ ? clip_ : QRectF(-margin, -margin, width_ + 2 * margin, height_ + 2 * margin);
    const QPointF start = a;
    if (!ClipSegment(box, a, b)) return;
    if (fromPen && a == start) {
        pending_.back() << b;
    } else {
        pending_.push_back(QPolygonF{a, b});
    }
    // A polyline goes down in pieces: a viewer draws a path of a million
    // points as slowly as a million paths.
    if (++pendingPoints_ >= 65536) DrawPending();
}

void TPainterCanvas::LineTo(Coord x, Coord y) { Segment(x, y); }

void TPainterCanvas::PolylineTo(const Point* points, int n)
{
    // The first point is joined to the current pen position, so a separate curve needs a MoveTo
    // before it.
    for (int i = 0; i < n; ++i) Segment(points[i].x, points[i].y);
}

void TPainterCanvas::PolylineTo(const int* xs, const int* ys, int n)
{
    for (int i = 0; i < n; ++i) Segment(xs[i], ys[i]);
}

void TPainterCanvas::DrawPending()
{
    if (pending_.empty()) return;
    QPainterPath path;
    // Each polyline becomes a subpath of its own, so no line is drawn across the gaps between
    // them.
    for (const QPolygonF& line : pending_) path.addPolygon(line);
    pending_.clear();
    pendingPoints_ = 0;
    const double w = penWidth_;
    painter_.save();
    painter_.setBrush(Qt::NoBrush);
    switch (penStyle_) {
    case PenStyle::Solid: painter_.setPen(QPen(Colour(penColour_), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); break;
    case PenStyle::Dot: {
        // One pixel on, one off, the gaps in the brush colour.
        painter_.setPen(QPen(Colour(brushColour_), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter_.drawPath(path);
        // The dots go over the solid line just drawn, by the drawPath shared with the other styles
        // after the switch.
        painter_.setPen(Patterned(Colour(penColour_), w, PenStyle::Dot));
        break;
    }
    case PenStyle::Dash: painter_.setPen(Patterned(Colour(penColour_), w, PenStyle::Dash)); break;
    }
    painter_.drawPath(path);
    painter_.restore();
}

void TPainterCanvas::FillRect(int left, int top, int right, int bottom)
{
    DrawPending();
    // Right and bottom are exclusive: (2, 3, 5, 7) fills 3 × 4 pixels, and an empty or reversed
    // rectangle fills nothing.
    if (right <= left || bottom <= top) return;
    painter_.fillRect(QRectF(left, top, right - left, bottom - top), Colour(brushColour_));
}

void TPainterCanvas::TextOut(int x, int y, const std::string& text)
{
    DrawPending();
    const QString s = QString::fromStdString(text);
    // Measured for the painter's own device, whose resolution may differ from the screen's.
    const QFontMetricsF metrics(font_, painter_.device());
    painter_.fillRect(QRectF(x, y, metrics.horizontalAdvance(s), metrics.height()), Colour(brushColour_));
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(Colour(fontColour_));
    // y is the top of the text, while drawText wants the baseline, which lies one ascent lower.
    painter_.drawText(QPointF(x, y + metrics.ascent()), s);
    painter_.restore();
}

int TPainterCanvas::TextWidth(const std::string& text)
{
    // Rounded up, so that a width of 41.2 is reported as 42 and the text fits the room kept for
    // it.
    return static_cast<int>(std::ceil(QFontMetricsF(font_, painter_.device()).horizontalAdvance(QString::fromStdString(text))));
}

int TPainterCanvas::TextHeight(const std::string&)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font_, painter_.device()).height()));
}

void TPainterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    DrawPending();
    painter_.save();
    painter_.setPen(penStyle_ == PenStyle::Solid ? QPen(Colour(penColour_), penWidth_)
                                                 : Patterned(Colour(penColour_), penWidth_, penStyle_));
    painter_.setBrush(Colour(brushColour_));
    painter_.drawEllipse(QRectF(left, top, right - left, bottom - top));
    painter_.restore();
}

void TPainterCanvas::Polygon(const std::vector<Point>& points)
{
    DrawPending();
    QPolygonF shape;
    for (const Point& p : points) shape << QPointF(static_cast<double>(p.x), static_cast<double>(p.y));
    painter_.save();
    // The outline is solid whatever the pen style, and drawPolygon closes it from the last point
    // to the first.
    painter_.setPen(QPen(Colour(penColour_), penWidth_));
    painter_.setBrush(Colour(brushColour_));
    painter_.drawPolygon(shape);
    painter_.restore();
}

}  // namespace trevalon
