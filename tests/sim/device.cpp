/*
 * Simulates a measuring device that answers over Modbus or QVX, with parameters, live values,
 * alarms, a self test and injectable faults. Receive takes each frame, hands it to the handler of
 * the active protocol, logs the request and then takes the interface settings over from the
 * parameters. TakeFaults picks the faults that hit a request, and Finish applies them to the
 * finished reply. Measured values derive from the device type and the pass counter, so they repeat
 * exactly from run to run. Registers 3015 to 3017 mirror the live address, protocol, baud rate and
 * parity, and the two must be kept in step.
 */
#include "sim/device.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <cstring>

namespace varnex::sim {

namespace {

struct TypeInfo {
    const char* identity;
    const char* qvxName;
};

// Indexed by type - 1, so the order of the entries is the numbering of the types 1..10.
constexpr std::array<TypeInfo, 10> kTypes{{
    {"Dorvan-T8X-1", "DORVAN"},
    {"Keltis-T8X-1", "KELTIS"},
    {"Fenrow-T83-1", "FENROW"},
    {"Galdon-T8-1", "GALDON"},
    {"Keltor-T8X-1", "KELTOR"},
    {"Harvel-T8-1", "HARVEL"},
    {"Jorrin-T8-1", "JORRIN"},
    {"Lusker-T8-1", "LUSKER"},
    {"Porvik-T8-1", "PORVIK"},
    {"Rastel-T8-1", "RASTEL"},
}};

// The position fixes the code stored in register 3016: index + 1, so 9600 is code 4. Reordering
// the list would change the meaning of stored values.
constexpr std::array<int, 8> kBauds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Returns 0 for a rate that is not listed. CheckConfig uses that as its test, while in register
// 3016 the same 0 selects QVX.
int BaudCode(int baud) {
    for (int i = 0; i < static_cast<int>(kBauds.size()); ++i)
        if (kBauds[i] == baud) return i + 1;
    return 0;
}

// Codes of register 3017. A character other than 'o' or 'e' becomes 0, and in the other direction
// an unknown code reads as 'n'.
int ParityCode(char parity) { return parity == 'o' ? 1 : parity == 'e' ? 2 : 0; }
char ParityFromCode(int code) { return code == 1 ? 'o' : code == 2 ? 'e' : 'n'; }

// Default parameter values of a type (the interface registers are set separately).
std::map<int, quint16> DefaultParameters(int type) {
    // A register missing from this map does not exist for the type: Parameter finds nothing and
    // SetParameter refuses it.
    std::map<int, quint16> p;
    const bool hasZ = type == 1 || type == 2;
    if (type == 9) {
        p[3001] = 500;  // R prewarning, kOhm
        p[3003] = 300;  // R alarm
        p[3005] = 450;  // UBattH, V
        p[3007] = 300;  // UBattL
        p[3009] = 400;  // UCrossH
        p[3011] = 20;   // UCrossL
        p[3029] = 0;    // pulse period: auto 0,8 s
        p[3030] = 2;    // response delay K2, s
    } else {
        if (hasZ) {
            p[3001] = 80;   // Z prewarning, kOhm
            p[3003] = 40;   // Z alarm
            p[3004] = 1;
            p[3006] = 1;
            p[3022] = 1;    // Z measurement on
            p[3023] = 500;  // 50 Hz
        }
        // Types 3 to 5 share the wider 300/1000 limits with type 7; type 8 gets 100/130 and the
        // remaining types 200/450.
        const bool mid = type >= 3 && type <= 5;
        p[3005] = type == 8 ? 50 : 100;
        p[3007] = type == 8 ? 20 : 50;
        p[3008] = 1;
        p[3009] = type == 8 ? 100 : (mid || type == 7) ? 300 : 200;
        p[3010] = 1;
        p[3011] = type == 8 ? 130 : (mid || type == 7) ? 1000 : 450;
        if (type == 8) p[3023] = 10;   // 10 uF
        if (type == 10) p[3023] = 0;   // GEN mode
    }
    // From here on the values apply to type 9 as well, apart from the registers that a type lacks.
    p[3012] = 1;       // fault memory on
    p[3013] = 0;       // K1 n.o.
    p[3014] = 1;       // K2 n.c.
    p[3018] = 2;       // start-up delay, s
    p[3019] = 1;       // response delay, s
    p[3020] = 1;       // release delay, s
    p[3021] = 2;       // self test every 24 h
    if (type != 8) p[3024] = 1;
    if (type != 5) p[3025] = 0;
    p[3026] = 0;
    p[3027] = 0x0014;  // K1: bits 2 and 4
    p[3028] = 0x0028;  // K2: bits 3 and 5
    return p;
}

// Description codes and unit codes per row; 0/0 marks a row the type does not use.
struct RowInfo {
    quint16 description;
    quint16 unit;
};

RowInfo RowFor(int type, int row) {
    // The unit code ends up in the low byte of the record's status word, the description code in a
    // word of its own.
    const bool hasZ = type == 1 || type == 2 || type == 6;
    switch (row) {
    case 0: return {71, 2};                                    // Isolationsfehler Re, kOhm
    case 1:
        if (hasZ) return {86, 2};                              // Isolationsfehler Ze
        if (type == 8) return {76, 4};                         // Spannung (RMS)
        return {0, 0};
    case 2: return {76, 4};                                    // Spannung
    case 3: return type == 8 ? RowInfo{0, 0} : RowInfo{82, 8}; // Kapazität Ce, uF
    case 4: return {76, 4};
    case 5: return {76, 4};
    case 6: return {69, 5};                                    // ISO Fehlersuche, %
    case 7: return (type == 8 || type == 9) ? RowInfo{0, 0} : RowInfo{71, 2};
    case 8: return {0, 1};                                     // update counter
    default: return {0, 0};
    }
}

// A small deterministic wobble in -1..1 for pass n and channel k.
double Wobble(int n, int k) {
    // The remainder 0..20 is shifted and scaled to steps of 0.1. For n = 1 and k = 0, 7919 % 21 is
    // 2, which gives -0.8.
    const int v = (n * 7919 + k * 104729) % 21;
    return (v - 10) / 10.0;
}

}  // namespace

// Returns an empty string for a usable configuration, otherwise the first problem found. Baud and
// parity are checked for Modbus alone, because the constructor replaces them with fixed values for
// QVX.
QString CheckConfig(const DeviceConfig& c) {
    if (c.type < 1 || c.type > 10) return QStringLiteral("type must be 1..10");
    if (c.address < 0 || c.address > 255) return QStringLiteral("address must be 0..255");
    if (c.protocol == Protocol::Modbus) {
        if (BaudCode(c.baud) == 0)
            return QStringLiteral("baud must be one of 1200 2400 4800 9600 19200 38400 57600 115200");
        if (c.parity != 'n' && c.parity != 'e' && c.parity != 'o')
            return QStringLiteral("parity must be n, e or o");
    }
    return {};
}

// These words are also accepted by ParseFault, so a name noted in a request's fault list can be
// used again in a spec.
const char* FaultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::NoReply: return "noreply";
    case FaultKind::BadCheck: return "badcrc";
    case FaultKind::TrailingByte: return "trailing";
    case FaultKind::ShortReply: return "short";
    case FaultKind::Exception: return "exception";
    case FaultKind::SlowReply: return "slow";
    case FaultKind::Garbage: return "garbage";
    }
    return "?";
}

