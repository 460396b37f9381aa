/*
 * Builds one table of device parameters and answers look-ups over it, by id, control name, label,
 * device type and protocol step. BuildCatalogue writes the rows and completes their QVX data;
 * ParameterCatalogue keeps the result for the rest of the program, so the pointers and references
 * the look-ups hand out stay valid. The four step lists are sorted views of the same rows, so a
 * changed row reaches reads, writes and files at once. The second half holds what varies with the
 * type rather than the parameter: alarm bit captions, file keys, response ranges and their texts.
 * Parameter indexes the table directly, which ties the order of the rows to the values of ParamId.
 */
#include "parameters/parameter_catalogue.h"

#include <algorithm>

#include "common/conversions.h"

namespace varnex {

namespace {

using K = ParamKind;
using Family = DeviceFamily;

// A text box, a check box, an option: name, file key, caption.
ParamControl Box(const char* name, const char* fileKey, const char* caption = "") {
    // Sets no code: in the catalogue only options and alarm bits give a control one, since a text
    // box or a lone check box has no set of codes to choose from.
    return {.name = name, .caption = caption, .fileKey = fileKey};
}
// The code is the value that stands for this option in the row's Modbus register. A writeError
// given here replaces a message on the row: GenMode and SelfTest word their failures per option
// and leave the row's own writeError unset.
ParamControl Option(const char* name, int code, const char* caption, const char* fileKey,
                    const char* writeError = nullptr) {
    return {.name = name, .code = code, .writeError = writeError, .caption = caption, .fileKey = fileKey};
}

// The eleven boxes of a relay: box k for bit k, captioned "-" until the type names its alarm.
std::vector<ParamControl> AlarmBits(int relay) {
    // The texts live as long as the program: the catalogue is built once.
    static std::vector<QByteArray> names[2];
    // ParamControl takes plain char pointers, so the generated names and tooltips need an owner
    // that outlives every row. Literals need none; these static arrays are that owner for the
    // alarm boxes.
    static std::vector<QByteArray> tooltips[2];
    // Fills each relay's lists once; a second call for the same relay reuses them, so pointers
    // given out earlier keep pointing at the same text. The relay must be 1 or 2, because relay -
    // 1 indexes arrays of two without a check.
    if (names[relay - 1].empty()) {
        for (int bit = 1; bit <= AlarmBitCount; ++bit) {
            names[relay - 1].push_back(AlarmBitControlName(relay, bit).toLatin1());
            // The tooltips hold umlauts and are stored as UTF-8, while the control names are plain
            // ASCII and fit Latin-1. Whoever turns a tooltip back into a QString has to decode it
            // as UTF-8.
            tooltips[relay - 1].push_back(AlarmBitTooltip(relay, bit).toUtf8());
        }
    }
    // The pointers are taken only now, after both lists are complete, so no later push_back can
    // disturb them. fileKey is left out on purpose of the layout: the key of an alarm bit depends
    // on the device type and comes from RelayBitKey.
    std::vector<ParamControl> controls;
    for (int bit = 1; bit <= AlarmBitCount; ++bit)
        controls.push_back({.name = names[relay - 1][bit - 1].constData(),
                            .code = bit,
                            .caption = UnusedAlarmBitCaption,
                            .tooltip = tooltips[relay - 1][bit - 1].constData()});
    return controls;
}

// A step of the Family stage, for parameters that only some device families have. The catalogue
// numbers these steps 10 to 130 for Modbus and the Common ones from 140 up, so sorting by order
// alone also puts the whole Family stage first. A new family step has to stay below 140 to keep
// the stages apart.
ReadStep<MbRead> MbFamily(int order, unsigned pumps, MbRead rule = MbRead::Value) {
    return {order, Stage::Family, pumps, rule};
}
// Pumping after the read is the default here, whereas MbFamily wants it spelled out for each row.
// Passing 0 asks for no pumping at that step, as Tan1 and AlarmK2 do.
ReadStep<MbRead> MbCommon(int order, unsigned pumps = PumpAfter, MbRead rule = MbRead::Value) {
    return {order, Stage::Common, pumps, rule};
}
// The QVX numbering is separate from the Modbus one: Family steps run from 10 to 120 and Common
// steps from 130 to 300. A row's two read orders therefore need not match; RWarnung is step 140
// under Modbus and 130 under QVX.
ReadStep<QvxRead> QvxFamily(int order, unsigned pumps = 0, QvxRead rule = QvxRead::Value) {
    return {order, Stage::Family, pumps, rule};
}
// Takes neither a pump flag nor a rule, because the common QVX steps all pump before the read and
// all read a plain value. A common row that needs a special rule would have to build its ReadStep
// itself.
ReadStep<QvxRead> QvxCommon(int order) { return {order, Stage::Common, PumpBefore, QvxRead::Value}; }

// The tags of the device's answers, by what they answer. "off" stands before the value, or
// alone, where off is a value.
using Tags = std::vector<const char*>;
// These vectors are filled during static initialisation, whose order across source files is not
// fixed. BuildCatalogue copies them, so the catalogue must not be asked for from the static
// initialiser of another file, or the tags could still be empty.
const Tags ResistanceTags{"Re/kO", "Rp/kO", "off"};
const Tags ImpedanceTags{"Ze/kO"};
const Tags LowerVoltageTags{"Uu/V", "off"};
const Tags UpperVoltageTags{"Uo/V", "off"};
const Tags DelayTags{"Tvz/s"};
const Tags CodeTags{"dig"};

// A parameter carried by QVX index n, or by commands of its own.
QvxParameter At(int n, Tags tags, QvxCoding coding = QvxCoding::Text, const char* invalid = nullptr) {
    // The result is unfinished: types, options, control and a missing invalid message are
    // completed at the end of BuildCatalogue, where the row around the carrier is known. A carrier
    // used outside a catalogue row would lack them.
    return {.index = n, .coding = coding, .invalid = invalid, .tags = std::move(tags)};
}
// Sets no index; the query and the set commands take its place. The order of the sets matters:
// they stand in the order of the codes, so Memory has ":MEMRY 0" for off first and ":MEMRY 1" for
// on second, and the relay modes have n.o. (code 0) before n.c. (code 1).
QvxParameter Own(const char* query, Tags tags, QvxCoding coding, std::vector<const char*> sets) {
    return {.coding = coding, .query = query, .sets = std::move(sets), .tags = std::move(tags)};
}

// The QVX codes differ from the register codes of the same options: optSelfTest24h is 2 in
// register 3021 but 24 here. Giving the list explicitly keeps BuildCatalogue from filling the
// options from the controls, which would yield 2. The names must stay equal to those of the
// SelfTest controls.
const std::vector<QvxOption> SelfTestQvxCodes{{"optSelfTestOff", 0}, {"optSelfTest1h", 1}, {"optSelfTest24h", 24}};

// The rows in the order of the device's parameter table. The read and write orders are the
// numbers of their steps; the file's order is that of FileKeys (sections as the file holds
// them, and within ANSPRECHWERT_RISIO, ANSPRECHWERTE_SPANNUNG and VERZÖGERUNGSZEITEN the keys
// of several rows, each at its place).
std::vector<DeviceParameter> BuildCatalogue() {
    // These filters decide which row owns a register for a given type, since several numbers are
    // used more than once. Register 3023 is the frequency, the capacitance or the generator mode
    // depending on the family, and 3019 is Tan or Tan1. Rows that share a register or a QVX index
    // must keep filters that do not overlap.
    const TypeFilter all = TypeFilter::Every();
    const TypeFilter z = TypeFilter::Only(Family::Impedance);
    // The battery family uses 3005, 3007, 3009 and 3011 for its voltage limits. That is why
    // RWarnung and RAlarm carry a batteryReg (3001 and 3003) beside their usual 3005 and 3007, and
    // why the undervoltage and overvoltage rows leave that family out.
    const TypeFilter notBattery = TypeFilter::AllBut(Family::Battery);
    const TypeFilter battery = TypeFilter::Only(Family::Battery);
    // For limits that are the same for every type that has the parameter. The numbers are repeated
    // inside the message text, so changing min or max means changing the message too. Limits that
    // vary with the type set `of` instead and take their numbers from ResponseRangeTable.
    const auto fixed = [](int min, int max, const char* message) {
        return LimitRange{.min = min, .max = max, .message = message};
    };
    // The rows must stand in the order of the ParamId values, one row for each, because Parameter
    // uses the id as an index. A row inserted or moved without the same change in the enumeration
    // makes every id behind it return the wrong parameter. The order of reading, writing and
    // filing is free of this and set by the step numbers.
    std::vector<DeviceParameter> rows = {
        {.id = ParamId::RWarnung,
         .meaning = "insulation resistance (R) prewarning response value, kOhm",
         .title = "Ansprechwert R-Vorwarnung",
         .types = all,
         .kind = K::Limit,
         .controls = {Box("txtRWarnung", "VORWARNUNG")},
         .label = {"lblRWarnung", "Vorwarnung"},
         .reg = 3005,
         .batteryReg = 3001,
         .writeError = "Der Ansprechwert R-Vorwarnung konnte nicht gesetzt werden.",
         .range = {.of = RangeOf::RWarnung,
                   .message = "Ungültiger Ansprechwert. Ran = ",
                   .qvxMessage = "Ungültiger Ansprechwert => Ran",
                   .impedanceMin = 2,
                   .impedanceMax = 500},
         .mbRead = MbCommon(140),
         .mbWrite = {90},
         .qvx = {At(1, ResistanceTags, QvxCoding::TextOrOff)},
         .qvxRead = QvxCommon(130),
         .qvxWrite = {110, QvxWrite::RLimit, "chkRWarnung"},
         .file = {"ANSPRECHWERT_RISIO", 162}},
        {.id = ParamId::RAlarm,
         .meaning = "R alarm response value, kOhm",
         .title = "Ansprechwert R-Alarm",
         .types = all,
         .kind = K::Limit,
         .controls = {Box("txtRAlarm", "ALARM")},
         .label = {"lblRAlarm", "Alarm"},
         .reg = 3007,
         .batteryReg = 3003,
         .writeError = "Der Ansprechwert R-Alarm konnte nicht gesetzt werden.",
         .range = {.of = RangeOf::RAlarm,
                   .message = "Ungültiger Ansprechwert. Ran = ",
                   .qvxMessage = "Ungültiger Ansprechwert => Ran",
                   .impedanceMin = 1,
                   .impedanceMax = 495},
         .mbRead = MbCommon(150),
         .mbWrite = {100},
         .qvx = {At(2, ResistanceTags, QvxCoding::TextOrOff)},
         .qvxRead = QvxCommon(140),
         .qvxWrite = {120, QvxWrite::RLimit, "chkRAlarm"},
         .file = {"ANSPRECHWERT_RISIO", 164}},
        {.id = ParamId::RWarnungOn,
         .meaning = "R prewarning active (R-ISO1 Warnung)",
         .title = "Aktivierung R-ISO1 Warnung",
         .types = z,
         .kind = K::Switch,
         .controls = {{.name = "chkRWarnung", .fileKey = "VORWARNUNG_ON_OFF", .accessibleName = "R-ISO1 Warnung"}},
         .reg = 3004,
         .readError = "Ungültiger Wert für Aktivierung R-ISO1 Warnung",
         .writeError = "Der Parameter R-Vorwarnung konnte nicht gesetzt werden.",
         .mbRead = MbFamily(50, PumpAfter, MbRead::ShownWhileImpedanceOn),
         .mbWrite = {50, MbWrite::WhileImpedanceOn},
         .qvx = {At(1, ResistanceTags, QvxCoding::OffFlag)},
         .qvxRead = QvxFamily(40, PumpBefore, QvxRead::FlagWhileImpedanceOn),
         .file = {"ANSPRECHWERT_RISIO", 161}},
        {.id = ParamId::RAlarmOn,
         .meaning = "R alarm active (R-ISO2 Alarm)",
         .title = "Aktivierung R-ISO2 Alarm",
         .types = z,
         .kind = K::Switch,
         .controls = {{.name = "chkRAlarm", .fileKey = "ALARM_ON_OFF", .accessibleName = "R-ISO2 Alarm"}},
         .reg = 3006,
         .readError = "Ungültiger Wert für Aktivierung R-ISO2 Alarm",
         .writeError = "Der Parameter R-Alarm konnte nicht gesetzt werden.",
         .mbRead = MbFamily(60, PumpAfter, MbRead::ShownWhileImpedanceOn),
         .mbWrite = {60, MbWrite::WhileImpedanceOn},
         .qvx = {At(2, ResistanceTags, QvxCoding::OffFlag)},
         .qvxRead = QvxFamily(50, PumpBefore, QvxRead::FlagWhileImpedanceOn),
         .file = {"ANSPRECHWERT_RISIO", 163}},
        {.id = ParamId::ZMode,
         .meaning = "impedance (Z) measurement on (Impedanzmessung)",
         .title = "Impedanzmessung",
         .types = z,
         .kind = K::Switch,
         .controls = {Box("chkZe", "WERT", "Ein / Aus")},
         .reg = 3022,
         .readError = "Ungültiger Wert für Aktivierung Z-Mode",
         .writeError = "Der Parameter Z-Mode konnte nicht gesetzt werden.",
         .mbRead = MbFamily(10, PumpAfter, MbRead::ImpedanceSwitch),
         .mbWrite = {10, MbWrite::ImpedanceSwitch},
         // One value: "off", or the mains frequency.
         .qvx = {{.index = 8,
                  .coding = QvxCoding::ZMode,
                  .options = {{"opt50Hz_1uF", 500}, {"opt60Hz_10uF", 600}},
                  .tags = {"FndHz", "off"}}},
         .qvxRead = QvxFamily(10, 0, QvxRead::ImpedanceSwitch),
         .qvxWrite = {10, QvxWrite::ImpedanceSwitch},
         .file = {"IMPEDANZ_MESSUNG", 60}},
        {.id = ParamId::ZWarnung,
         .meaning = "Z prewarning response value, kOhm; only while chkZe is checked",
         .title = "Ansprechwert Z-Vorwarnung",
         .types = z,
         .kind = K::Limit,
         .controls = {Box("txtZWarnung", "VORWARNUNG")},
         .label = {"lblZWarnung", "Vorwarnung"},
         .reg = 3001,
         .writeError = "Der Ansprechwert Z-Vorwarnung konnte nicht gesetzt werden.",
         .range = fixed(2, 500, "Ungültiger Ansprechwert. Zan = 2...500k."),
         .mbRead = MbFamily(30, PumpAfter, MbRead::WhileImpedanceOn),
         .mbWrite = {30, MbWrite::WhileImpedanceOn},
         .qvx = {At(12, ImpedanceTags)},
         .qvxRead = QvxFamily(20, PumpBefore, QvxRead::WhileImpedanceOn),
         .qvxWrite = {20, QvxWrite::WhileImpedanceOn},
         .file = {"ANSPRECHWERTE_IMPEDANZ", 171}},
        {.id = ParamId::ZAlarm,
         .meaning = "Z alarm response value, kOhm; only while chkZe is checked",
         .title = "Ansprechwert Z-Alarm",
         .types = z,
         .kind = K::Limit,
         .controls = {Box("txtZAlarm", "ALARM")},
         .label = {"lblZAlarm", "Alarm"},
         .reg = 3003,
         .writeError = "Der Ansprechwert Z-Alarm konnte nicht gesetzt werden.",
         .range = fixed(1, 495, "Ungültiger Ansprechwert. Zan = 1...495k."),
         .mbRead = MbFamily(40, PumpAfter, MbRead::WhileImpedanceOn),
         .mbWrite = {40, MbWrite::WhileImpedanceOn},
         .qvx = {At(3, ImpedanceTags)},
         .qvxRead = QvxFamily(30, PumpBefore, QvxRead::WhileImpedanceOn),
         .qvxWrite = {30, QvxWrite::WhileImpedanceOn},
         .file = {"ANSPRECHWERTE_IMPEDANZ", 172}},
        // Under QVX the impedance switch carries the frequency.
        {.id = ParamId::Frequency,
         .meaning = "mains frequency of the Z measurement",
         .title = "Netzfrequenz",
         .types = z,
         .kind = K::Choice,
         .controls = {Option("opt50Hz_1uF", 500, "50 Hz", "50Hz"), Option("opt60Hz_10uF", 600, "60 Hz", "60Hz")},
         .reg = 3023,
         .readError = "Ungültiger Wert für Netzfrequenz",
         .writeError = "Der Parameter Netzfrequenz konnte nicht gesetzt werden.",
         .mbRead = MbFamily(20, PumpAfter, MbRead::Frame12Enabling),
         .mbWrite = {20},
         .file = {"FREQUENZ", 70}},
        // Its first two options are the frequency's (relabelled by the set-up).
        {.id = ParamId::Capacitance,
         .meaning = "system leakage capacitance (Netzableitkapazität), uF",
         .title = "Netzableitkapazität",
         .types = TypeFilter::Only(Family::Capacitance),
         .kind = K::Choice,
         .controls = {Option("opt50Hz_1uF", 1, "50 Hz", "1uF"), Option("opt60Hz_10uF", 10, "60 Hz", "10uF"),
                      Option("opt20uF", 20, "20 µF", "20uF"), Option("opt30uF", 30, "30 µF", "30uF"),
                      Option("opt40uF", 40, "40 µF", "40uF"), Option("opt50uF", 50, "50 µF", "50uF")},
         .reg = 3023,
         .readError = "Ungültiger Wert für Netzableitkapazität",
         .writeError = "Der Parameter Netzableitkapazität konnte nicht gesetzt werden.",
         .noChoiceMessage = "Der Parameter Netzableitkapazität ist nicht vorhanden.",
         .noChoiceTitle = "Write Error",
         .mbRead = MbFamily(70, PumpBefore, MbRead::Frame12),
         .mbWrite = {70},
         .qvx = {At(3, {"Ce/uF"}, QvxCoding::Options)},
         .qvxRead = QvxFamily(60),
         .qvxWrite = {40, QvxWrite::OptionsOrMessage},
         .file = {"KAPAZITÄT", 80}},
        {.id = ParamId::GenMode,
         .meaning = "generator variant mode",
         .title = "Rastel-Modus",
         .types = TypeFilter::Only(Family::Generator),
         .kind = K::Choice,
         .controls = {Option("optGENmode", 0, "GEN", "GEN", "Der Parameter Rastel-Mode = GEN konnte nicht gesetzt werden."),
                      Option("optDCmode", 1, "DC", "DC", "Der Parameter Rastel-Mode = DC konnte nicht gesetzt werden.")},
         .reg = 3023,
         .readError = "Ungültiger Wert für Rastel-Modus",
         .noChoiceMessage = "Der Parameter Rastel-Mode ist nicht vorhanden.",
         .noChoiceTitle = "Write Error",
         .mbRead = MbFamily(130, 0),
         .mbWrite = {80},
         .qvx = {At(8, CodeTags, QvxCoding::Options, "Ungültiger Wert für Rastel-Mode")},
         .qvxRead = QvxFamily(120),
         .qvxWrite = {100, QvxWrite::OptionsOrSelection},
         .file = {"GEN_MODUS", 180}},
        {.id = ParamId::UnterSpgOn,
         .meaning = "undervoltage alarm active",
         .title = "Aktivierung Unterspannung",
         .types = notBattery,
         .kind = K::Switch,
         .controls = {Box("chkUnterspg", "UNTERSPANNUNG_ON_OFF", "Unterspannung")},
         .reg = 3008,
         .readError = "Ungültiger Wert für Aktivierung Unterspannung",
         .writeError = "Der Parameter Unterspg. aktivieren konnte nicht gesetzt werden.",
         .mbRead = MbCommon(160),
         .mbWrite = {110},
         .qvx = {At(4, LowerVoltageTags, QvxCoding::ActiveFlag)},
         .qvxRead = QvxCommon(150),
         .file = {"ANSPRECHWERTE_SPANNUNG", 191}},
        {.id = ParamId::UnterSpg,
         .meaning = "undervoltage response value, V",
         .title = "Ansprechwert Unterspannung",
         .types = notBattery,
         .kind = K::Limit,
         .controls = {Box("txtUnterSpg", "UNTERSPANNUNG")},
         .reg = 3009,
         .writeError = "Der Ansprechwert Unterspannung konnte nicht gesetzt werden.",
         .range = {.of = RangeOf::UnterSpg, .message = "Ungültiger Ansprechwert. Unterspg = "},
         .mbRead = MbCommon(170),
         .mbWrite = {120},
         .qvx = {At(4, LowerVoltageTags, QvxCoding::TextOrOff)},
         .qvxRead = QvxCommon(160),
         .qvxWrite = {130, QvxWrite::Voltage, "chkUnterspg", 0},
         .file = {"ANSPRECHWERTE_SPANNUNG", 192}},
        {.id = ParamId::UeberSpgOn,
         .meaning = "overvoltage alarm active",
         .title = "Aktivierung Überspannung",
         .types = notBattery,
         .kind = K::Switch,
         .controls = {Box("chkUeberSpg", "ÜBERSPANNUNG_ON_OFF", "Überspannung")},
         .reg = 3010,
         .readError = "Ungültiger Wert für Aktivierung Überspannung",
         .writeError = "Der Parameter Überspg. aktivieren konnte nicht gesetzt werden.",
         .mbRead = MbCommon(180),
         .mbWrite = {130},
         .qvx = {At(5, UpperVoltageTags, QvxCoding::ActiveFlag)},
         .qvxRead = QvxCommon(170),
         .file = {"ANSPRECHWERTE_SPANNUNG", 193}},
        {.id = ParamId::UeberSpg,
         .meaning = "overvoltage response value, V",
         .title = "Ansprechwert Überspannung",
         .types = notBattery,
         .kind = K::Limit,
         .controls = {Box("txtUeberSpg", "ÜBERSPANNUNG")},
         .reg = 3011,
         .writeError = "Der Ansprechwert Überspannung konnte nicht gesetzt werden.",
         .range = {.of = RangeOf::UeberSpg, .message = "Ungültiger Ansprechwert. Ueberspg = "},
         .mbRead = MbCommon(190),
         .mbWrite = {140},
         .qvx = {At(5, UpperVoltageTags, QvxCoding::TextOrOff)},
         .qvxRead = QvxCommon(180),
         .qvxWrite = {140, QvxWrite::Voltage, "chkUeberSpg", 1},
         .file = {"ANSPRECHWERTE_SPANNUNG", 194}},
        {.id = ParamId::BattH,
         .meaning = "battery voltage upper limit UBattH, V",
         .title = "Batteriesollwert UBattH",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtBattH", "UBattH")},
         .label = {"lblBattH", "Obere Grenze  [UBattL...500 V]"},
         .reg = 3005,
         .writeError = "Der Ansprechwert UBatH konnte nicht gesetzt werden.",
         .range = fixed(4, 500, "Ungültiger Ansprechwert. UBatH = 4...500 V."),
         .mbRead = MbFamily(80, PumpBefore),
         .mbWrite = {150},
         .qvx = {At(3, {"Uo/V"})},
         .qvxRead = QvxFamily(70),
         .qvxWrite = {50, QvxWrite::Limit},
         .file = {"BATTERIESOLLWERTE", 211}},
        {.id = ParamId::BattL,
         .meaning = "battery voltage lower limit UBattL, V",
         .title = "Batteriesollwert UBattL",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtBattL", "UBattL")},
         .label = {"lblBattL", "Untere Grenze [3 V...UBattH]"},
         .reg = 3007,
         .writeError = "Der Ansprechwert UBatL konnte nicht gesetzt werden.",
         .range = fixed(3, 495, "Ungültiger Ansprechwert. UBatL = 3...495 V."),
         .mbRead = MbFamily(90, 0),
         .mbWrite = {160},
         .qvx = {At(4, {"Uu/V"})},
         .qvxRead = QvxFamily(80),
         .qvxWrite = {60, QvxWrite::Limit},
         .file = {"BATTERIESOLLWERTE", 212}},
        {.id = ParamId::CrossH,
         .meaning = "crossfault detection upper limit UCrossH, V",
         .title = "Crossfault UCrossH",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtCrossH", "UCrossH")},
         .label = {"lblCrossH", "Obere Grenze [UCrossL...500 V]"},
         .reg = 3009,
         .writeError = "Der Ansprechwert UCrossH konnte nicht gesetzt werden.",
         .range = fixed(4, 500, "Ungültiger Ansprechwert. UCrossH = 4...500 V."),
         .mbRead = MbFamily(100, 0),
         .mbWrite = {170},
         .qvx = {At(5, {"Uo/V"})},
         .qvxRead = QvxFamily(90),
         .qvxWrite = {70, QvxWrite::Limit},
         .file = {"CROSSFAULTWERTE", 221}},
        {.id = ParamId::CrossL,
         .meaning = "crossfault detection lower limit UCrossL, V",
         .title = "Crossfault UCrossL",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtCrossL", "UCrossL")},
         .label = {"lblCrossL", "Untere Grenze [3 V...UCrossH]"},
         .reg = 3011,
         .writeError = "Der Ansprechwert UCrossL konnte nicht gesetzt werden.",
         .range = fixed(3, 495, "Ungültiger Ansprechwert. UCrossL = 3...495 V."),
         .mbRead = MbFamily(110, 0),
         .mbWrite = {180},
         .qvx = {At(6, {"Uu/V"})},
         .qvxRead = QvxFamily(100),
         .qvxWrite = {80, QvxWrite::Limit},
         .file = {"CROSSFAULTWERTE", 222}},
        {.id = ParamId::PulsePeriod,
         .meaning = "measuring-pulse period",
         .title = "Messpuls Periodendauer",
         .types = battery,
         .kind = K::Choice,
         .controls = {Option("optAuto_08s", 0, "auto 0,8 s", "AUTO_08s"), Option("optAuto_2s", 1, "auto 2,0 s", "AUTO_2s"),
                      Option("opt_08s", 2, "0,8 s", "08s"), Option("opt_2s", 3, "2,0 s", "2s"),
                      Option("opt_8s", 4, "8,0 s", "8s")},
         .reg = 3029,
         .readError = "Ungültiger Wert für Messpuls Periodendauer",
         .writeError = "Die Messpuls Periodendauer konnte nicht gesetzt werden.",
         .noChoiceMessage = "Ungültige Messpuls Periodendauer",
         .noChoiceTitle = "Fehler",
         .mbRead = MbFamily(120, 0),
         .mbWrite = {190},
         .qvx = {At(8, CodeTags, QvxCoding::Options, "Ungültiger Wert für Messpuls-Periodendauer")},
         .qvxRead = QvxFamily(110),
         .qvxWrite = {90, QvxWrite::OptionsOrSelection},
         .file = {"MESSPULS_DAUER", 230}},
        {.id = ParamId::Memory,
         .meaning = "fault memory (Fehlerspeicher)",
         .title = "Fehlerspeicher",
         .types = all,
         .kind = K::Switch,
         .controls = {Box("chkMemory", "WERT", "Ein / Aus")},
         .reg = 3012,
         .readError = "Ungültiger Wert für Fehlerspeicherung",
         .writeError = "Der Parameter Fehlerspeicher konnte nicht gesetzt werden.",
         .mbRead = MbCommon(200),
         .mbWrite = {200},
         .qvx = {Own(":MEM?", {"off", "on"}, QvxCoding::Switch, {":MEMRY 0", ":MEMRY 1"})},
         .qvxRead = QvxCommon(190),
         .qvxWrite = {150, QvxWrite::Switch},
         .file = {"FEHLERSPEICHER", 30}},
        {.id = ParamId::Relay1Mode,
         .meaning = "operating mode of relay K1",
         .title = "Arbeitsweise Relais 1",
         .types = all,
         .kind = K::Choice,
         .controls = {Option("optR1no", 0, "Arbeitsstrom (n.o.)", "NO"), Option("optR1nc", 1, "Ruhestrom (n.c.)", "NC")},
         .reg = 3013,
         .readError = "Ungültiger Wert für Arbeitsweise Relais 1",
         .writeError = "Der Parameter Arbeitsweise K1 konnte nicht gesetzt werden.",
         .mbRead = MbCommon(210),
         .mbWrite = {210},
         .qvx = {Own(":REL? 0", {"no", "nc"}, QvxCoding::Options, {":RELNO 0", ":RELNC 0"})},
         .qvxRead = QvxCommon(200),
         .qvxWrite = {160, QvxWrite::Options},
         .file = {"RELAIS1", 90}},
        {.id = ParamId::Relay2Mode,
         .meaning = "operating mode of relay K2",
         .title = "Arbeitsweise Relais 2",
         .types = all,
         .kind = K::Choice,
         .controls = {Option("optR2no", 0, "Arbeitsstrom (n.o.)", "NO"), Option("optR2nc", 1, "Ruhestrom (n.c.)", "NC")},
         .reg = 3014,
         .readError = "Ungültiger Wert für Arbeitsweise Relais 2",
         .writeError = "Der Parameter Arbeitsweise K2 konnte nicht gesetzt werden.",
         .mbRead = MbCommon(220),
         .mbWrite = {220},
         .qvx = {Own(":REL? 1", {"no", "nc"}, QvxCoding::Options, {":RELNO 1", ":RELNC 1"})},
         .qvxRead = QvxCommon(210),
         .qvxWrite = {170, QvxWrite::Options},
         .file = {"RELAIS2", 100}},
        {.id = ParamId::Address,
         .meaning = "device bus address, 0 or 3 to 90",
         .title = "Geräte-Busadresse",
         .types = all,
         .kind = K::Limit,
         .controls = {Box("txtAdresse", "WERT")},
         .label = {"lblAdresse", "Adresse    [0, 3...90]"},
         .reg = 3015,
         .writeError = "Der Geräte Adresse konnte nicht gesetzt werden.",
         .range = {.min = 3,
                   .max = 90,
                   .zeroAllowed = true,
                   .message = "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)"},
         .mbRead = MbCommon(230),
         .mbWrite = {340, MbWrite::Address},
         .qvx = {At(14, {"Adr="})},
         .qvxRead = QvxCommon(220),
         .qvxWrite = {250, QvxWrite::Address},
         .file = {"BUS_ADRESSE", 130}},
        {.id = ParamId::Baud,
         .meaning = "device baud rate and protocol",
         .title = "Baudrate",
         .types = all,
         .kind = K::Choice,
         .controls = {Option("optBaud0", 0, "QVX      -> 9600 bit/s", "QVX"),
                      Option("optBaud1200", 1, "Modbus -> 1200 bit/s", "1200_B"),
                      Option("optBaud2400", 2, "Modbus -> 2400 bit/s", "2400_B"),
                      Option("optBaud4800", 3, "Modbus -> 4800 bit/s", "4800_B"),
                      Option("optBaud9600", 4, "Modbus -> 9600 bit/s", "9600_B"),
                      Option("optBaud19200", 5, "Modbus -> 19200 bit/s", "19200_B"),
                      Option("optBaud38400", 6, "Modbus -> 38400 bit/s", "38400_B"),
                      Option("optBaud57600", 7, "Modbus -> 57600 bit/s", "57600_B"),
                      Option("optBaud115200", 8, "Modbus -> 115200 bit/s", "115200_B")},
         .reg = 3016,
         .readError = "Ungültiger Baudrate",
         .mbRead = MbCommon(240),
         .mbWrite = {360, MbWrite::Baud},
         .qvx = {{.types = TypeFilter::With(QvxBaudRate), .index = 15, .coding = QvxCoding::Options,
                  .tags = CodeTags}},
         .qvxRead = QvxCommon(230),
         .qvxWrite = {260, QvxWrite::ModbusSwitch},
         .file = {"BAUDRATE", 140}},
        {.id = ParamId::Parity,
         .meaning = "Modbus parity",
         .title = "Parität",
         .types = all,
         .kind = K::Choice,
         .controls = {Option("optNo", 0, "8, N, 1", "NO"), Option("optOdd", 1, "8, O, 1", "ODD"),
                      Option("optEven", 2, "8, E, 1", "EVEN")},
         .reg = 3017,
         .readError = "Ungültige Parität",
         .mbRead = MbCommon(250),
         .mbWrite = {350, MbWrite::Parity},
         .file = {"PARITÄT", 150}},
        {.id = ParamId::Tein,
         .meaning = "start-up delay, s",
         .title = "Einschaltverzögerung",
         .types = all,
         .kind = K::Limit,
         .controls = {Box("txtTein", "Tein")},
         .label = {"lblTein", "Einschaltverzögerung [0...10 s]"},
         .reg = 3018,
         .writeError = "Der Einschaltverzögerung konnte nicht gesetzt werden.",
         .range = fixed(0, 10, "Ungültiger Ansprechwert. Tein = 0...10s."),
         .mbRead = MbCommon(260),
         .mbWrite = {230},
         .qvx = {At(9, DelayTags)},
         .qvxRead = QvxCommon(240),
         .qvxWrite = {180, QvxWrite::Limit},
         .file = {"VERZÖGERUNGSZEITEN", 201}},
        {.id = ParamId::Tan,
         .meaning = "response delay of K1 and K2, s",
         .title = "Ansprechverzögerung K1 + K2",
         .types = notBattery,
         .kind = K::Limit,
         .controls = {Box("txtTan", "Tan")},
         .label = {"lblTan", "Ansprechverzögerung [0...99 s]"},
         .reg = 3019,
         .writeError = "Der Ansprechverzögerung für K1 + K2 konnte nicht gesetzt werden.",
         .range = {.max = 99,
                   .message = "Ungültiger Ansprechwert für K1 und K2. Tan1+2 = 0...99s.",
                   .qvxMessage = "Ungültiger Ansprechwert. Tan1+2 = 0...99s."},
         .mbRead = MbCommon(270),
         .mbWrite = {240},
         .qvx = {At(10, DelayTags)},
         .qvxRead = QvxCommon(250),
         .qvxWrite = {190, QvxWrite::Limit},
         .file = {"VERZÖGERUNGSZEITEN", 202}},
        {.id = ParamId::Tan1,
         .meaning = "response delay of K1, s",
         .title = "Ansprechverzögerung K1",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtTan1", "Tan1")},
         .label = {"Label1", "K1"},
         .reg = 3019,
         .writeError = "Der Ansprechverzögerung für K1 konnte nicht gesetzt werden.",
         .range = {.max = 99,
                   .message = "Ungültiger Ansprechwert für K1. Tan1 = 0...99s.",
                   .qvxMessage = "Ungültiger Ansprechwert. Tan1 = 0...99s."},
         .mbRead = MbCommon(280, 0),
         .mbWrite = {250},
         .qvx = {At(10, DelayTags)},
         .qvxRead = QvxCommon(260),
         .qvxWrite = {200, QvxWrite::Limit},
         .file = {"VERZÖGERUNGSZEITEN", 203}},
        {.id = ParamId::Tan2,
         .meaning = "response delay of K2, s",
         .title = "Ansprechverzögerung K2",
         .types = battery,
         .kind = K::Limit,
         .controls = {Box("txtTan2", "Tan2")},
         .label = {"Label2", "K2"},
         .reg = 3030,
         .writeError = "Der Ansprechverzögerung für K2 konnte nicht gesetzt werden.",
         .range = fixed(0, 99, "Ungültiger Ansprechwert für K2. Tan2 = 0...99s."),
         .mbRead = MbCommon(290),
         .mbWrite = {260},
         .file = {"VERZÖGERUNGSZEITEN", 204}},
        {.id = ParamId::Tab,
         .meaning = "release delay, s",
         .title = "Abfallverzögerung",
         .types = all,
         .kind = K::Limit,
         .controls = {Box("txtTab", "Tab")},
         .label = {"lblTab", "Abfallverzögerung      [0...99 s]"},
         .reg = 3020,
         .writeError = "Der Abfallverzögerung konnte nicht gesetzt werden.",
         .range = fixed(0, 99, "Ungültiger Ansprechwert. Tab = 0...99s."),
         .mbRead = MbCommon(300),
         .mbWrite = {270},
         .qvx = {At(11, DelayTags)},
         .qvxRead = QvxCommon(270),
         .qvxWrite = {210, QvxWrite::Limit},
         .file = {"VERZÖGERUNGSZEITEN", 205}},
        {.id = ParamId::SelfTest,
         .meaning = "self-test interval",
         .title = "Selbsttest Intervall",
         .types = all,
         .kind = K::Choice,
         .controls = {Option("optSelfTestOff", 0, "Aus", "OFF", "Der Parameter Selbsttest Intervall OFF konnte nicht gesetzt werden."),
                      Option("optSelfTest1h", 1, "1h", "1H", "Der Parameter Selbsttest Intervall 1h konnte nicht gesetzt werden."),
                      Option("optSelfTest24h", 2, "24h", "24H",
                             "Der Parameter Selbsttest Intervall 24h konnte nicht gesetzt werden.")},
         .reg = 3021,
         .readError = "Ungültiger Wert für Selbsttest-Intervall",
         .mbRead = MbCommon(310),
         .mbWrite = {280},
         // Under QVX a day is 24, and the battery family has it at another index.
         .qvx = {{.types = notBattery, .index = 6, .coding = QvxCoding::Options, .options = SelfTestQvxCodes,
                  .tags = {"T/h"}},
                 {.types = battery, .index = 12, .coding = QvxCoding::Options, .options = SelfTestQvxCodes,
                  .tags = {"T/h"}}},
         .qvxRead = QvxCommon(280),
         .qvxWrite = {220, QvxWrite::Options},
         .file = {"SEBSTTEST_INTERVALL", 50}},
        {.id = ParamId::Ankop,
         .meaning = "mains connection monitoring",
         .title = "Netzanschluss Überwachung",
         .types = TypeFilter::With(MainsMonitoring),
         .kind = K::Switch,
         .controls = {{.name = "chkAnkop",
                       .caption = "Ein / Aus",
                       .fileKey = "WERT",
                       .tooltip = "Netzanschlussüberwachung EIn/AUS - schalten"}},
         .reg = 3024,
         .readError = "Ungültiger Wert für Aktivierung Netzankopplungsüberwachung",
         .writeError = "Der Parameter Netzanschlussüberwachung konnte nicht gesetzt werden.",
         .mbRead = MbCommon(320),
         .mbWrite = {290},
         .qvx = {At(7, CodeTags, QvxCoding::Switch)},
         .qvxRead = QvxCommon(290),
         .qvxWrite = {230, QvxWrite::Switch},
         .file = {"NETZANSCHLUSS_UEBERWACHUNG", 10}},
        {.id = ParamId::CalTest,
         .meaning = "device start with mains adjustment and self test (Start mit CAL + TEST)",
         .title = "Start mit CAL + TEST",
         .types = TypeFilter::With(StartWithCalTest),
         .kind = K::Switch,
         .controls = {Box("chkCalTest", "WERT", "Ein / Aus")},
         .reg = 3025,
         .readError = "Ungültiger Wert für Aktivierung Start mit Cal und Test",
         .writeError = "Der Parameter Start mit Cal und Test konnte nicht gesetzt werden.",
         .mbRead = MbCommon(330, PumpAfter, MbRead::EnabledWhereHeld),
         .mbWrite = {300},
         .file = {"START_CAL_TEST", 20}},
        {.id = ParamId::StopMod,
         .meaning = "STOP mode by bus command",
         .title = "Stop-Modus über Bus",
         .types = all,
         .kind = K::Switch,
         .controls = {Box("chkStopMod", "WERT", "Gerät aktiviert / deaktiviert")},
         .reg = 3026,
         .readError = "Ungültiger Wert für Aktivierung STOP-Modus",
         .writeError = "Der Parameter STOP-Modus konnte nicht gesetzt werden.",
         .mbRead = MbCommon(340),
         .mbWrite = {310},
         .qvx = {At(13, {"STDBY"}, QvxCoding::Switch, "Ungültiger Wert für STOP-Modus")},
         .qvxRead = QvxCommon(300),
         .qvxWrite = {240, QvxWrite::Switch},
         .file = {"STOP_MODUS", 40}},
        {.id = ParamId::AlarmK1,
         .meaning = "alarms signalled on relay K1",
         .title = "Alarmzuordnung Relais 1",
         .types = all,
         .kind = K::AlarmWord,
         .controls = AlarmBits(1),
         .reg = 3027,
         .writeError = "Der Parameter Alarmzuordnung Relais 1 konnte nicht gesetzt werden.",
         .mbRead = MbCommon(350),
         .mbWrite = {320},
         .file = {"ALARM_RELAIS1", 110}},
        {.id = ParamId::AlarmK2,
         .meaning = "alarms signalled on relay K2",
         .title = "Alarmzuordnung Relais 2",
         .types = all,
         .kind = K::AlarmWord,
         .controls = AlarmBits(2),
         .reg = 3028,
         .writeError = "Der Parameter Alarmzuordnung Relais 2 konnte nicht gesetzt werden.",
         .mbRead = MbCommon(360, 0),
         .mbWrite = {330},
         .file = {"ALARM_RELAIS2", 120}},
    };
    // Complete the QVX carriers: the row's types, options, read message and first control.
    for (DeviceParameter& row : rows) {
        // Works on references, so the completed values are stored in the rows themselves. It has
        // to run before the rows are returned: QvxFor compares the types set here.
        for (QvxParameter& p : row.qvx) {
            // Combines the carrier's filter with the row's, so that QvxFor can test the carrier
            // alone. SelfTest shows the use: its row covers every type, and its two carriers split
            // them into battery (index 12) and the rest (index 6).
            p.types = row.types.And(p.types);
            // A choice whose QVX codes equal its register codes needs no list of its own. GenMode,
            // for example, gets {"optGENmode", 0} and {"optDCmode", 1} from its controls. A list
            // already present is kept, which is what preserves the 24 of SelfTest.
            if (p.options.empty() && p.coding == QvxCoding::Options)
                for (const ParamControl& c : row.controls) p.options.push_back({c.name, c.code});
            // Only answers that must be one of a few codes can be read and still be invalid in
            // this sense, so only these two codings inherit the row's read message.
            const bool coded = p.coding == QvxCoding::Options || p.coding == QvxCoding::Switch;
            // Afterwards invalid is not null for any carrier. A message of its own wins, as with
            // StopMod; Capacitance, which has none, takes the row's readError; BattH, a plain text
            // value, gets an empty string. The row's readError may itself be null, hence the
            // second test.
            if (!p.invalid) p.invalid = coded && row.readError ? row.readError : "";
            p.control = row.FirstControl();
        }
    }
    return rows;
}

// Takes a plain function pointer, so the callers' lambdas must not capture anything. An order of 0
// means the row has no such step and is left out. The pointers refer to the static catalogue, not
// to copies, and stay valid with it.
std::vector<const DeviceParameter*> Ordered(int (*order)(const DeviceParameter&)) {
    std::vector<const DeviceParameter*> rows;
    for (const DeviceParameter& row : ParameterCatalogue())
        if (order(row) != 0) rows.push_back(&row);
    // Rows with equal step numbers would keep their catalogue order, so the sequence does not
    // depend on the sorting algorithm. The numbers are spaced by ten, which leaves room to insert
    // a step without renumbering the others.
    std::stable_sort(rows.begin(), rows.end(),
                     [order](const DeviceParameter* a, const DeviceParameter* b) { return order(*a) < order(*b); });
    return rows;
}

}  // namespace

// Codes are the register's values, not positions: for Capacitance, code 20 finds opt20uF, the
// third control. For the alarm rows the code is the bit number 1 to 11. A code no control has
// gives null, which is how a register value outside the known choices shows itself. The pointer
// lives as long as the row.
const ParamControl* DeviceParameter::ControlForCode(int code) const {
    for (const ParamControl& control : controls)
        if (control.code == code) return &control;
    return nullptr;
}

// The comparison is exact and respects case, and the names are not uniform: the undervoltage box
// is txtUnterSpg while its check box is chkUnterspg. A name spelled with the wrong case finds
// nothing.
bool DeviceParameter::HasControl(const QString& name) const {
    for (const ParamControl& control : controls)
        if (name == QLatin1StringView(control.name)) return true;
    return false;
}

// Returns the first carrier whose types match, so carriers of one row should not overlap. Null
// means the parameter cannot be reached by QVX for this type. That holds for rows without a
// carrier, such as Parity and Tan2, and for Baud on types without QvxBaudRate.
const QvxParameter* DeviceParameter::QvxFor(const DeviceType& type) const {
    for (const QvxParameter& p : qvx)
        if (p.types.Matches(type)) return &p;
    return nullptr;
}

// The local static is built at the first call and, by the rules of C++, only once even when
// threads race for it. BuildCatalogue and its helpers must not call this function, since
// re-entering the initialisation of a local static is undefined behaviour.
const std::vector<DeviceParameter>& ParameterCatalogue() {
    static const std::vector<DeviceParameter> rows = BuildCatalogue();
    return rows;
}

// No bounds check: the id must be one of the enumerators that has a row. It does not look at the
// device type either, so a row is returned even when the connected type lacks the parameter.
const DeviceParameter& Parameter(ParamId id) { return ParameterCatalogue()[static_cast<size_t>(id)]; }

// The type is needed because a control can serve two parameters. opt50Hz_1uF is the 50 Hz option
// of Frequency on an impedance type and the 1 µF option of Capacitance on a capacitance type. Null
// means that this type has no parameter with such a control.
const DeviceParameter* FindParameter(const QString& name, int typeCode) {
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.types.Has(typeCode) && row.HasControl(name)) return &row;
    return nullptr;
}

