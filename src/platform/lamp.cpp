/*
 * Draws a round lamp centred in a fixed-size widget and requests a repaint when its colour
 * changes.
 */
#include "platform/lamp.h"

#include <QPainter>

namespace varnex {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Lamp::SetBackColor(quint32 colour) {
    // Masking comes before the comparison, so a difference in the top byte alone causes no
    // repaint.
    colour &= 0xFFFFFF;
    if (colour == backColor_) return;
    backColor_ = colour;
    update();
}

QSize Lamp::sizeHint() const { return {16, 16}; }

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ColourValueToQColor(backColor_));
    painter.setPen(QPen(Qt::black, 1));
    // The margin keeps the outline inside the widget: 16 by 16 gives a circle 14 wide, starting at
    // 1.
    const int side = qMin(width(), height()) - 2;
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

}  // namespace varnex
