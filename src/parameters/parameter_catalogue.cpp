#include "parameters/parameter_catalogue.h"

#include "common/conversions.h"

namespace varnex {

namespace {

using K = ParamKind;

std::vector<ParamControl> One(const char* name) { return {ParamControl{name}}; }

std::vector<ParamControl> AlarmBits(int relay) {
    // The names live as long as the program: the catalogue is built once.
    static std::vector<QByteArray> storage[2];
    std::vector<QByteArray>& names = storage[relay - 1];
    if (names.empty()) {
        for (int bit = 1; bit <= AlarmBitCount; ++bit)
            names.push_back(AlarmBitControlName(relay, bit).toLatin1());
    }
    std::vector<ParamControl> controls;
    for (int bit = 1; bit <= AlarmBitCount; ++bit) controls.push_back({names[bit - 1].constData(), bit});
    return controls;
}

std::vector<DeviceParameter> BuildCatalogue() {
    using Family = DeviceFamily;
    const TypeFilter all = TypeFilter::Every();
    const TypeFilter z = TypeFilter::Only(Family::Impedance);
    const TypeFilter notBattery = TypeFilter::AllBut(Family::Battery);
    const TypeFilter battery = TypeFilter::Only(Family::Battery);
    std::vector<DeviceParameter> rows = {
        {ParamId::RWarnung, "insulation resistance (R) prewarning response value, kOhm", all, 3005, K::Limit,
         One("txtRWarnung"), nullptr, "Der Ansprechwert R-Vorwarnung konnte nicht gesetzt werden.", 3001},
        {ParamId::RAlarm, "R alarm response value, kOhm", all, 3007, K::Limit, One("txtRAlarm"), nullptr,
         "Der Ansprechwert R-Alarm konnte nicht gesetzt werden.", 3003},
        {ParamId::RWarnungOn, "R prewarning active (R-ISO1 Warnung)", z, 3004, K::Switch, One("chkRWarnung"),
         "Ungültiger Wert für Aktivierung R-ISO1 Warnung", "Der Parameter R-Vorwarnung konnte nicht gesetzt werden."},
        {ParamId::RAlarmOn, "R alarm active (R-ISO2 Alarm)", z, 3006, K::Switch, One("chkRAlarm"),
         "Ungültiger Wert für Aktivierung R-ISO2 Alarm", "Der Parameter R-Alarm konnte nicht gesetzt werden."},
        {ParamId::ZMode, "impedance (Z) measurement on (Impedanzmessung)", z, 3022, K::Switch, One("chkZe"),
         "Ungültiger Wert für Aktivierung Z-Mode", "Der Parameter Z-Mode konnte nicht gesetzt werden."},
        {ParamId::ZWarnung, "Z prewarning response value, kOhm; only while chkZe is checked", z, 3001, K::Limit,
         One("txtZWarnung"), nullptr, "Der Ansprechwert Z-Vorwarnung konnte nicht gesetzt werden."},
        {ParamId::ZAlarm, "Z alarm response value, kOhm; only while chkZe is checked", z, 3003, K::Limit,
         One("txtZAlarm"), nullptr, "Der Ansprechwert Z-Alarm konnte nicht gesetzt werden."},
        {ParamId::Frequency, "mains frequency of the Z measurement", z, 3023, K::Choice,
         {{"opt50Hz_1uF", 500}, {"opt60Hz_10uF", 600}}, "Ungültiger Wert für Netzfrequenz",
         "Der Parameter Netzfrequenz konnte nicht gesetzt werden."},
        {ParamId::Capacitance, "system leakage capacitance (Netzableitkapazität), uF", TypeFilter::Only(Family::Capacitance), 3023, K::Choice,
         {{"opt50Hz_1uF", 1}, {"opt60Hz_10uF", 10}, {"opt20uF", 20}, {"opt30uF", 30}, {"opt40uF", 40}, {"opt50uF", 50}},
         "Ungültiger Wert für Netzableitkapazität", "Der Parameter Netzableitkapazität konnte nicht gesetzt werden.",
         0, "Der Parameter Netzableitkapazität ist nicht vorhanden.", "Write Error"},
        {ParamId::GenMode, "generator variant mode", TypeFilter::Only(Family::Generator), 3023, K::Choice,
         {{"optGENmode", 0, "Der Parameter Rastel-Mode = GEN konnte nicht gesetzt werden."},
          {"optDCmode", 1, "Der Parameter Rastel-Mode = DC konnte nicht gesetzt werden."}},
         "Ungültiger Wert für Rastel-Modus", nullptr, 0, "Der Parameter Rastel-Mode ist nicht vorhanden.",
         "Write Error"},
        {ParamId::UnterSpgOn, "undervoltage alarm active", notBattery, 3008, K::Switch, One("chkUnterspg"),
         "Ungültiger Wert für Aktivierung Unterspannung",
         "Der Parameter Unterspg. aktivieren konnte nicht gesetzt werden."},
        {ParamId::UnterSpg, "undervoltage response value, V", notBattery, 3009, K::Limit, One("txtUnterSpg"), nullptr,
         "Der Ansprechwert Unterspannung konnte nicht gesetzt werden."},
        {ParamId::UeberSpgOn, "overvoltage alarm active", notBattery, 3010, K::Switch, One("chkUeberSpg"),
         "Ungültiger Wert für Aktivierung Überspannung",
         "Der Parameter Überspg. aktivieren konnte nicht gesetzt werden."},
        {ParamId::UeberSpg, "overvoltage response value, V", notBattery, 3011, K::Limit, One("txtUeberSpg"), nullptr,
         "Der Ansprechwert Überspannung konnte nicht gesetzt werden."},
        {ParamId::BattH, "battery voltage upper limit UBattH, V", battery, 3005, K::Limit, One("txtBattH"), nullptr,
         "Der Ansprechwert UBatH konnte nicht gesetzt werden."},
        {ParamId::BattL, "battery voltage lower limit UBattL, V", battery, 3007, K::Limit, One("txtBattL"), nullptr,
         "Der Ansprechwert UBatL konnte nicht gesetzt werden."},
        {ParamId::CrossH, "crossfault detection upper limit UCrossH, V", battery, 3009, K::Limit, One("txtCrossH"),
         nullptr, "Der Ansprechwert UCrossH konnte nicht gesetzt werden."},
        {ParamId::CrossL, "crossfault detection lower limit UCrossL, V", battery, 3011, K::Limit, One("txtCrossL"),
         nullptr, "Der Ansprechwert UCrossL konnte nicht gesetzt werden."},
        {ParamId::PulsePeriod, "measuring-pulse period", battery, 3029, K::Choice,
         {{"optAuto_08s", 0}, {"optAuto_2s", 1}, {"opt_08s", 2}, {"opt_2s", 3}, {"opt_8s", 4}},
         "Ungültiger Wert für Messpuls Periodendauer", "Die Messpuls Periodendauer konnte nicht gesetzt werden.", 0,
         "Ungültige Messpuls Periodendauer", "Fehler"},
        {ParamId::Memory, "fault memory (Fehlerspeicher)", all, 3012, K::Switch, One("chkMemory"),
         "Ungültiger Wert für Fehlerspeicherung", "Der Parameter Fehlerspeicher konnte nicht gesetzt werden."},
        {ParamId::Relay1Mode, "operating mode of relay K1", all, 3013, K::Choice, {{"optR1no", 0}, {"optR1nc", 1}},
         "Ungültiger Wert für Arbeitsweise Relais 1", "Der Parameter Arbeitsweise K1 konnte nicht gesetzt werden."},
        {ParamId::Relay2Mode, "operating mode of relay K2", all, 3014, K::Choice, {{"optR2no", 0}, {"optR2nc", 1}},
         "Ungültiger Wert für Arbeitsweise Relais 2", "Der Parameter Arbeitsweise K2 konnte nicht gesetzt werden."},
        {ParamId::Address, "device bus address, 0 or 3 to 90", all, 3015, K::Limit, One("txtAdresse"), nullptr,
         "Der Geräte Adresse konnte nicht gesetzt werden."},
        {ParamId::Baud, "device baud rate and protocol", all, 3016, K::Choice,
         {{"optBaud0", 0}, {"optBaud1200", 1}, {"optBaud2400", 2}, {"optBaud4800", 3}, {"optBaud9600", 4},
          {"optBaud19200", 5}, {"optBaud38400", 6}, {"optBaud57600", 7}, {"optBaud115200", 8}},
         "Ungültiger Baudrate"},
        {ParamId::Parity, "Modbus parity", all, 3017, K::Choice, {{"optNo", 0}, {"optOdd", 1}, {"optEven", 2}},
         "Ungültige Parität"},
        {ParamId::Tein, "start-up delay, s", all, 3018, K::Limit, One("txtTein"), nullptr,
         "Der Einschaltverzögerung konnte nicht gesetzt werden."},
        {ParamId::Tan, "response delay of K1 and K2, s", notBattery, 3019, K::Limit, One("txtTan"), nullptr,
         "Der Ansprechverzögerung für K1 + K2 konnte nicht gesetzt werden."},
        {ParamId::Tan1, "response delay of K1, s", battery, 3019, K::Limit, One("txtTan1"), nullptr,
         "Der Ansprechverzögerung für K1 konnte nicht gesetzt werden."},
        {ParamId::Tan2, "response delay of K2, s", battery, 3030, K::Limit, One("txtTan2"), nullptr,
         "Der Ansprechverzögerung für K2 konnte nicht gesetzt werden."},
        {ParamId::Tab, "release delay, s", all, 3020, K::Limit, One("txtTab"), nullptr,
         "Der Abfallverzögerung konnte nicht gesetzt werden."},
        {ParamId::SelfTest, "self-test interval", all, 3021, K::Choice,
         {{"optSelfTestOff", 0, "Der Parameter Selbsttest Intervall OFF konnte nicht gesetzt werden."},
          {"optSelfTest1h", 1, "Der Parameter Selbsttest Intervall 1h konnte nicht gesetzt werden."},
          {"optSelfTest24h", 2, "Der Parameter Selbsttest Intervall 24h konnte nicht gesetzt werden."}},
         "Ungültiger Wert für Selbsttest-Intervall"},
        {ParamId::Ankop, "mains connection monitoring", TypeFilter::With(MainsMonitoring), 3024, K::Switch, One("chkAnkop"),
         "Ungültiger Wert für Aktivierung Netzankopplungsüberwachung",
         "Der Parameter Netzanschlussüberwachung konnte nicht gesetzt werden."},
        {ParamId::CalTest, "device start with mains adjustment and self test (Start mit CAL + TEST)",
         TypeFilter::With(StartWithCalTest), 3025, K::Switch, One("chkCalTest"),
         "Ungültiger Wert für Aktivierung Start mit Cal und Test",
         "Der Parameter Start mit Cal und Test konnte nicht gesetzt werden."},
        {ParamId::StopMod, "STOP mode by bus command", all, 3026, K::Switch, One("chkStopMod"),
         "Ungültiger Wert für Aktivierung STOP-Modus", "Der Parameter STOP-Modus konnte nicht gesetzt werden."},
        {ParamId::AlarmK1, "alarms signalled on relay K1", all, 3027, K::AlarmWord, AlarmBits(1), nullptr,
         "Der Parameter Alarmzuordnung Relais 1 konnte nicht gesetzt werden."},
        {ParamId::AlarmK2, "alarms signalled on relay K2", all, 3028, K::AlarmWord, AlarmBits(2), nullptr,
         "Der Parameter Alarmzuordnung Relais 2 konnte nicht gesetzt werden."},
    };
    return rows;
}

}  // namespace

const ParamControl* DeviceParameter::ControlForCode(int code) const {
    for (const ParamControl& control : controls)
        if (control.code == code) return &control;
    return nullptr;
}

bool DeviceParameter::HasControl(const QString& name) const {
    for (const ParamControl& control : controls)
        if (name == QLatin1StringView(control.name)) return true;
    return false;
}

const std::vector<DeviceParameter>& ParameterCatalogue() {
    static const std::vector<DeviceParameter> rows = BuildCatalogue();
    return rows;
}

const DeviceParameter& Parameter(ParamId id) { return ParameterCatalogue()[static_cast<size_t>(id)]; }

const DeviceParameter* FindParameter(const QString& name, int typeCode) {
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.types.Has(typeCode) && row.HasControl(name)) return &row;
    return nullptr;
}

