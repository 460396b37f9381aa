// The battery monitor end to end: a fresh start, interface and address dialogs, the battery
// window over the real serial backend against `varnex-sim --type 9` on a pseudo-terminal, the
// status following what the simulator is told on its standard input, and the settings across
// a restart.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

#include "app/frm_geraeteadresse.h"
#include "app/frm_mod_bus.h"
#include "app/mod_bus_link.h"
#include "common/lamp_colours.h"
#include "monitor/frm_bat_monitor.h"
#include "sim/sim_process.h"
#include "support/locale_scope.h"
#include "support/msgbox_recorder.h"
#include "support/real_port_app.h"

namespace varnex {
namespace {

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

    test::MapComPortsToPty(sim.PtyPath());
    test::MsgBoxRecorder boxes;
    auto app = std::make_unique<test::RealPortApp>();
    AppState& state = app->state;
    frmModBus* window = app->window.get();
    SerialPort* port = app->port.get();

    app->ConnectThroughDialogs("optBaud_5", "opt8e1", QStringLiteral("7"));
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
    EXPECT_EQ(w->lblDevName->text(), "Porvik-T8-1");
    const QRegularExpression oneDecimal(QStringLiteral("^-?\\d+,\\d$"));
    EXPECT_TRUE(oneDecimal.match(w->lblMesswert[2]->text()).hasMatch()) << w->lblMesswert[2]->text().toStdString();
    EXPECT_EQ(w->Label28->text(), "Batteriespannung OK");
    EXPECT_EQ(w->Label28BackColor(), LampColour::Green);
    EXPECT_EQ(w->Label33->text(), "---");
    EXPECT_TRUE(oneDecimal.match(w->Label34->text()).hasMatch()) << w->Label34->text().toStdString();
    EXPECT_TRUE(oneDecimal.match(w->Label35->text()).hasMatch()) << w->Label35->text().toStdString();

    // Changing the simulated string changes the status: a string voltage above UBattH alarms
    // row 2 and, with 2.5 MOhm, the cross fault counts.
    ASSERT_TRUE(sim.Command(QStringLiteral("record 2 value=480")));
    RunOnePass(*w);
    EXPECT_EQ(w->lblMesswert[2]->text(), "480,0");
    EXPECT_EQ(w->Label28->text(), "CrossFault");
    EXPECT_EQ(w->Label28BackColor(), LampColour::Red);
    EXPECT_EQ(w->Label34->text(), "---");

    // An alarm on row 4 with the string voltage back: an open string, counted from L+.
    ASSERT_TRUE(sim.Command(QStringLiteral("record 2 live")));
    ASSERT_TRUE(sim.Command(QStringLiteral("record 0 value=50000")));
    ASSERT_TRUE(sim.Command(QStringLiteral("rowalarm 4 0x500")));
    RunOnePass(*w);
    EXPECT_EQ(w->lblMesswert[0]->text(), " 50");
    EXPECT_EQ(w->LED[4]->BackColor(), LampColour::Red);
    EXPECT_EQ(w->Label28->text(), "Strang offen");
    EXPECT_EQ(w->Label28BackColor(), LampColour::Green);
    EXPECT_EQ(w->Label25->text(), "Von L+ Anz. Module bis Rf");
    EXPECT_TRUE(oneDecimal.match(w->Label33->text()).hasMatch()) << w->Label33->text().toStdString();
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // The settings survive a restart.
    w->txtAnzBatModul->setText(QStringLiteral("40"));
    w->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BatteryWindow(*window), nullptr);
    app.reset();

    app = std::make_unique<test::RealPortApp>();
    window = app->window.get();
    AppState& restarted = app->state;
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
}

}  // namespace
}  // namespace varnex
