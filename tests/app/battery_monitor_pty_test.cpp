// The battery monitor end to end: a fresh start, interface and address dialogs, the battery
// window over the real serial backend against `varnex-sim --type 9` on a pseudo-terminal, and
// its settings across a restart.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "app/frm_geraeteadresse.h"
#include "app/frm_mod_bus.h"
#include "app/mod_bus_link.h"
#include "common/lamp_colours.h"
#include "monitor/frm_bat_monitor.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/locale_scope.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

QString ConfigFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("Varnex_Monitor.ini"));
}

frmBatMonitor* BatteryWindow(frmModBus& window) {
    return window.findChild<frmBatMonitor*>(QString::fromLatin1(frmBatMonitor::FormName));
}

// One pass: Stop is taken at the first event pump, after row 0.
void RunOnePass(frmBatMonitor& w) {
    QTimer::singleShot(0, w.cmdStop, [&w] { w.cmdStop->click(); });
    w.cmdRunMonitor->click();
}

TEST(BatteryMonitorPty, FromAFreshStartToTheStringStatusAndBack) {
    test::LocaleScope locale("de_DE");
    sim::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--type", "9", "--address", "7", "--baud", "38400", "--parity", "e"}))
        << sim.Error().toStdString();

    QFile config(ConfigFile());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray ports = "[PORTS]\r\nCOM1=" + sim.PtyPath().toLocal8Bit() + "\r\n";
    for (int n = 2; n <= 16; ++n) ports += "COM" + QByteArray::number(n) + "=/nonexistent/tty\r\n";
    config.write(ports);
    config.close();

    test::MsgBoxRecorder boxes;
    AppState state;
    std::unique_ptr<SerialPort> port =
        MakeQtSerialPort([&state](int n) { return PortDeviceName(n, state.IniFilePath); });
    auto window = std::make_unique<frmModBus>(state, *port);
    window->show();

    window->mnuSchnittstelle->trigger();
    auto* dialog = window->findChild<ModBusLink*>(QStringLiteral("ModBusLink"));
    ASSERT_NE(dialog, nullptr);
    dialog->optCom[0]->click();
    dialog->findChild<QRadioButton*>(QStringLiteral("optBaud_5"))->click();
    dialog->opt8e1->click();
    dialog->btnOk->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    window->mnuGeräteadresse->trigger();
    auto* address = window->findChild<frmGeräteadresse*>(QStringLiteral("frmGeräteadresse"));
    ASSERT_NE(address, nullptr);
    address->cmbGeraeteAdresse->setEditText(QStringLiteral("7"));
    address->btnÜbernehmen->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(state.DeviceTypeCode, 9);
    boxes.clear();

    // "Monitor" opens the battery window with the first-start settings.
    window->mnuMonitor->trigger();
    frmBatMonitor* w = BatteryWindow(*window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(window->lastOpened, QStringLiteral("frmBatMonitor"));
    EXPECT_EQ(w->txtBatVoltage->text(), "10,73");
    EXPECT_EQ(w->txtAnzBatModul->text(), "36");
    EXPECT_EQ(w->txtModBer->text(), "5000");
    EXPECT_EQ(w->txtRoffVal->text(), "20000");
    EXPECT_EQ(w->chkRoffset->checkState(), Qt::Unchecked);

    // The simulated string: about 386 V, half of it on each pole, 2.5 MOhm insulation.
    RunOnePass(*w);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(w->identity.lblDevName->text(), "Porvik-T8-1");
    const QRegularExpression oneDecimal(QStringLiteral("^-?\\d+,\\d$"));
    EXPECT_TRUE(oneDecimal.match(w->lblMesswert[2]->text()).hasMatch()) << w->lblMesswert[2]->text().toStdString();
    EXPECT_EQ(w->Label28->text(), "Batteriespannung OK");
    EXPECT_EQ(w->Label28BackColor(), LampColour::Green);
    EXPECT_EQ(w->Label33->text(), "---");
    EXPECT_TRUE(oneDecimal.match(w->Label34->text()).hasMatch()) << w->Label34->text().toStdString();
    EXPECT_TRUE(oneDecimal.match(w->Label35->text()).hasMatch()) << w->Label35->text().toStdString();

    // The settings survive a restart.
    w->txtAnzBatModul->setText(QStringLiteral("40"));
    w->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BatteryWindow(*window), nullptr);
    window.reset();

    AppState restarted;
    std::unique_ptr<SerialPort> port2 =
        MakeQtSerialPort([&restarted](int n) { return PortDeviceName(n, restarted.IniFilePath); });
    window = std::make_unique<frmModBus>(restarted, *port2);
    window->show();
    restarted.DeviceAddress = 7;
    restarted.DeviceTypeCode = 9;
    restarted.DeviceTypeString = QStringLiteral("Porvik-T8-1");
    window->mnuMonitor->trigger();
    w = BatteryWindow(*window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->txtAnzBatModul->text(), "40");
    EXPECT_EQ(w->txtBatVoltage->text(), "10,73");
    w->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
}

}  // namespace
}  // namespace varnex
