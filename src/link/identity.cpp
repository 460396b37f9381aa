#include "link/identity.h"

#include <cmath>

#include "common/conversions.h"
#include "link/qvx_link.h"

namespace varnex {

namespace {

struct IdentityEntry {
    const char* identity;
    quint8 code;
};

// Modbus identities (model word, variant) first, then the QVX short names. The first entry
// equal to the whole text wins.
constexpr IdentityEntry IdentityTable[] = {
    {"Dorvan-T8X-1", 1}, {"Keltis-T8X-1", 2}, {"Fenrow-T83-1", 3}, {"Fenrow-T8-1", 3},
    {"Galdon-T8-6", 4},  {"Galdon-T8-1", 4},  {"Keltor-T8X-1", 5}, {"Harvel-T8-1", 6},
    {"Jorrin-T8-1", 7},  {"Lusker-T8-1", 8},  {"Marnet-T8-1", 9},  {"Porvik-T8-1", 9},
    {"Rastel-T8-1", 10}, {"KELTIS", 2},       {"DORVAN", 1},       {"FENROW", 3},
    {"GALDON", 4},       {"HARVEL", 6},       {"JORRIN", 7},       {"KELTOR", 5},
    {"LUSKER", 8},       {"MARNET", 9},       {"PORVIK", 9},       {"RASTEL", 10},
};

constexpr quint8 UnknownDeviceTypeCode = 1;

}  // namespace

quint8 DeviceTypeCodeFor(const QString& identity) {
    for (const IdentityEntry& entry : IdentityTable) {
        if (identity == QLatin1StringView(entry.identity)) return entry.code;
    }
    return UnknownDeviceTypeCode;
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
