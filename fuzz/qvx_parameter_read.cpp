// Device replies through the QVX parameter read, and a write of what the read left in the
// window. Nothing may crash or hang, and whatever the device said, the write sends only whole
// numbers as values, each right after its answered selection, and keeps a valid address.
//
// Input: one byte for the device type (its value modulo 12, so unknown codes come too), then
// the replies' payloads, one a line ("~" alone: no reply). When the lines run out the device
// stays silent.

#include <QMdiArea>
#include <QRadioButton>
#include <QRegularExpression>
#include <memory>

#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/qvx_link.h"
#include "parameters/frm_mb_parameter.h"
#include "parameters/qvx_parameters.h"
#include "support/fake_main_window.h"

namespace {

// A reply frame as the device sends it: header, payload, "&", check characters, CR LF.
QByteArray Frame(const QByteArray& payload) {
    return varnex::QvxLinkAppendChecksum(QString::fromLatin1("!;005:" + payload)).toLatin1();
}

// The command of a request frame: after the five prefix characters, up to the last "&".
QString Command(const QByteArray& frame) {
    return QString::fromLatin1(frame.mid(5, frame.lastIndexOf('&') - 5));
}

}  // namespace

using varnex::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnex::fuzz::FuzzLink link;
    static varnex::test::FakeMainWindow main;
    static QMdiArea area;
    static varnex::AppContext ctx{link.state(), link.context(), main, &area};
    if (size < 1) return 0;
    link.Reset();
    varnex::AppState& state = link.state();
    state.FrameFormat = QStringLiteral(",e,7,1");
    state.DeviceTypeCode = static_cast<quint8>(data[0] % 12);
    state.DeviceAddress = 5;
    state.QvxAddressPrefix = QStringLiteral(":;005");
    link.port.settings = QStringLiteral("9600,e,7,1");

    QList<QByteArray> payloads = varnex::fuzz::Bytes(data + 1, size - 1).split('\n');
    link.port.responder = [&payloads](const QByteArray&) -> QByteArray {
        if (payloads.isEmpty()) return {};
        const QByteArray payload = payloads.takeFirst();
        return payload == "~" ? QByteArray() : Frame(payload);
    };

    // A fresh window each time, so every input starts from the same controls.
    auto window = std::make_unique<varnex::frmMbParameter>(ctx);
    varnex::QvxReadParameters(*window, ctx);
    Check(!link.port.PortOpen());

    // The write, against a device that takes everything; the switch to Modbus would end the
    // program, so the window stays on QVX.
    window->Option("optBaud0")->setChecked(true);
    link.port.sent.clear();
    link.port.responder = [](const QByteArray&) { return Frame({}); };
    varnex::QvxWriteParameters(*window, ctx);
    Check(!link.port.PortOpen());

    static const QRegularExpression wholeNumber(QStringLiteral("^:TRSH [0-9]+$"));
    static const QRegularExpression selection(QStringLiteral("^:CAN [0-9]+$"));
    QString previous;
    for (const QByteArray& frame : link.port.sent) {
        const QString command = Command(frame);
        if (command.startsWith(QStringLiteral(":TRSH "))) {
            Check(wholeNumber.match(command).hasMatch());
            Check(selection.match(previous).hasMatch());
        }
        previous = command;
    }
    Check(state.QvxAddressPrefix.size() == 5);
    Check(state.DeviceAddress == 0 || (state.DeviceAddress >= 3 && state.DeviceAddress <= 90));
    return 0;
}

// The font configuration library keeps its caches until the process ends; that is no fault
// of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
