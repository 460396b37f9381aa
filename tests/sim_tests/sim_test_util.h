#pragma once

// Small request builders and an exchange helper for the simulator's own tests. They are built
// from the wire formats directly, not from the program's link layer.

#include <QByteArray>
#include <QString>

#include "sim/sim_codec.h"
#include "sim/sim_serial_port.h"

namespace varnex::sim::test {

inline QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

inline QByteArray ReadRequest(int slave, int start, int count) {
    QByteArray f;
    f.append(static_cast<char>(slave));
    f.append(static_cast<char>(3));
    f.append(static_cast<char>(start >> 8));
    f.append(static_cast<char>(start & 0xFF));
    f.append(static_cast<char>(count >> 8));
    f.append(static_cast<char>(count & 0xFF));
    return WithCrc(f);
}

inline QByteArray WriteRequest(int slave, int start, int quantity, int byteCount, const QByteArray& data) {
    QByteArray f;
    f.append(static_cast<char>(slave));
    f.append(static_cast<char>(16));
    f.append(static_cast<char>(start >> 8));
    f.append(static_cast<char>(start & 0xFF));
    f.append(static_cast<char>(quantity >> 8));
    f.append(static_cast<char>(quantity & 0xFF));
    f.append(static_cast<char>(byteCount));
    f.append(data);
    return WithCrc(f);
}

inline QByteArray Word(int v) {
    QByteArray b;
    b.append(static_cast<char>((v >> 8) & 0xFF));
    b.append(static_cast<char>(v & 0xFF));
    return b;
}

inline QByteArray WriteOne(int slave, int reg, int value) { return WriteRequest(slave, reg, 1, 2, Word(value)); }

inline QByteArray QvxFrame(int address, const QByteArray& command) {
    QByteArray f = ":;" + QByteArray::number(address).rightJustified(3, '0') + command + "&";
    return f + QvxCheck(f) + "\r\n";
}

// Sends `request` and collects the reply until `expected` bytes (or, for QVX, a CR LF) are in,
// or `timeoutMs` passed on the port's clock.
inline QByteArray Exchange(SimSerialPort& port, const QByteArray& request, int expected = -1, int timeoutMs = 300) {
    port.Input();
    port.Output(request);
    QByteArray reply;
    const LinkClock::Micros end = port.clock.Now() + LinkClock::FromMs(timeoutMs);
    while (port.clock.Now() < end) {
        if (port.WaitForInput(LinkClock::CeilMs(end - port.clock.Now()))) reply += port.Input();
        if (expected >= 0 && reply.size() >= expected) break;
        if (expected < 0 && reply.endsWith("\r\n")) break;
    }
    return reply;
}

// Register values of a function-3 reply (no check).
inline int RegisterAt(const QByteArray& reply, int index) {
    return (static_cast<quint8>(reply[3 + 2 * index]) << 8) | static_cast<quint8>(reply[4 + 2 * index]);
}

}  // namespace varnex::sim::test
