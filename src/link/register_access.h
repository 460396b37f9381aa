#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "link/link_context.h"

namespace varnex {

// Register access at DeviceAddress with the program's error dialogs. The port must be open.
// Result: the data bytes (byte count > 2), the decimal value of one register, "EXCEP_n"
// (n = 1..6; "EXCEP_2" without a dialog) or "CRC_TIMEOUT" (after OK in the CRC prompt; Cancel
// ends the program). Results are byte strings: Latin-1 view of the bytes.
QByteArray MbReadRegisters(LinkContext& link, qint16 startRegister, qint16 count);
// The same read with the same dialogs, for callers that need the data bytes themselves: the
// reply's data bytes whatever their number (a reply of one register to a two-register read
// is two bytes, not the decimal text of a value), or the result code.
QByteArray MbReadRegisterBytes(LinkContext& link, qint16 startRegister, qint16 count);
bool MbWriteRegisters(LinkContext& link, qint16 startRegister, quint8 count, quint8 byteCount,
                      const QByteArray& data);
// What became of a write: confirmed (for registers 3016 and 3017 always), refused by the
// device with an exception, or unanswered ("CRC_TIMEOUT": no reply or a damaged one). The same
// write and dialogs as MbWriteRegisters, for callers that stop when the device is gone.
enum class MbWriteOutcome { Written, Refused, Unanswered };
MbWriteOutcome MbWriteRegistersOutcome(LinkContext& link, qint16 startRegister, quint8 count, quint8 byteCount,
                                       const QByteArray& data);

// True for "CRC_TIMEOUT" and every "EXCEP_..." result.
bool MbIsResultCode(const QByteArray& result);
// The exception code of an "EXCEP_n" result (n one to three digits); nothing for other texts.
std::optional<int> MbExceptionCode(const QByteArray& result);
inline constexpr const char* MbErrorTitle = "MODBUS-Fehler";
// The "MODBUS-Fehler" dialog text of exception codes 1..6; empty for any other code.
QString MbExceptionDialogText(int code);
// The prompt after a missing or damaged reply. Returns when the user chose OK; Cancel shows
// the closing notice, closes the port and ends the program.
void MbCrcPrompt(LinkContext& link);

// Identity and software-information readers. Texts are read as Windows-1252.
QString MbReadRegisterText(LinkContext& link, qint16 reg);  // opens and closes the port
QString MbReadSoftwareRegNr(LinkContext& link, qint16 reg);
QString MbReadVersionText(LinkContext& link, qint16 reg);
QString MbReadDateText(LinkContext& link, qint16 reg);

inline constexpr qint16 IdentityRegister = 9800;
inline constexpr qint16 SoftwareRegNrRegister = 9820;
inline constexpr qint16 SoftwareVersionRegister = 9821;
inline constexpr qint16 SoftwareDateRegister = 9822;
inline constexpr qint16 ModbusDriverVersionRegister = 9825;

}  // namespace varnex