const char* StatusName(RequestStatus status) {
    switch (status) {
    case RequestStatus::Answered: return "answered";
    case RequestStatus::Silent: return "silent";
    case RequestStatus::OtherAddress: return "other address";
    case RequestStatus::BadCheck: return "bad check";
    case RequestStatus::Malformed: return "malformed";
    case RequestStatus::LineMismatch: return "line mismatch";
    }
    return "?";
}

// Parses "kind,key=value,...". For example "exception,reg=3005,code=2,skip=1,times=1" lets the
// first Modbus request that touches register 3005 pass, answers the second with exception 2 and
// then leaves later ones alone. On failure it returns nullopt and, if `error` is not null, stores
// the reason there.
std::optional<Fault> ParseFault(const QString& spec, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<Fault> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QStringList parts = spec.split(QLatin1Char(','));
    const QString kind = parts.value(0).trimmed().toLower();
    Fault f;
    if (kind == QLatin1String("noreply")) f.kind = FaultKind::NoReply;
    else if (kind == QLatin1String("badcrc") || kind == QLatin1String("badcheck")) f.kind = FaultKind::BadCheck;
    else if (kind == QLatin1String("trailing")) f.kind = FaultKind::TrailingByte;
    else if (kind == QLatin1String("short")) f.kind = FaultKind::ShortReply;
    else if (kind == QLatin1String("exception")) f.kind = FaultKind::Exception;
    else if (kind == QLatin1String("slow")) f.kind = FaultKind::SlowReply;
    else if (kind == QLatin1String("garbage")) f.kind = FaultKind::Garbage;
    else return fail(QStringLiteral("unknown fault kind \"%1\"").arg(kind));
    for (int i = 1; i < parts.size(); ++i) {
        const QString item = parts[i].trimmed();
        const int eq = item.indexOf(QLatin1Char('='));
        // Rejects both a missing '=' (-1) and an empty key (0).
        if (eq <= 0) return fail(QStringLiteral("expected key=value, got \"%1\"").arg(item));
        const QString key = item.left(eq).toLower();
        const QString value = item.mid(eq + 1);
        bool ok = true;
        if (key == QLatin1String("cmd")) {
            f.command = value;
        } else if (key == QLatin1String("protocol")) {
            if (value.compare(QLatin1String("modbus"), Qt::CaseInsensitive) == 0) f.protocol = Protocol::Modbus;
            else if (value.compare(QLatin1String("qvx"), Qt::CaseInsensitive) == 0) f.protocol = Protocol::Qvx;
            else ok = false;
        } else if (key == QLatin1String("hex")) {
            const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
            // fromHex skips characters that are not hex digits, so a value is refused when no byte
            // at all comes out of it. An empty value is allowed and makes the garbage reply empty.
            if (bytes.isEmpty() && !value.isEmpty()) ok = false;
            f.bytes = bytes;
        } else if (key == QLatin1String("byte")) {
            // Read as hexadecimal, unlike the numeric keys below, which are decimal.
            const int b = value.toInt(&ok, 16);
            ok = ok && b >= 0 && b <= 255;
            f.byte = static_cast<quint8>(b);
        } else {
            const int n = value.toInt(&ok);
            // An unknown key returns at once, so it is reported as such even if its value is not a
            // number.
            if (key == QLatin1String("reg")) f.reg = n;
            else if (key == QLatin1String("skip")) f.skip = n;
            else if (key == QLatin1String("times")) f.times = n;
            else if (key == QLatin1String("code")) f.exceptionCode = n;
            else if (key == QLatin1String("ms")) f.delayMs = n;
            else if (key == QLatin1String("keep")) f.keep = n;
            else return fail(QStringLiteral("unknown fault key \"%1\"").arg(key));
            // -1 stays allowed because a negative number switches a setting off: no register
            // filter, no limit on repeats, or the default length for a short reply.
            ok = ok && n >= -1;
        }
        if (!ok) return fail(QStringLiteral("bad value in \"%1\"").arg(item));
    }
    // Checked after the loop because the items may come in any order, and the code may be missing
    // altogether.
    if (f.kind == FaultKind::Exception && (f.exceptionCode < 1 || f.exceptionCode > 255))
        return fail(QStringLiteral("exception code must be 1..255"));
    return f;
}

