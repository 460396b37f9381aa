#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "forms/app_context.h"
#include "parameters/parameter_controls.h"

namespace varnex {

// Reads every parameter of the connected device type over Modbus into the controls, after
// preparing the controls for the type; opens and closes the port. Pumps events between the
// reads and stops early when the window is being closed.
void MbReadParameters(ParameterControls& controls, AppContext& ctx);

// Checks and writes every parameter the controls show over Modbus, one register per request,
// then changes bus address, parity and baud rate where the controls ask for it. Selecting
// the QVX protocol switches the device over and ends the program. Parameters whose read
// failed are left out (one notice names them); at the first request the device leaves
// unanswered the write stops, and one box names what was set and what was not.
void MbWriteParameters(ParameterControls& controls, AppContext& ctx);

// What the read of one parameter register gave.
struct RegisterRead {
    QString text;                  // the result text as the link returned it
    std::optional<quint16> value;  // the register's value; nothing when the read failed
    bool missing = false;          // "EXCEP_2": the device has no such register
    bool unanswered = false;       // "CRC_TIMEOUT": no reply, or a damaged one
    bool Failed() const { return !value.has_value(); }
};
// Classifies a result of MbReadRegisters for one register: a value is the decimal text of
// 0..65535 and nothing else; a result code, or data bytes a malformed reply carried in place
// of one register, is a failed read. Failed reads that are no result code show as
// "CRC_TIMEOUT" (the reply did not fit the request).
RegisterRead ClassifyRegisterRead(const QByteArray& result);

// The port panel after a change of parity or baud rate: "ModBus-Port = COM3, 19200,e,8,1".
QString ModbusPortPanelText(qint16 comPort, qint32 baudRate, const QString& frameFormat);

}  // namespace varnex
