#pragma once

// The device's settable parameters and the rules that go with them, as data: which controls
// of the parameter window show a parameter, which device types have it, its Modbus register
// and value coding, the messages of its read and write, the relay-bit captions, the range
// captions and the write ranges per device type. The window, the reads and the writes walk
// these tables; nothing here knows a widget.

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

// One control of a parameter; for options and alarm bits also the code or bit it stands for.
struct ParamControl {
    const char* name;
    int code = 0;  // Choice: the option's code; AlarmWord: the bit number
    // Choice: "Write Error" text when writing this option's code failed, where the text names
    // the value; nullptr when the parameter's own text holds.
    const char* writeError = nullptr;
};

struct DeviceParameter {
    ParamId id;
    const char* meaning;
    TypeFilter types;
    qint16 reg;
    ParamKind kind;
    std::vector<ParamControl> controls;
    // Critical "Fehler" box of the read for a value that fits none of the control's choices.
    const char* readError = nullptr;
    // Critical "Write Error" box after a failed write of the register.
    const char* writeError = nullptr;
    // The battery family keeps the parameter in another register (0: in the same).
    qint16 batteryReg = 0;
    // A choice with no option selected: the box the write shows (nullptr: none).
    const char* noChoiceMessage = nullptr;
    const char* noChoiceTitle = nullptr;

    qint16 RegisterFor(int typeCode) const {
        return batteryReg && DeviceTypeOf(typeCode).Is(DeviceFamily::Battery) ? batteryReg : reg;
    }
    // The option (or alarm-bit box) of `code`; nullptr when none has it.
    const ParamControl* ControlForCode(int code) const;
    // The first control's name: the text box, the check box or the group's first option.
    const char* FirstControl() const { return controls.front().name; }
    bool HasControl(const QString& name) const;
};

// The whole catalogue in its order.
const std::vector<DeviceParameter>& ParameterCatalogue();
const DeviceParameter& Parameter(ParamId id);
// The row that holds control `name` for a device of `typeCode` (the options of the
// frequency, capacitance and generator rows share controls; the type decides); nullptr when
// no row of that type has the control.
const DeviceParameter* FindParameter(const QString& name, int typeCode);

// ---- relay alarm-assignment captions ----------------------------------------------------

inline constexpr int AlarmBitCount = 11;
// The caption of a box that stands for no alarm of the type; such a box is disabled.
inline constexpr const char* UnusedAlarmBitCaption = "-";

struct RelayBitCaptions {
    RelayAlarms alarms;
    const char* k1[AlarmBitCount];  // boxes 01..11 of relay K1
    const char* k2[AlarmBitCount];  // boxes 01..11 of relay K2
};
// The captions for a device type under Modbus; nullptr for a type without captions, whose
// boxes keep what they show.
const RelayBitCaptions* RelayBitCaptionsFor(int typeCode);

// The fixed tooltips of the alarm-bit boxes, box k of relay `relay` (1 or 2), k = 1..11.
QString AlarmBitTooltip(int relay, int bit);
// The boxes' names come from AlarmBitControlName (paramfile/profiles.h), which the parameter
// files share.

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
