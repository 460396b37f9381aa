#pragma once

#include <QtGlobal>
#include <functional>
#include <limits>

namespace varnex {

// The time the link layers wait on: the reply time-outs, the silence before a Modbus request,
// the wait for a request to leave the port, and the two timers of the main window. Every
// serial port names its clock (SerialPort::Clock): production ports run on the system clock,
// where waits block in the operating system; a test port brings a clock of its own, on which a
// wait costs no real time and a time-out can be asserted to the microsecond.
class LinkClock {
public:
    using Micros = qint64;
    static constexpr Micros Forever = std::numeric_limits<Micros>::max();

    virtual ~LinkClock() = default;

    // Monotonic time: never jumps, never wraps (a wait across midnight ends on time).
    virtual Micros Now() = 0;
    // Returns at `until` without running events (the Modbus exchange pumps none).
    virtual void SleepUntil(Micros until) = 0;
    // Runs the pending events, and when there were none blocks until the next one arrives (a
    // timer, input at the serial port, a click) or until `until`. May return earlier than
    // `until`: callers loop on their own condition.
    virtual void WaitForEvents(Micros until = Forever) = 0;

    // A one-shot timer whose handler runs from the event pump at `due` or later, as a timer
    // event does; a handler never runs inside SleepUntil.
    using TimerId = quint64;
    virtual TimerId StartTimer(Micros due, std::function<void()> handler) = 0;
    virtual void StopTimer(TimerId id) = 0;

    static Micros FromMs(qint64 milliseconds) { return milliseconds * 1000; }
    // Whole milliseconds covering `micros` (rounded up, never negative): waits in milliseconds
    // never end before their time.
    static int CeilMs(Micros micros) {
        if (micros <= 0) return 0;
        const Micros ms = (micros + 999) / 1000;
        return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(ms);
    }
};

// The steady system clock; timers and waits through Qt's event dispatcher.
LinkClock& SystemLinkClock();

// A one-shot timer of the link on a LinkClock: the main window's Timer1 and TimeOut. The
// surface is the part of QTimer the link uses.
class LinkTimer {
public:
    explicit LinkTimer(LinkClock& clock) : clock_(clock) {}
    ~LinkTimer() { stop(); }
    LinkTimer(const LinkTimer&) = delete;
    LinkTimer& operator=(const LinkTimer&) = delete;

    void setInterval(int milliseconds) { interval_ = qMax(0, milliseconds); }
    int interval() const { return interval_; }
    bool isSingleShot() const { return true; }
    bool isActive() const { return active_; }
    // (Re)starts the timer: it fires once, `interval` milliseconds from now.
    void start();
    void stop();
    // Runs when the timer fires; the timer is inactive by then.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

private:
    LinkClock& clock_;
    std::function<void()> handler_;
    int interval_ = 0;
    bool active_ = false;
    LinkClock::TimerId id_ = 0;
};

}  // namespace varnex
