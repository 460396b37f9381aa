// The device's QVX responder: address prefix and check characters, queries and set commands.

#include "sim/device.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace varnex::sim {

namespace {

// Answers one QVX line: ReceiveQvx checks the framing, check characters and address, draws the
// faults, gets a payload from QvxAnswer or a preset reply, and wraps it for Finish. Numbered
// parameters go through SlotFor, which maps an index and device type to registers and a way of
// coding them, so that QvxReadIndex and QvxWriteIndex stay in step. Writing takes two commands in
// order: ":CAN n" stores the index in qvxSelected_, then ":TRSH value" writes there. Parameters
// are the same params_ that Modbus uses, so a change over one protocol shows in the other.
enum class SlotKind { None, Plain, Flagged, ZeroOff, SelfTest, ZMode, Switch };

// The register behind an index and how its value is coded. flagReg is the on/off register of a
// Flagged slot, but for ZMode it holds the number shown while reg is the switch; 0 means there is
// none. The tag opens the reply text.
struct Slot {
    SlotKind kind = SlotKind::None;
    int reg = 0;
    int flagReg = 0;
    const char* tag = "";
};

// What parameter index n (":TRSH? n", ":CAN n") means for a device type.
Slot SlotFor(int type, int n) {
    // The same index can lead to different registers: index 3 is 3003 on types 1 and 2, 3023 on
    // type 8, 3005 on type 9 and nothing on the rest. A new type must be checked against each
    // case, since the fallback returns apply to it as well.
    const bool hasZ = type == 1 || type == 2;
    switch (n) {
    case 1:
        if (type == 9) return {SlotKind::ZeroOff, 3001, 0, "Re/kO"};
        if (hasZ) return {SlotKind::Flagged, 3005, 3004, "Re/kO"};
        return {SlotKind::ZeroOff, 3005, 0, "Re/kO"};
    case 2:
        if (type == 9) return {SlotKind::ZeroOff, 3003, 0, "Re/kO"};
        if (hasZ) return {SlotKind::Flagged, 3007, 3006, "Re/kO"};
        return {SlotKind::ZeroOff, 3007, 0, "Re/kO"};
    case 3:
        if (hasZ) return {SlotKind::Plain, 3003, 0, "Ze/kO"};
        if (type == 8) return {SlotKind::Plain, 3023, 0, "Ce/uF"};
        if (type == 9) return {SlotKind::Plain, 3005, 0, "Uo/V"};
        return {};
    case 4:
        if (type == 9) return {SlotKind::Plain, 3007, 0, "Uu/V"};
        return {SlotKind::Flagged, 3009, 3008, "Uu/V"};
    case 5:
        if (type == 9) return {SlotKind::Plain, 3009, 0, "Uo/V"};
        return {SlotKind::Flagged, 3011, 3010, "Uo/V"};
    case 6:
        if (type == 9) return {SlotKind::Plain, 3011, 0, "Uu/V"};
        return {SlotKind::SelfTest, 3021, 0, "T/h"};
    case 7:
        if (type == 8) return {};
        return {SlotKind::Switch, 3024, 0, "dig"};
    case 8:
        if (hasZ) return {SlotKind::ZMode, 3022, 3023, "FndHz"};
        if (type == 9) return {SlotKind::Plain, 3029, 0, "dig"};
        if (type == 10) return {SlotKind::Plain, 3023, 0, "dig"};
        return {};
    case 9: return {SlotKind::Plain, 3018, 0, "Tvz/s"};
    case 10: return {SlotKind::Plain, 3019, 0, "Tvz/s"};
    case 11: return {SlotKind::Plain, 3020, 0, "Tvz/s"};
    case 12:
        if (hasZ) return {SlotKind::Plain, 3001, 0, "Ze/kO"};
        if (type == 9) return {SlotKind::SelfTest, 3021, 0, "T/h"};
        return {};
    case 13: return {SlotKind::Switch, 3026, 0, "STDBY"};
    case 14: return {SlotKind::Plain, 3015, 0, "Adr="};
    case 15:
        if (type == 6) return {};
        return {SlotKind::Plain, 3016, 0, "dig"};
    default: return {};
    }
}

// A whole number of the text, or nothing.
std::optional<int> WholeNumber(const QString& text) {
    // Empty text, signs below zero and numbers above 65535 give nothing, so callers can cast the
    // result to quint16 without loss.
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 65535) return std::nullopt;
    return v;
}

