#pragma once

// The program as a user starts it, on the real serial backend: for end-to-end tests against
// varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <memory>

#include "app/frm_geraeteadresse.h"
#include "app/frm_mod_bus.h"
#include "app/mod_bus_link.h"
#include "common/app_state.h"
#include "platform/serial_port.h"

namespace varnex::test {

// The configuration file the program uses (in the test's own home).
inline QString ProgramConfigFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("Varnex_Monitor.ini"));
}

// A configuration file that holds `settings` (profile lines, e.g. an [RS485] section) and the
// port mapping: COM1 is `ptyPath`, the other numbers lead nowhere, so no probe touches a real
// port.
inline void MapComPortsToPty(const QString& ptyPath, const QByteArray& settings = {}) {
    QFile config(ProgramConfigFile());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray ports = settings + "[PORTS]\r\nCOM1=" + ptyPath.toLocal8Bit() + "\r\n";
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

    // As a user connects: COM1 with the baud and frame options of the interface dialog (their
    // object names), then the device at `address` through the address dialog.
    void ConnectThroughDialogs(const char* baudOption, const char* frameOption, const QString& address) {
        window->mnuSchnittstelle->trigger();
        auto* dialog = window->findChild<ModBusLink*>(QStringLiteral("ModBusLink"));
        ASSERT_NE(dialog, nullptr);
        dialog->optCom[0]->click();
        dialog->findChild<QRadioButton*>(QString::fromLatin1(baudOption))->click();
        dialog->findChild<QRadioButton*>(QString::fromLatin1(frameOption))->click();
        dialog->btnOk->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->mnuGeräteadresse->trigger();
        auto* dialogAddress = window->findChild<frmGeräteadresse*>(QStringLiteral("frmGeräteadresse"));
        ASSERT_NE(dialogAddress, nullptr);
        dialogAddress->cmbGeraeteAdresse->setEditText(address);
        dialogAddress->btnÜbernehmen->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppState state;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<frmModBus> window;
};

}  // namespace varnex::test
