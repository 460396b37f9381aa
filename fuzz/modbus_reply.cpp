// Device reply bytes through the Modbus exchanges: the read and write wrappers and the
// identity and software readers, with replies that arrive whole, at the line rate or late.
// Nothing may crash or hang, every exchange logs its two lines and ends within its time, and
// the results keep their promises.
//
// Input: one option byte, then the replies, each a length byte and that many bytes (the
// readers that make several exchanges take one reply each; missing replies are silence).
// With the option bit 0x80, a run of reads on one open port instead: each reply is a delay
// byte (8 ms each, up to 2 s: beyond the reply time), a length byte and that many bytes, and
// comes that long after its request, so a late reply is still on its way during the next
// reads. A read returns its own reply or a result code, never another read's reply.

#include <QRegularExpression>

#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/modbus_link.h"
#include "link/register_access.h"

namespace {

using varnex::LinkClock;

using varnex::fuzz::Check;

// Every exchange ends at the latest one second (and the millisecond the waits are measured in)
// after its request was on the wire, and the quiet line before a request is bounded too.
void CheckExchangeTimes(const varnex::test::FakeSerialPort& port, LinkClock::Micros start,
                        LinkClock::Micros end, qsizetype exchanges) {
    const LinkClock::Micros perExchange = 1000000 + 1000 + 1000000 + 1000 + 100000;
    Check(end - start <= perExchange * qMax<qsizetype>(1, exchanges));
    Check(!port.sent.isEmpty());
}

// After the reply time of a second, how long a late reply may start and still be kept from
// the next request (the settle time, less a character).
constexpr LinkClock::Micros CaughtLateness = 1000000 + 500000 - 2000;

void RunOfReads(varnex::fuzz::FuzzLink& link, quint8 options, const QByteArray& data) {
    varnex::test::FakeSerialPort& port = link.port;
    link.timed = varnex::fuzz::FuzzLink::TimedReplies(data, 8000).mid(0, 8);
    link.AnswerWithTimedReplies();
    const qint16 count = static_cast<qint16>(1 + (options & 0x03));
    bool caught = true;  // every late reply so far came in time to be kept out
    for (qsizetype i = 0; i < qMax<qsizetype>(1, link.timed.size()); ++i) {
        const LinkClock::Micros start = port.clock.Now();
        const QByteArray result =
            varnex::MbLinkReadHoldingRegisters(link.context(), 5, static_cast<qint16>(1000 + 2 * i), count);
        CheckExchangeTimes(port, start, port.clock.Now(), 1);
        if (!varnex::MbIsResultCode(result)) {
            // An answer of the addressed device to this read, and when every earlier reply came
            // in time to be dropped, this read's own.
            Check(result.size() >= 2 * count + 5 && varnex::MbLinkCheckCrc(result));
            Check(result[0] == 5 && result[1] == 3 && static_cast<quint8>(result[2]) == 2 * count);
            if (caught) Check(i < link.timed.size() && link.timed[i].bytes.startsWith(result));
        }
        const LinkClock::Micros late = i < link.port.lateness.size() ? link.port.lateness[i] : -1;
        if (late >= CaughtLateness) caught = false;
    }
    Check(link.fx.terminal.entries.size() == 2 * port.sent.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnex::fuzz::FuzzLink link;
    if (size < 1) return 0;
    const varnex::fuzz::FuzzLink::Input input(link);
    const quint8 options = data[0];
    if (options & 0x80) {
        link.port.replyDelay = 0;
        link.port.driverTakesOutput = (options & 0x40) != 0;
        RunOfReads(link, options, varnex::fuzz::Bytes(data + 1, size - 1));
        return 0;
    }
    const QList<QByteArray> replies = varnex::fuzz::LengthPrefixed(varnex::fuzz::Bytes(data + 1, size - 1));
    varnex::test::FakeSerialPort& port = link.port;
    port.replies = replies;
    port.replyAtLineRate = (options & 0x10) != 0;
    port.replyDelay = (options & 0x20) ? 999000 : 0;  // just inside the time-out
    port.driverTakesOutput = (options & 0x40) != 0;
    varnex::LinkContext& ctx = link.context();

    const LinkClock::Micros start = port.clock.Now();
    int exchanges = 1;
    switch (options & 0x0F) {
        case 0:
        case 1:
        case 2: {
            const qint16 count = static_cast<qint16>(1 + (options & 0x0F) * 4);  // 1, 5, 9
            const QByteArray result = varnex::MbReadRegisters(ctx, 1000, count);
            if (!varnex::MbIsResultCode(result) && !replies.isEmpty()) {
                const QByteArray& reply = replies[0];
                const int byteCount = static_cast<quint8>(reply[2]);
                if (byteCount <= 2) {
                    const int value = result.toInt();
                    Check(value >= 0 && value <= 65535);
                } else {
                    // The data bytes come from the reply, after its three header bytes.
                    Check(result.size() <= byteCount);
                    Check(reply.mid(3, result.size()) == result);
                }
            }
            break;
        }
        case 3:
        case 4: {
            const bool done = varnex::MbWriteRegisters(ctx, (options & 1) ? 3016 : 3005, 1, 2,
                                                       varnex::MbLinkIntegerToBytes(321));
            if (options & 1) Check(done);  // baud-rate register: true whatever came back
            break;
        }
        case 5: {
            const QString text = varnex::MbReadRegisterText(ctx, varnex::IdentityRegister);
            Check(!text.contains(QChar(0)));
            Check(!port.PortOpen());  // opens and closes by itself
            break;
        }
        case 6:
            varnex::MbReadSoftwareRegNr(ctx, varnex::SoftwareRegNrRegister);
            break;
        case 7: {
            // A register value gives "V" and the value in hundredths; anything else comes back
            // as it came (a result code, or data of a reply with a byte count above 2).
            const QString text = varnex::MbReadVersionText(ctx, varnex::SoftwareVersionRegister);
            static const QRegularExpression version(QStringLiteral("^V[0-9]{1,3}\\.[0-9]{2}$"));
            if (text.startsWith(u'V') && !replies.isEmpty() && replies[0].size() == 7)
                Check(version.match(text).hasMatch());
            break;
        }
        default: {
            varnex::MbReadDateText(ctx, varnex::SoftwareDateRegister);
            exchanges = static_cast<int>(port.sent.size());
            Check(exchanges >= 1 && exchanges <= 3);
            break;
        }
    }
    Check(port.sent.size() == exchanges);
    Check(link.fx.terminal.entries.size() == 2 * exchanges);
    CheckExchangeTimes(port, start, port.clock.Now(), port.sent.size());
    return 0;
}
