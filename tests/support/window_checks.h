#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QWidget>

#include "forms/child_form.h"
#include "forms/title_bar_caption.h"

namespace varnex::test {

// Whether a window shows all of its text as it opens: every label, button and frame caption
// at least as large as its text needs, none of them over another, and the caption in the
// title bar not cut. For every dialog and working window:
//
//     ExpectShowsAllText(form->subWindow());
inline void ExpectShowsAllText(QWidget* window) {
    ASSERT_NE(window, nullptr);
    QList<QWidget*> texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // the title bar's own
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
    // No two of them overlap (a label inside a frame is no overlap with the frame).
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i];
            QWidget* b = texts[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_FALSE(ra.intersects(rb)) << a->objectName().toStdString() << " over "
                                            << b->objectName().toStdString();
        }
    }
    // Inside the window's own area.
    for (QWidget* w : texts) {
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(r)) << w->objectName().toStdString() << " cut off";
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        EXPECT_EQ(TitleBarShownCaption(sub).toStdString(), sub->windowTitle().toStdString()) << "caption cut";
    }
}

}  // namespace varnex::test
