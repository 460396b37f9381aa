#pragma once

// The parameter window against the in-process simulator: one device of the chosen type on
// COM1 at address 5, Modbus 9600 8E1 unless told otherwise. The line is a fake port on a clock
// of its own that hands every frame to the simulated device, so reply time-outs and the line
// times cost no real time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "parameters/frm_mb_parameter.h"
#include "sim/device.h"
#include "sim/sim_codec.h"
#include "support/fake_serial_port.h"
#include "support/fake_main_window.h"
#include "support/msgbox_recorder.h"

namespace varnex::test {

inline QString Identity(int type) { return sim::Device({.type = type}).ModbusIdentity(); }

// A simulated device of `type` on the line: the device, the fake port that hands it every
// frame and the program's state of a detected device on COM1. Whatever an earlier connection
// left goes first: its window, then the port, then its device.
struct SimulatedLine {
    void Connect(int type, const sim::DeviceConfig& config) {
        fx.reset();
        port.reset();
        device = std::make_unique<sim::Device>(config);
        port = std::make_unique<FakeSerialPort>();
        deviceBusyUntil = 0;
        port->responder = [this](const QByteArray& frame) {
            // A device on other line settings hears only garbage.
            const std::optional<sim::Line> line = sim::ParseLine(port->settings);
            const std::optional<sim::Reply> reply =
                device->Receive(frame, line && line->Compatible(device->CurrentLine()));
            if (!reply || reply->bytes.isEmpty()) return QByteArray();
            // A slow reply comes that much later than the request's end, at the line rate, on the
            // port's clock; the device answers the next request only after it.
            const LinkClock::Micros due = port->OutputDoneAt() + LinkClock::FromMs(reply->extraDelayMs);
            if (reply->extraDelayMs <= 0 && due >= deviceBusyUntil) return reply->bytes;
            const LinkClock::Micros start = std::max(due, deviceBusyUntil);
            deviceBusyUntil = start + LineMicros(port->settings, reply->bytes.size());
            port->ArriveAtLineRate(start, reply->bytes);
            return QByteArray();
        };
        fx = std::make_unique<WindowFixture>(*port);
        AppState& s = fx->state();
        s.ComPort = 1;
        s.BaudRate = config.protocol == sim::Protocol::Qvx ? 9600 : config.baud;
        s.FrameFormat = config.protocol == sim::Protocol::Qvx ? QStringLiteral(",e,7,1")
                                                              : QStringLiteral(",%1,8,1").arg(QLatin1Char(config.parity));
        s.DeviceAddress = static_cast<quint8>(config.address);
        s.QvxAddressPrefix = QStringLiteral(":;%1").arg(config.address, 3, 10, QLatin1Char('0'));
        s.DeviceTypeCode = static_cast<quint8>(type);
        s.DeviceTypeString = device->ModbusIdentity();
    }

    std::unique_ptr<sim::Device> device;
    std::unique_ptr<FakeSerialPort> port;
    std::unique_ptr<WindowFixture> fx;
    // Until when the device is still sending a late reply.
    LinkClock::Micros deviceBusyUntil = 0;
};

class ParameterWindowTest : public ::testing::Test {
protected:
    // Builds the device and the program's state for a detected device of `type`.
    void Connect(int type, const sim::DeviceConfig& config) { line_.Connect(type, config); }
    void Connect(int type) { Connect(type, {.type = type, .address = 5}); }

    frmMbParameter* Open() {
        form = OpenChildForm<frmMbParameter>(fx->ctx);
        return form;
    }
    frmMbParameter* ConnectAndOpen(int type) {
        Connect(type);
        return Open();
    }
    AppState& state() { return fx->state(); }
    bool Closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }

    // The registers written (function 16), in order, with their values.
    QList<QPair<int, int>> Writes() const {
        QList<QPair<int, int>> writes;
        for (const sim::Request& r : device->Log()) {
            if (r.function != 16 || r.data.size() < 2) continue;
            writes.append({r.start, (static_cast<quint8>(r.data[0]) << 8) | static_cast<quint8>(r.data[1])});
        }
        return writes;
    }
    QList<int> WrittenRegisters() const {
        QList<int> regs;
        for (const auto& w : Writes()) regs << w.first;
        return regs;
    }
    // The registers read (function 3), in order.
    QList<int> Reads() const {
        QList<int> regs;
        for (const sim::Request& r : device->Log())
            if (r.function == 3) regs << r.start;
        return regs;
    }

    MsgBoxRecorder boxes;

private:
    SimulatedLine line_;

protected:
    std::unique_ptr<sim::Device>& device = line_.device;
    std::unique_ptr<FakeSerialPort>& port = line_.port;
    std::unique_ptr<WindowFixture>& fx = line_.fx;
    QPointer<frmMbParameter> form;
};

}  // namespace varnex::test