qint32 BaudRateOfCode(int code) {
    static constexpr qint32 rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return code >= 1 && code <= 8 ? rates[code - 1] : 0;
}

// ---- relay alarm-assignment captions ----------------------------------------------------

namespace {

const std::vector<RelayBitCaptions>& RelayBitCaptionTable() {
    static const std::vector<RelayBitCaptions> table = {
        {RelayAlarms::WithImpedance,
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Voralarm Ze", "Alarm Ze", "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Voralarm Ze", "Alarm Ze", "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest",
          "Gerätestart mit Alarm"}},
        {RelayAlarms::Standard,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm", "-", "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm", "-", "-"}},
        {RelayAlarms::WithoutStart,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "-", "-", "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "-", "-", "-"}},
        {RelayAlarms::WithBattery,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Batteriespannung OK", "Selbstest", "Gerätestart mit Alarm",
          "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Batteriespannung OK", "Selbsttest", "Gerätestart mit Alarm",
          "-"}},
    };
    return table;
}

}  // namespace

const RelayBitCaptions* RelayBitCaptionsFor(int typeCode) {
    const RelayAlarms alarms = DeviceTypeOf(typeCode).relayAlarms;
    for (const RelayBitCaptions& row : RelayBitCaptionTable())
        if (row.alarms == alarms) return &row;
    return nullptr;
}

