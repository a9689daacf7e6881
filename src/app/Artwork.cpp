/*
 * Paints three pictures with QPainter, each into a new QImage returned by value, so no image file
 * is read and no state is kept between calls. The logo and the icon start transparent, which keeps
 * the pixels outside their rounded corners see-through. The legend is opaque and takes its colours
 * from the caller.
 */
#include "Artwork.h"

#include "toolkit/Fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace trevalon {

QImage LogoPicture()
{
    QImage image(153, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, 40);
    band.setColorAt(0, QColor(0, 110, 120));
    band.setColorAt(1, QColor(0, 60, 90));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, 152, 39), 6, 6);
    p.fillPath(shape, band);
    // A small trace, the tool's subject, behind the name.
    p.setPen(QPen(QColor(120, 230, 200, 150), 1.5));
    QPainterPath trace;
    trace.moveTo(6, 30);
    // Every third point rises 6 pixels, as to y 24 at x 14; the points at x 102 and 106 lie at y
    // 20, a taller bump.
    for (int x = 6; x <= 146; x += 4) trace.lineTo(x, 30 - 6 * ((x / 4) % 3 == 0 ? 1 : 0) - (x > 100 && x < 108 ? 10 : 0));
    p.drawPath(trace);
    QFont font = PixelFont(kPGothic, 22, true);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(font);
    p.setPen(QColor(0, 30, 40));
    // The dark text goes first, one pixel right and down, so that the light text drawn over it
    // leaves a shadow showing.
    p.drawText(QRect(1, 1, 153, 32), Qt::AlignCenter, "TREVALON");
    p.setPen(QColor(235, 255, 245));
    p.drawText(QRect(0, 0, 153, 32), Qt::AlignCenter, "TREVALON");
    return image;
}

QImage ProgramIconPicture()
{
    QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 90, 110));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 39, 39), 7, 7);
    p.setPen(QPen(QColor(185, 255, 220), 1));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(6, 6 + 9.5 * i), QPointF(35, 6 + 9.5 * i));
        p.drawLine(QPointF(6 + 7.25 * i, 6), QPointF(6 + 7.25 * i, 35));
    }
    p.setPen(QPen(QColor(255, 80, 60), 2.5));
    p.drawPolyline(QPolygonF({QPointF(6, 30), QPointF(13, 22), QPointF(19, 25), QPointF(25, 12), QPointF(35, 9)}));
    return image;
}

QImage LegendPicture(const std::array<TColor, 10>& colours)
{
    // Needs no first fill: ten boxes of 24 pixels cover the whole 240.
    QImage image(240, 24, QImage::Format_RGB32);
    QPainter p(&image);
    for (int i = 0; i < 10; ++i) p.fillRect(24 * i, 0, 24, 24, ToQColor(colours[static_cast<size_t>(i)]));
    return image;
}

}  // namespace trevalon
