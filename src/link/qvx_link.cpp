#include "link/qvx_link.h"

#include "common/app_state.h"
#include "common/conversions.h"
#include "link/modbus_link.h"
#include "link/terminal_log.h"
#include "platform/events.h"
#include "platform/profile_file.h"
#include "platform/serial_port.h"

namespace varnex {

namespace {

// The line is quiet this long before a request.
constexpr LinkClock::Micros PauseBeforeSend = 5000;
constexpr int ReplyTimeoutMs = 200;
// After a command that got no answer of its own, how long the line must stay quiet before the
// next one: a reply that comes after its time-out would otherwise be taken for the next
// command's, and every later reply for the one before it.
constexpr LinkClock::Micros UnansweredSettle = 300000;
// The header of a reply that this layer skips: characters 1 to 6.
constexpr qsizetype ReplyHeaderLength = 6;
// ":;" and the three characters of the address.
constexpr qsizetype AddressPrefixLength = 5;

const QByteArray CrLf("\r\n");

// Clears the running flag however the exchange ends.
class ExchangeGuard {
public:
    explicit ExchangeGuard(bool& running) : running_(running) { running_ = true; }
    ~ExchangeGuard() { running_ = false; }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    bool& running_;
};

// Collects the reply until it ends with CR LF or the TimeOut timer has fired. Between
// looks at the port it sleeps in the event dispatcher, which input at the port, the timer or
// any other event wakes.
QByteArray ReceiveReply(LinkContext& link) {
    SerialPort& port = link.port;
    LinkClock& clock = port.Clock();
    QByteArray reply;
    for (;;) {
        DoEvents();
        if (port.PortOpen() && port.InBufferCount() > 0) {
            reply += port.Input();
            link.lastInputAt = clock.Now();
        }
        if (reply.endsWith(CrLf) || link.state.TimeoutElapsed) break;
        // A handler that stopped the timer before it fired would otherwise keep us here.
        if (!link.TimeOut.isActive()) break;
        clock.WaitForEvents();
    }
    return reply;
}

}  // namespace

void QvxLinkOpenPort(LinkContext& link) { MbLinkOpenPort(link); }

void QvxLinkClosePort(LinkContext& link) { MbLinkClosePort(link); }

namespace {

// The address as the frame carries it: the text after its leading blanks.
QString AddressField(const QString& addressText) {
    qsizetype first = 0;
    while (first < addressText.size() && addressText[first] == QLatin1Char(' ')) ++first;
    return addressText.mid(first);
}

bool FieldFits(const QString& address) { return !address.isEmpty() && address.size() <= 3; }

}  // namespace

bool QvxAddressFits(const QString& addressText) { return FieldFits(AddressField(addressText)); }

void QvxLinkSetAddress(AppState& state, const QString& addressText) {
    const QString address = AddressField(addressText);
    if (!FieldFits(address)) {
        state.QvxAddressPrefix.clear();
        EndProgram();
    }
    state.QvxAddressPrefix = QStringLiteral(":;") + address.rightJustified(3, QLatin1Char('0'));
    state.DeviceAddress = RoundToInteger<quint8>(TextToNumber(addressText)).value_or(0);
}

QString QvxCheckCode(const QString& frameThroughAmpersand) {
    // Summed over the bytes that go on the wire, so the check always fits what is sent.
    unsigned sum = 0;
    for (const char ch : ToWindows1252(frameThroughAmpersand)) sum += static_cast<quint8>(ch);
    const int c = static_cast<int>((256 - sum % 256) % 256);

    // Each lead-in's code sum plus its offset is a multiple of 256, so the whole frame through
    // its check sums to a multiple of 256.
    const char* leadIn;
    int last;
    if (c <= 56) {
        leadIn = "dZ";
        last = c + 66;
    } else if (c <= 110) {
        leadIn = "zz";
        last = c + 12;
    } else if (c <= 160) {
        leadIn = "(";
        last = c - 40;
    } else if (c <= 214) {
        leadIn = "00";
        last = c - 96;
    } else {
        leadIn = "KK";
        last = c - 150;
    }
    return QString::fromLatin1(leadIn) + QChar(last);
}

QString QvxLinkAppendChecksum(const QString& frame) {
    const QString throughAmpersand = frame + QLatin1Char('&');
    return throughAmpersand + QvxCheckCode(throughAmpersand) + QStringLiteral("\r\n");
}

QString QvxReplyPayload(const QString& replyWithoutCrLf) {
    const qsizetype ampersand = replyWithoutCrLf.indexOf(QLatin1Char('&'));
    if (ampersand < ReplyHeaderLength) return replyWithoutCrLf;
    return replyWithoutCrLf.mid(ReplyHeaderLength, ampersand - ReplyHeaderLength);
}

bool QvxReplyIsFrom(const QString& replyWithoutCrLf, const QString& addressPrefix) {
    return addressPrefix.size() == AddressPrefixLength &&
           replyWithoutCrLf.size() >= AddressPrefixLength &&
           replyWithoutCrLf.mid(2, 3) == addressPrefix.mid(2, 3);
}

QString QvxLinkSendCommand(LinkContext& link, const QString& command) {
    return QvxLinkSendCommand(link, command, QvxReplyCheck());
}

QString QvxLinkSendCommand(LinkContext& link, const QString& command, const QvxReplyCheck& belongs) {
    // The waits below pump events; a handler that starts another exchange meanwhile would
    // share the port and the TimeOut timer with this one, so it is turned away.
    if (link.qvxExchangeRunning) return QString::fromLatin1(QvxTimeoutError);
    const ExchangeGuard guard(link.qvxExchangeRunning);
    SerialPort& port = link.port;

    const QString frame = QvxLinkAppendChecksum(link.state.QvxAddressPrefix + command);

    // The pause before a request is line quiet after the last byte that came in, and after a
    // command that went unanswered the time its late reply may still take. Whatever comes in
    // meanwhile belongs to no reply of ours and is dropped; otherwise the rest of a late reply
    // would be taken for this command's reply, or shift its header into the payload.
    LinkWaitForQuietLine(link, PauseBeforeSend, true);

    link.terminal.Insert(frame, TerminalRequestColour);
    // A port whose open failed sends nothing, so the exchange ends like one with a silent
    // device: after the time-out, with an empty reply logged.
    if (port.PortOpen()) {
        const LinkClock::Micros handedOver = port.Clock().Now();
        const QByteArray bytes = ToWindows1252(frame);
        port.Output(bytes);
        LinkWaitUntilSent(link, handedOver, bytes.size(), true);
    }

    MbLinkStartTimeout(link, ReplyTimeoutMs);
    const QByteArray reply = ReceiveReply(link);
    MbLinkStopTimeout(link);

    // Logged exactly as received: a reply cut off by the time-out has no line end, and the
    // next entry continues its line. Device texts are Windows-1252, every byte a character.
    link.terminal.Insert(FromWindows1252(reply), TerminalQvxReplyColour);

    // Only the line end counts: a reply completed in the pass in which the time-out fired
    // was received. A reply that is not the device's, or not the answer the caller asked for,
    // is no answer either.
    QString result = QString::fromLatin1(QvxTimeoutError);
    if (reply.endsWith(CrLf)) {
        const QString text = FromWindows1252(reply.left(reply.size() - CrLf.size()));
        if (QvxReplyIsFrom(text, link.state.QvxAddressPrefix)) {
            const QString payload = QvxReplyPayload(text);
            if (!belongs || belongs(payload)) result = payload;
        }
    }
    if (result == QLatin1String(QvxTimeoutError)) LinkSettle(link, UnansweredSettle);

    link.terminal.MoveToEnd();
    return result;
}

bool QvxLinkAnswerStoodAlone(LinkContext& link) {
    const LinkClock::Micros lastInput = link.lastInputAt;
    LinkWaitForQuietLine(link, PauseBeforeSend, true);
    if (link.lastInputAt == lastInput) return true;
    LinkSettle(link, UnansweredSettle);
    return false;
}

}  // namespace varnex
