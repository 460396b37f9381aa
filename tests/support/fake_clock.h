#pragma once

#include <functional>
#include <map>
#include <unordered_map>

#include "platform/link_clock.h"

namespace varnex::test {

// A clock that moves only when someone waits on it: a wait jumps straight to the next thing
// that happens (a byte arriving, a timer) or to its end, so waits cost no real time and every
// time-out ends at an exact, assertable moment.
//
// Two kinds of scheduled things: line events (At), which happen whenever the clock passes
// them, like bytes arriving in a port's buffer; and timers (StartTimer), whose handlers run
// only from the event pump (WaitForEvents), like a QTimer's. Qt's own pending events (zero
// timers, posted events) run in every WaitForEvents.
class FakeClock : public LinkClock {
public:
    Micros Now() override { return now_; }
    void SleepUntil(Micros until) override;
    void WaitForEvents(Micros until = Forever) override;
    TimerId StartTimer(Micros due, std::function<void()> handler) override;
    void StopTimer(TimerId id) override;

    // A line event at `at` (at once if that has passed).
    void At(Micros at, std::function<void()> event);
    // Lets line events happen up to `until`, stopping early, at the moment of an event, once
    // `done` holds; the clock then stands at that moment, else at `until`. Timers do not run.
    // Returns whether `done` holds.
    bool RunUntil(Micros until, const std::function<bool()>& done = {});
    // Moves the clock on by `micros`, as SleepUntil does.
    void Advance(Micros micros) { SleepUntil(now_ + micros); }
    // How many times WaitForEvents ran (each one a wake-up of the program in real life).
    int wakeUps = 0;

private:
    struct Entry {
        bool timer = false;
        std::function<void()> run;
    };
    using Key = std::pair<Micros, quint64>;  // when, then in order of scheduling
    // Runs the earliest entry due by `until` that `timers` allows; false if there is none.
    bool RunNext(Micros until, bool timers);

    Micros now_ = 1000000;  // not 0, so that "never" and "at start" differ
    quint64 sequence_ = 0;
    std::map<Key, Entry> entries_;
    std::unordered_map<TimerId, Key> timers_;
};

}  // namespace varnex::test