// Without a type the first row in catalogue order wins. For the two shared options opt50Hz_1uF and
// opt60Hz_10uF that is Frequency, never Capacitance, so callers that know the type and need the
// right row should use FindParameter.
const DeviceParameter* ParameterOfControl(const QString& name) {
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.HasControl(name)) return &row;
    return nullptr;
}

// Like ParameterOfControl it stops at the first match, so opt50Hz_1uF yields the entry with code
// 500 and file key "50Hz", not the one with code 1 and "1uF". Code and key of a shared control
// must therefore not be taken from here when the type matters.
const ParamControl* CatalogueControl(const QString& name) {
    for (const DeviceParameter& row : ParameterCatalogue())
        for (const ParamControl& control : row.controls)
            if (name == QLatin1StringView(control.name)) return &control;
    return nullptr;
}

// Many rows have no label. Testing the pointer first leaves them out; otherwise an empty name
// would compare equal to the empty view made from a null pointer and return the first of them.
const DeviceParameter* ParameterOfLabel(const QString& name) {
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.label.name && name == QLatin1StringView(row.label.name)) return &row;
    return nullptr;
}

// The impedance switch stands first, at 10. The Z limits (30, 40) and the R switches (50, 60) have
// rules that depend on whether the impedance measurement is on, so its state has to be known
// before they are reached.
const std::vector<const DeviceParameter*>& MbReadOrder() {
    static const std::vector<const DeviceParameter*> rows =
        Ordered([](const DeviceParameter& row) { return row.mbRead.order; });
    return rows;
}
// Bus address, parity and baud rate hold the three highest numbers, 340 to 360. They change how
// the device is reached, so a parameter given a higher number would be sent after the link
// settings had changed. The impedance switch again comes first, ahead of the values written only
// while it is on.
const std::vector<const DeviceParameter*>& MbWriteOrder() {
    static const std::vector<const DeviceParameter*> rows =
        Ordered([](const DeviceParameter& row) { return row.mbWrite.order; });
    return rows;
}
// Six rows have no QVX read step and are missing from this list: Frequency, Parity, Tan2, CalTest
// and the two alarm assignments. The frequency is still read, as part of the answer to the
// impedance switch at index 8.
const std::vector<const DeviceParameter*>& QvxReadOrder() {
    static const std::vector<const DeviceParameter*> rows =
        Ordered([](const DeviceParameter& row) { return row.qvxRead.order; });
    return rows;
}
// Shorter than the read list: the four on/off switches of the R and voltage limits have no write
// step of their own. Their check boxes are named in the write step of the limit, as chkRWarnung is
// in RWarnung's, because one QVX index carries both the value and "off". The bus address (250) and
// the switch to Modbus (260) come last.
const std::vector<const DeviceParameter*>& QvxWriteOrder() {
    static const std::vector<const DeviceParameter*> rows =
        Ordered([](const DeviceParameter& row) { return row.qvxWrite.order; });
    return rows;
}

