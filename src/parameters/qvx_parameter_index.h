#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "parameters/parameter_catalogue.h"

namespace varnex {

// How a QVX reply value reaches the parameter's control, and how the control goes back.
enum class QvxCoding {
    Text,        // text box: the value as text
    Switch,      // check box: code 0 or 1; any other code is invalid
    ActiveFlag,  // check box: state 1 for any code but 0 (the limit is active)
    OffFlag,     // check box: state 0 when the value is exactly "off", else 1
    Options,     // option group: the option whose code equals the value; others are invalid
    ZMode,       // impedance measurement: "off", or the mains frequency as "500" / "600"
};

struct QvxOption {
    const char* control;
    int code;
};

// One row of the QVX parameter set: which index (":TRSH? n", ":CAN n") or which commands of
// its own carry the parameter named by its first control, for which device types.
struct QvxParameter {
    const char* control;             // the DeviceParameter's first control; the key
    TypeFilter types;                // the device types that have the parameter this way
    int index;                       // 1..15; 0 for a parameter with commands of its own
    QvxCoding coding;
    std::vector<QvxOption> options;  // Options, ZMode: the controls and their codes
    const char* query = "";          // own commands: the query
    std::vector<const char*> sets;   // own commands: the set command for code 0, 1, ...
    const char* invalid = "";        // read: the message for a code that fits no choice
};

// The whole table, in index order, the parameters with commands of their own last.
const std::vector<QvxParameter>& QvxParameterTable();

// The row of `control` for a device type, or nullptr when the type has no QVX command for it.
const QvxParameter* QvxParameterFor(int deviceTypeCode, QStringView control);

// The query that reads a row: ":TRSH? n" or its own query.
QString QvxQuery(const QvxParameter& parameter);

// The control of the option with `code`, or nullptr.
const char* QvxOptionFor(const QvxParameter& parameter, int code);

// The range the QVX write checks for a limit, with its message: the Modbus write's range, with
// the QVX write's own texts for the R limits and the response delays. With the impedance
// measurement on, the impedance family narrows the R limits to the Z-mode ranges.
std::optional<WriteRange> QvxWriteRange(ParamId id, int deviceTypeCode, bool impedanceOn = false);

}  // namespace varnex
