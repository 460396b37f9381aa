#include "link/identity.h"

#include <cmath>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/device_types.h"
#include "link/qvx_link.h"

namespace varnex {

quint8 DeviceTypeCodeFor(const QString& identity) {
    for (const DeviceType& type : DeviceTypes()) {
        for (const auto* names : {&type.modbusIdentities, &type.qvxIdentities})
            for (const char* name : *names)
                if (identity == QLatin1StringView(name)) return type.code;
    }
    return UnknownIdentityTypeCode;
}

void MbSetDeviceTypeCode(AppState& state, const QString& identity) {
    state.DeviceTypeCode = DeviceTypeCodeFor(identity);
}

QString QvxReadIdentity(LinkContext& link) {
    QvxLinkOpenPort(link);
    // Both queries go out even when the first one times out; the joined text then carries
    // the time-out code, which is how the caller sees the failure.
    const QString model = QvxLinkSendCommand(link, QStringLiteral(":IDNM?"));
    const QString variant = QvxLinkSendCommand(link, QStringLiteral(":IDNV?"));
    QvxLinkClosePort(link);
    return model + variant;
}

QString QvxReadSoftwareRegNr(LinkContext& link) {
    return QvxLinkSendCommand(link, QStringLiteral(":IDND?"));
}

QString QvxSoftwareVersionFromReply(const QString& reply) {
    QString number;
    const qsizetype at = reply.indexOf(QLatin1StringView("Sw"), 0, Qt::CaseSensitive);
    if (at >= 0) number = reply.mid(at + 2);
    // The version is the number divided by 100, rounded to hundredths, a half away from zero.
    // Rounding the number itself gives the hundredths exactly; going through number / 100
    // would round 28.5 (0.285, just below in binary) down. Written without the locale so the
    // point is always "." and no digit grouping appears. "+ 0.0" turns a negative zero into 0.
    double hundredths = std::round(TextToNumber(number)) + 0.0;
    // A device text such as "Sw 1e999" must not turn into "inf" on the monitor.
    if (!std::isfinite(hundredths)) hundredths = 0.0;
    return QString::number(hundredths / 100.0, 'f', 2);
}

QString QvxReadSoftwareVersion(LinkContext& link) {
    return QvxSoftwareVersionFromReply(QvxLinkSendCommand(link, QStringLiteral(":IDNF?")));
}

}  // namespace varnex