// The codes are those of the Baud row, and the table has to follow its options. Code 5 reads
// rates[4], which is 19200. Code 0, the QVX option, and anything outside 1 to 8 return 0, so a
// caller has to test for 0 before using the result as a speed.
qint32 BaudRateOfCode(int code) {
    static constexpr qint32 rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return code >= 1 && code <= 8 ? rates[code - 1] : 0;
}

// The bit is padded to two digits, so relay 1, bit 3 gives "chkR1_Bit_03" and bit 11 gives
// "chkR1_Bit_11". AlarmBits builds the catalogue's names with this function, so a changed format
// changes the names that every look-up by control compares.
QString AlarmBitControlName(int relay, int bit) {
    return QStringLiteral("chkR%1_Bit_%2").arg(relay).arg(bit, 2, 10, QLatin1Char('0'));
}

// ---- relay alarm assignments -------------------------------------------------------------

namespace {

// The alarm bits' captions for K1 and K2 and their keys in the parameter file.
const std::vector<RelayBitCaptions>& RelayBitCaptionTable() {
    // Each row has eleven K1 captions, eleven K2 captions and eleven keys, where bit k is entry k
    // - 1 in all three lists. The same alarm sits at different bits: the self test is bit 10 with
    // impedance, 8 in the standard set and 9 with battery. Unused bits show "-" but still have a
    // key such as "RES10", so that a file holds all eleven.
    static const std::vector<RelayBitCaptions> table = {
        {RelayAlarms::WithImpedance,
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Voralarm Ze", "Alarm Ze", "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Voralarm Ze", "Alarm Ze", "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest",
          "Gerätestart mit Alarm"},
         {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
          "VORALARM_Z", "ALARM_Z", "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST", "GERAETESTART_MIT_ALARM"}},
        {RelayAlarms::Standard,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm", "-", "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "Gerätestart mit Alarm", "-", "-"},
         {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
          "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST", "GERAETESTART_MIT_ALARM", "RES10", "RES11"}},
        {RelayAlarms::WithoutStart,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "-", "-", "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Selbsttest", "-", "-", "-"},
         {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
          "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "SELBSTTEST", "RES9", "RES10", "RES11"}},
        {RelayAlarms::WithBattery,
         {"Geräefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Batteriespannung OK", "Selbstest", "Gerätestart mit Alarm",
          "-"},
         {"Gerätefehler E.xx", "Voralarm Re an L1/+", "Voralarm Re an L2/-", "Alarm Re an L1/+", "Alarm Re an L2/-",
          "Alarm Unterspannung", "Alarm Überspannung", "Batteriespannung OK", "Selbsttest", "Gerätestart mit Alarm",
          "-"},
         {"GERAETEFEHLER", "VORALARM_L1/+", "VORALARM_L2/-", "ALARM_L1/+", "ALARM_L2/-",
          "ALARM_UNTERSPANNUNG", "ALARM_UEBERSPANNUNG", "BATTERIESPANNUNG_OK", "SELBSTTEST", "GERAETESTART_MIT_ALARM",
          "RES11"}},
    };
    return table;
}