QString AlarmBitTooltip(int relay, int bit) {
    // The K1 texts; the K2 boxes name K2 instead, except box 09, which keeps the K1 text.
    static const char* const texts[AlarmBitCount] = {
        "Systemfehler an K1 melden",
        "Vorwarnung Re, (+) Fehler oder symetrische Fehler an K1 melden",
        "Vorwarnung Re, (-) Fehler oder symetrische Fehler an K1 melden",
        "Alarm Re, (+) Fehler oder symetrische Fehler an K1 melden",
        "Alarm Re, (-) Fehler oder symetrische Fehler an K1 melden",
        "Voralarm Ze an K1 melden",
        "Alarm Ze an K1 melden",
        "Alarm Unterspannung an K1 melden",
        "Alarm Überspannung an K1 melden",
        "Selbsttest an K1 melden",
        "Sentrova mit Alarm an K1 starten",
    };
    if (bit < 1 || bit > AlarmBitCount) return {};
    QString text = QString::fromUtf8(texts[bit - 1]);
    if (relay == 2 && bit != 9) text.replace(QLatin1String(" K1 "), QLatin1String(" K2 "));
    return text;
}

// ---- ranges and their captions ----------------------------------------------------------

namespace {

// "Alarm" is followed by ten blanks; the voltage captions of the first set have two more
// blanks than the others.
const std::vector<ResponseRanges>& ResponseRangeTable() {
    using S = RangeSet;
    static const std::vector<ResponseRanges> table = {
        {S::R990U500, 2, 990, 1, 980, std::pair{10, 499}, std::pair{11, 500}, "Vorwarnung [2...990 k]",
         "Alarm          [1...980 k]", "Unterspannung    [10...499 V]", "Überspannung     [11...500 V]"},
        {S::R500U1150, 2, 500, 1, 490, std::pair{30, 1140}, std::pair{31, 1150}, "Vorwarnung [2...500 k]",
         "Alarm          [1...490 k]", "Unterspannung  [30...1140 V]", "Überspannung   [31...1150 V]"},
        {S::R500U1100, 11, 500, 10, 490, std::pair{30, 1090}, std::pair{31, 1100}, "Vorwarnung [11...500 k]",
         "Alarm          [10...490 k]", "Unterspannung  [30...1090 V]", "Überspannung   [31...1100 V]"},
        {S::R100U144, 2, 100, 1, 95, std::pair{8, 143}, std::pair{9, 144}, "Vorwarnung [2...100 k]",
         "Alarm          [1...95 k]", "Unterspannung  [8...143 V]", "Überspannung   [9...144 V]"},
        {S::R5000, 11, 5000, 10, 4950, std::nullopt, std::nullopt, "Vorwarnung [11...5000 k]",
         "Alarm          [10...4950 k]", "Unterspannung", "Überspannung"},
        {S::R200U500, 6, 200, 5, 195, std::pair{10, 499}, std::pair{11, 500}, "Vorwarnung [6...200 k]",
         "Alarm          [5...195 k]", "Unterspannung  [10...499 V]", "Überspannung   [11...500 V]"},
        // Any other code: the widest ranges, captions without numbers.
        {S::Other, 2, 990, 1, 980, std::pair{10, 499}, std::pair{11, 500}, "Vorwarnung []", "Alarm          []",
         "Unterspannung  []", "Überspannung   []"},
    };
    return table;
}

}  // namespace

