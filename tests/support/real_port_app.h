#pragma once

// The program as a user starts it, on the real serial backend: for end-to-end tests against
// varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <memory>

#include "app/frm_mod_bus.h"
#include "common/app_state.h"
#include "platform/serial_port.h"

namespace varnex::test {

// The configuration file the program uses (in the test's own home).
inline QString ProgramConfigFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("Varnex_Monitor.ini"));
}

// A configuration file that holds only the port mapping: COM1 is `ptyPath`, the other numbers
// lead nowhere, so no probe touches a real port.
inline void MapComPortsToPty(const QString& ptyPath) {
    QFile config(ProgramConfigFile());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray ports = "[PORTS]\r\nCOM1=" + ptyPath.toLocal8Bit() + "\r\n";
    for (int n = 2; n <= 16; ++n) ports += "COM" + QByteArray::number(n) + "=/nonexistent/tty\r\n";
    config.write(ports);
}

// The main window started on the real serial backend, shown.
struct RealPortApp {
    RealPortApp()
        : port(MakeQtSerialPort([this](int n) { return PortDeviceName(n, state.IniFilePath); })),
          window(std::make_unique<frmModBus>(state, *port)) {
        window->show();
    }

    AppState state;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<frmModBus> window;
};

}  // namespace varnex::test