// The payload for whatever the device does not take. A set command that succeeds answers with an
// empty payload instead.
constexpr const char* kUnknown = "?";

}  // namespace

std::optional<Reply> Device::ReceiveQvx(Request& q) {
    QByteArray line = q.raw;
    if (!line.endsWith("\r\n")) {
        q.status = RequestStatus::Malformed;
        return std::nullopt;
    }
    line.chop(2);
    const int amp = line.lastIndexOf('&');
    // The line must open with ":;" and three address digits, so the command starts at index 5. In
    // ":;005:IDNM?&" the "&" is at index 11 and the command is the 6 characters between.
    const bool prefixOk = line.size() >= 5 && line.startsWith(":;") && std::isdigit(static_cast<unsigned char>(line[2])) &&
                          std::isdigit(static_cast<unsigned char>(line[3])) && std::isdigit(static_cast<unsigned char>(line[4]));
    if (!prefixOk || amp < 5) {
        q.status = RequestStatus::Malformed;
        return std::nullopt;
    }
    // Stored before the check characters are tested, so a request turned down below still carries
    // its command.
    q.command = QString::fromLatin1(line.mid(5, amp - 5));
    const int checkLength = static_cast<int>(line.size()) - amp - 1;
    if (checkLength < 2 || checkLength > 3 || !QvxSumOk(line)) {
        q.status = RequestStatus::BadCheck;
        return std::nullopt;
    }
    const int address = line.mid(2, 3).toInt();
    if (address != address_) {
        q.status = RequestStatus::OtherAddress;
        return std::nullopt;
    }
    // Drawn only after the address matched, so traffic for other devices uses up no fault. NoReply
    // then leaves before the command can change anything.
    const QList<Fault> faults = TakeFaults(q);
    for (const Fault& fault : faults) {
        if (fault.kind == FaultKind::NoReply) {
            q.status = RequestStatus::Silent;
            q.faults.append(QString::fromLatin1(FaultName(fault.kind)));
            return std::nullopt;
        }
    }
    const auto overridden = qvxReplies_.find(q.command);
    q.payload = overridden != qvxReplies_.end() ? overridden->second : QvxAnswer(q.command);
    // Reply: "!;" and the address (6 header characters with the ":"), payload, "&", check.
    QByteArray reply = "!;" + QByteArray::number(address_).rightJustified(3, '0') + ":" + q.payload.toLatin1() + "&";
    // The check covers everything from "!" through the "&", so it must be computed before anything
    // else is appended. Address 5 with payload "DOR" gives "!;005:DOR&" as the text to check.
    reply += QvxCheck(reply) + "\r\n";
    q.status = RequestStatus::Answered;
    // An Exception fault has no QVX form: it is dropped here and the command has run as usual.
    QList<Fault> applied;
    for (const Fault& fault : faults)
        if (fault.kind != FaultKind::Exception) applied.append(fault);
    return Finish(q, reply, applied);
}

