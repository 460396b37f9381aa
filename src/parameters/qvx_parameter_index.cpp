#include "parameters/qvx_parameter_index.h"

#include <utility>

namespace varnex {

namespace {

using Family = DeviceFamily;
constexpr TypeFilter kAll = TypeFilter::Every();
constexpr TypeFilter kZ = TypeFilter::Only(Family::Impedance);
constexpr TypeFilter kNotBattery = TypeFilter::AllBut(Family::Battery);
constexpr TypeFilter kBattery = TypeFilter::Only(Family::Battery);

const std::vector<QvxOption> kSelfTest{{"optSelfTestOff", 0}, {"optSelfTest1h", 1}, {"optSelfTest24h", 24}};
constexpr const char* kSelfTestInvalid = "Ungültiger Wert für Selbsttest-Intervall";

// A row carried by index n.
QvxParameter At(int n, const char* control, TypeFilter types, QvxCoding coding, std::vector<QvxOption> options = {},
                const char* invalid = "") {
    return QvxParameter{control, types, n, coding, std::move(options), "", {}, invalid};
}

// A row with a query and set commands of its own (the set commands by code 0, 1).
QvxParameter Own(const char* control, const char* query, QvxCoding coding, std::vector<QvxOption> options,
                 std::vector<const char*> sets, const char* invalid) {
    return QvxParameter{control, kAll, 0, coding, std::move(options), query, std::move(sets), invalid};
}

}  // namespace

const std::vector<QvxParameter>& QvxParameterTable() {
    using C = QvxCoding;
    static const std::vector<QvxParameter> table{
        At(1, "txtRWarnung", kAll, C::Text),
        At(1, "chkRWarnung", kZ, C::OffFlag),
        At(2, "txtRAlarm", kAll, C::Text),
        At(2, "chkRAlarm", kZ, C::OffFlag),
        At(3, "txtZAlarm", kZ, C::Text),
        At(3, "opt50Hz_1uF", TypeFilter::Only(Family::Capacitance), C::Options,
           {{"opt50Hz_1uF", 1}, {"opt60Hz_10uF", 10}, {"opt20uF", 20}, {"opt30uF", 30}, {"opt40uF", 40}, {"opt50uF", 50}},
           "Ungültiger Wert für Netzableitkapazität"),
        At(3, "txtBattH", kBattery, C::Text),
        At(4, "txtUnterSpg", kNotBattery, C::Text),
        At(4, "chkUnterspg", kNotBattery, C::ActiveFlag),
        At(4, "txtBattL", kBattery, C::Text),
        At(5, "txtUeberSpg", kNotBattery, C::Text),
        At(5, "chkUeberSpg", kNotBattery, C::ActiveFlag),
        At(5, "txtCrossH", kBattery, C::Text),
        At(6, "optSelfTestOff", kNotBattery, C::Options, kSelfTest, kSelfTestInvalid),
        At(6, "txtCrossL", kBattery, C::Text),
        At(7, "chkAnkop", TypeFilter::With(MainsMonitoring), C::Switch, {}, "Ungültiger Wert für Aktivierung Netzankopplungsüberwachung"),
        At(8, "chkZe", kZ, C::ZMode, {{"opt50Hz_1uF", 500}, {"opt60Hz_10uF", 600}}),
        At(8, "optAuto_08s", kBattery, C::Options,
           {{"optAuto_08s", 0}, {"optAuto_2s", 1}, {"opt_08s", 2}, {"opt_2s", 3}, {"opt_8s", 4}},
           "Ungültiger Wert für Messpuls-Periodendauer"),
        At(8, "optGENmode", TypeFilter::Only(Family::Generator), C::Options, {{"optGENmode", 0}, {"optDCmode", 1}},
           "Ungültiger Wert für Rastel-Mode"),
        At(9, "txtTein", kAll, C::Text),
        At(10, "txtTan", kNotBattery, C::Text),
        At(10, "txtTan1", kBattery, C::Text),
        At(11, "txtTab", kAll, C::Text),
        At(12, "txtZWarnung", kZ, C::Text),
        At(12, "optSelfTestOff", kBattery, C::Options, kSelfTest, kSelfTestInvalid),
        At(13, "chkStopMod", kAll, C::Switch, {}, "Ungültiger Wert für STOP-Modus"),
        At(14, "txtAdresse", kAll, C::Text),
        At(15, "optBaud0", TypeFilter::With(QvxBaudRate), C::Options,
           {{"optBaud0", 0}, {"optBaud1200", 1}, {"optBaud2400", 2}, {"optBaud4800", 3}, {"optBaud9600", 4},
            {"optBaud19200", 5}, {"optBaud38400", 6}, {"optBaud57600", 7}, {"optBaud115200", 8}},
           "Ungültiger Baudrate"),
        Own("chkMemory", ":MEM?", C::Switch, {}, {":MEMRY 0", ":MEMRY 1"}, "Ungültiger Wert für Fehlerspeicherung"),
        Own("optR1no", ":REL? 0", C::Options, {{"optR1no", 0}, {"optR1nc", 1}}, {":RELNO 0", ":RELNC 0"},
            "Ungültiger Wert für Arbeitsweise Relais 1"),
        Own("optR2no", ":REL? 1", C::Options, {{"optR2no", 0}, {"optR2nc", 1}}, {":RELNO 1", ":RELNC 1"},
            "Ungültiger Wert für Arbeitsweise Relais 2"),
    };
    return table;
}

const QvxParameter* QvxParameterFor(int deviceTypeCode, QStringView control) {
    const DeviceType& type = DeviceTypeOf(deviceTypeCode);
    for (const QvxParameter& p : QvxParameterTable()) {
        if (p.types.Matches(type) && control == QLatin1String(p.control)) return &p;
    }
    return nullptr;
}

QString QvxQuery(const QvxParameter& parameter) {
    if (parameter.index == 0) return QString::fromLatin1(parameter.query);
    return QStringLiteral(":TRSH? %1").arg(parameter.index);
}

const char* QvxOptionFor(const QvxParameter& parameter, int code) {
    for (const QvxOption& option : parameter.options)
        if (option.code == code) return option.control;
    return nullptr;
}

std::optional<WriteRange> QvxWriteRange(ParamId id, int deviceTypeCode, bool impedanceOn) {
    std::optional<WriteRange> range = ModbusWriteRange(id, deviceTypeCode);
    if (!range) return range;
    const bool z = impedanceOn && DeviceTypeOf(deviceTypeCode).Is(DeviceFamily::Impedance);
    switch (id) {
    case ParamId::RWarnung:
    case ParamId::RAlarm:
        range->message = QStringLiteral("Ungültiger Ansprechwert => Ran");
        if (z) {
            range->min = id == ParamId::RWarnung ? 2 : 1;
            range->max = id == ParamId::RWarnung ? 500 : 495;
        }
        break;
    case ParamId::Tan: range->message = QStringLiteral("Ungültiger Ansprechwert. Tan1+2 = 0...99s."); break;
    case ParamId::Tan1: range->message = QStringLiteral("Ungültiger Ansprechwert. Tan1 = 0...99s."); break;
    default: break;
    }
    return range;
}

}  // namespace varnex
