// Device replies through the QVX parameter read, and a write of what the read left in the
// window. Nothing may crash or hang, and whatever the device said, the write sends only whole
// numbers as values, each right after its answered selection, and keeps a valid address; and
// it sets only parameters whose query the device answered in the read with the parameter's
// own tag and a value (a number, or "off").
//
// Input: one byte for the device type (its value modulo 12, so unknown codes come too), then
// the replies' payloads, one a line ("~" alone: no reply). When the lines run out the device
// stays silent.

#include <QMdiArea>
#include <QRadioButton>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <memory>

#include "fuzz_link.h"
#include "fuzz_support.h"
#include "common/conversions.h"
#include "link/qvx_link.h"
#include "parameters/frm_mb_parameter.h"
#include "parameters/parameter_catalogue.h"
#include "parameters/qvx_parameter_index.h"
#include "parameters/qvx_parameters.h"
#include "parameters/qvx_tags.h"
#include "platform/profile_file.h"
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

// The query that reads the parameter a write command sets: ":TRSH? n" for ":CAN n", the own
// query of an own set command (":MEM?" for ":MEMRY 1"); empty for any other command.
QString QueryOfSet(const QString& command, int type) {
    if (command.startsWith(QStringLiteral(":CAN "))) return QStringLiteral(":TRSH? ") + command.mid(5);
    for (const varnex::DeviceParameter& row : varnex::ParameterCatalogue())
        if (const varnex::QvxParameter* p = row.QvxFor(varnex::DeviceTypeOf(type)))
            for (const char* set : p->sets)
                if (command == QLatin1String(set)) return varnex::QvxQuery(*p);
    return {};
}

// The parameter whose query `query` is and whose tags the answer `payload` carries, with a
// value behind its tag (a number, or "off"); nullptr when the answer is none of the type's.
const varnex::QvxParameter* AnsweredWithAValue(const QString& query, const QString& payload, int type) {
    const QString value = varnex::QvxExtractTaggedValue(payload);
    if (value != QLatin1String("off") && !varnex::LeadingNumber(value)) return nullptr;
    const char* tag = varnex::QvxValueTagOf(payload);
    if (!tag) return nullptr;
    for (const varnex::DeviceParameter& row : varnex::ParameterCatalogue())
        if (const varnex::QvxParameter* p = row.QvxFor(varnex::DeviceTypeOf(type)); p && varnex::QvxQuery(*p) == query)
            for (const char* own : p->tags)
                if (qstrcmp(own, tag) == 0) return p;
    return nullptr;
}

// Whether a set of a switch or a choice carries the code the device answered: ":TRSH v" with
// v the code, or the own set command of the code.
bool SetsTheAnsweredCode(const varnex::QvxParameter& p, const QString& command, const QString& payload) {
    if (p.coding != varnex::QvxCoding::Switch && p.coding != varnex::QvxCoding::Options) return true;
    // A code is a whole number; a device's other numbers fit no choice.
    const double answered = varnex::TextToNumber(varnex::QvxExtractTaggedValue(payload));
    if (!(std::fabs(answered) <= 1e9) || answered != std::floor(answered)) return false;
    const QString code = QString::number(static_cast<qint64>(answered));
    if (p.index) return command == QStringLiteral(":TRSH ") + code;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 0 && n < static_cast<int>(p.sets.size()) && command == QLatin1String(p.sets[static_cast<std::size_t>(n)]);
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
    const int type = data[0] % 12;
    state.DeviceTypeCode = static_cast<quint8>(type);
    state.DeviceAddress = 5;
    state.QvxAddressPrefix = QStringLiteral(":;005");
    link.port.settings = QStringLiteral("9600,e,7,1");

    QList<QByteArray> payloads = varnex::fuzz::Bytes(data + 1, size - 1).split('\n');
    // The payload of the last answer to each query of the read, as the link reads it.
    std::map<QString, QString> answered;
    link.port.responder = [&payloads, &answered](const QByteArray& request) -> QByteArray {
        answered.erase(Command(request));
        if (payloads.isEmpty()) return {};
        const QByteArray payload = payloads.takeFirst();
        if (payload == "~") return {};
        const QByteArray reply = Frame(payload);
        answered[Command(request)] =
            varnex::QvxReplyPayload(varnex::FromWindows1252(reply.left(reply.size() - 2)));
        return reply;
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
        // A parameter set goes out only for an answer with a value.
        const QString set = command.startsWith(QStringLiteral(":TRSH ")) ? previous : command;
        if (const QString query = QueryOfSet(set, type); !query.isEmpty() && !command.startsWith(QStringLiteral(":CAN "))) {
            Check(answered.count(query) == 1);
            const varnex::QvxParameter* p = AnsweredWithAValue(query, answered.at(query), type);
            Check(p != nullptr);
            Check(SetsTheAnsweredCode(*p, command, answered.at(query)));
        }
        previous = command;
    }
    Check(state.QvxAddressPrefix.size() == 5);
    Check(state.DeviceAddress == 0 || (state.DeviceAddress >= 3 && state.DeviceAddress <= 90));
    return 0;
}