// Carries out a command and returns the reply payload. ":TRSH? 8" splits at the first blank into
// the name ":TRSH?" and n = 8; n is empty when the argument is missing or not a whole number.
// Branches that compare `name` judge the argument themselves or ignore it, while those that
// compare `command` need the exact text, so ":TESTI 1" is unknown.
QString Device::QvxAnswer(const QString& command) {
    const int blank = command.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? command : command.left(blank);
    const QString arg = blank < 0 ? QString() : command.mid(blank + 1).trimmed();
    const std::optional<int> n = WholeNumber(arg);
    const QString unknown = QString::fromLatin1(kUnknown);

    if (name == QLatin1String(":IDNM?")) return QvxName().left(3);
    if (name == QLatin1String(":IDNV?")) return QvxName().mid(3);
    if (name == QLatin1String(":IDND?")) return QStringLiteral("D%1").arg(*HoldingRegister(9820));
    if (name == QLatin1String(":IDNF?")) return QStringLiteral("Sw %1").arg(*HoldingRegister(9821));
    if (name == QLatin1String(":ALMN?")) {
        // A running self test takes the place of the alarm count, even when alarms are pending.
        if (SelfTestRunning()) return selfTestExternal_ ? QStringLiteral("n=/TE") : QStringLiteral("n=/TI");
        return QStringLiteral("n= %1").arg(qvxAlarms_.size());
    }
    if (name == QLatin1String(":ALM?") || name == QLatin1String(":BTR?")) {
        if (!n || *n < 1) return unknown;
        // Each monitor pass starts again at a low number: that is when new values are due.
        if (lastQvxRow_ == 0 || *n < lastQvxRow_) NextPass();
        // Both queries share this number. Asking 1, 2, 3, 1 starts a pass at the first and the
        // last query; repeating the same number does not start one.
        lastQvxRow_ = *n;
        if (name == QLatin1String(":BTR?")) return QvxOperatingValue(*n);
        auto it = qvxAlarms_.find(*n);
        return it == qvxAlarms_.end() ? QStringLiteral("no 0") : it->second;
    }
    if (name == QLatin1String(":BTRN?")) return QStringLiteral("n= %1").arg(QvxOperatingValueCount());
    if (name == QLatin1String(":TRSH?")) return n ? QvxReadIndex(*n) : unknown;
    if (name == QLatin1String(":CAN")) {
        // A refused index leaves the earlier selection in place. On type 1, ":CAN 9" followed by
        // ":TRSH 5" sets register 3018 to 5, and further ":TRSH" commands go to the same index.
        if (!n || SlotFor(type_, *n).kind == SlotKind::None) return unknown;
        qvxSelected_ = *n;
        return {};
    }
    if (name == QLatin1String(":TRSH")) {
        if (qvxSelected_ == 0 || arg.isEmpty()) return unknown;
        return QvxWriteIndex(qvxSelected_, arg) ? QString() : unknown;
    }
    if (name == QLatin1String(":MEM?"))
        return Parameter(3012).value_or(0) ? QStringLiteral("on 1") : QStringLiteral("off 0");
    if (name == QLatin1String(":MEMRY")) {
        if (!n || *n > 1) return unknown;
        SetParameter(3012, static_cast<quint16>(*n));
        return {};
    }
    if (name == QLatin1String(":REL?")) {
        // Argument 0 stands for register 3013 and 1 for 3014, here and in the two set commands
        // below.
        if (!n || *n > 1) return unknown;
        return Parameter(3013 + *n).value_or(0) ? QStringLiteral("nc 1") : QStringLiteral("no 0");
    }
    if (name == QLatin1String(":RELNO") || name == QLatin1String(":RELNC")) {
        if (!n || *n > 1) return unknown;
        SetParameter(3013 + *n, name == QLatin1String(":RELNC") ? 1 : 0);
        return {};
    }
    if (command == QLatin1String(":ALMCL")) {
        ClearAlarms();
        ++counters_.alarmClears;
        return {};
    }
    if (command == QLatin1String(":DEFLT")) {
        ApplyDefaults(false);
        ++counters_.factoryResets;
        return {};
    }
    if (command == QLatin1String(":DEFLT 51")) {
        ApplyDefaults(true);
        ++counters_.factoryResetsAll;
        return {};
    }
    if (command == QLatin1String(":TESTI")) {
        StartSelfTest(false);
        ++counters_.selfTests;
        return {};
    }
    // Unlike the Modbus way through 8000 and 8001, this needs no unlock word first.
    if (command == QLatin1String(":KAL")) {
        calibration_ = true;
        ++counters_.calibrations;
        return {};
    }
    return unknown;
}

