#pragma once

// The device commands of the monitor window (CLEAR, FACT, FACT All, TEST, CAL) over both
// protocols: the command words and registers, the QVX commands and the message texts, as data.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "link/link_context.h"

namespace varnex {

struct AppState;

enum class DeviceCommandId { Clear, Factory, FactoryAll, Test, Calibration };

struct DeviceCommand {
    DeviceCommandId id;
    qint16 reg;              // the command register the word goes to (CAL: after the unlock)
    const char* word;        // two characters, the first in the high byte
    quint8 count;            // quantity the write declares
    quint8 byteCount;        // byte count the write declares
    const char* qvxCommand;
    const char* modbusSuccess;
    const char* qvxSuccess;
    const char* failure;
};

const DeviceCommand& DeviceCommandFor(DeviceCommandId id);

// Calibration is guarded: the unlock word goes to this register first.
inline constexpr qint16 CalibrationUnlockRegister = 8000;
// The unlock word is a setting: key FREIGABE in section KALIBRIERUNG of the configuration
// file, two characters; anything else (a missing key included) gives "CA".
inline constexpr const char* CalibrationUnlockSection = "KALIBRIERUNG";
inline constexpr const char* CalibrationUnlockKey = "FREIGABE";
inline constexpr const char* DefaultCalibrationUnlockWord = "CA";
QByteArray CalibrationUnlockWord(const AppState& state);

inline constexpr const char* CalibrationQuestionTitle = "Kalibrierung starten";
inline constexpr const char* CalibrationQuestion =
    "Das SENTROVA an den Kalibrieradapter anschließen und anschließend einschalten. Soll die "
    "Kalibrierung gestartet werden?";
inline constexpr const char* CalibrationCancelledTitle = "Info";
inline constexpr const char* CalibrationCancelled = "Die Kalibrierung wurde abgebrochen!";

// Runs one command (CAL: after its question was answered with OK) with the protocol the state
// selects: opens the port, sends, shows the success or failure box, closes the port. A port
// that does not open sends nothing and shows the failure box after the open's own message.
void RunDeviceCommand(LinkContext& link, const DeviceCommand& command);

}  // namespace varnex