const ResponseRanges& ResponseRangesFor(int typeCode) {
    const RangeSet set = DeviceTypeOf(typeCode).ranges;
    for (const ResponseRanges& row : ResponseRangeTable())
        if (row.set == set) return row;
    return ResponseRangeTable().back();
}

RangeCaptions RangeCaptionsFor(int typeCode) {
    const ResponseRanges& ranges = ResponseRangesFor(typeCode);
    RangeCaptions captions{ranges.lblRWarnung, ranges.lblRAlarm, ranges.chkUnterspg, ranges.chkUeberSpg};
    if (DeviceTypeOf(typeCode).Is(DeviceFamily::Impedance)) {
        // Display texts only: the write checks the Z limits against other ranges.
        captions.lblZWarnung = "Vorwarnung [11...500 k]";
        captions.lblZAlarm = "Alarm          [12...490 k]";
    }
    return captions;
}

namespace {

// "Ungültiger Ansprechwert. Ran = " + " 2" + "..." + " 500" + ".": the numbers keep the
// blank NumberToText puts before them.
WriteRange Built(const char* prefix, int min, int max) {
    return {double(min), double(max), false,
            QString::fromUtf8(prefix) + NumberToText(min) + QStringLiteral("...") + NumberToText(max) +
                QStringLiteral(".")};
}

WriteRange Fixed(int min, int max, const char* message) {
    return {double(min), double(max), false, QString::fromUtf8(message)};
}

}  // namespace