// Every type lists nine operating values.
constexpr int QvxOperatingValues = 9;

// A count above nine is cut to nine, which keeps the list index in QvxOperatingValue within range.
int Device::QvxOperatingValueCount() const {
    return qvxValueCount_ < 0 ? QvxOperatingValues : std::min(qvxValueCount_, QvxOperatingValues);
}

// Builds the texts of all nine values, then picks one by its number, counted from 1.
QString Device::QvxOperatingValue(int number) const {
    const bool hasZ = type_ == 1 || type_ == 2;
    // Overridden record values show here too, so a test can steer both protocols alike.
    auto value = [this](int row) {
        auto it = overrides_.find(row);
        // Bit 0 of the mask marks an overridden value; a row with only its status or description
        // overridden keeps its live value. Each row in overrides_ needs an entry in overrideMask_,
        // or at() throws.
        if (it != overrides_.end() && (overrideMask_.at(row) & 1)) return static_cast<double>(it->second.value);
        return LiveValue(row);
    };
    // Sent as tenths without the sign: -12.34 becomes "123".
    auto tenths = [](double v) { return QString::number(std::lround(std::fabs(v) * 10)); };
    const QString re = QStringLiteral("Re= %1kO").arg(std::lround(value(0) / 1000));
    const QString ce = QStringLiteral("Ce= %1nF").arg(std::lround(value(3) * 1e9));
    // The sign takes the place of the "=": 35 gives "FL= 35%" and -35 gives "FL- 35%".
    const double f = value(6);
    const QString fl = QStringLiteral("FL%1 %2%").arg(f < 0 ? QStringLiteral("-") : QStringLiteral("="))
                           .arg(std::lround(std::fabs(f)));
    const QString reV = QStringLiteral("Re= %1kO").arg(std::lround(value(7) / 1000));
    // Both lists must keep nine entries. Types 1 and 2 have "Ze" in second place and "Ce" in
    // fourth; the others have "Ce" second and a fixed "U/dV 240" seventh.
    const QStringList values =
        hasZ ? QStringList{re,
                           QStringLiteral("Ze= %1kO").arg(std::lround(value(1) / 1000)),
                           QStringLiteral("U/dV ") + tenths(value(2)),
                           ce,
                           QStringLiteral("U/dV ") + tenths(value(4)),
                           QStringLiteral("U/dV ") + tenths(value(5)),
                           reV,
                           QStringLiteral("dig %1").arg(pass_),
                           fl}
             : QStringList{re,
                           ce,
                           QStringLiteral("U/dV ") + tenths(value(2)),
                           QStringLiteral("U/dV ") + tenths(value(4)),
                           QStringLiteral("U/dV ") + tenths(value(5)),
                           reV,
                           QStringLiteral("U/dV 240"),
                           QStringLiteral("dig %1").arg(pass_),
                           fl};
    if (number >= 1 && number <= QvxOperatingValueCount()) return values[number - 1];
    return QStringLiteral("stop 0");
}

