// Device replies through the detection of the address dialog, under Modbus (the identity
// registers) and under QVX (":IDNM?" and ":IDNV?" on one open port, so a late first reply is
// still on its way during the second). Nothing may crash or hang; the dialog ends with exactly
// one notice and closes; the shared state changes as the detection promises: a found device
// takes its identity (from its own replies), type code and address, a device not found leaves
// the identity of before.
//
// Input: one option byte (bit 0: QVX; bits 1-2: the address typed; bit 3: a port whose driver
// reports its output sent at once), then the replies, each a delay byte (Modbus 8 ms each, up
// to 2 s; QVX 2 ms each, up to half a second), a length byte and that many bytes.

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>

#include "app/frm_geraeteadresse.h"
#include "common/conversions.h"
#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/identity.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "platform/profile_file.h"
#include "support/fake_main_window.h"

namespace {

using varnex::LinkClock;
using varnex::fuzz::Check;

const QString Earlier = QStringLiteral("EARLIER");

struct Typed {
    const char* text;
    quint8 address;
    const char* prefix;
};
constexpr Typed TypedAddresses[] = {
    {"5", 5, ":;005"}, {"0", 0, ":;000"}, {"247", 247, ":;247"}, {" 45", 45, ":;045"}};

// The identity a Modbus reply frame carries when it answers the read of the ten identity
// registers at `address`; nothing otherwise.
std::optional<QString> ModbusIdentity(const QByteArray& reply, quint8 address) {
    if (reply.size() < 25 || !varnex::MbLinkCheckCrc(reply)) return std::nullopt;
    if (static_cast<quint8>(reply[0]) != address || reply[1] != 3 || reply[2] != 20) return std::nullopt;
    QByteArray text = reply.mid(3, 20);
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text.truncate(nul);
    return varnex::FromWindows1252(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnex::fuzz::FuzzLink link;
    static varnex::test::FakeMainWindow main;
    static QMdiArea area;
    static varnex::AppContext ctx{link.state(), link.context(), main, &area};
    if (size < 1) return 0;
    const varnex::fuzz::FuzzLink::Input input(link);
    const quint8 options = data[0];
    const bool qvx = (options & 0x01) != 0;
    const Typed& typed = TypedAddresses[(options >> 1) & 0x03];

    varnex::AppState& state = link.state();
    state.FrameFormat = QString::fromLatin1(qvx ? ",e,7,1" : ",e,8,1");
    link.port.settings = QString::fromLatin1(qvx ? "9600,e,7,1" : "9600,e,8,1");
    link.port.SetPortOpen(false);
    link.port.replyDelay = 0;
    link.port.driverTakesOutput = (options & 0x08) != 0;
    // Left by an earlier detection.
    state.DeviceAddress = 9;
    state.QvxAddressPrefix = QStringLiteral(":;009");
    state.DeviceTypeString = Earlier;
    state.DeviceTypeCode = 2;
    main.addressPanel.clear();
    main.caption.clear();
    main.locked = false;

    link.timed = varnex::fuzz::FuzzLink::TimedReplies(varnex::fuzz::Bytes(data + 1, size - 1),
                                                      qvx ? 2000 : 8000);
    link.AnswerWithTimedReplies();

    const LinkClock::Micros start = link.port.clock.Now();
    auto* form = varnex::OpenChildForm<varnex::frmGeräteadresse>(ctx);
    form->cmbGeraeteAdresse->setEditText(QString::fromLatin1(typed.text));
    form->btnÜbernehmen_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Check(varnex::ChildFormHost::Find(ctx, QString::fromUtf8(varnex::frmGeräteadresse::FormName)) == nullptr);
    Check(!main.locked);
    Check(!link.port.PortOpen());

    const qsizetype exchanges = link.port.sent.size();
    Check(exchanges == (qvx ? 2 : 1));
    // Each exchange: at most a second of quiet line before it, the request, the reply time.
    const LinkClock::Micros perExchange = qvx ? 1000000 + 50000 + 200000 + 1000 : 1000000 + 50000 + 1000000 + 1000;
    Check(link.port.clock.Now() - start <= exchanges * perExchange);

    // Exactly one notice, the last box (a CRC prompt or an exception box may come first).
    const QList<varnex::test::RecordedBox>& boxes = link.boxes.boxes();
    Check(!boxes.isEmpty() && boxes.last().title == QStringLiteral("Hinweis"));
    int notices = 0;
    for (const auto& box : boxes) notices += box.title == QStringLiteral("Hinweis");
    Check(notices == 1);

    const bool found = boxes.last().text.startsWith(QStringLiteral("Das Gerät "));
    if (found) {
        Check(boxes.last().text == QStringLiteral("Das Gerät ") + state.DeviceTypeString + QStringLiteral(" wurde gefunden!"));
        Check(state.DeviceTypeCode == varnex::DeviceTypeCodeFor(state.DeviceTypeString));
        Check(state.DeviceTypeCode >= 1 && state.DeviceTypeCode <= 10);
        Check(state.DeviceAddress == typed.address);
        Check(main.caption.endsWith(state.DeviceTypeString));
    } else {
        Check(state.DeviceTypeString == Earlier && state.DeviceTypeCode == 2);
    }

    if (!qvx) {
        Check(main.addressPanel == QStringLiteral("ModBus-Geräteadresse = ") + varnex::NumberToText(typed.address));
        if (found) {
            // The identity of the device's own answer to this read, never of another frame.
            const QByteArray reply = link.timed.isEmpty() ? QByteArray() : link.timed[0].bytes;
            const std::optional<QString> identity = ModbusIdentity(reply, typed.address);
            Check(identity.has_value() && *identity == state.DeviceTypeString);
        } else {
            Check(state.DeviceAddress == 0);
        }
        return 0;
    }

    Check(main.addressPanel == QStringLiteral("QVX-Geräteadresse = ") + QString::fromLatin1(typed.text));
    Check(state.DeviceAddress == typed.address);
    if (found) {
        Check(state.QvxAddressPrefix == QString::fromLatin1(typed.prefix));
        Check(!state.DeviceTypeString.contains(QLatin1String(varnex::QvxTimeoutError)));
        // While the first reply came in time to be kept out of the second exchange, each half
        // of the identity comes from its own reply.
        const bool caught = link.port.lateness.isEmpty() || link.port.lateness[0] < 200000 + 300000 - 2000;
        if (caught) {
            Check(link.timed.size() >= 2);
            const QString first = varnex::FromWindows1252(link.timed[0].bytes);
            const QString second = varnex::FromWindows1252(link.timed[1].bytes);
            bool split = false;
            for (qsizetype at = 0; at <= state.DeviceTypeString.size() && !split; ++at)
                split = first.contains(state.DeviceTypeString.left(at)) &&
                        second.contains(state.DeviceTypeString.mid(at));
            Check(split);
        }
    } else {
        Check(state.QvxAddressPrefix.isEmpty());
    }
    return 0;
}
