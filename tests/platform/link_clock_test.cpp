// The system clock the link runs on in the program: its timers are the main window's Timer1
// and TimeOut, so the 5 ms pause and the 200 ms QVX time-out are only as long as they make
// them. Only lower bounds are asserted; how much later a timer fires depends on the machine.

#include <gtest/gtest.h>

#include <QTimer>

#include "platform/link_clock.h"

namespace varnex {
namespace {

using Micros = LinkClock::Micros;

// Pumps events on the clock until `done` or a generous bound; false when the bound came first.
template <typename Done>
bool PumpUntil(LinkClock& clock, Done done) {
    const Micros bound = clock.Now() + LinkClock::FromMs(10000);
    while (!done()) {
        if (clock.Now() >= bound) return false;
        clock.WaitForEvents(bound);
    }
    return true;
}

// A timer on the system clock that notes when its handler runs.
struct WatchedTimer {
    WatchedTimer() {
        timer.setHandler([this] {
            ++fired;
            firedAt = clock.Now();
            EXPECT_FALSE(timer.isActive());
        });
    }
    // Lets events run for `micros` more, so a second firing would show.
    void Linger(Micros micros) {
        const Micros after = clock.Now() + micros;
        while (clock.Now() < after) clock.WaitForEvents(after);
    }
    LinkClock& clock = SystemLinkClock();
    LinkTimer timer{clock};
    int fired = 0;
    Micros firedAt = 0;
};

TEST(SystemLinkClock, ATimerFiresNotBeforeItsIntervalAndOnce) {
    for (const int interval : {1, 5, 20, 200}) {
        SCOPED_TRACE(interval);
        WatchedTimer w;
        w.timer.setInterval(interval);
        const Micros start = w.clock.Now();
        w.timer.start();
        EXPECT_TRUE(w.timer.isActive());
        ASSERT_TRUE(PumpUntil(w.clock, [&] { return w.fired > 0; }));
        EXPECT_GE(w.firedAt - start, LinkClock::FromMs(interval));
        // A one-shot timer: nothing more comes.
        w.Linger(LinkClock::FromMs(2 * interval));
        EXPECT_EQ(w.fired, 1);
    }
}

TEST(SystemLinkClock, AStoppedOrRestartedTimerKeepsToItsLastStart) {
    WatchedTimer w;
    w.timer.setInterval(1);
    w.timer.start();
    w.timer.stop();
    EXPECT_FALSE(w.timer.isActive());
    // A restart replaces the running timer: the handler runs once, for the second start.
    w.timer.setInterval(30);
    w.timer.start();
    const Micros restarted = w.clock.Now();
    w.timer.start();
    ASSERT_TRUE(PumpUntil(w.clock, [&] { return w.fired > 0; }));
    EXPECT_GE(w.firedAt - restarted, LinkClock::FromMs(30));
    w.Linger(LinkClock::FromMs(50));
    EXPECT_EQ(w.fired, 1);
}

TEST(SystemLinkClock, SleepingRunsNoTimerAndLastsItsTime) {
    WatchedTimer w;
    w.timer.setInterval(0);
    w.timer.start();
    bool otherEvent = false;
    QTimer::singleShot(0, [&] { otherEvent = true; });

    const Micros until = w.clock.Now() + 3000;
    w.clock.SleepUntil(until);
    EXPECT_GE(w.clock.Now(), until);
    EXPECT_EQ(w.fired, 0);
    EXPECT_FALSE(otherEvent);

    ASSERT_TRUE(PumpUntil(w.clock, [&] { return w.fired > 0 && otherEvent; }));
}

}  // namespace
}  // namespace varnex