QString Request::ToString() const {
    QString text = QStringLiteral("#%1 ").arg(seq);
    if (protocol == Protocol::Modbus) {
        text += QStringLiteral("MODBUS %1").arg(QString::fromLatin1(raw.toHex(' ').toUpper()));
        // Fields that are still negative are left out, so a frame that could not be decoded shows
        // just its raw bytes and status.
        if (function >= 0) {
            text += QStringLiteral(" | slave %1 FC%2").arg(slave).arg(function);
            if (start >= 0) text += QStringLiteral(" reg %1 count %2").arg(start).arg(count);
            if (function == 16 && byteCount >= 0)
                text += QStringLiteral(" bytes %1 data %2").arg(byteCount).arg(QString::fromLatin1(data.toHex().toUpper()));
        }
        if (exception) text += QStringLiteral(" -> exception %1").arg(exception);
    } else {
        QString shown = QString::fromLatin1(raw);
        // Makes the line ends visible and keeps the log entry on one line.
        shown.replace(QLatin1String("\r"), QLatin1String("<CR>")).replace(QLatin1String("\n"), QLatin1String("<LF>"));
        text += QStringLiteral("QVX %1").arg(shown);
        if (!command.isEmpty()) text += QStringLiteral(" | %1 -> \"%2\"").arg(command, payload);
    }
    text += QStringLiteral(" [%1]").arg(QLatin1String(StatusName(status)));
    if (!faults.isEmpty()) text += QStringLiteral(" faults: %1").arg(faults.join(QLatin1Char(' ')));
    return text;
}

