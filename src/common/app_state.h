#pragma once

#include <QString>
#include <QtGlobal>

namespace varnex {

// The program's shared state. One object, owned by the application and handed to whatever
// needs it, so every test starts from a fresh one.
struct AppState {
    qint16 ComPort = 0;         // COM port number 1..16; 0 = no port chosen
    qint32 BaudRate = 0;        // 0 until the interface has been set
    QString FrameFormat;        // ",e,7,1" selects QVX, anything else Modbus RTU
    quint8 DeviceAddress = 0;   // bus address; 0 = none
    QString QvxAddressPrefix;   // ":;" + three-digit address; empty = no QVX device
    QString DeviceTypeString;   // identity text of the last successful detection
    quint8 DeviceTypeCode = 0;  // 1..10 after a detection; 0 = none yet
    bool MonitorRunning = false;
    bool DelayElapsed = false;    // set when Timer1 fires
    bool TimeoutElapsed = false;  // set when TimeOut fires
    QString IniFilePath;          // the configuration file, fixed at start

    bool IsQvx() const { return FrameFormat == QStringLiteral(",e,7,1"); }
};

inline constexpr quint8 DeviceTypeNone = 0;

}  // namespace varnex
