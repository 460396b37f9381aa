#pragma once

// The serial line between the program (the host) and the simulated device, with the timing of
// real UARTs: each character takes its line time at the sender's baud rate and frame format,
// a Modbus request ends after a silence of 3.5 characters, a QVX request at its LF, and the
// reply comes back character by character at the device's settings. Characters sent with
// settings the receiver does not use are garbled: the device ignores such a request, and
// reply characters that meet a host UART set differently are lost.
//
// Used by SimSerialPort (in process) and by the varnex-sim pty server alike.

#include <QByteArray>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "sim/device.h"
#include "sim/sim_codec.h"

namespace varnex::sim {

class WireLine {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    explicit WireLine(Device& device) : device_(device) {}

    // No line time at all: requests are taken and replies readable at once (slow-reply faults
    // still wait).
    void SetInstant(bool instant) { instant_ = instant; }
    bool Instant() const { return instant_; }

    // The host starts sending `data` at `now` with its UART set to `host`.
    void HostSend(const QByteArray& data, Time now, const Line& host);
    // Hands the device every request complete by `now` and schedules its replies.
    void Run(Time now);
    // Reply characters that have arrived by `now`; those the host UART (`host`) cannot read are
    // lost.
    QByteArray TakeArrived(Time now, const Line& host);
    // Characters of the host not yet on the line at `now`.
    int HostPending(Time now) const;
    // Earliest moment at which Run or TakeArrived will have something to do.
    std::optional<Time> NextEvent() const;
    // Everything on the line is lost (the host closed its port).
    void Drop();

private:
    struct Char {
        char byte;
        Time at;   // moment the character has fully arrived
        Line line; // settings of the UART that sent it
    };
    qint64 GapMicros(const Line& device) const;
    void Deliver(const QByteArray& frame, Time at, bool lineOk);

    Device& device_;
    bool instant_ = false;
    std::vector<Char> rx_;   // host characters at the device, not yet taken as a request
    std::deque<Char> tx_;    // reply characters on their way to the host
    Time hostBusy_{};
    Time deviceBusy_{};
};

}  // namespace varnex::sim
