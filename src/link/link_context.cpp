#include "link/link_context.h"

namespace varnex {

void WireLinkTimers(QTimer& timer1, QTimer& timeOut, AppState& state) {
    // Precise timers never fire early, so a wait of n ms lasts at least n ms.
    for (QTimer* timer : {&timer1, &timeOut}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    // A single-shot timer is already inactive when it reports; the stop() makes the disabling
    // explicit for a caller that switched single-shot off again.
    QObject::connect(&timer1, &QTimer::timeout, &timer1, [&timer1, &state] {
        timer1.stop();
        state.DelayElapsed = true;
    });
    QObject::connect(&timeOut, &QTimer::timeout, &timeOut, [&timeOut, &state] {
        timeOut.stop();
        state.TimeoutElapsed = true;
    });
}

}  // namespace varnex