// The type is clamped to 1..10 so that it can index kTypes, and QVX forces 9600 baud and even
// parity. The corrected values go back into factory_, because a later RestoreDefaults(true)
// rebuilds the interface registers from it.
Device::Device(const DeviceConfig& config)
    : type_(qBound(1, config.type, 10)), factory_(config), address_(config.address),
      protocol_(config.protocol), baud_(config.protocol == Protocol::Qvx ? 9600 : config.baud),
      parity_(config.protocol == Protocol::Qvx ? 'e' : config.parity) {
    factory_.type = type_;
    factory_.baud = baud_;
    factory_.parity = parity_;
    ApplyDefaults(true);
}

QString Device::TypeIdentity(int type) { return QString::fromLatin1(kTypes[qBound(1, type, 10) - 1].identity); }
QString Device::TypeQvxName(int type) { return QString::fromLatin1(kTypes[qBound(1, type, 10) - 1].qvxName); }
QString Device::ModbusIdentity() const { return identity_.isEmpty() ? TypeIdentity(type_) : identity_; }
QString Device::QvxName() const { return qvxName_.isEmpty() ? TypeQvxName(type_) : qvxName_; }

// An empty name brings back the one that belongs to the type.
void Device::SetIdentity(const QString& modbusIdentity, const QString& qvxName) {
    identity_ = modbusIdentity;
    qvxName_ = qvxName;
}

// QVX runs with 7 data bits and even parity at 9600 baud whatever the stored settings say; Modbus
// uses 8 data bits with the configured rate and parity.
Line Device::CurrentLine() const {
    if (protocol_ == Protocol::Qvx) return Line{9600, 'e', 7, 1};
    return Line{baud_, parity_, 8, 1};
}

// Changes registers and live members together. If the registers kept their old values, the next
// Receive would copy them back and undo the change.
void Device::SetInterface(int address, Protocol protocol, int baud, char parity) {
    StoreInterface(Interface{address, protocol, protocol == Protocol::Qvx ? 9600 : baud, parity});
    address_ = address;
    protocol_ = protocol;
    baud_ = protocol == Protocol::Qvx ? 9600 : baud;
    parity_ = parity;
}

// A Modbus rate must be listed in kBauds: code 0 means QVX, so an unlisted rate would read back as
// a change of protocol.
void Device::StoreInterface(const Interface& iface) {
    params_[3015] = static_cast<quint16>(iface.address);
    params_[3016] = static_cast<quint16>(iface.protocol == Protocol::Qvx ? 0 : BaudCode(iface.baud));
    params_[3017] = static_cast<quint16>(ParityCode(iface.parity));
}

void Device::TakeInterfaceFromParameters() {
    const Interface i = InterfaceFromParameters();
    address_ = i.address;
    protocol_ = i.protocol;
    baud_ = i.baud;
    parity_ = i.parity;
}