// Null when the table has no row for this assignment. Both callers pass that on in their own way:
// RelayBitCaptionsFor returns the null pointer, RelayBitKey an empty string.
const RelayBitCaptions* RelayBitCaptionsOf(RelayAlarms alarms) {
    for (const RelayBitCaptions& row : RelayBitCaptionTable())
        if (row.alarms == alarms) return &row;
    return nullptr;
}

}  // namespace

// The result can be null and has to be tested before use. When it is not, it points into a static
// table and need not be freed or copied.
const RelayBitCaptions* RelayBitCaptionsFor(int typeCode) { return RelayBitCaptionsOf(DeviceTypeOf(typeCode).relayAlarms); }

// Turns a bit number, counted from 1, into the key its alarm has in the parameter file. For the
// standard set, bit 8 reads keys[7] and gives "SELBSTTEST"; with impedance the same bit gives
// "ALARM_UNTERSPANNUNG". A bit outside 1 to 11 or an unknown assignment gives an empty string
// instead of reading past the list.
QString RelayBitKey(RelayAlarms alarms, int bit) {
    const RelayBitCaptions* row = RelayBitCaptionsOf(alarms);
    if (!row || bit < 1 || bit > AlarmBitCount) return QString();
    return QString::fromLatin1(row->keys[bit - 1]);
}

