// Device reply bytes through the QVX exchange and the QVX identity readers, whole, at the line
// rate or late. Nothing may crash or hang; each exchange logs its request and what came, ends
// by its time-out at the latest, leaves no timer running, and returns a piece of its own reply
// or the time-out result.
//
// Input: one option byte, one delay byte (ms before the reply starts), then the replies, each
// a length byte and that many bytes. With the option bit 0x10, a run of commands on one open
// port instead: each reply is a delay byte (2 ms each, up to half a second: beyond the
// time-out), a length byte and that many bytes, and comes that long after its command, so a
// late reply is still on its way during the next commands.


#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/identity.h"
#include "link/qvx_link.h"
#include "platform/profile_file.h"

namespace {

using varnex::LinkClock;

// Everything the device sent, in order: a reply that comes too late to be kept out may run on
// into the next one.
QByteArray AllReplies(const QList<varnex::fuzz::FuzzLink::TimedReply>& timed) {
    QByteArray bytes;
    for (const auto& reply : timed) bytes += reply.bytes;
    return bytes;
}

using varnex::fuzz::Check;

// A result is the time-out code, or taken from the reply (Windows-1252, one byte a character).
void CheckResult(const QString& result, const QList<QByteArray>& replies) {
    if (result == QLatin1String(varnex::QvxTimeoutError)) return;
    for (const QByteArray& reply : replies)
        if (varnex::FromWindows1252(reply).contains(result)) return;
    Check(false);
}

// An exchange, the pause and the quiet line before it included (at most a second when the line
// never falls quiet), the request on the line and the time-out.
constexpr LinkClock::Micros PerExchange = 1000000 + 50000 + 200000 + 1000;
// After the time-out, how long a late reply may start and still be kept from the next command
// (the settle time, less a character).
constexpr LinkClock::Micros CaughtLateness = 200000 + 300000 - 2000;

void CheckIdle(varnex::fuzz::FuzzLink& link) {
    Check(!link.fx.timeOut.isActive() && !link.fx.timer1.isActive());
    Check(!link.state().TimeoutElapsed && !link.context().qvxExchangeRunning);
}

void RunOfCommands(varnex::fuzz::FuzzLink& link, const QByteArray& data) {
    varnex::test::FakeSerialPort& port = link.port;
    link.timed = varnex::fuzz::FuzzLink::TimedReplies(data, 2000).mid(0, 8);
    link.AnswerWithTimedReplies();
    bool caught = true;  // every late reply so far came in time to be kept out
    for (qsizetype i = 0; i < qMax<qsizetype>(1, link.timed.size()); ++i) {
        const LinkClock::Micros start = port.clock.Now();
        const QString result = varnex::QvxLinkSendCommand(link.context(), QStringLiteral(":TRSH? %1").arg(i + 1));
        Check(port.clock.Now() - start <= PerExchange);
        const QByteArray own = i < link.timed.size() ? link.timed[i].bytes : QByteArray();
        CheckResult(result, {caught ? own : AllReplies(link.timed)});
        CheckIdle(link);
        const LinkClock::Micros late = i < link.port.lateness.size() ? link.port.lateness[i] : -1;
        if (late >= CaughtLateness) caught = false;
    }
    Check(link.fx.terminal.entries.size() == 2 * port.sent.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnex::fuzz::FuzzLink link;
    if (size < 2) return 0;
    const varnex::fuzz::FuzzLink::Input input(link);
    const quint8 options = data[0];
    varnex::test::FakeSerialPort& port = link.port;
    port.settings = QStringLiteral("9600,e,7,1");
    link.state().FrameFormat = QStringLiteral(",e,7,1");
    link.state().QvxAddressPrefix = QStringLiteral(":;005");
    if (options & 0x10) {
        port.replyDelay = 0;
        port.driverTakesOutput = (options & 0x08) != 0;
        RunOfCommands(link, varnex::fuzz::Bytes(data + 2, size - 2));
        return 0;
    }
    const QList<QByteArray> replies = varnex::fuzz::LengthPrefixed(varnex::fuzz::Bytes(data + 2, size - 2));
    port.replies = replies;
    port.replyDelay = LinkClock::FromMs(data[1]);
    port.replyAtLineRate = (options & 0x04) != 0;
    port.driverTakesOutput = (options & 0x08) != 0;
    varnex::LinkContext& ctx = link.context();

    const LinkClock::Micros start = port.clock.Now();
    switch (options & 0x03) {
        case 0: {
            const QString result = varnex::QvxLinkSendCommand(ctx, QStringLiteral(":ALM? 1"));
            CheckResult(result, replies);
            break;
        }
        case 1: {
            // Opens and closes the port itself.
            port.SetPortOpen(false);
            varnex::QvxReadIdentity(ctx);
            Check(!port.PortOpen());
            break;
        }
        case 2:
            CheckResult(varnex::QvxReadSoftwareRegNr(ctx), replies);
            break;
        default: {
            const QString version = varnex::QvxReadSoftwareVersion(ctx);
            Check(!version.isEmpty());
            break;
        }
    }
    const qsizetype exchanges = port.sent.size();
    Check(exchanges >= 1 && exchanges <= 2);
    Check(port.clock.Now() - start <= exchanges * PerExchange);
    Check(link.fx.terminal.entries.size() == 2 * exchanges);
    CheckIdle(link);
    return 0;
}
