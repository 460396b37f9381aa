#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "forms/child_form.h"
#include "forms/title_bar_caption.h"

namespace varnex::test {

// The scroll area below `window` whose contents hold `w`, or nullptr.
inline QScrollArea* ScrollAreaOf(const QWidget* w, const QWidget* window) {
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
    return nullptr;
}

// The labels, buttons and frames of a window that show text.
inline QList<QWidget*> TextWidgets(QWidget* window) {
    QList<QWidget*> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // the title bar's own
        texts.append(w);
    }
    return texts;
}

// Whether a window shows all of its text as it opens: every label, button and frame caption
// at least as large as its text needs, none of them over another, each inside the window (or
// inside the contents of its scroll area), and the caption in the title bar not cut. For
// every dialog and working window:
//
//     ExpectShowsAllText(form->subWindow());
inline void ExpectShowsAllText(QWidget* window) {
    ASSERT_NE(window, nullptr);
    QList<QWidget*> texts;
    for (QWidget* w : TextWidgets(window)) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QSize hint = w->sizeHint();
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width()));
        } else {
            EXPECT_GE(w->width(), hint.width());
        }
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        texts.append(w);
    }
    // No two of them overlap (a label inside a frame is no overlap with the frame). What a
    // scroll area holds is seen only through its viewport, wherever it is scrolled to.
    const auto placed = [window](QWidget* w, bool clipped) {
        QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (QScrollArea* area = ScrollAreaOf(w, window); area && clipped)
            r &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
        return r;
    };
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i];
            QWidget* b = texts[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const bool apart = ScrollAreaOf(a, window) != ScrollAreaOf(b, window);
            const QRect ra = placed(a, apart);
            const QRect rb = placed(b, apart);
            EXPECT_FALSE(ra.intersects(rb)) << a->objectName().toStdString() << " over "
                                            << b->objectName().toStdString();
        }
    }
    // Inside the window's own area, or inside the contents it scrolls.
    for (QWidget* w : texts) {
        QWidget* within = window;
        if (QScrollArea* area = ScrollAreaOf(w, window)) within = area->widget();
        const QRect r(w->mapTo(within, QPoint(0, 0)), w->size());
        EXPECT_TRUE(within->rect().contains(r)) << w->objectName().toStdString() << " cut off";
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        EXPECT_EQ(TitleBarShownCaption(sub).toStdString(), sub->windowTitle().toStdString()) << "caption cut";
    }
}

// Whether everything in a child window can be reached without scrolling its MDI area: the
// window stands whole in the area, its push buttons are in sight, and every other text is in
// sight or in a scroll area that scrolls it only up and down and can bring it into sight.
inline void ExpectEverythingReachable(QMdiSubWindow* sub) {
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->mdiArea(), nullptr);
    const QRect area = sub->mdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(sub->geometry())) << "the window at " << sub->x() << "," << sub->y() << " "
                                                 << sub->width() << "x" << sub->height() << " in an area of "
                                                 << area.width() << "x" << area.height();
    for (QWidget* w : TextWidgets(sub)) {
        SCOPED_TRACE(w->objectName().toStdString());
        QScrollArea* scroll = ScrollAreaOf(w, sub);
        if (qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(scroll, nullptr) << "a button that scrolls out of sight";
        }
        if (!scroll) {
            EXPECT_TRUE(sub->rect().contains(QRect(w->mapTo(sub, QPoint(0, 0)), w->size())));
            continue;
        }
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "sideways scrolling";
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        scroll->ensureWidgetVisible(w, 0, 0);
        EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size())))
            << "not brought into sight";
    }
}

}  // namespace varnex::test