// ---- parameter files -------------------------------------------------------------------

ParameterFileKeys ParameterFileKeysFor(const DeviceType& type) {
    // Lists the keys in the order the file holds them, each with its section, the control it
    // belongs to and the form of its value. The list is made anew at each call from the rows the
    // type has, so two types can differ in length and in the keys of their alarm bits.
    ParameterFileKeys keys;
    // A type without a parameter file gets an empty list, which callers can loop over without a
    // special case.
    if (!type.parameterFile) return keys;
    std::vector<const DeviceParameter*> rows;
    for (const DeviceParameter& row : ParameterCatalogue())
        if (row.file.section && row.types.Matches(type)) rows.push_back(&row);
    // The file order differs from the catalogue order: NETZANSCHLUSS_UEBERWACHUNG has 10 and comes
    // first, although its row is near the end. Within a section the numbers also interleave
    // separate rows, as 161 to 164 put each on/off key before its limit.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DeviceParameter* a, const DeviceParameter* b) { return a->file.order < b->file.order; });
    for (const DeviceParameter* row : rows) {
        // Sections and keys contain umlauts, as in "KAPAZITÄT", and are decoded as UTF-8. Latin-1
        // would turn each umlaut into two characters, and the name would no longer match the file.
        // The control names further down are plain ASCII.
        const QString section = QString::fromUtf8(row->file.section);
        // The last branch covers two kinds, Switch and AlarmWord, since an alarm word is stored as
        // one check box per bit and not as a number.
        const ValueForm form = row->kind == ParamKind::Limit    ? ValueForm::Text
                               : row->kind == ParamKind::Choice ? ValueForm::Option
                                                                : ValueForm::CheckBox;
        // One key for every control and not for every row: a choice such as Baud gives nine
        // entries in its section and an alarm word eleven, while a limit gives one.
        for (const ParamControl& control : row->controls) {
            // What an alarm bit stands for, and so its key, depends on the type.
            const QString key = row->kind == ParamKind::AlarmWord ? RelayBitKey(type.relayAlarms, control.code)
                                                                  : QString::fromUtf8(control.fileKey);
            keys.push_back({section, key, QString::fromLatin1(control.name), form});
        }
    }
    return keys;
}

