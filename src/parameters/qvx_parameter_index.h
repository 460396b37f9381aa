#pragma once

// How a device type's parameters travel under QVX, as the catalogue rows say it: the index or
// own commands of a parameter, its query, and the ranges the QVX write checks.

#include <QString>
#include <QStringView>
#include <optional>

#include "parameters/parameter_catalogue.h"

namespace varnex {

// How the parameter whose first control is `control` travels for a device type, or nullptr
// when the type has no QVX command for it.
const QvxParameter* QvxParameterFor(int deviceTypeCode, QStringView control);

// The query that reads a parameter: ":TRSH? n" or its own query.
QString QvxQuery(const QvxParameter& parameter);

// Whether `payload` can answer the parameter's query: it carries one of the parameter's tags.
bool QvxAnswers(const QvxParameter& parameter, const QString& payload);

// The control of the option with `code`, or nullptr.
const char* QvxOptionFor(const QvxParameter& parameter, int code);

// The range the QVX write checks for a limit, with its message: the Modbus write's range, with
// the QVX write's own texts where the row has them. With the impedance measurement on, the
// impedance family narrows the limits that name a range for it.
std::optional<WriteRange> QvxWriteRange(ParamId id, int deviceTypeCode, bool impedanceOn = false);

}  // namespace varnex
