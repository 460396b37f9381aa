#include "forms/window_fit.h"

#include <QEvent>
#include <QResizeEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace varnex {

ContentsScrollArea::ContentsScrollArea(QWidget* parent) : QScrollArea(parent) { setWidgetResizable(true); }

QSize ContentsScrollArea::sizeHint() const {
    const QWidget* contents = widget();
    if (!contents) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return contents->sizeHint() + QSize(frame, frame);
}

bool ContentsScrollArea::hasHeightForWidth() const {
    const QWidget* contents = widget();
    return contents && contents->hasHeightForWidth();
}

int ContentsScrollArea::heightForWidth(int width) const {
    const QWidget* contents = widget();
    if (!contents) return QScrollArea::heightForWidth(width);
    const int frame = 2 * frameWidth();
    const int inner = width - frame;
    int height = contents->heightForWidth(inner);
    if (height < 0) height = contents->sizeHint().height();
    // Narrower than the contents can be: they scroll sideways too, below a scroll bar.
    if (inner < contents->minimumSizeHint().width()) height += horizontalScrollBar()->sizeHint().height();
    return height + frame;
}

bool ContentsScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        ChooseVerticalBar();
    }
    return QScrollArea::eventFilter(watched, event);
}

void ContentsScrollArea::resizeEvent(QResizeEvent* event) {
    ChooseVerticalBar();
    QScrollArea::resizeEvent(event);
}

void ContentsScrollArea::ChooseVerticalBar() {
    const QWidget* contents = widget();
    if (!contents) return;
    QSize full = contentsRect().size();
    // Narrower than the contents can be: a horizontal bar takes part of the height.
    if (contents->minimumSizeHint().width() > full.width())
        full.rheight() -= horizontalScrollBar()->sizeHint().height();
    const int needed = contents->hasHeightForWidth() ? contents->heightForWidth(full.width())
                                                      : contents->sizeHint().height();
    setVerticalScrollBarPolicy(needed > full.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

namespace {

void InvalidateAll(QLayoutItem* item) {
    item->invalidate();
    if (QLayout* layout = item->layout())
        for (int i = 0; QLayoutItem* child = layout->itemAt(i); ++i) InvalidateAll(child);
}

}  // namespace

void RefreshSizeHints(QWidget* window) {
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.append(window);
    // Each widget's hint as its layout holds it, then every layout's own record of the hints.
    for (QWidget* w : widgets) w->updateGeometry();
    for (QWidget* w : widgets)
        if (QLayout* layout = w->layout()) InvalidateAll(layout);
}

QSize SizeWithinRoom(const QWidget& window, QSize room) {
    const QSize size = window.size();
    if (size.width() <= room.width() && size.height() <= room.height()) return size;
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const int widest = std::max(least.width(), std::min(size.width(), room.width()));
    if (!window.hasHeightForWidth())
        return {widest, std::max(least.height(), std::min(size.height(), room.height()))};

    // Too low for the room: the contents scroll beside a vertical bar, which takes its width
    // (the window grows by it, where the room allows).
    int bar = 0;
    int wide = widest;
    int needed = window.heightForWidth(wide);
    if (needed > room.height()) {
        bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
        wide = std::max(least.width(), std::min(size.width() + bar, room.width()));
        needed = window.heightForWidth(std::max(0, wide - bar));
    }
    const auto heightAt = [&](int width) { return window.heightForWidth(std::max(0, width - bar)); };
    // The height never grows with the width: the narrowest width that is as low, by halving.
    int narrow = least.width();
    while (narrow < wide) {
        const int middle = narrow + (wide - narrow) / 2;
        if (heightAt(middle) <= needed)
            wide = middle;
        else
            narrow = middle + 1;
    }
    return {wide, std::max(least.height(), std::min(needed, room.height()))};
}

}  // namespace varnex
