/*
 * Draws texts, ellipses and polygon fills into a QImage through QPainter, and hands out the same
 * pixels as a raw surface for direct writing. Each QPainter lives for one call only, so painting
 * and direct writes take turns on the one image. Graph controls get these canvases from a shared
 * support object, which also reports scale errors and then asks the program to quit.
 */
#include "RasterCanvas.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <algorithm>

namespace trevalon {

// A QImage with a side of 0 is null and cannot be painted on, so each side is at least 1: 0 × 50
// becomes 1 × 50.
RasterCanvas::RasterCanvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), font_(CanvasFont())
{
    image_.fill(0xFFFFFFFFu);
}

Raster::Surface RasterCanvas::Pixels()
{
    // The last value is the row stride in pixels, at 4 bytes each. bits() first detaches the image
    // from any copy sharing its data, so writes do not reach that copy.
    return {reinterpret_cast<uint32_t*>(image_.bits()), image_.width(), image_.height(), image_.bytesPerLine() / 4};
}

TColor RasterCanvas::Pixel(int x, int y) const { return FromRgb(image_.pixel(x, y)); }

void RasterCanvas::TextOut(int x, int y, const std::string& text)
{
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(font_);
    // Here y is the top of the text, but drawText takes the baseline, hence the ascent added
    // there.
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

int RasterCanvas::TextHeight(const std::string&) { return QFontMetrics(font_).height(); }

void RasterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen{QColor::fromRgb(ToRgb(PenColor()))};
    pen.setWidth(PenWidth());
    if (GetPenStyle() == PenStyle::Dot) {
        // One pixel on, one off, the gaps in the brush colour as on lines.
        pen.setDashPattern({1, 1});
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor::fromRgb(ToRgb(BrushColor())));
    } else if (GetPenStyle() == PenStyle::Dash) {
        pen.setDashPattern({kDashOn, kDashOff});
    }
    painter.setPen(pen);
    painter.setBrush(QColor::fromRgb(ToRgb(BrushColor())));
    // right and bottom are exclusive, while a QRect made of two points includes both: 10 to 20
    // gives the corners 10 and 19.
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void RasterCanvas::FillPolygon(const std::vector<Point>& points)
{
    // Keeps the casts to int in range. Each axis is clamped by itself, so an edge to a point
    // beyond the limit changes its slope.
    constexpr Coord kQtRange = Coord{1} << 30;
    QPolygon polygon;
    for (const Point& p : points)
        polygon << QPoint(static_cast<int>(std::clamp(p.x, -kQtRange, kQtRange)),
                          static_cast<int>(std::clamp(p.y, -kQtRange, kQtRange)));
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(ToRgb(BrushColor())));
    painter.drawPolygon(polygon);
}

namespace {

// Pictures over QImages; errors in the dialogs' boxes.
class ToolkitGraphSupport : public IGraphSupport {
public:
    std::unique_ptr<PictureCanvas> Picture(int width, int height) override
    {
        return std::make_unique<RasterCanvas>(width, height);
    }
    void ScaleError(QWidget* graph, const std::string& text, const std::string& caption, bool warning) override
    {
        if (warning) {
            Dialogs().Warning(graph, QString::fromStdString(text), QString::fromStdString(caption));
        } else {
            Dialogs().Message(graph, QString::fromStdString(text), QString::fromStdString(caption));
        }
        RequestQuit();
    }
};

}  // namespace

IGraphSupport& GraphSupport()
{
    // Built on the first call; every caller shares it.
    static ToolkitGraphSupport support;
    return support;
}

}  // namespace trevalon
