/*
 * Models the traffic as two queues of time-stamped characters, rx_ towards the device and tx_
 * towards the host. HostSend stamps and queues the host's bytes, Run cuts rx_ into requests and
 * passes them through Deliver to the device, whose reply bytes go into tx_, and TakeArrived drains
 * those by time. There is no clock in here: callers pass `now`, and outside instant mode Run must
 * be called again once a request is complete, or no reply gets into tx_.
 */
#include "sim/wire_line.h"

#include <algorithm>

namespace varnex::sim {

namespace {

using Micros = std::chrono::microseconds;

// A partial QVX line that sees no further character for this long is thrown away, as a device
// does when it resynchronises.
constexpr Micros kQvxIdleDiscard{1000000};

}  // namespace

qint64 WireLine::GapMicros(const Line& device) const {
    if (instant_) return 0;
    // 3.5 character times; above 19200 baud the fixed 1.75 ms of the Modbus line rules.
    const qint64 gap = device.CharMicros() * 7 / 2;
    return device.baud > 19200 ? 1750 : gap;
}

void WireLine::HostSend(const QByteArray& data, Time now, const Line& host) {
    Run(now);
    const Micros step{instant_ ? 0 : host.CharMicros()};
    // New data queues behind characters still being sent, so the times in rx_ never run backwards;
    // HostPending relies on that when it counts from the back and stops at the first arrived
    // character.
    Time t = std::max(now, hostBusy_);
    for (char c : data) {
        t += step;
        rx_.push_back(Char{c, t, host});
    }
    hostBusy_ = t;
    if (instant_) Run(now);
}

int WireLine::HostPending(Time now) const {
    int n = 0;
    for (auto it = rx_.rbegin(); it != rx_.rend() && it->at > now; ++it) ++n;
    return n;
}

void WireLine::Deliver(const QByteArray& frame, Time at, bool lineOk) {
    const std::optional<Reply> reply = device_.Receive(frame, lineOk);
    if (!reply || reply->bytes.isEmpty()) return;
    const Micros step{instant_ ? 0 : reply->line.CharMicros()};
    // The reply starts after the request and any extra delay, but not before the previous reply
    // has ended, which keeps tx_ in time order for TakeArrived.
    Time t = std::max(at + std::chrono::milliseconds(reply->extraDelayMs), deviceBusy_);
    for (char c : reply->bytes) {
        t += step;
        tx_.push_back(Char{c, t, reply->line});
    }
    deviceBusy_ = t;
}

void WireLine::Run(Time now) {
    while (!rx_.empty()) {
        // Read again for each request, since the one just delivered may have changed the device's
        // baud rate or protocol.
        const Line device = device_.CurrentLine();
        size_t end = 0;  // characters [0, end) form the next request
        Time at{};
        if (device_.CurrentProtocol() == Protocol::Modbus) {
            const Micros gap{GapMicros(device)};
            // In instant mode the gap is 0, and a silence of 0 between two characters would
            // already end the request after the first one.
            if (gap.count() > 0) {
                for (size_t i = 1; i < rx_.size() && !end; ++i) {
                    // `at` marks the end of a character, so its own line time comes off: with 1000
                    // us characters ending at 1000 and 6000 the silence is 4000, which reaches the
                    // gap of 3500 and ends the request.
                    const Micros silence = std::chrono::duration_cast<Micros>(rx_[i].at - rx_[i - 1].at) -
                                           Micros{rx_[i].line.CharMicros()};
                    if (silence >= gap) end = i;
                }
            }
            if (!end && now >= rx_.back().at + gap) end = rx_.size();
            if (!end) return;
            at = rx_[end - 1].at + gap;
        } else {
            auto lf = std::find_if(rx_.begin(), rx_.end(), [](const Char& c) { return c.byte == '\n'; });
            if (lf == rx_.end()) {
                if (now < rx_.back().at + kQvxIdleDiscard) return;
                end = rx_.size();  // stale partial line: garbage to the device
            } else {
                end = static_cast<size_t>(lf - rx_.begin()) + 1;
                // Characters before the last ":;" of the line are left-overs, not this request.
                size_t begin = 0;
                for (size_t i = 0; i + 1 < end; ++i)
                    if (rx_[i].byte == ':' && rx_[i + 1].byte == ';') begin = i;
                // Only the left-overs go out in this pass; the next pass starts at the ":;", finds
                // begin 0 and takes the whole line. For "x:;..." that is "x" first, then the
                // request.
                if (begin > 0) end = begin;
            }
            if (end == 0) return;
            at = rx_[end - 1].at;
        }
        QByteArray frame;
        bool lineOk = true;
        for (size_t i = 0; i < end; ++i) {
            frame.append(rx_[i].byte);
            if (!rx_[i].line.Compatible(device)) lineOk = false;
        }
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(end));
        Deliver(frame, at, lineOk);
    }
}

QByteArray WireLine::TakeArrived(Time now, const Line& host) {
    QByteArray out;
    while (!tx_.empty() && tx_.front().at <= now) {
        if (tx_.front().line.Compatible(host)) out.append(tx_.front().byte);
        tx_.pop_front();
    }
    return out;
}

std::optional<WireLine::Time> WireLine::NextEvent() const {
    std::optional<Time> next;
    auto consider = [&next](Time t) {
        if (!next || t < *next) next = t;
    };
    if (!tx_.empty()) consider(tx_.front().at);
    // These moments mirror the completion rules in Run, so the two have to change together.
    if (!rx_.empty()) {
        if (device_.CurrentProtocol() == Protocol::Modbus) {
            consider(rx_.back().at + Micros{GapMicros(device_.CurrentLine())});
        } else {
            auto lf = std::find_if(rx_.begin(), rx_.end(), [](const Char& c) { return c.byte == '\n'; });
            consider(lf != rx_.end() ? lf->at : rx_.back().at + kQvxIdleDiscard);
        }
    }
    return next;
}

void WireLine::Drop() {
    rx_.clear();
    tx_.clear();
}

}  // namespace varnex::sim
