#pragma once

// The device's settable parameters, one row each, and the rules that go with them, as data.
// A row holds everything about its parameter: its controls (name, kind, caption, the code an
// option stands for), which device types have it, its Modbus register, its place in the
// Modbus read and write, its QVX index or commands and its place in the QVX read and write,
// its write range, its messages and its parameter-file section and keys. The window builds
// its controls from the rows, and the reads, the writes and the parameter files walk them;
// nothing here knows a widget. Besides the rows: the relay-bit captions and file keys, and
// the range captions and write ranges per range set.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "common/device_types.h"
#include "paramfile/profiles.h"

namespace varnex {

// How a parameter's register value appears in its controls.
enum class ParamKind {
    Limit,      // a text box holding a whole number in the unit shown
    Switch,     // a check box: 0 off, 1 on
    Choice,     // an exclusive option group: each option stands for one code
    AlarmWord,  // eleven check boxes, box k for bit k (mask 2^k), k = 1..11
};

// The rows of the catalogue, in its order.
enum class ParamId {
    RWarnung,
    RAlarm,
    RWarnungOn,
    RAlarmOn,
    ZMode,
    ZWarnung,
    ZAlarm,
    Frequency,
    Capacitance,
    GenMode,
    UnterSpgOn,
    UnterSpg,
    UeberSpgOn,
    UeberSpg,
    BattH,
    BattL,
    CrossH,
    CrossL,
    PulsePeriod,
    Memory,
    Relay1Mode,
    Relay2Mode,
    Address,
    Baud,
    Parity,
    Tein,
    Tan,
    Tan1,
    Tan2,
    Tab,
    SelfTest,
    Ankop,
    CalTest,
    StopMod,
    AlarmK1,
    AlarmK2,
};

// One control of a parameter.
struct ParamControl {
    const char* name;
    int code = 0;  // Choice: the option's code on the device; AlarmWord: the bit number
    // Choice: "Write Error" text when writing this option's code failed, where the text names
    // the value; nullptr when the parameter's own text holds.
    const char* writeError = nullptr;
    const char* caption = "";  // as the window shows it when it opens
    const char* fileKey = nullptr;  // the key that stores it in the parameter file's section
    const char* tooltip = nullptr;
    const char* accessibleName = nullptr;  // for a box without a caption
};

// A label the window shows beside a parameter's text box.
struct ParamLabel {
    const char* name = nullptr;
    const char* caption = "";
};

// Where a limit's write range comes from: fixed in the row, or the type's range set.
enum class RangeOf : quint8 { Fixed, RWarnung, RAlarm, UnterSpg, UeberSpg };

// The range the writes check a limit's number against.
struct LimitRange {
    RangeOf of = RangeOf::Fixed;
    int min = 0;  // Fixed
    int max = 0;
    bool zeroAllowed = false;  // 0 is valid besides min..max (the bus address)
    // Fixed: the "Fehler" box for a number outside the range; else the text before the numbers.
    const char* message = nullptr;
    const char* qvxMessage = nullptr;  // the QVX write's own box; nullptr: the same
    // The QVX write of the impedance family with the measurement on: a narrower range.
    int impedanceMin = 0;
    int impedanceMax = 0;
};

// ---- the reads and writes ----------------------------------------------------------------

// A read goes in two stages: first the reads that only the type's family has, then the ones
// every type makes; within a stage by order.
enum class Stage : quint8 { Family, Common };
// Where a read pumps pending events (a pump is where a run stops when its window closes).
enum Pump : unsigned { PumpBefore = 1, PumpAfter = 2 };

template <typename Rule>
struct ReadStep {
    int order = 0;  // 0: not read
    Stage stage = Stage::Common;
    unsigned pumps = 0;
    Rule rule{};
};

template <typename Rule>
struct WriteStep {
    int order = 0;  // 0: not written
    Rule rule{};
    const char* flag = nullptr;  // QVX R limits and voltages: the check box that follows them
    int flagAbove = 0;           // QVX voltages: the flag is ticked for a number above this
};

// How the Modbus read treats a parameter.
enum class MbRead : quint8 {
    Value,                  // the register's value into the controls
    ImpedanceSwitch,        // chkZe: "EXCEP_2" disables it and its frame; the click reaction follows
    Frame12,                // "EXCEP_2" disables the first two options and the frame
    Frame12Enabling,        // as Frame12; the two options are enabled for a value
    WhileImpedanceOn,       // read while chkZe is ticked, "---" otherwise; box and label enabled
    ShownWhileImpedanceOn,  // hidden for "EXCEP_2", else shown while chkZe is ticked
    EnabledWhereHeld,       // enabled and read where the type has it, disabled where not
};

// How the Modbus write treats a parameter.
enum class MbWrite : quint8 {
    Value,             // one register, one request
    ImpedanceSwitch,   // chkZe; then the Z limits follow what went out
    WhileImpedanceOn,  // only while chkZe is ticked
    Address,           // the interface changes, after all values
    Parity,
    Baud,
};

// How the QVX read treats a parameter.
enum class QvxRead : quint8 {
    Value,                 // the reply's value into the controls
    ImpedanceSwitch,       // chkZe and the frequency from one value
    WhileImpedanceOn,      // queried while chkZe is ticked, "off" otherwise; box and label enabled
    FlagWhileImpedanceOn,  // queried always, shown and set while chkZe is ticked
};

// How the QVX write treats a parameter.
enum class QvxWrite : quint8 {
    Limit,              // the checked number
    RLimit,             // "off" or 0 switch it off (and its flag); the impedance range with Z on
    Voltage,            // its flag follows the number; 0 goes out as "off"
    Switch,             // a check box, by index or its own commands
    Options,            // an option group, by index or its own commands
    OptionsOrSelection, // with no option selected the selection goes out alone
    OptionsOrMessage,   // with no option selected the row's no-choice box
    ImpedanceSwitch,    // chkZe with the frequency; limits that were off are read back
    WhileImpedanceOn,   // a limit, only while chkZe is ticked
    Address,            // the interface changes, after all values
    ModbusSwitch,
};

// How a QVX reply value reaches the parameter's control, and how the control goes back.
// A value is a number, or "off" where the coding says so; a reply without one is no reading.
enum class QvxCoding {
    Text,        // text box: the value as text
    TextOrOff,   // text box: the value as text; "off" is a limit switched off
    Switch,      // check box: code 0 or 1; any other code is invalid
    ActiveFlag,  // check box: state 0 for code 0 or "off" (the limit is inactive), else 1
    OffFlag,     // check box: state 0 when the value is exactly "off", else 1 (for a number)
    Options,     // option group: the option whose code equals the value; others are invalid
    ZMode,       // impedance measurement: "off", or the mains frequency as "500" / "600"
};

struct QvxOption {
    const char* control;
    int code;
};

// How a parameter travels under QVX: an index (":TRSH? n", ":CAN n") or commands of its own.
// In the rows `types` narrows the row's own types, `options` is filled from the row's options
// where it is empty and `invalid` from its read message; the catalogue completes them, so a
// QvxParameter of ParameterCatalogue() holds all.
struct QvxParameter {
    TypeFilter types = TypeFilter::Every();
    int index = 0;  // 1..15; 0 for a parameter with commands of its own
    QvxCoding coding = QvxCoding::Text;
    std::vector<QvxOption> options{};  // Options, ZMode: the controls and their codes
    const char* query = "";          // own commands: the query
    std::vector<const char*> sets{};  // own commands: the set command for code 0, 1, ...
    const char* invalid = nullptr;   // read: the message for a code that fits no choice
    const char* control = nullptr;   // the parameter's first control
    // The QvxValueTags that an answer to its query carries (the first tag of the list found in
    // a reply is its tag): a reply with another tag answers another query.
    std::vector<const char*> tags{};
};

// Where a parameter stands in the parameter file: its section, and its place among the keys
// (sections in their order; the keys of a row in the order of its controls).
struct FileKeys {
    const char* section = nullptr;  // UTF-8; nullptr: not stored
    int order = 0;
};

struct DeviceParameter {
    ParamId id;
    const char* meaning;
    // Its name where a box lists parameters (what could not be read, what was set); UTF-8.
    const char* title;
    TypeFilter types;  // the types that have it (under QVX a QvxParameter may narrow them)
    ParamKind kind;
    std::vector<ParamControl> controls;
    ParamLabel label{};
    // Modbus.
    qint16 reg = 0;
    // The battery family keeps the parameter in another register (0: in the same).
    qint16 batteryReg = 0;
    // Critical "Fehler" box of the read for a value that fits none of the control's choices.
    const char* readError = nullptr;
    // Critical "Write Error" box after a failed write of the register.
    const char* writeError = nullptr;
    // A choice with no option selected: the box the write shows (nullptr: none).
    const char* noChoiceMessage = nullptr;
    const char* noChoiceTitle = nullptr;
    LimitRange range{};  // Limit
    ReadStep<MbRead> mbRead{};
    WriteStep<MbWrite> mbWrite{};
    // QVX.
    std::vector<QvxParameter> qvx{};
    ReadStep<QvxRead> qvxRead{};
    WriteStep<QvxWrite> qvxWrite{};
    // Parameter file.
    FileKeys file{};

