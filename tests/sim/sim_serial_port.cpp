#include "sim/sim_serial_port.h"

#include <thread>

namespace varnex::sim {

SimSerialPort::SimSerialPort(Device& device) : device_(device), line_(device) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake_, &QTimer::timeout, &wake_, [this] { Pump(); });
}

void SimSerialPort::ArmWake() {
    const std::optional<WireLine::Time> next = line_.NextEvent();
    if (!open_ || !next) {
        wake_.stop();
        return;
    }
    // Timers count whole milliseconds: rounded down, the pump wakes at or before the moment and
    // looks again until the byte is there, so a program that waits in its event pump sees the
    // bytes as they come, not a millisecond late together with the next ones.
    const auto left = std::chrono::floor<std::chrono::milliseconds>(*next - WireLine::Clock::now());
    wake_.start(static_cast<int>(std::max<qint64>(0, left.count())));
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
    if (!open_) {
        wake_.stop();
        return;
    }
    const auto now = WireLine::Clock::now();
    line_.Run(now);
    rx_ += line_.TakeArrived(now, parsed_);
    ArmWake();
}

void SimSerialPort::Output(const QByteArray& data) {
    if (!open_) return;
    sent_.append(data);
    if (!DeviceHere()) return;
    line_.HostSend(data, WireLine::Clock::now(), parsed_);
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
    return line_.HostPending(WireLine::Clock::now());
}

bool SimSerialPort::WaitForInput(int milliseconds) {
    const auto deadline = WireLine::Clock::now() + std::chrono::milliseconds(qMax(0, milliseconds));
    for (;;) {
        Pump();
        if (!rx_.isEmpty()) return true;
        const auto now = WireLine::Clock::now();
        if (now >= deadline || !open_) return false;
        auto wake = deadline;
        if (const auto next = line_.NextEvent(); next && *next < wake) wake = *next;
        std::this_thread::sleep_until(std::max(wake, now));
    }
}

}  // namespace varnex::sim
