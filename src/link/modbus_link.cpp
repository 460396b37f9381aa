#include "link/modbus_link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <bit>

#include "common/conversions.h"
#include "platform/events.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

constexpr int ReplyWaitMs = 1000;
// A line that keeps delivering bytes must not hold the input flush for ever.
constexpr int FlushLimitMs = 1000;
// Beyond the frame's line time, how long the send may take before we stop waiting for it.
constexpr int DrainMarginMs = 1000;

// Baud rates the port is opened with; anything else is opened with 9600.
int LineBaud(qint32 baudRate) {
    switch (baudRate) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
        case 57600:
        case 115200:
            return baudRate;
        default:
            return 9600;
    }
}

void PortMissingMessage() {
    MsgBox(QStringLiteral("Schnittstelle nicht vorhanden"), vbOKCancel, QStringLiteral("Fehler"));
}

void LogLine(LinkContext& link, const QByteArray& frame, const QColor& colour) {
    link.terminal.Insert(MbLinkBytesToHex(frame) + QStringLiteral("\r\n"), colour);
}

void AppendWord(QByteArray& frame, quint16 value) {
    frame.append(static_cast<char>(value >> 8));
    frame.append(static_cast<char>(value & 0xFF));
}

QByteArray WithCrc(QByteArray frame) {
    frame.append(MbLinkCrc16(frame));
    return frame;
}

// Reads until `expected` bytes are in or the reply time is up. Bytes are taken out of the
// port as they come, so each WaitForInput blocks until something new arrives instead of
// returning at once for a partial reply already waiting.
QByteArray ReceiveReply(SerialPort& port, int expected) {
    QElapsedTimer clock;  // monotonic: unaffected by clock changes
    clock.start();
    QByteArray reply;
    for (;;) {
        reply += port.Input();
        if (reply.size() >= expected) return reply;
        const qint64 remaining = ReplyWaitMs - clock.elapsed();
        if (remaining <= 0) break;
        // A port that gives up early without data must not turn this into a busy loop.
        if (!port.WaitForInput(static_cast<int>(remaining)) && clock.elapsed() < ReplyWaitMs)
            QThread::msleep(1);
    }
    reply += port.Input();
    return reply;
}

QByteArray Exchange(LinkContext& link, const QByteArray& request, int expected,
                    quint8 functionCode) {
    SerialPort& port = link.port;
    LogLine(link, request, TerminalRequestColour);
    if (!port.PortOpen()) {
        // The open failed and its caller went on; keep the log's request/reply pairs.
        LogLine(link, QByteArray(), TerminalModbusReplyColour);
        return QByteArray(MbResultCrcTimeout);
    }

    QDeadlineTimer flushLimit(FlushLimitMs);
    while (port.InBufferCount() > 0 && !flushLimit.hasExpired()) port.Input();

    port.Output(request);

    // 12 bit times per byte covers start, parity and two stop bits.
    const qint64 lineMs =
        static_cast<qint64>(request.size()) * 12 * 1000 / LineBaud(link.state.BaudRate);
    QDeadlineTimer drainLimit(lineMs + DrainMarginMs);
    while (port.OutBufferCount() > 0 && !drainLimit.hasExpired()) QThread::msleep(1);

    const QByteArray reply = ReceiveReply(port, expected);
    LogLine(link, reply, TerminalModbusReplyColour);

    if (!MbLinkCheckCrc(reply)) return QByteArray(MbResultCrcTimeout);
    if (MbIsExceptionReply(reply, functionCode)) return MbLinkExceptionText(reply);
    return reply;
}

}  // namespace

QString MbLinkSettingsText(const AppState& state) {
    return QString::number(LineBaud(state.BaudRate)) + state.FrameFormat;
}

void MbLinkOpenPort(LinkContext& link) {
    SerialPort& port = link.port;
    if (port.PortOpen()) {
        PortMissingMessage();
        return;
    }
    if (link.state.ComPort >= 1 && link.state.ComPort <= 16) port.SetCommPort(link.state.ComPort);
    // Settings the port cannot use (no frame format yet) count as a failed open.
    if (!port.SetSettings(MbLinkSettingsText(link.state))) {
        PortMissingMessage();
        return;
    }
    port.SetInputLen(0);
    if (!port.SetPortOpen(true)) PortMissingMessage();
}

void MbLinkClosePort(LinkContext& link) {
    if (link.port.PortOpen()) link.port.SetPortOpen(false);
}

