#include "link/modbus_link.h"

#include <bit>

#include "common/app_state.h"
#include "common/conversions.h"
#include "link/terminal_log.h"
#include "platform/events.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"

namespace varnex {

namespace {

using Micros = LinkClock::Micros;

constexpr Micros ReplyWait = 1000000;
// After a request that got no answer of its own, how long the line must stay quiet before the
// next one: a device that answers a few hundred milliseconds after the time-out would
// otherwise hand its late reply to the next request.
constexpr Micros UnansweredSettle = 500000;
// A line that keeps delivering bytes must not hold back the request for ever.
constexpr Micros QuietLimit = 1000000;
// Beyond the frame's line time, how long the send may take before we stop waiting for it.
constexpr Micros DrainMargin = 1000000;
// The silence that ends a Modbus RTU frame: 3.5 character times, and a fixed 1.75 ms above
// 19200 baud.
constexpr Micros FastLineSilence = 1750;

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
    MsgBox(QStringLiteral("Schnittstelle nicht vorhanden"), ButtonsOkCancel, QStringLiteral("Fehler"));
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

// Waits on the port without spinning until input is there or `until`, to the microsecond.
// Where a port returns early without data (a closed or broken one) it sleeps a millisecond.
bool WaitForInputUntil(SerialPort& port, Micros until) {
    LinkClock& clock = port.Clock();
    const Micros now = clock.Now();
    if (now >= until) return false;
    if (port.WaitForInputMicros(until - now)) return true;
    const Micros after = clock.Now();
    if (after < until && after - now < 1000) clock.SleepUntil(qMin(until, after + 1000));
    return false;
}

// What a reply frame with a good CRC is to its request.
enum class ReplyKind {
    Answer,     // from the addressed device, the request's function code, the quantity asked
    Exception,  // from the addressed device, the exception form of the function code
    Foreign,    // anything else: another device's frame, another request's reply
};

ReplyKind Classify(const QByteArray& request, const QByteArray& reply) {
    // Address 0 is the broadcast, which no device answers.
    if (reply.size() < 5 || reply[0] != request[0] || request[0] == 0) return ReplyKind::Foreign;
    const quint8 functionCode = static_cast<quint8>(request[1]);
    if (MbIsExceptionReply(reply, functionCode)) return ReplyKind::Exception;
    if (static_cast<quint8>(reply[1]) != functionCode) return ReplyKind::Foreign;
    if (functionCode == 3) {
        // Address, function code, byte count, the registers' bytes, CRC.
        const int byteCount = 2 * (static_cast<quint8>(request[4]) * 256 + static_cast<quint8>(request[5]));
        return static_cast<quint8>(reply[2]) == byteCount && reply.size() >= byteCount + 5
                   ? ReplyKind::Answer
                   : ReplyKind::Foreign;
    }
    // Function code 16 echoes the start register and the quantity of its request.
    return reply.size() >= 8 && reply.mid(2, 4) == request.mid(2, 4) ? ReplyKind::Answer
                                                                     : ReplyKind::Foreign;
}

// A complete exception reply: address, function code with the high bit set, code, CRC.
constexpr int ExceptionReplyLength = 5;
bool IsCompleteExceptionReply(const QByteArray& reply, quint8 functionCode) {
    return reply.size() == ExceptionReplyLength && static_cast<quint8>(reply[1]) == (functionCode | 0x80) &&
           MbLinkCheckCrc(reply);
}

// How many bytes of the reply are still to come at the least: an exception reply is five bytes,
// and until the function code is in, the reply may be one.
int BytesStillToCome(const QByteArray& reply, int expected, quint8 functionCode) {
    const bool mayBeException =
        reply.size() < 2 || static_cast<quint8>(reply[1]) == (functionCode | 0x80);
    return (mayBeException ? qMin(expected, ExceptionReplyLength) : expected) - reply.size();
}

// Reads until `expected` bytes are in, a complete exception reply is, the port is lost, or the
// reply time is up. Bytes are taken out of the port as they come, so each wait blocks until
// something new arrives instead of returning at once for a partial reply already waiting.
QByteArray ReceiveReply(LinkContext& link, int expected, quint8 functionCode, Micros deadline) {
    SerialPort& port = link.port;
    LinkClock& clock = port.Clock();
    const Micros character = LineMicros(port.Settings(), 1);
    QByteArray reply;
    for (;;) {
        const QByteArray got = port.Input();
        if (!got.isEmpty()) {
            reply += got;
            link.lastInputAt = clock.Now();
        }
        if (reply.size() >= expected || IsCompleteExceptionReply(reply, functionCode)) break;
        if (!port.PortOpen() || clock.Now() >= deadline) break;
        // Bytes come no faster than the line carries them: once part of the reply is in, all
        // but the last of the bytes still to come cannot be there before their line time, so
        // sleep through it instead of waking for every byte, then wait for the last one.
        const Micros restOnTheLine =
            link.lastInputAt + (BytesStillToCome(reply, expected, functionCode) - 1) * character;
        if (!reply.isEmpty() && clock.Now() < restOnTheLine) {
            clock.SleepUntil(qMin(deadline, restOnTheLine));
            continue;
        }
        WaitForInputUntil(port, deadline);
    }
    return reply;
}

Micros SilenceMicros(const SerialPort& port) {
    LineSettings line;
    if (ParseLineSettings(port.Settings(), &line) && line.baud > 19200) return FastLineSilence;
    return (LineMicros(port.Settings(), 7) + 1) / 2;
}

QByteArray Exchange(LinkContext& link, const QByteArray& request, int expected) {
    SerialPort& port = link.port;
    const quint8 functionCode = static_cast<quint8>(request[1]);
    LogLine(link, request, TerminalRequestColour);
    if (!port.PortOpen()) {
        // The open failed and its caller went on; keep the log's request/reply pairs.
        LogLine(link, QByteArray(), TerminalModbusReplyColour);
        return QByteArray(MbResultCrcTimeout);
    }

    // A device may take a request that follows other bytes too closely for the tail of
    // another frame; what arrives meanwhile is no reply of ours. This is also what keeps a
    // stray byte after one reply, or a late reply, out of the next.
    LinkWaitForQuietLine(link, SilenceMicros(port), false);

    LinkClock& clock = port.Clock();
    const Micros handedOver = clock.Now();
    port.Output(request);
    const Micros sent = LinkWaitUntilSent(link, handedOver, request.size(), false);

    const QByteArray reply = ReceiveReply(link, expected, functionCode, sent + ReplyWait);
    LogLine(link, reply, TerminalModbusReplyColour);

    const ReplyKind kind = MbLinkCheckCrc(reply) ? Classify(request, reply) : ReplyKind::Foreign;
    if (kind == ReplyKind::Answer) return reply;
    if (kind == ReplyKind::Exception) return MbLinkExceptionText(reply);
    // No answer of its own: no reply, a damaged one, or a frame that does not answer this
    // request. The device may still be answering.
    LinkSettle(link, UnansweredSettle);
    return QByteArray(MbResultCrcTimeout);
}

}  // namespace

void LinkWaitForQuietLine(LinkContext& link, LinkClock::Micros quiet, bool pumpEvents) {
    SerialPort& port = link.port;
    LinkClock& clock = port.Clock();
    const Micros limit = clock.Now() + QuietLimit;
    for (;;) {
        if (pumpEvents) DoEvents();
        if (port.PortOpen() && port.InBufferCount() > 0) {
            port.Input();
            link.lastInputAt = clock.Now();
        }
        const Micros now = clock.Now();
        const Micros quietUntil = qMax(link.lastInputAt + quiet, link.settleUntil);
        if (now >= quietUntil || now >= limit || !port.PortOpen()) return;
        const Micros until = qMin(quietUntil, limit);
        if (pumpEvents) {
            clock.WaitForEvents(until);
        } else {
            WaitForInputUntil(port, until);
        }
    }
}

void LinkSettle(LinkContext& link, LinkClock::Micros settle) {
    link.settleUntil = qMax(link.settleUntil, link.port.Clock().Now() + settle);
}

LinkClock::Micros LinkWaitUntilSent(LinkContext& link, LinkClock::Micros handedOver,
                                    qsizetype frameLength, bool pumpEvents) {
    SerialPort& port = link.port;
    LinkClock& clock = port.Clock();
    const Micros character = qMax<Micros>(1, LineMicros(port.Settings(), 1));
    const Micros onWire = handedOver + LineMicros(port.Settings(), frameLength);
    const Micros limit = onWire + DrainMargin;
    for (;;) {
        if (pumpEvents) DoEvents();
        const Micros now = clock.Now();
        if (!port.PortOpen() || now >= limit) break;
        const int pending = port.OutBufferCount();
        if (pending <= 0 && now >= onWire) break;
        // Not before the line time is over, and then about as long as the bytes still queued
        // take: no busy poll.
        const Micros until =
            qMin(limit, now < onWire ? onWire : now + qMax<Micros>(pending, 1) * character);
        if (pumpEvents) {
            clock.WaitForEvents(until);
        } else {
            clock.SleepUntil(until);
        }
    }
    return qMax(clock.Now(), onWire);
}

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
    return Exchange(link, MbLinkReadRequest(address, startRegister, count), expected);
}

QByteArray MbLinkWriteMultipleRegisters(LinkContext& link, quint8 address, qint16 startRegister,
                                        quint8 count, quint8 byteCount, const QByteArray& data) {
    return Exchange(link, MbLinkWriteRequest(address, startRegister, count, byteCount, data), 8);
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
    // A negative interval counts as 0: the timer fires at the next pump.
    link.Timer1.setInterval(qMax<int>(0, milliseconds));
    link.Timer1.start();
    LinkClock& clock = link.port.Clock();
    while (!link.state.DelayElapsed) {
        // Sleeps in the event dispatcher until the next event (the timer's at the latest).
        clock.WaitForEvents();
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