// Starts from the live settings, so a register that has been removed leaves its setting as it is.
Device::Interface Device::InterfaceFromParameters() const {
    Interface i{address_, protocol_, baud_, parity_};
    if (auto a = Parameter(3015)) i.address = *a;
    if (auto b = Parameter(3016)) {
        if (*b == 0) {
            i.protocol = Protocol::Qvx;
        } else if (*b <= kBauds.size()) {
            i.protocol = Protocol::Modbus;
            i.baud = kBauds[*b - 1];
        }
    }
    if (auto p = Parameter(3017)) i.parity = ParityFromCode(*p);
    return i;
}

// Replaces the whole map: removed parameters come back and added ones go, except for the interface
// registers when `withInterface` is false. One of those that was removed before stays removed.
void Device::ApplyDefaults(bool withInterface) {
    const auto keep = params_;
    params_ = DefaultParameters(type_);
    if (withInterface) {
        StoreInterface(Interface{factory_.address, factory_.protocol, factory_.baud, factory_.parity});
    } else {
        for (int reg : {3015, 3016, 3017})
            if (auto it = keep.find(reg); it != keep.end()) params_[reg] = it->second;
    }
}

void Device::RestoreDefaults(bool withInterface) {
    // Rewriting the registers alone does not touch the live interface; the second call makes it
    // follow.
    ApplyDefaults(withInterface);
    TakeInterfaceFromParameters();
}

std::optional<quint16> Device::Parameter(int reg) const {
    auto it = params_.find(reg);
    if (it == params_.end()) return std::nullopt;
    return it->second;
}

// Changes existing parameters only and returns false for others. Adding one takes PutParameter.
bool Device::SetParameter(int reg, quint16 value) {
    auto it = params_.find(reg);
    if (it == params_.end()) return false;
    it->second = value;
    if (reg >= 3015 && reg <= 3017) {
        // Keeps the live settings in step at once instead of waiting for the next Receive.
        TakeInterfaceFromParameters();
    }
    return true;
}

// Afterwards the register reads as nonexistent. Removing an interface register does not alter the
// live setting.
void Device::RemoveParameter(int reg) { params_.erase(reg); }

bool Device::PutParameter(int reg, quint16 value) {
    if (reg < 3001 || reg > 3030) return false;
    // try_emplace adds a missing register but leaves an existing one alone, so SetParameter still
    // has to store the value and to apply an interface change.
    params_.try_emplace(reg, value);
    return SetParameter(reg, value);
}

bool Device::RowUsed(int row) const { return RowFor(type_, row).unit != 0 || row == 8; }

// Depends on the pass, the type and the fault flag alone, so repeated reads within a pass agree.
// With the fault set the result stays within 41500..42500 ohms.
int Device::ResistanceOhms() const {
    if (insulationFault_) return 42000 + static_cast<int>(Wobble(pass_, 9) * 500);
    const int base = type_ == 9 ? 2500000 : type_ == 8 ? 85000 : 1234000;
    return base + static_cast<int>(Wobble(pass_, 0) * (type_ == 8 ? 2000 : 15000));
}

double Device::LiveValue(int row) const {
    const double w = Wobble(pass_, row);
    const bool dc = type_ == 8 || type_ == 9;
    switch (row) {
    case 0: return ResistanceOhms();
    case 1:
        if (type_ == 8) return 110.6 + 0.2 * w;  // RMS
        return 850000 + 10000 * w;               // Ze, ohms
    case 2:
        if (type_ == 9) return 386.3 + 0.4 * w;  // string voltage
        if (type_ == 8) return 110.4 + 0.2 * w;
        if (type_ >= 3 && type_ <= 5) return 400.2 + 0.5 * w;
        return 230.4 + 0.4 * w;
    case 3: return 1.5e-6 + 0.02e-6 * w;        // farads
    case 4:
        // On types 8 and 9 rows 4 and 5 are the positive and negative halves of the voltage in row
        // 2, each with its own wobble. For type 8 in pass 3, row 2 is 110.4, row 4 is 55.32 and
        // row 5 is -55.02.
        if (dc) return (LiveValue(2) / 2) + 0.3 * w;
        return 1.2 + 0.2 * w;
    case 5:
        if (dc) return -(LiveValue(2) / 2) + 0.3 * w;
        return -0.9 + 0.2 * w;
    case 6: return 12.7 + 2.5 * (w + 1);        // fault location, %
    case 7: return 2100000 + 20000 * w;
    case 8: return pass_;
    default: return 0;
    }
}

