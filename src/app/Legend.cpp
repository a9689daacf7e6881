/*
 * Adds keyboard use to a clickable picture: the arrow keys move slot_, the painted frame follows
 * it, and a choosing key emits pressed at its middle.
 */
#include "Legend.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace trevalon {

TLegend::TLegend(QWidget* parent) : TPicture(QImage(), parent) { setFocusPolicy(Qt::StrongFocus); }

void TLegend::paintEvent(QPaintEvent* event)
{
    TPicture::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // One less each way, as a one-pixel outline covers width + 1: slot 2 spans x 48 to 71.
    painter.drawRect(slot_ * kSlotWidth, 0, kSlotWidth - 1, height() - 1);
}

void TLegend::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: slot_ = std::max(slot_ - 1, 0); break;
    case Qt::Key_Right: slot_ = std::min(slot_ + 1, kSlots - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit pressed(Qt::LeftButton, slot_ * kSlotWidth + kSlotWidth / 2, height() / 2); break;
    default: TPicture::keyPressEvent(event); return;
    }
    update();
    event->accept();
}

}  // namespace trevalon
