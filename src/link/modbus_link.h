#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "link/link_context.h"

namespace varnex {

// Result codes of an exchange (any other result is the reply frame itself).
inline constexpr const char* MbResultCrcTimeout = "CRC_TIMEOUT";
inline constexpr const char* MbResultExceptionPrefix = "EXCEP_";

// Port. Open shows "Schnittstelle nicht vorhanden" (OK/Cancel, "Fehler") when the port is
// already open or cannot be opened, and does not tell the caller.
void MbLinkOpenPort(LinkContext& link);
void MbLinkClosePort(LinkContext& link);
// True when COM `port` can be opened and closed again. Leaves `port` as the port number.
bool MbLinkPortExists(LinkContext& link, qint16 port);
// DeviceAddress = RoundToInteger(TextToNumber(text)); numbers outside 0..255 give 0.
void MbLinkSetDeviceAddress(AppState& state, const QString& addressText);

// The line settings text the open uses: baud text ("9600" for unknown rates) + FrameFormat.
QString MbLinkSettingsText(const AppState& state);

// Request frames, CRC included.
QByteArray MbLinkReadRequest(quint8 address, qint16 startRegister, qint16 count);
QByteArray MbLinkWriteRequest(quint8 address, qint16 startRegister, quint8 count, quint8 byteCount,
                              const QByteArray& data);

// Exchanges (port must be open). Both frames are logged. Returns the reply frame, or
// "CRC_TIMEOUT", or "EXCEP_" + code. Byte strings travel as QByteArray. A reply frame is one
// that answers the request: from the addressed device, with the request's function code, for
// a read the byte count of the quantity asked, for a write the echo of its start register and
// quantity; an exception reply must come from the addressed device too (a request to the
// broadcast address 0 has no answer). Any other frame, like
// a missing or damaged reply, gives "CRC_TIMEOUT", and the next request waits until a late
// reply of this one would have passed.
QByteArray MbLinkReadHoldingRegisters(LinkContext& link, quint8 address, qint16 startRegister,
                                      qint16 count);
QByteArray MbLinkWriteMultipleRegisters(LinkContext& link, quint8 address, qint16 startRegister,
                                        quint8 count, quint8 byteCount, const QByteArray& data);

bool MbIsExceptionReply(const QByteArray& reply, quint8 functionCode);
// "EXCEP_" + third byte in decimal; "CRC_TIMEOUT" for a reply without a third byte.
QByteArray MbLinkExceptionText(const QByteArray& reply);
QByteArray MbLinkCrc16(const QByteArray& data);  // low byte first
bool MbLinkCheckCrc(const QByteArray& frame);

QString MbLinkBytesToHex(const QByteArray& data);
QByteArray MbLinkIntegerToBytes(qint16 value);  // high byte first
float MbLinkBytesToSingle(const QByteArray& data);  // missing bytes count as 0

// Before a request: waits until the line has been quiet for `quiet` since the last byte that
// came in and, after an exchange that got no answer of its own, until its settle time is over
// (LinkContext::settleUntil). Whatever arrives meanwhile is dropped. At most a second; ends at
// once when the port is not open. Pumps events meanwhile when `pumpEvents`.
void LinkWaitForQuietLine(LinkContext& link, LinkClock::Micros quiet, bool pumpEvents);
// After an exchange that got no answer of its own: the next request waits `settle` from now,
// with the line quiet, so that a late answer cannot be taken for the next request's.
void LinkSettle(LinkContext& link, LinkClock::Micros settle);

// Waits until a frame handed to the port at `handedOver` has left it: the port's output
// buffer is empty and at least the frame's line time has passed (a driver may report its
// buffer empty while its own still sends). Pumps events meanwhile when `pumpEvents`. Bounded
// by the line time plus a second; ends at once when the port closes. Returns the moment the
// frame counts as on the wire, from which a reply time-out runs.
LinkClock::Micros LinkWaitUntilSent(LinkContext& link, LinkClock::Micros handedOver,
                                    qsizetype frameLength, bool pumpEvents);

// Waits and timers.
void MbLinkWait(LinkContext& link, qint16 milliseconds);
void MbLinkStartTimeout(LinkContext& link, qint16 milliseconds);
void MbLinkStopTimeout(LinkContext& link);

// Closes every window (the main window last), which ends the program. Does not return.
[[noreturn]] void MbLinkUnloadAllForms();

}  // namespace varnex
