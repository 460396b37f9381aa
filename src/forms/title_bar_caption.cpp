#include "forms/title_bar_caption.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>

namespace varnex {

namespace {

// A paint device that draws nothing and keeps the texts painted on it.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(const QWidget* like) : like_(like) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    // The texts painted, one for each pass.
    QStringList texts() const {
        QStringList all = engine_.runs;
        all.removeAll(QString());
        return all;
    }

protected:
    // The metrics of the widget it stands in for, so fonts resolve to the same sizes.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return like_->width();
        case PdmHeight: return like_->height();
        case PdmWidthMM: return like_->widthMM();
        case PdmHeightMM: return like_->heightMM();
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX: return like_->logicalDpiX();
        case PdmDpiY: return like_->logicalDpiY();
        case PdmPhysicalDpiX: return like_->physicalDpiX();
        case PdmPhysicalDpiY: return like_->physicalDpiY();
        case PdmDevicePixelRatio: return qRound(like_->devicePixelRatioF());
        case PdmDevicePixelRatioScaled:
            return qRound(like_->devicePixelRatioF() * QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        // A style may paint the caption more than once (a shadow, then the text); each pass
        // comes with a pen of its own.
        void updateState(const QPaintEngineState&) override {
            if (!runs.isEmpty() && !runs.last().isEmpty()) runs.append(QString());
        }
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            if (runs.isEmpty()) runs.append(QString());
            runs.last() += item.text();
        }
        Type type() const override { return User; }

        QStringList runs;
    };

    const QWidget* like_;
    mutable Engine engine_;
};

}  // namespace

QString TitleBarShownCaption(QMdiSubWindow* sub) {
    TextRecorder recorder(sub);
    // The sub-window's own painting (frame and title bar), without the contents.
    sub->render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QStringList texts = recorder.texts();
    return texts.isEmpty() ? QString() : texts.last();
}

bool TitleBarShowsWholeCaption(QMdiSubWindow* sub) {
    return sub->windowTitle().isEmpty() || TitleBarShownCaption(sub) == sub->windowTitle();
}

void WidenForCaption(QMdiSubWindow* sub) {
    if (TitleBarShowsWholeCaption(sub)) return;
    // Some width between the present one and one with room for the caption twice over shows
    // it whole; find the smallest.
    const int height = sub->height();
    int cut = sub->width();
    int whole = cut + 2 * QFontMetrics(sub->font()).horizontalAdvance(sub->windowTitle()) + 200;
    sub->resize(whole, height);
    if (!TitleBarShowsWholeCaption(sub)) {
        // A style that paints its caption some other way: nothing to go by.
        sub->resize(cut, height);
        return;
    }
    while (whole - cut > 1) {
        const int middle = cut + (whole - cut) / 2;
        sub->resize(middle, height);
        (TitleBarShowsWholeCaption(sub) ? whole : cut) = middle;
    }
    sub->resize(whole, height);
}

}  // namespace varnex
