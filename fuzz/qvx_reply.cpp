// Device reply bytes through the QVX exchange and the QVX identity readers, whole, at the line
// rate or late. Nothing may crash or hang; each exchange logs its request and what came, ends
// by its time-out at the latest, leaves no timer running, and returns a piece of the reply or
// the time-out result.
//
// Input: one option byte, one delay byte (ms before the reply starts), then the replies, each
// a length byte and that many bytes.


#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/identity.h"
#include "link/qvx_link.h"

namespace {

using varnex::LinkClock;

using varnex::fuzz::Check;

// A result is the time-out code, or taken from the reply (Latin-1, one byte a character).
void CheckResult(const QString& result, const QList<QByteArray>& replies) {
    if (result == QLatin1String(varnex::QvxTimeoutError)) return;
    for (const QByteArray& reply : replies)
        if (QString::fromLatin1(reply).contains(result)) return;
    Check(false);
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
    // Each exchange: the 5 ms pause, the request on the line, at most the 200 ms time-out.
    const qsizetype exchanges = port.sent.size();
    Check(exchanges >= 1 && exchanges <= 2);
    Check(port.clock.Now() - start <= exchanges * (5000 + 50000 + 200000));
    Check(link.fx.terminal.entries.size() == 2 * exchanges);
    Check(!link.fx.timeOut.isActive() && !link.fx.timer1.isActive());
    Check(!link.state().TimeoutElapsed && !ctx.qvxExchangeRunning);
    return 0;
}
