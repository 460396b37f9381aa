// Device replies through the Modbus parameter read into the parameter window, then a write of
// what the window shows. Nothing may crash; every text box shows a register value, a result
// code or a text of the window's own; and whatever the replies were, every register the write
// sends carries a value its parameter allows.
//
// Input: the device type code, then the replies, each a length byte and that many bytes; a
// length byte with its high bit set (length = the low seven bits) gets a valid CRC appended,
// so whole frames are easy to reach. Missing replies are silence.

#include <QLineEdit>
#include <QMdiArea>

#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/modbus_link.h"
#include "parameters/frm_mb_parameter.h"
#include "parameters/mb_parameters.h"
#include "parameters/parameter_catalogue.h"
#include "support/fake_main_window.h"

namespace {

using varnex::fuzz::Check;

QList<QByteArray> Replies(const QByteArray& data) {
    QList<QByteArray> replies;
    qsizetype at = 0;
    while (at < data.size()) {
        const int length = static_cast<quint8>(data[at++]);
        QByteArray reply = data.mid(at, length & 0x7F);
        at += length & 0x7F;
        if (length & 0x80) reply += varnex::MbLinkCrc16(reply);
        replies.append(reply);
    }
    return replies;
}

bool ShownText(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("---") || text == QLatin1String("CRC_TIMEOUT")) return true;
    if (text.startsWith(QLatin1String("EXCEP_"))) {
        const QString code = text.mid(6);
        bool ok = false;
        const int n = code.toInt(&ok);
        return ok && n >= 0 && n <= 255 && code == QString::number(n);
    }
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 65535 && text == QString::number(value);
}

// The value a write may carry to `reg` for a device of `type`.
bool Allowed(int type, int reg, int value) {
    if (reg == 3015) return value == 0 || (value >= 3 && value <= 90);
    if (reg == 3016) return value >= 0 && value <= 8;
    if (reg == 3017) return value >= 0 && value <= 2;
    for (const varnex::DeviceParameter& row : varnex::ParameterCatalogue()) {
        if (!row.types.Has(type) || row.RegisterFor(type) != reg) continue;
        switch (row.kind) {
        case varnex::ParamKind::Limit: {
            const std::optional<varnex::WriteRange> range = varnex::ModbusWriteRange(row.id, type);
            return range && range->Contains(value);
        }
        case varnex::ParamKind::Switch: return value == 0 || value == 1;
        case varnex::ParamKind::Choice: return row.ControlForCode(value) != nullptr;
        case varnex::ParamKind::AlarmWord: return (value & ~0x0FFE) == 0;
        }
    }
    return false;  // a register the type does not write
}

struct Harness {
    Harness() : ctx{link.state(), link.context(), main, &area} {}
    varnex::fuzz::FuzzLink link;
    varnex::test::FakeMainWindow main;
    QMdiArea area;
    varnex::AppContext ctx;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    if (size < 1) return 0;
    h.link.Reset();
    varnex::AppState& state = h.link.state();
    const int type = data[0] % 12;  // 1..10 and two codes outside
    state.DeviceTypeCode = static_cast<quint8>(type);
    state.DeviceAddress = 5;
    state.FrameFormat = QStringLiteral(",e,8,1");
    state.BaudRate = 0;  // the QVX option then switches nothing (it would end the process)
    h.link.port.SetPortOpen(false);

    QList<QByteArray> replies = Replies(varnex::fuzz::Bytes(data + 1, size - 1));
    h.link.port.responder = [&replies](const QByteArray&) {
        return replies.isEmpty() ? QByteArray() : replies.takeFirst();
    };

    varnex::frmMbParameter window(h.ctx);
    varnex::MbReadParameters(window, h.ctx);
    Check(!h.link.port.PortOpen());
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) Check(ShownText(box->text()));

    const qsizetype before = h.link.port.sent.size();
    varnex::MbWriteParameters(window, h.ctx);
    Check(!h.link.port.PortOpen());
    for (qsizetype i = before; i < h.link.port.sent.size(); ++i) {
        const QByteArray& frame = h.link.port.sent[i];
        if (frame.size() < 2 || static_cast<quint8>(frame[1]) != 16) continue;  // a Z limit re-read
        Check(frame.size() == 11);
        const int reg = (static_cast<quint8>(frame[2]) << 8) | static_cast<quint8>(frame[3]);
        const int value = static_cast<qint16>((static_cast<quint8>(frame[7]) << 8) | static_cast<quint8>(frame[8]));
        Check(Allowed(type, reg, value));
    }
    return 0;
}
