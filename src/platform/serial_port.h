#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/link_clock.h"

namespace varnex {

// The serial line as the program uses it: polled, never through events. A small surface (a
// port number, a settings text such as "9600,e,8,1", whole-buffer reads), plus WaitForInput so
// that waits block in the operating system instead of spinning.
//
// Input that arrives while the program waits in its event pump wakes the pump (the QVX
// exchange waits there for its reply). A port whose line goes away (an adapter pulled out, the
// far end of a pseudo-terminal closed) closes itself: PortOpen() turns false.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // COM port number 1..16. Kept between openings; COM1 before anything sets it.
    virtual int CommPort() const = 0;
    // Fails (false) while the port is open or for a number outside 1..16.
    virtual bool SetCommPort(int port) = 0;

    // "baud,parity,data,stop", e.g. "9600,e,8,1". Returns false and keeps the old settings for
    // a text the port cannot use (unknown parity letter, bad numbers, empty frame part).
    virtual QString Settings() const = 0;
    virtual bool SetSettings(const QString& settings) = 0;

    // 0 means one Input() returns everything received so far; that is the only value we use.
    virtual int InputLen() const = 0;
    virtual void SetInputLen(int length) = 0;

    virtual bool PortOpen() const = 0;
    // Opens (true) or closes (false) the port; returns false when the port cannot be opened
    // (missing, busy, refused settings). Closing a closed port is a no-op that succeeds.
    virtual bool SetPortOpen(bool open) = 0;

    // Sends the bytes unchanged. Ignored when the port is closed.
    virtual void Output(const QByteArray& data) = 0;
    // Everything received and not yet read; empties the receive buffer.
    virtual QByteArray Input() = 0;
    virtual int InBufferCount() = 0;
    virtual int OutBufferCount() = 0;

    // Blocks up to `milliseconds` until at least one unread byte is there; true if there is.
    // Measured on Clock().
    virtual bool WaitForInput(int milliseconds) = 0;
    // The same to the microsecond. By default the whole milliseconds are waited in
    // WaitForInput and the rest of a millisecond is slept on Clock(), so a byte that arrives
    // in that rest is seen at its end; a port that can block to the microsecond does so.
    virtual bool WaitForInputMicros(LinkClock::Micros micros);

    // The clock the port's line runs on, and every wait of the link with it.
    virtual LinkClock& Clock() { return SystemLinkClock(); }
};

// Maps a COM port number to the operating system's device name.
using PortNameResolver = std::function<QString(int port)>;

// Windows: "COMn". Linux: value of key "COMn" in section [PORTS] of the profile file at
// iniFilePath when present and not empty, otherwise "/dev/ttyS{n-1}".
QString PortDeviceName(int port, const QString& iniFilePath);

// The production port on QSerialPort.
std::unique_ptr<SerialPort> MakeQtSerialPort(PortNameResolver resolver);

// Parses "9600,e,8,1" style texts. Returns false for anything the line cannot be set to.
struct LineSettings {
    int baud = 9600;
    char parity = 'n';  // 'n', 'e', 'o', 'm' or 's'
    int dataBits = 8;   // 5..8
    int stopBits = 1;   // 1 or 2
};
bool ParseLineSettings(const QString& text, LineSettings* out);

// How long `characters` characters take on the line: start bit, data bits, parity bit, stop
// bits, at the baud rate. Rounded up to whole microseconds.
LinkClock::Micros LineMicros(const LineSettings& line, qint64 characters);
// The same for a settings text; one the line cannot use counts as 9600 baud with 11 bits a
// character, the longest frame at the default rate.
LinkClock::Micros LineMicros(const QString& settings, qint64 characters);

}  // namespace varnex
