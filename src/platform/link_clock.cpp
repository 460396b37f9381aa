#include "platform/link_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>

namespace varnex {

namespace {

class SystemClock : public LinkClock {
public:
    Micros Now() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void SleepUntil(Micros until) override {
        const Micros left = until - Now();
        if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
    }

    void WaitForEvents(Micros until) override {
        // A timer bounds the wait in the dispatcher; without one the next event ends it (the
        // callers' own timers, input at the port). The dispatcher counts whole milliseconds:
        // the timer is set to those before `until`, and the rest of a millisecond is slept
        // once the events pending by then have run, so the wait never ends after `until`.
        std::unique_ptr<QTimer> wake;
        if (until != Forever) {
            const Micros left = until - Now();
            if (left < 1000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                SleepUntil(until);
                return;
            }
            wake = std::make_unique<QTimer>();
            wake->setSingleShot(true);
            wake->setTimerType(Qt::PreciseTimer);
            wake->start(static_cast<int>(qMin<Micros>(left / 1000, std::numeric_limits<int>::max())));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    TimerId StartTimer(Micros due, std::function<void()> handler) override {
        const TimerId id = ++lastId_;
        auto timer = std::make_unique<QTimer>();
        // Precise timers never fire early, so a wait of n ms lasts at least n ms.
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                         [this, id, handler = std::move(handler)] {
                             // The timer goes before the handler runs: the handler may start a
                             // new one or stop this one.
                             const auto it = timers_.find(id);
                             if (it == timers_.end()) return;
                             it->second.release()->deleteLater();
                             timers_.erase(it);
                             handler();
                         });
        timer->start(CeilMs(due - Now()));
        timers_.emplace(id, std::move(timer));
        return id;
    }

    void StopTimer(TimerId id) override { timers_.erase(id); }

private:
    TimerId lastId_ = 0;
    std::unordered_map<TimerId, std::unique_ptr<QTimer>> timers_;
};

}  // namespace

LinkClock& SystemLinkClock() {
    static SystemClock clock;
    return clock;
}

void LinkTimer::start() {
    stop();
    active_ = true;
    id_ = clock_.StartTimer(clock_.Now() + LinkClock::FromMs(interval_), [this] {
        active_ = false;
        id_ = 0;
        if (handler_) handler_();
    });
}

void LinkTimer::stop() {
    if (!active_) return;
    clock_.StopTimer(id_);
    active_ = false;
    id_ = 0;
}

}  // namespace varnex