Device::Record Device::MeasurementRecord(int row) const {
    Record r;
    // A row outside 0..8 yields a default record rather than an error.
    if (row < 0 || row > 8) return r;
    const RowInfo info = RowFor(type_, row);
    const auto override = overrides_.find(row);
    // Bit 0 of the mask stands for the value, bit 1 for the status and bit 2 for the description.
    const int mask = override == overrides_.end() ? 0 : overrideMask_.at(row);
    quint16 status = 0;
    if (RowUsed(row)) {
        // An overridden value goes in before the alarm check, so it can trigger the derived alarm:
        // 500 V in row 2 of type 9 exceeds the default limit of 450.
        r.value = (mask & 1) ? override->second.value : static_cast<float>(LiveValue(row));
        r.description = info.description;
        // The mask confines alarms to bits 8 to 10, clear of the unit code in the low byte and the
        // test flags in bits 14 and 15.
        status = info.unit | (AlarmBits(row, r.value) & 0x0700);
    }
    // Every record carries the test state, so the test lamps hold steady through a pass.
    if (SelfTestRunning()) status |= selfTestExternal_ ? 0x8000 : 0x4000;
    r.status = status;
    // Needed again for a row that the type does not use, where the block above was skipped.
    if (mask & 1) r.value = override->second.value;
    // Replaces the complete status word, including unit, alarm bits and test flags.
    if (mask & 2) r.status = override->second.status;
    if (mask & 4) r.description = override->second.description;
    return r;
}

quint16 Device::AlarmBits(int row, double value) const {
    // An alarm set by hand takes precedence over the one derived from the limits.
    if (auto it = recordAlarms_.find(row); it != recordAlarms_.end()) return it->second;
    // The battery variant alarms on a string voltage outside its limits UBattL..UBattH.
    if (type_ == 9 && row == 2) {
        const double high = Parameter(3005).value_or(0);
        const double low = Parameter(3007).value_or(0);
        // A voltage exactly on a limit raises no alarm. A limit whose register has been removed
        // counts as 0.
        if (value < low || value > high) return 0x500;
    }
    return 0;
}

// Only the fields passed in are overridden; the others stay live. Repeated calls for a row add up
// until it is cleared.
void Device::OverrideRecord(int row, std::optional<float> value, std::optional<quint16> status,
                            std::optional<quint16> description) {
    Record& r = overrides_[row];
    int& mask = overrideMask_[row];
    if (value) r.value = *value, mask |= 1;
    if (status) r.status = *status, mask |= 2;
    if (description) r.description = *description, mask |= 4;
}

void Device::ClearOverrides() {
    overrides_.clear();
    overrideMask_.clear();
}

// Both maps must lose the row together, because MeasurementRecord looks up the mask with at(),
// which throws if the entry is missing.
void Device::ClearOverride(int row) {
    overrides_.erase(row);
    overrideMask_.erase(row);
}

// Sets the alarm for both protocols at once. Rows count from 0 and QVX numbers from 1, hence row +
// 1.
void Device::SetRowAlarm(int row, quint16 alarmBits) {
    SetRecordAlarm(row, alarmBits);
    if (alarmBits == 0) {
        SetQvxAlarm(row + 1, QString());
        return;
    }
    // The alarm text is the current operating value with its first '=' turned into '<'. It is a
    // snapshot and does not follow later passes.
    QString text = QvxOperatingValue(row + 1);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0) text[equals] = QLatin1Char('<');
    SetQvxAlarm(row + 1, text);
}

void Device::SetRecordAlarm(int row, quint16 alarmBits) {
    if (alarmBits == 0) recordAlarms_.erase(row);
    else recordAlarms_[row] = alarmBits;
}

quint16 Device::RecordAlarm(int row) const {
    auto it = recordAlarms_.find(row);
    return it == recordAlarms_.end() ? 0 : it->second;
}

