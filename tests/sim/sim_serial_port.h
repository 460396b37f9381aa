#pragma once

// SimSerialPort: a varnex::SerialPort wired to a simulated Device inside the test process.
//
//     varnex::sim::Device device({.type = 3, .address = 7});   // Modbus 9600 8E1 by default
//     varnex::sim::SimSerialPort port(device);
//     port.SetSettings("9600,e,8,1");
//     port.SetPortOpen(true);
//     port.Output(request);
//     port.WaitForInput(1000);     // blocks until the first reply character is due
//     QByteArray reply = port.Input();
//
// Replies become readable as a real line delivers them: after the request's own line time,
// the 3.5-character silence that ends a Modbus request, and one character time per reply
// byte, at the baud rate and frame format in use. When the port's settings (baud, parity, data
// bits) differ from the device's, the device hears only garbage and stays silent. SetInstant
// (true) drops all line time for tests that only care about bytes.
//
// The line runs on the port's own clock (`clock`, a FakeClock), and so does every wait of a link
// over this port: a character arrives in the buffer at its exact moment whoever waits, never
// late because the machine was busy, and no wait costs real time. The device's own time (its
// self test) follows the same clock.
//
// The device must outlive the port. Not thread-safe: use it from one thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/serial_port.h"
#include "sim/device.h"
#include "sim/wire_line.h"
#include "support/fake_clock.h"

namespace varnex::sim {

class SimSerialPort : public varnex::SerialPort {
public:
    explicit SimSerialPort(Device& device);
    ~SimSerialPort() override;
    SimSerialPort(const SimSerialPort&) = delete;
    SimSerialPort& operator=(const SimSerialPort&) = delete;

    int CommPort() const override { return commPort_; }
    bool SetCommPort(int port) override;
    QString Settings() const override { return settings_; }
    bool SetSettings(const QString& settings) override;
    int InputLen() const override { return inputLen_; }
    void SetInputLen(int length) override { inputLen_ = length; }
    bool PortOpen() const override { return open_; }
    bool SetPortOpen(bool open) override;
    void Output(const QByteArray& data) override;
    QByteArray Input() override;
    int InBufferCount() override;
    int OutBufferCount() override;
    bool WaitForInput(int milliseconds) override;
    bool WaitForInputMicros(LinkClock::Micros micros) override;
    LinkClock& Clock() override { return clock; }

    // Test controls.
    void SetInstant(bool instant) { line_.SetInstant(instant); }
    // The COM port number the device hangs on; other numbers open but nothing answers there.
    // 0 (the default): the device answers on every port number.
    void SetAttachedPort(int port) { attachedPort_ = port; }
    // Port numbers that cannot be opened (missing or held by another program).
    void SetUnavailablePorts(const QList<int>& ports) { unavailable_ = ports; }
    Device& device() { return device_; }
    // Everything handed to Output while open, one entry per call.
    const QList<QByteArray>& Sent() const { return sent_; }
    int OpenCount() const { return openCount_; }

    // Moves only when the program (or the test) waits on it.
    varnex::test::FakeClock clock;

private:
    WireLine::Time Now();
    void Pump();
    void ArmWake();
    bool DeviceHere() const { return attachedPort_ == 0 || attachedPort_ == commPort_; }

    Device& device_;
    WireLine line_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    Line parsed_{9600, 'n', 8, 1};
    int inputLen_ = 0;
    bool open_ = false;
    QByteArray rx_;
    int attachedPort_ = 0;
    QList<int> unavailable_;
    QList<QByteArray> sent_;
    int openCount_ = 0;
    std::optional<LinkClock::Micros> wakeAt_;  // the next line event already scheduled
};

}  // namespace varnex::sim
