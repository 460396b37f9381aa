/*
 * Sends a device command from a constant table over Modbus or QVX and tells the user in a message
 * box whether it worked. A caller looks up the row with DeviceCommandFor and hands it to
 * RunDeviceCommand, which opens the port, sends, reports and closes in that order. The row carries
 * the command words of both protocols and the texts, so a changed register or message is a change
 * of data.
 */
#include "monitor/device_commands.h"

#include <array>

#include "common/app_state.h"
#include "config/ini.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "link/register_access.h"
#include "platform/msgbox.h"
#include "platform/serial_port.h"

namespace varnex {

namespace {

constexpr const char* FactoryFailure =
    "Das Zurücksetzen auf die Werkseinstellung konnte nicht durchgeführt werden";

// TEST declares two registers and four bytes but carries the two bytes of its word; the device
// takes the word from the first register, so the frame stays as the device has always had it.
constexpr std::array<DeviceCommand, 5> Commands{{
    {DeviceCommandId::Clear, 8006, "CL", 1, 2, ":ALMCL",
     "Der Fehlerspeicher(Alarme) wurde zurückgesetzt.",
     "Der Fehlerspeicher(Alarme) wurde zurückgesetzt",
     "Der Fehlerspeicher(Alarme) konnte nicht zurückgesetzt werden."},
    {DeviceCommandId::Factory, 8004, "FS", 1, 2, ":DEFLT",
     "Das Geräte wurde auf die Werkseinstellungen (ohne Schnittstellen Parameter) zurückgesetzt.",
     "Das Geräte wurde auf die Werkseinstellungen (ohne Schnittstellen Parameter) zurückgesetzt.",
     FactoryFailure},
    {DeviceCommandId::FactoryAll, 8003, "fa", 1, 2, ":DEFLT 51",
     "Das Geräte wurde auf die Werkseinstellungen (alle Parameter) zurückgesetzt.",
     "Das Geräte wurde auf die Werkseinstellungen (alle Parameter) zurückgesetzt.",
     FactoryFailure},
    {DeviceCommandId::Test, 8005, "TE", 2, 4, ":TESTI", "Der Selbsttest wurde gestartet.",
     "Der Selbsttest wurde gestartet.", "Der Selbsttest konnte nicht durchgeführt werden"},
    {DeviceCommandId::Calibration, 8001, "ca", 1, 2, ":KAL",
     "Das Geräte ist nun im Kalibrier-Modus.", "Das Geräte ist nun im Kalibrier-Modus.",
     "Das Gerät konnte nicht in den Kalibrier-Modus geschaltet werden"},
}};

void Success(const char* text) { MsgBox(QString::fromUtf8(text), IconInformation, QStringLiteral("Hinweis")); }
void Failure(const char* text) { MsgBox(QString::fromUtf8(text), IconCritical, QStringLiteral("Fehler")); }

// Calibration takes two writes: the unlock word to register 8000, then "ca" to 8001. If the unlock
// write returns false, the command word is not sent and the caller shows the failure text.
bool SendModbus(LinkContext& link, const DeviceCommand& command) {
    if (command.id == DeviceCommandId::Calibration &&
        !MbWriteRegisters(link, CalibrationUnlockRegister, 1, 2, CalibrationUnlockWord(link.state)))
        return false;
    return MbWriteRegisters(link, command.reg, command.count, command.byteCount, QByteArray(command.word));
}

}  // namespace

const DeviceCommand& DeviceCommandFor(DeviceCommandId id) {
    for (const DeviceCommand& command : Commands)
        if (command.id == id) return command;
    // An id without a table row gets the first row, Clear, so a new enum value needs its row
    // before it is used.
    return Commands.front();
}

QByteArray CalibrationUnlockWord(const AppState& state) {
    const QString stored = IniReadString(state, QString::fromLatin1(CalibrationUnlockKey),
                                         QString::fromLatin1(CalibrationUnlockSection));
    // Two characters that go on the wire as they stand.
    if (stored.size() == 2 && stored[0].unicode() < 256 && stored[1].unicode() < 256)
        return stored.toLatin1();
    // A stored "X" or "ABC" ends here because its length is not 2, and so does a pair holding a
    // character above 255, such as the euro sign (8364).
    return QByteArray(DefaultCalibrationUnlockWord);
}

void RunDeviceCommand(LinkContext& link, const DeviceCommand& command) {
    // Read once, so opening, sending and closing use the same protocol even if the state changes
    // in between.
    const bool qvx = link.state.IsQvx();
    if (qvx) {
        QvxLinkOpenPort(link);
    } else {
        MbLinkOpenPort(link);
    }
    bool done = false;
    // A port that did not open has shown its message; nothing can reach the device.
    if (link.port.PortOpen())
        done = qvx ? QvxLinkSendCommand(link, QString::fromLatin1(command.qvxCommand)).isEmpty()
                   : SendModbus(link, command);
    if (done) {
        Success(qvx ? command.qvxSuccess : command.modbusSuccess);
    } else {
        Failure(command.failure);
    }
    // Reached after a failed open or send as well, so each open call is paired with the close of
    // its protocol.
    if (qvx) {
        QvxLinkClosePort(link);
    } else {
        MbLinkClosePort(link);
    }
}

}  // namespace varnex
