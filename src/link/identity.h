#pragma once

#include <QString>
#include <QtGlobal>

#include "link/link_context.h"

namespace varnex {

// The identity a device reports: under Modbus the MbIdentityText of its IdentityRegisters (a
// ModelWord, "-" and a VariantCode, "Dorvan-T8X-1"), under QVX the QvxIdentityText of ":IDNM?"
// and ":IDNV?" joined ("DORVAN").
// Device type code for an identity text: exact, case-sensitive match; unknown texts give 1.
quint8 DeviceTypeCodeFor(const QString& identity);
void MbSetDeviceTypeCode(AppState& state, const QString& identity);

// Opens the port, sends ":IDNM?" and ":IDNV?", closes the port, returns both results joined.
QString QvxReadIdentity(LinkContext& link);
QString QvxReadSoftwareRegNr(LinkContext& link);    // ":IDND?" unchanged; port open
QString QvxReadSoftwareVersion(LinkContext& link);  // ":IDNF?", "Sw n" -> n/100, "1.23"
// The version rule alone, on a reply text.
QString QvxSoftwareVersionFromReply(const QString& reply);

}  // namespace varnex