std::optional<WriteRange> ModbusWriteRange(ParamId id, int typeCode) {
    const ResponseRanges& r = ResponseRangesFor(typeCode);
    switch (id) {
    case ParamId::RWarnung: return Built("Ungültiger Ansprechwert. Ran = ", r.rWarnungMin, r.rWarnungMax);
    case ParamId::RAlarm: return Built("Ungültiger Ansprechwert. Ran = ", r.rAlarmMin, r.rAlarmMax);
    case ParamId::UnterSpg:
        if (!r.unterSpg) return std::nullopt;
        return Built("Ungültiger Ansprechwert. Unterspg = ", r.unterSpg->first, r.unterSpg->second);
    case ParamId::UeberSpg:
        if (!r.ueberSpg) return std::nullopt;
        return Built("Ungültiger Ansprechwert. Ueberspg = ", r.ueberSpg->first, r.ueberSpg->second);
    case ParamId::ZWarnung: return Fixed(2, 500, "Ungültiger Ansprechwert. Zan = 2...500k.");
    case ParamId::ZAlarm: return Fixed(1, 495, "Ungültiger Ansprechwert. Zan = 1...495k.");
    case ParamId::BattH: return Fixed(4, 500, "Ungültiger Ansprechwert. UBatH = 4...500 V.");
    case ParamId::BattL: return Fixed(3, 495, "Ungültiger Ansprechwert. UBatL = 3...495 V.");
    case ParamId::CrossH: return Fixed(4, 500, "Ungültiger Ansprechwert. UCrossH = 4...500 V.");
    case ParamId::CrossL: return Fixed(3, 495, "Ungültiger Ansprechwert. UCrossL = 3...495 V.");
    case ParamId::Tein: return Fixed(0, 10, "Ungültiger Ansprechwert. Tein = 0...10s.");
    case ParamId::Tan: return Fixed(0, 99, "Ungültiger Ansprechwert für K1 und K2. Tan1+2 = 0...99s.");
    case ParamId::Tan1: return Fixed(0, 99, "Ungültiger Ansprechwert für K1. Tan1 = 0...99s.");
    case ParamId::Tan2: return Fixed(0, 99, "Ungültiger Ansprechwert für K2. Tan2 = 0...99s.");
    case ParamId::Tab: return Fixed(0, 99, "Ungültiger Ansprechwert. Tab = 0...99s.");
    case ParamId::Address: {
        WriteRange range = Fixed(3, 90, "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)");
        range.zeroAllowed = true;
        return range;
    }
    default: return std::nullopt;
    }
}

}  // namespace varnex
