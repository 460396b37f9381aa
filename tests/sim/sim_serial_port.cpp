/*
 * Plays a serial port to a simulated device on a clock that moves when someone waits on it. Output
 * hands the bytes to the wire line; Pump runs the line up to the present, collects what has
 * arrived in rx_, and has ArmWake book a clock event for the next thing on the line. That event
 * calls Pump again, so the chain keeps itself going while the clock advances.
 */
#include "sim/sim_serial_port.h"

#include <chrono>

namespace varnex::sim {

namespace {

WireLine::Time ToLineTime(LinkClock::Micros micros) { return WireLine::Time(std::chrono::microseconds(micros)); }

LinkClock::Micros ToMicros(WireLine::Time time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

}  // namespace

SimSerialPort::SimSerialPort(Device& device) : device_(device), line_(device) {
    device_.SetClock([this] { return ToLineTime(clock.Now()); });
}

// The clock function captures this port, and the device outlives it.
SimSerialPort::~SimSerialPort() { device_.SetClock({}); }

WireLine::Time SimSerialPort::Now() { return ToLineTime(clock.Now()); }

void SimSerialPort::ArmWake() {
    // The next thing on the line becomes a line event of the clock: it happens whenever the clock
    // passes it, in a sleep as in the event pump, as bytes reach a real port's buffer.
    const std::optional<WireLine::Time> next = line_.NextEvent();
    if (!open_ || !next) return;
    const LinkClock::Micros at = ToMicros(*next);
    // An earlier wake already booked is enough, because its Pump arms the next one.
    if (at <= clock.Now() || (wakeAt_ && *wakeAt_ <= at)) return;
    wakeAt_ = at;
    clock.At(at, [this, at] {
        // Events are not cancelled when an earlier one is booked: with 900 booked and then 500,
        // wakeAt_ is 500, and an event clears the mark only if it is its own.
        if (wakeAt_ == at) wakeAt_.reset();
        Pump();
    });
}

bool SimSerialPort::SetCommPort(int port) {
    if (open_ || port < 1 || port > 16) return false;
    commPort_ = port;
    return true;
}

bool SimSerialPort::SetSettings(const QString& settings) {
    const std::optional<Line> line = ParseLine(settings);
    if (!line) return false;
    settings_ = settings;
    parsed_ = *line;
    return true;
}

bool SimSerialPort::SetPortOpen(bool open) {
    if (!open) {
        if (open_) {
            // Whatever is still on its way is lost with the port.
            line_.Drop();
            rx_.clear();
        }
        open_ = false;
        return true;
    }
    if (open_ || unavailable_.contains(commPort_)) return false;
    open_ = true;
    ++openCount_;
    rx_.clear();
    return true;
}

void SimSerialPort::Pump() {
    // A wake booked before the port was closed ends here if it fires while closed.
    if (!open_) return;
    const WireLine::Time now = Now();
    line_.Run(now);
    rx_ += line_.TakeArrived(now, parsed_);
    ArmWake();
}

void SimSerialPort::Output(const QByteArray& data) {
    if (!open_) return;
    sent_.append(data);
    if (!DeviceHere()) return;
    line_.HostSend(data, Now(), parsed_);
    Pump();
}

QByteArray SimSerialPort::Input() {
    Pump();
    QByteArray out = rx_;
    rx_.clear();
    return out;
}

int SimSerialPort::InBufferCount() {
    Pump();
    return static_cast<int>(rx_.size());
}

int SimSerialPort::OutBufferCount() {
    if (!open_) return 0;
    return line_.HostPending(Now());
}

bool SimSerialPort::WaitForInput(int milliseconds) { return WaitForInputMicros(LinkClock::FromMs(qMax(0, milliseconds))); }

bool SimSerialPort::WaitForInputMicros(LinkClock::Micros micros) {
    Pump();
    if (rx_.isEmpty() && open_) {
        // The wakes run Pump while the clock moves, which fills rx_ and makes this condition true.
        clock.RunUntil(clock.Now() + qMax<LinkClock::Micros>(0, micros),
                       [this] { return !rx_.isEmpty() || !open_; });
    }
    return !rx_.isEmpty();
}

}  // namespace varnex::sim
