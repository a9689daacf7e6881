/*
 * Paints the button from the outside in and turns left mouse presses into clicks. The outer bevel
 * doubles as the pressed state: a press lowers it, a release raises it, and each change asks for a
 * repaint that shows it.
 */
#include "TkBtn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace trevalon {

namespace {

// width one-pixel outlines, top and left in one colour, bottom and right in
// the other, each inside the last; r shrinks by width.
void Frame3D(QPainter& painter, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width)
{
    // Each pass draws on the edge of r and then shrinks it, so the caller is left with the space
    // inside: 75 × 25 at width 1 becomes 73 × 23.
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.setPen(bottomRight);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

TTkBtn::TTkBtn(QWidget* parent) : QWidget(parent), Color(this, QApplication::palette().color(QPalette::Button))
{
    resize(75, 25);
}

void TTkBtn::Set_Picture(const QImage& picture)
{
    // A deep copy, so later writes to the caller's pixels don't show here, even where its QImage
    // only wraps a buffer.
    picture_ = picture.copy();
    update();
}

void TTkBtn::SetBevelOuter(Bevel bevel)
{
    outer_ = bevel;
    update();
}

void TTkBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    const bool plain = picture_.isNull();
    if (plain) {
        painter.fillRect(r, Color.value());
    } else {
        painter.drawImage(r, picture_);
    }
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::Raised) Frame3D(painter, r, light, shadow, BevelWidth.value());
        if (kind == Bevel::Lowered) Frame3D(painter, r, shadow, light, BevelWidth.value());
    };
    bevel(outer_);
    Frame3D(painter, r, Color.value(), Color.value(), borderWidth_);
    bevel(inner_);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBackgroundMode(Qt::TransparentMode);
    const int h = painter.fontMetrics().height();  // height of "W"
    // QRect's bottom() is the last row inside, hence the + 1: rows 1 to 23 with h = 15 give (1 +
    // 23 + 1 − 15) / 2 = 5.
    const int top = (r.top() + r.bottom() + 1 - h) / 2;
    const QRect text(r.left(), top, r.width(), h);
    painter.drawText(text,
                     static_cast<int>(Alignment.value()) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
                     Caption.value());
}

void TTkBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) SetBevelOuter(Bevel::Lowered);
}

void TTkBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    SetBevelOuter(Bevel::Raised);
    // Qt sends the release to the widget that took the press, so it may lie outside; the button
    // then rises without a click.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace trevalon
