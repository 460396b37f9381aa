#include "platform/events.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace varnex {

void DoEvents() { QCoreApplication::processEvents(); }

void EndProgram() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Close every window, hidden ones included, so that each close handler runs: first
        // the child windows of MDI areas (closing their parent would only destroy them),
        // then the top-level windows. A handler may close or delete other windows, hence the
        // guarded lists.
        QList<QPointer<QMdiArea>> areas;
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            windows.append(w);
            for (QMdiArea* area : w->findChildren<QMdiArea*>()) areas.append(area);
        }
        for (const QPointer<QMdiArea>& area : areas)
            if (area) area->closeAllSubWindows();
        for (const QPointer<QWidget>& w : windows)
            if (w) w->close();
        // Let deleteLater() of closed windows run their destructors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // End here, without unwinding into the caller and without running static destructors
    // while the application object still lives.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace varnex