void Device::SetQvxAlarm(int number, const QString& text) {
    if (text.isEmpty()) qvxAlarms_.erase(number);
    else qvxAlarms_[number] = text;
}

void Device::RaiseInsulationAlarm() {
    // Must be set before the text is built, since ResistanceOhms returns the low fault value only
    // with this flag. The integer division then shows 41 or 42 kO.
    insulationFault_ = true;
    recordAlarms_[0] = 0x500;
    const QString text = QStringLiteral("Re< %1kO").arg(ResistanceOhms() / 1000);
    qvxAlarms_[1] = text;
    qvxAlarms_[2] = text;
}

// The voltage alarm of type 9 is worked out on each read, so it persists here while the voltage is
// outside its limits.
void Device::ClearAlarms() {
    insulationFault_ = false;
    recordAlarms_.clear();
    qvxAlarms_.clear();
}

// An injected clock takes precedence over the real one, which lets self-test timing be controlled
// without waiting.
std::chrono::steady_clock::time_point Device::TimeNow() const {
    return now_ ? now_() : std::chrono::steady_clock::now();
}

// Stores just an end time; no timer runs. Starting again replaces the previous end and kind.
void Device::StartSelfTest(bool external) {
    selfTestExternal_ = external;
    selfTestEnd_ = TimeNow() + std::chrono::milliseconds(selfTestMs_);
}

void Device::EndSelfTest() { selfTestEnd_.reset(); }

void Device::HoldSelfTest(bool external) {
    selfTestExternal_ = external;
    // An end time that is never reached keeps the test running until EndSelfTest or a new
    // StartSelfTest.
    selfTestEnd_ = std::chrono::steady_clock::time_point::max();
}

bool Device::SelfTestRunning() const {
    // An expired end time is not reset, it simply no longer counts as running.
    return selfTestEnd_ && TimeNow() < *selfTestEnd_;
}

// Returns nullopt for a register that does not exist, which is distinct from one that reads 0.
std::optional<quint16> Device::HoldingRegister(int reg) const {
    if (reg >= 1000 && reg <= 1035) {
        // Nine rows of four registers each: 1009 is offset 9, so row 2 and word 1, the low half of
        // the value.
        const Record r = MeasurementRecord((reg - 1000) / 4);
        quint32 bits = 0;
        // Copies the bit pattern of the float; a cast would convert the number instead. The high
        // word goes first, so 1.0 reads as 0x3F80 and 0x0000.
        std::memcpy(&bits, &r.value, sizeof bits);
        switch ((reg - 1000) % 4) {
        case 0: return static_cast<quint16>(bits >> 16);
        case 1: return static_cast<quint16>(bits & 0xFFFF);
        case 2: return r.status;
        default: return r.description;
        }
    }
    if (reg >= 3001 && reg <= 3030) return Parameter(reg);
    if (reg >= 8000 && reg <= 8006 && reg != 8002) return 0;  // command words read back as 0
    if (reg >= 9800 && reg <= 9809) {
        QByteArray id = ModbusIdentity().toLatin1().left(20);
        // Padding to exactly 20 bytes keeps both indexes below in range for all ten registers. Two
        // characters share a register, the first in the high byte: "Do" gives 0x446F.
        id.append(QByteArray(20 - id.size(), '\0'));
        const int i = (reg - 9800) * 2;
        return static_cast<quint16>((static_cast<quint8>(id[i]) << 8) | static_cast<quint8>(id[i + 1]));
    }
    switch (reg) {
    case 9820: return static_cast<quint16>(4700 + type_);  // registration number
    case 9821: return 204;                                  // software version 2.04
    case 9822: return 2023;                                 // date, shown 17.3.2023
    case 9823: return 3;
    case 9824: return 17;
    case 9825: return 110;                                  // Modbus driver 1.10
    default: return std::nullopt;
    }
}

QList<Request> Device::AnsweredRequests() const {
    QList<Request> out;
    for (const Request& r : log_)
        if (r.status == RequestStatus::Answered) out.append(r);
    return out;
}

