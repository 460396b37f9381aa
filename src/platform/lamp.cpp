#include "platform/lamp.h"

#include <QPainter>

namespace varnex {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Lamp::SetBackColor(quint32 colour) {
    colour &= 0xFFFFFF;
    if (colour == backColor_) return;
    backColor_ = colour;
    update();
}

QSize Lamp::sizeHint() const { return {16, 16}; }

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Red sits in the low byte, blue in the high byte.
    const QColor fill(static_cast<int>(backColor_ & 0xFF), static_cast<int>((backColor_ >> 8) & 0xFF),
                      static_cast<int>((backColor_ >> 16) & 0xFF));
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::black, 1));
    const int side = qMin(width(), height()) - 2;
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

}  // namespace varnex
