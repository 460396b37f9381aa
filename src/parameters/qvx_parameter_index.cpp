/*
 * Finds how a device type carries a parameter under QVX and derives from that catalogue entry the
 * query text, the check that a reply belongs to it, the option for a reply's code and the limits a
 * write may send.
 */
#include "parameters/qvx_parameter_index.h"

#include "parameters/qvx_tags.h"

namespace varnex {

const QvxParameter* QvxParameterFor(int deviceTypeCode, QStringView control) {
    const DeviceType& type = DeviceTypeOf(deviceTypeCode);
    for (const DeviceParameter& row : ParameterCatalogue()) {
        if (control != QLatin1String(row.FirstControl())) continue;
        // Rows can share a first control, so one the type does not carry is passed over and the
        // search goes on.
        if (const QvxParameter* p = row.QvxFor(type)) return p;
    }
    return nullptr;
}

QString QvxQuery(const QvxParameter& parameter) {
    if (parameter.index == 0) return QString::fromLatin1(parameter.query);
    return QStringLiteral(":TRSH? %1").arg(parameter.index);
}

bool QvxAnswers(const QvxParameter& parameter, const QString& payload) {
    const char* tag = QvxValueTagOf(payload);
    // A payload without a known tag answers no query.
    if (!tag) return false;
    for (const char* own : parameter.tags)
        if (qstrcmp(own, tag) == 0) return true;
    return false;
}

const char* QvxOptionFor(const QvxParameter& parameter, int code) {
    for (const QvxOption& option : parameter.options)
        if (option.code == code) return option.control;
    return nullptr;
}

std::optional<WriteRange> QvxWriteRange(ParamId id, int deviceTypeCode, bool impedanceOn) {
    std::optional<WriteRange> range = ModbusWriteRange(id, deviceTypeCode);
    if (!range) return range;
    const LimitRange& limit = Parameter(id).range;
    if (limit.qvxMessage) range->message = QString::fromUtf8(limit.qvxMessage);
    // An impedanceMax of 0 means the row has no narrower range. Only the bounds change here;
    // zeroAllowed and the message stay.
    if (impedanceOn && limit.impedanceMax && DeviceTypeOf(deviceTypeCode).Is(DeviceFamily::Impedance)) {
        range->min = limit.impedanceMin;
        range->max = limit.impedanceMax;
    }
    return range;
}

}  // namespace varnex