// The texts are in the bit order of RelayAlarms::WithImpedance and take no account of the type.
// AlarmBits stores them once when the catalogue is built, before any type is known.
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
    // A bit outside 1 to 11 gives a null string; without the test it would index past the array.
    if (bit < 1 || bit > AlarmBitCount) return {};
    QString text = QString::fromUtf8(texts[bit - 1]);
    // The blanks around K1 are part of the search, so only the relay name as a separate word is
    // replaced. A new text has to keep "K1" between two blanks, or it would read the same for both
    // relays.
    if (relay == 2 && bit != 9) text.replace(QLatin1String(" K1 "), QLatin1String(" K2 "));
    return text;
}

// ---- ranges and their captions ----------------------------------------------------------

namespace {

// "Alarm" is followed by ten blanks; the voltage captions of the first set have two more
// blanks than the others.
const std::vector<ResponseRanges>& ResponseRangeTable() {
    using S = RangeSet;
    // Each row gives minimum and maximum of the R prewarning, then of the R alarm, then the
    // undervoltage and overvoltage pairs and the four captions. The captions repeat the numbers as
    // text, so both have to be changed together. A nullopt pair, as in R5000, means no voltage
    // limit can be written. The Other row must stay last, because ResponseRangesFor falls back to
    // the last one.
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

// Always returns a row of the static table, so the reference needs no test and stays valid for the
// whole run.
const ResponseRanges& ResponseRangesFor(int typeCode) {
    const RangeSet set = DeviceTypeOf(typeCode).ranges;
    for (const ResponseRanges& row : ResponseRangeTable())
        if (row.set == set) return row;
    // Reached when a set has no row of its own. The last row then supplies the widest R990U500
    // limits together with captions that show no numbers.
    return ResponseRangeTable().back();
}

// Collects the four captions of the type's range set. The two Z captions are filled only for the
// impedance family and otherwise keep their initial value, since other types have no Z limits.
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
    // The message is put together here so that its numbers are the limits actually checked. A set
    // with 2 to 500 gives "Ran =  2... 500.", with two blanks after the equals sign: one from the
    // prefix and one from NumberToText. Zero gets no exception of its own.
    return {double(min), double(max), false,
            QString::fromUtf8(prefix) + NumberToText(min) + QStringLiteral("...") + NumberToText(max) +
                QStringLiteral(".")};
}

// Counterpart of Built for messages that already contain their numbers; the text is used unchanged
// and nothing compares it with min and max.
WriteRange Fixed(int min, int max, const char* message) {
    return {double(min), double(max), false, QString::fromUtf8(message)};
}

}  // namespace

