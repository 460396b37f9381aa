// Draws the program's icon, a measuring device with a pointer instrument and two lamps, as PNG
// files: varnex-monitor-<n>.png in FOLDER for each SIZE given. Run by the build; the program's
// resources and the installed icons are these files.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

const QColor kOutline(0x1e, 0x28, 0x32);

// A point on the dial: `degrees` counted anticlockwise from the right, as on a unit circle.
QPointF OnDial(QPointF centre, double radius, double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// All in a 256-unit square. Small sizes leave out the fine parts and draw the rest bolder, so
// the instrument stays readable at 16 pixels.
void Draw(QPainter& p, int size) {
    const bool fine = size >= 48;
    const double unit = size / 256.0;
    // A stroke of `width` units, never thinner than `minimum` pixels.
    auto pen = [unit](const QColor& colour, double width, double minimum) {
        QPen result(colour, std::max(width, minimum / unit));
        result.setCapStyle(Qt::RoundCap);
        return result;
    };
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(unit, unit);

    // The housing.
    QLinearGradient body(0, 16, 0, 240);
    body.setColorAt(0, QColor(0x55, 0x6b, 0x80));
    body.setColorAt(1, QColor(0x2c, 0x3a, 0x48));
    p.setPen(pen(kOutline, 6, 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 30, 30);

    // The instrument's window with its scale.
    const QRectF window = fine ? QRectF(36, 36, 184, 120) : QRectF(30, 30, 196, 132);
    p.setPen(pen(kOutline, 5, 1));
    p.setBrush(QColor(0xf4, 0xf0, 0xdc));
    p.drawRoundedRect(window, 12, 12);

    const QPointF centre(128, window.bottom() - 14);
    const double radius = fine ? 90 : 96;
    const auto arc = [&](double from, double to, const QPen& stroke) {
        QPainterPath path;
        path.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from);
        path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from, to - from);
        p.strokePath(path, stroke);
    };
    p.setBrush(Qt::NoBrush);
    arc(35, 145, pen(QColor(0x2b, 0x2b, 0x2b), 5, fine ? 1 : 1.5));
    if (fine) {
        // The low end of the scale, where the insulation is too poor.
        arc(145, 120, pen(QColor(0xd6, 0x28, 0x28), 12, 2));
        for (int i = 0; i <= 4; ++i) {
            const double a = 35 + i * 27.5;
            p.setPen(pen(QColor(0x2b, 0x2b, 0x2b), 5, 1));
            p.drawLine(OnDial(centre, radius - 16, a), OnDial(centre, radius, a));
        }
    }

    // The pointer, well inside the good part of the scale.
    p.setPen(pen(QColor(0xb0, 0x10, 0x10), fine ? 7 : 16, 1.5));
    p.drawLine(centre, OnDial(centre, radius - (fine ? 8 : 18), 62));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(centre, fine ? 11 : 18, fine ? 11 : 18);

    // Two lamps: operation (lit, green) and alarm (dark red).
    const double lampY = fine ? 200 : 206;
    const double lampRadius = fine ? 20 : 26;
    const struct {
        double x;
        QColor light;
        QColor dark;
    } lamps[] = {
        {fine ? 86.0 : 78.0, QColor(0x8d, 0xf5, 0x8a), QColor(0x1c, 0x9a, 0x2e)},
        {fine ? 170.0 : 178.0, QColor(0x9a, 0x3b, 0x3b), QColor(0x5a, 0x14, 0x14)},
    };
    for (const auto& lamp : lamps) {
        QRadialGradient glow(QPointF(lamp.x - lampRadius / 3, lampY - lampRadius / 3), lampRadius * 1.3);
        glow.setColorAt(0, lamp.light);
        glow.setColorAt(1, lamp.dark);
        p.setPen(pen(kOutline, 4, 1));
        p.setBrush(glow);
        p.drawEllipse(QPointF(lamp.x, lampY), lampRadius, lampRadius);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "no size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Draw(painter, size);
        painter.end();
        const QString file = folder.filePath(QStringLiteral("varnex-monitor-%1.png").arg(size));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