    qint16 RegisterFor(int typeCode) const {
        return batteryReg && DeviceTypeOf(typeCode).Is(DeviceFamily::Battery) ? batteryReg : reg;
    }
    // The option (or alarm-bit box) of `code`; nullptr when none has it.
    const ParamControl* ControlForCode(int code) const;
    // The first control's name: the text box, the check box or the group's first option.
    const char* FirstControl() const { return controls.front().name; }
    bool HasControl(const QString& name) const;
    // How the type carries it under QVX; nullptr where it has no QVX command.
    const QvxParameter* QvxFor(const DeviceType& type) const;
};

// The whole catalogue in its order.
const std::vector<DeviceParameter>& ParameterCatalogue();
const DeviceParameter& Parameter(ParamId id);
// The row that holds control `name` for a device of `typeCode` (the options of the
// frequency, capacitance and generator rows share controls; the type decides); nullptr when
// no row of that type has the control.
const DeviceParameter* FindParameter(const QString& name, int typeCode);
// The row and control of a control name of any type (its kind, caption, ...); nullptr for a
// name that is no parameter's.
const DeviceParameter* ParameterOfControl(const QString& name);
const ParamControl* CatalogueControl(const QString& name);
// The row whose label is `name`; nullptr when none.
const DeviceParameter* ParameterOfLabel(const QString& name);

// The rows a sequence walks, in its order: those with a step of that sequence (order not 0).
const std::vector<const DeviceParameter*>& MbReadOrder();
const std::vector<const DeviceParameter*>& MbWriteOrder();
const std::vector<const DeviceParameter*>& QvxReadOrder();
const std::vector<const DeviceParameter*>& QvxWriteOrder();

// ---- relay alarm assignments -------------------------------------------------------------

inline constexpr int AlarmBitCount = 11;
// The caption of a box that stands for no alarm of the type; such a box is disabled.
inline constexpr const char* UnusedAlarmBitCaption = "-";

struct RelayBitCaptions {
    RelayAlarms alarms;
    const char* k1[AlarmBitCount];  // boxes 01..11 of relay K1
    const char* k2[AlarmBitCount];  // boxes 01..11 of relay K2
    const char* keys[AlarmBitCount];  // their keys in ALARM_RELAIS1 and ALARM_RELAIS2
};
// The captions for a device type under Modbus; nullptr for a type without captions, whose
// boxes keep what they show.
const RelayBitCaptions* RelayBitCaptionsFor(int typeCode);
// The key of alarm bit `bit` (1 to 11) in a parameter file; empty for a type without relay
// alarms or another bit.
QString RelayBitKey(RelayAlarms alarms, int bit);

// The fixed tooltips of the alarm-bit boxes, box k of relay `relay` (1 or 2), k = 1..11.
QString AlarmBitTooltip(int relay, int bit);
// The parameter window's box of alarm bit `bit` of relay `relay`: "chkR1_Bit_01" ..
// "chkR2_Bit_11".
QString AlarmBitControlName(int relay, int bit);

// ---- parameter files -------------------------------------------------------------------

// Every key of the type's parameter file after the header, in the order they are written:
// the keys of the parameters the type has. Empty for a type without a parameter file.
ParameterFileKeys ParameterFileKeysFor(const DeviceType& type);

// ---- range captions -------------------------------------------------------------------

struct RangeCaptions {
    const char* lblRWarnung;
    const char* lblRAlarm;
    const char* chkUnterspg;
    const char* chkUeberSpg;
    const char* lblZWarnung = nullptr;  // nullptr: the label keeps its caption
    const char* lblZAlarm = nullptr;
};
// The captions for any code: those of its range set, and for the impedance family those of
// the Z limits.
RangeCaptions RangeCaptionsFor(int typeCode);

// The Modbus baud rate that baud code 1..8 (an option of the baud-rate row) selects; 0 for
// any other code.
qint32 BaudRateOfCode(int code);

// ---- write ranges ----------------------------------------------------------------------

struct WriteRange {
    double min = 0;
    double max = 0;
    bool zeroAllowed = false;  // 0 is valid besides min..max (the bus address)
    QString message;           // the critical "Fehler" box for a value outside the range

    bool Contains(double v) const { return (zeroAllowed && v == 0) || (min <= v && v <= max); }
};

// The range the Modbus write checks for a limit, with its message; nothing for parameters
// that are not limits or that the type does not write.
std::optional<WriteRange> ModbusWriteRange(ParamId id, int typeCode);

// The ranges of the four response values, one row per range set, with the captions that show
// them (the voltage captions' blanks differ between sets of equal ranges).
struct ResponseRanges {
    RangeSet set;
    int rWarnungMin, rWarnungMax;
    int rAlarmMin, rAlarmMax;
    std::optional<std::pair<int, int>> unterSpg;  // nothing: not written for the type
    std::optional<std::pair<int, int>> ueberSpg;
    const char* lblRWarnung;
    const char* lblRAlarm;
    const char* chkUnterspg;
    const char* chkUeberSpg;
};
const ResponseRanges& ResponseRangesFor(int typeCode);

}  // namespace varnex