// Gives the limits and the message for a Modbus write, or nothing when there is no range to check:
// for rows that are not limits, and for the voltages of a set without them. It does not test
// whether the type has the parameter, which is left to the caller. The impedanceMin and
// impedanceMax of the R rows play no part here.
std::optional<WriteRange> ModbusWriteRange(ParamId id, int typeCode) {
    const DeviceParameter& row = Parameter(id);
    if (row.kind != ParamKind::Limit) return std::nullopt;
    const LimitRange& range = row.range;
    const ResponseRanges& r = ResponseRangesFor(typeCode);
    switch (range.of) {
    case RangeOf::Fixed: {
        WriteRange fixed = Fixed(range.min, range.max, range.message);
        // Fixed starts with zero not allowed, so the row's own flag has to be copied afterwards.
        // The bus address depends on it: its range is 3 to 90, and 0 is valid only through this
        // flag.
        fixed.zeroAllowed = range.zeroAllowed;
        return fixed;
    }
    case RangeOf::RWarnung: return Built(range.message, r.rWarnungMin, r.rWarnungMax);
    case RangeOf::RAlarm: return Built(range.message, r.rAlarmMin, r.rAlarmMax);
    case RangeOf::UnterSpg:
        // Has to precede the access below, since reading an empty optional through -> is
        // undefined. With R990U500 the pair is 10 and 499; with R5000 there is none and the caller
        // gets nothing.
        if (!r.unterSpg) return std::nullopt;
        return Built(range.message, r.unterSpg->first, r.unterSpg->second);
    case RangeOf::UeberSpg:
        if (!r.ueberSpg) return std::nullopt;
        return Built(range.message, r.ueberSpg->first, r.ueberSpg->second);
    }
    // Every case above returns, so this line is reached only by a value of `of` without a case.
    // Such a value then counts as having no range.
    return std::nullopt;
}

}  // namespace varnex
