#pragma once

#include <QColor>
#include <QWidget>

namespace varnex {

// A 24-bit colour value with red in the low byte and blue in the high byte, as a QColor.
inline QColor ColourValueToQColor(quint32 colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A round lamp. BackColor is a 24-bit colour value with red in the low byte (0x0000FF is red,
// 0xFF0000 blue), as the lamp colours of the device records are given.
class Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent = nullptr);

    quint32 BackColor() const { return backColor_; }
    void SetBackColor(quint32 colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 backColor_ = 0xC0C0C0;  // grey: no state known yet
};

}  // namespace varnex
