// Device replies through the Modbus parameter read into the parameter window, then a write of
// what the window shows. Nothing may crash; every text box shows a register value, a result
// code or a text of the window's own; and whatever the replies were, every register the write
// sends carries a value its parameter allows, and the value the device answered for it: a write
// of the unchanged window sends nothing the device did not report (a register the device says
// it lacks aside, whose control the read only disables).
//
// Input: the device type code, then the replies, each a length byte and that many bytes; a
// length byte with its high bit set (length = the low seven bits) gets a valid CRC appended,
// so whole frames are easy to reach. Missing replies are silence.

#include <QLineEdit>
#include <QMdiArea>
#include <map>
#include <optional>
#include <set>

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

// The value of register `reg` that a reply answers a one-register read of the device at
// `address` with; nothing for any other reply.
std::optional<quint16> AnsweredValue(const QByteArray& request, const QByteArray& reply, quint8 address) {
    if (request.size() != 8 || static_cast<quint8>(request[1]) != 3 || request[4] != 0 || request[5] != 1)
        return std::nullopt;
    if (reply.size() < 7 || !varnex::MbLinkCheckCrc(reply) || static_cast<quint8>(reply[0]) != address ||
        reply[1] != 3 || reply[2] != 2)
        return std::nullopt;
    return static_cast<quint16>((static_cast<quint8>(reply[3]) << 8) | static_cast<quint8>(reply[4]));
}

// Registers whose missing register ("EXCEP_2") the read shows by disabling or hiding the
// controls only; the write still sends what they show, and the device refuses it.
bool MissingOnlyDisables(int reg) { return reg == 3022 || reg == 3023 || reg == 3004 || reg == 3006; }

bool IsMissingReply(const QByteArray& reply, quint8 address) {
    return reply.size() == 5 && varnex::MbLinkCheckCrc(reply) && static_cast<quint8>(reply[0]) == address &&
           static_cast<quint8>(reply[1]) == 0x83 && reply[2] == 2;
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
    // What the device reported for each register it was asked for, by its answers; and the
    // registers it said it lacks.
    std::map<int, quint16> reported;
    std::set<int> missing;
    h.link.port.responder = [&](const QByteArray& request) {
        const QByteArray reply = replies.isEmpty() ? QByteArray() : replies.takeFirst();
        if (request.size() >= 4) {
            const int reg = (static_cast<quint8>(request[2]) << 8) | static_cast<quint8>(request[3]);
            if (const std::optional<quint16> value = AnsweredValue(request, reply, state.DeviceAddress))
                reported[reg] = *value;
            else if (request[1] == 3 && IsMissingReply(reply, state.DeviceAddress))
                missing.insert(reg);
        }
        return reply;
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
        if (missing.count(reg) && MissingOnlyDisables(reg)) continue;
        // Bit 0 and bits 12 to 15 of an alarm word are never sent.
        const bool alarmWord = reg == 3027 || reg == 3028;
        Check(reported.count(reg) == 1);
        Check(static_cast<quint16>(value) == (alarmWord ? reported.at(reg) & 0x0FFE : reported.at(reg)));
    }
    return 0;
}