QString Device::QvxReadIndex(int index) const {
    const Slot s = SlotFor(type_, index);
    const QString unknown = QString::fromLatin1(kUnknown);
    // This test must come first, as the value is taken from Parameter unchecked below.
    if (s.kind == SlotKind::None || !HasParameter(s.reg)) return unknown;
    const QString tag = QString::fromLatin1(s.tag);
    const int v = *Parameter(s.reg);
    switch (s.kind) {
    case SlotKind::Plain:
    case SlotKind::Switch: return QStringLiteral("%1 %2").arg(tag).arg(v);
    case SlotKind::Flagged:
        // Without its flag register the limit counts as switched on.
        return Parameter(s.flagReg).value_or(1) ? QStringLiteral("%1 %2").arg(tag).arg(v) : tag + QStringLiteral(" off");
    case SlotKind::ZeroOff: return v ? QStringLiteral("%1 %2").arg(tag).arg(v) : tag + QStringLiteral(" off");
    // Code 2 in the register stands for 24, so 3021 = 2 reads "T/h 24"; QvxWriteIndex does the
    // reverse.
    case SlotKind::SelfTest: return QStringLiteral("%1 %2").arg(tag).arg(v == 2 ? 24 : v);
    case SlotKind::ZMode:
        // With 3022 = 1 and 3023 = 600 this reads "FndHz 600"; with 3022 = 0 it reads "FndHz off"
        // whatever 3023 holds.
        return v ? QStringLiteral("%1 %2").arg(tag).arg(Parameter(s.flagReg).value_or(500)) : tag + QStringLiteral(" off");
    case SlotKind::None: break;
    }
    return unknown;
}

// Stores a value in the coding of its slot. Each refusal comes before the first store, so false
// means that nothing has changed.
bool Device::QvxWriteIndex(int index, const QString& value) {
    const Slot s = SlotFor(type_, index);
    const std::optional<int> n = WholeNumber(value);
    if (s.kind == SlotKind::None || !n || !HasParameter(s.reg)) return false;
    const quint16 v = static_cast<quint16>(*n);
    switch (s.kind) {
    case SlotKind::Plain:
        // The limits for 3015 and 3016 match those in WriteRegisters and must be changed together
        // with them.
        if (s.reg == 3015 && !(v == 0 || (v >= 3 && v <= 90))) return false;
        if (s.reg == 3016 && v > 8) return false;
        // The coded settings take only their codes: capacitance in uF, generator mode, pulse.
        if (s.reg == 3023 && type_ == 8 && v != 1 && v != 10 && v != 20 && v != 30 && v != 40 && v != 50) return false;
        // The type is part of the test because 3023 holds a capacitance code on type 8 but a 0 or
        // 1 on type 10.
        if (s.reg == 3023 && type_ == 10 && v > 1) return false;
        if (s.reg == 3029 && v > 4) return false;
        params_[s.reg] = v;  // an interface change takes effect after the reply
        return true;
    case SlotKind::Switch:
        if (v > 1) return false;
        params_[s.reg] = v;
        return true;
    case SlotKind::Flagged:
        // Zero switches the limit off but keeps its value: with 3009 = 50, writing 0 clears 3008
        // only. Writing 60 later sets 3009 to 60 and 3008 to 1. Without a flag register the zero
        // goes into the value itself.
        if (v == 0) {
            if (HasParameter(s.flagReg)) params_[s.flagReg] = 0;
            else params_[s.reg] = 0;
        } else {
            params_[s.reg] = v;
            if (HasParameter(s.flagReg)) params_[s.flagReg] = 1;
        }
        return true;
    case SlotKind::ZeroOff: params_[s.reg] = v; return true;
    case SlotKind::SelfTest:
        // Only 0, 1 and 24 are taken; the register's own code 2 is refused as input.
        if (v != 0 && v != 1 && v != 24) return false;
        params_[s.reg] = v == 24 ? 2 : v;
        return true;
    case SlotKind::ZMode:
        // 0 and 1 work the switch, 500 and 600 set the number. Writing 600 while the switch is 0
        // stores it, but the index still reads "off" until 1 is written.
        if (v == 0 || v == 1) params_[s.reg] = v;
        else if ((v == 500 || v == 600) && HasParameter(s.flagReg)) params_[s.flagReg] = v;
        else return false;
        return true;
    case SlotKind::None: break;
    }
    return false;
}

}  // namespace varnex::sim