bool MbLinkPortExists(LinkContext& link, qint16 port) {
    SerialPort& serial = link.port;
    if (serial.PortOpen()) return false;
    if (!serial.SetCommPort(port)) return false;
    if (!serial.SetPortOpen(true)) return false;
    serial.SetPortOpen(false);
    return true;
}

void MbLinkSetDeviceAddress(AppState& state, const QString& addressText) {
    state.DeviceAddress = RoundToInteger<quint8>(TextToNumber(addressText)).value_or(0);
}

QByteArray MbLinkReadRequest(quint8 address, qint16 startRegister, qint16 count) {
    QByteArray frame;
    frame.append(static_cast<char>(address));
    frame.append(static_cast<char>(3));
    AppendWord(frame, static_cast<quint16>(startRegister));
    AppendWord(frame, static_cast<quint16>(count));
    return WithCrc(frame);
}

QByteArray MbLinkWriteRequest(quint8 address, qint16 startRegister, quint8 count, quint8 byteCount,
                              const QByteArray& data) {
    QByteArray frame;
    frame.append(static_cast<char>(address));
    frame.append(static_cast<char>(16));
    AppendWord(frame, static_cast<quint16>(startRegister));
    AppendWord(frame, count);
    frame.append(static_cast<char>(byteCount));
    frame.append(data);
    return WithCrc(frame);
}

QByteArray MbLinkReadHoldingRegisters(LinkContext& link, quint8 address, qint16 startRegister,
                                      qint16 count) {
    const int expected = 2 * static_cast<int>(static_cast<quint16>(count)) + 5;
    return Exchange(link, MbLinkReadRequest(address, startRegister, count), expected, 3);
}

QByteArray MbLinkWriteMultipleRegisters(LinkContext& link, quint8 address, qint16 startRegister,
                                        quint8 count, quint8 byteCount, const QByteArray& data) {
    return Exchange(link, MbLinkWriteRequest(address, startRegister, count, byteCount, data), 8,
                    16);
}

bool MbIsExceptionReply(const QByteArray& reply, quint8 functionCode) {
    if (reply.size() < 5) return true;
    return static_cast<quint8>(reply[1]) == static_cast<int>(functionCode) + 128;
}

QByteArray MbLinkExceptionText(const QByteArray& reply) {
    if (reply.size() < 3) return QByteArray(MbResultCrcTimeout);
    return QByteArray(MbResultExceptionPrefix) + QByteArray::number(static_cast<quint8>(reply[2]));
}

QByteArray MbLinkCrc16(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = crc & 1;
            crc >>= 1;
            if (out) crc ^= 0xA001;
        }
    }
    QByteArray bytes;
    bytes.append(static_cast<char>(crc & 0xFF));
    bytes.append(static_cast<char>(crc >> 8));
    return bytes;
}

bool MbLinkCheckCrc(const QByteArray& frame) {
    if (frame.size() < 2) return false;
    return frame.right(2) == MbLinkCrc16(frame.left(frame.size() - 2));
}

QString MbLinkBytesToHex(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}

QByteArray MbLinkIntegerToBytes(qint16 value) {
    QByteArray bytes;
    AppendWord(bytes, static_cast<quint16>(value));
    return bytes;
}

float MbLinkBytesToSingle(const QByteArray& data) {
    quint32 pattern = 0;
    for (int i = 0; i < 4; ++i) {
        const quint8 byte = i < data.size() ? static_cast<quint8>(data[i]) : 0;
        pattern = (pattern << 8) | byte;
    }
    return std::bit_cast<float>(pattern);
}

void MbLinkWait(LinkContext& link, qint16 milliseconds) {
    link.state.DelayElapsed = false;
    // A negative interval would leave the timer stopped and the wait endless.
    link.Timer1.setInterval(qMax<int>(0, milliseconds));
    link.Timer1.start();
    while (!link.state.DelayElapsed) {
        // Sleeps in the event dispatcher until the next event (the timer's at the latest).
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // A handler that stopped Timer1 without it firing would otherwise keep us here.
        if (!link.Timer1.isActive() && !link.state.DelayElapsed) break;
    }
}

void MbLinkStartTimeout(LinkContext& link, qint16 milliseconds) {
    link.state.TimeoutElapsed = false;
    link.TimeOut.setInterval(qMax<int>(0, milliseconds));
    link.TimeOut.start();
}

void MbLinkStopTimeout(LinkContext& link) {
    link.TimeOut.stop();
    link.state.TimeoutElapsed = false;
}

void MbLinkUnloadAllForms() { EndProgram(); }

}  // namespace varnex