// Each call counts as one matching request in the `seen` counters, so it must run once per
// request, or skip and times would be used up too early.
QList<Fault> Device::TakeFaults(const Request& request) {
    QList<Fault> out;
    for (ActiveFault& a : faults_) {
        const Fault& f = a.fault;
        if (f.protocol && *f.protocol != request.protocol) continue;
        // A fault named by a command is one of QVX requests, one named by a register one of
        // Modbus requests.
        bool match = true;
        if (request.protocol == Protocol::Modbus) {
            match = f.command.isEmpty();
            // A register filter hits if the register lies anywhere in the requested range: 3005
            // matches a read of 10 registers from 3001. A count below 1 is treated as one
            // register.
            if (f.reg >= 0) match = match && request.start >= 0 && f.reg >= request.start && f.reg < request.start + qMax(1, request.count);
        } else {
            // The filter is a prefix, so a short command text covers all commands that begin with
            // it.
            match = f.reg < 0 && (f.command.isEmpty() || request.command.startsWith(f.command));
        }
        if (!match) continue;
        const int n = a.seen++;
        // With skip = 1 and times = 2, n = 0 passes untouched, n = 1 and 2 are hit, and n = 3
        // onwards pass again. A negative `times` has no upper end.
        if (n < f.skip) continue;
        if (f.times >= 0 && n >= f.skip + f.times) continue;
        out.append(f);
    }
    return out;
}

// Faults act one after another on the same bytes, so their order matters: a trailing byte followed
// by a default short reply cancels out.
std::optional<Reply> Device::Finish(Request& request, QByteArray reply, const QList<Fault>& faults) {
    Reply r;
    // Read before Receive takes over new interface parameters, so that the reply goes out with the
    // settings the request came in on.
    r.line = CurrentLine();
    for (const Fault& f : faults) {
        switch (f.kind) {
        case FaultKind::NoReply:
        case FaultKind::Exception:
            break;  // handled before execution
        case FaultKind::BadCheck:
            if (!reply.isEmpty()) {
                if (request.protocol == Protocol::Modbus) {
                    // Inverting the last byte, part of the CRC at the end of the frame, guarantees
                    // a mismatch.
                    reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0xFF);
                } else if (reply.size() >= 3) {
                    // The character before CR LF is the last check character.
                    char& c = reply[reply.size() - 3];
                    // Swapping in 'B' for 'A' and 'A' for anything else ensures that the character
                    // really changes.
                    c = c == 'A' ? 'B' : 'A';
                }
            }
            break;
        case FaultKind::TrailingByte: reply.append(static_cast<char>(f.byte)); break;
        case FaultKind::ShortReply:
            // Without a length in `keep` just the last byte is dropped. A length beyond the reply
            // leaves it whole.
            reply.truncate(f.keep >= 0 ? f.keep : qMax(0, static_cast<int>(reply.size()) - 1));
            break;
        case FaultKind::SlowReply: r.extraDelayMs += f.delayMs; break;
        case FaultKind::Garbage: reply = f.bytes; break;
        }
        request.faults.append(QString::fromLatin1(FaultName(f.kind)));
    }
    // The log keeps the bytes after the faults were applied, that is, what is actually sent.
    request.reply = reply;
    r.bytes = reply;
    return r;
}

std::optional<Reply> Device::Receive(const QByteArray& frame, bool lineOk) {
    Request request;
    // Frames that get no answer take a number too, so the sequence counts what arrived.
    request.seq = ++seq_;
    request.protocol = protocol_;
    request.raw = frame;
    std::optional<Reply> reply;
    if (!lineOk) {
        // The frame is not decoded at all: the reply stays empty, which means silence, but the
        // request is still logged.
        request.status = RequestStatus::LineMismatch;
    } else if (protocol_ == Protocol::Modbus) {
        reply = ReceiveModbus(request);
    } else {
        reply = ReceiveQvx(request);
    }
    // Appended after the handler has run, so that the entry includes the outcome.
    log_.append(request);
    // Interface changes (address, baud, protocol, parity) take effect once the reply is out.
    TakeInterfaceFromParameters();
    return reply;
}

}  // namespace varnex::sim
