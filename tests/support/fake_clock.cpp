/*
 * Keeps simulated time by running scheduled callbacks in order of due time, then of scheduling.
 * Line events and timers share one ordered map; RunNext takes one entry out, moves the clock to
 * its moment and runs it. SleepUntil and RunUntil pass over timers, which stay queued, perhaps
 * overdue, until WaitForEvents runs them.
 */
#include "support/fake_clock.h"

#include <QCoreApplication>

namespace varnex::test {

bool FakeClock::RunNext(Micros until, bool timers) {
    for (auto it = entries_.begin(); it != entries_.end() && it->first.first <= until; ++it) {
        if (it->second.timer && !timers) continue;
        const Key key = it->first;
        Entry entry = std::move(it->second);
        // The entry leaves both maps before it runs, so its handler may start or stop timers,
        // itself included.
        entries_.erase(it);
        if (entry.timer) timers_.erase(key.second);
        // An overdue timer must not turn time back: due at 100 and run at 250, it leaves the clock
        // at 250.
        if (key.first > now_) now_ = key.first;
        entry.run();
        return true;
    }
    return false;
}

void FakeClock::SleepUntil(Micros until) {
    while (RunNext(until, false)) {
    }
    if (until > now_) now_ = until;
}

bool FakeClock::RunUntil(Micros until, const std::function<bool()>& done) {
    for (;;) {
        if (done && done()) return true;
        if (!RunNext(until, false)) break;
    }
    if (until > now_) now_ = until;
    return done && done();
}

void FakeClock::WaitForEvents(Micros until) {
    ++wakeUps;
    QCoreApplication::processEvents();
    // What is due runs now; otherwise the clock jumps to the next thing that happens.
    if (entries_.empty()) {
        if (until != Forever && until > now_) now_ = until;
        return;
    }
    const Micros next = entries_.begin()->first.first;
    if (next > now_) {
        if (next > until) {
            if (until != Forever && until > now_) now_ = until;
            return;
        }
        now_ = next;
    }
    // now_ is read afresh each round, so entries that fall due while a handler sleeps run in this
    // call too.
    while (RunNext(now_, true)) {
    }
}

LinkClock::TimerId FakeClock::StartTimer(Micros due, std::function<void()> handler) {
    const quint64 id = ++sequence_;
    const Key key{due, id};
    entries_.emplace(key, Entry{true, std::move(handler)});
    timers_.emplace(id, key);
    return id;
}

void FakeClock::StopTimer(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    entries_.erase(it->second);
    timers_.erase(it);
}

void FakeClock::At(Micros at, std::function<void()> event) {
    if (at <= now_) {
        event();
        return;
    }
    entries_.emplace(Key{at, ++sequence_}, Entry{false, std::move(event)});
}

}  // namespace varnex::test
