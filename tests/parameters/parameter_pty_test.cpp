// The parameter window end to end: the real serial backend against varnex-sim on a
// pseudo-terminal. Read, change a limit and the bus address, write, read back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <memory>

#include "app/frm_mod_bus.h"
#include "parameters/frm_mb_parameter.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/msgbox_recorder.h"
#include "support/real_port_app.h"

namespace varnex {
namespace {

// Drives the parameter window over the real serial backend in one pass: start the simulator
// process, map COM1 to its pseudo-terminal, open the window, write two changed values, then read
// again. The simulator's arguments, the mapped port settings and the device fields of the state
// describe the same device (address 5, 19200 baud, odd parity, type 1) and must be changed
// together. State, port and main window belong to the app object; the test only holds references
// to them.
TEST(ParameterPtyTest, ReadChangeALimitAndTheAddressWriteAndReadBack) {
    sim::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--type", "1", "--address", "5", "--baud", "19200", "--parity", "o"}))
        << sim.Error().toStdString();
    test::MapComPortsToPty(sim.PtyPath(), "[RS485]\r\nCOM=1\r\nBAUD=19200\r\nFRAME=,o,8,1\r\n");

    test::MsgBoxRecorder boxes;
    test::RealPortApp app;
    AppState& state = app.state;
    std::unique_ptr<SerialPort>& port = app.port;
    std::unique_ptr<frmModBus>& window = app.window;
    // As a detection leaves it.
    state.DeviceAddress = 5;
    state.DeviceTypeCode = 1;
    state.DeviceTypeString = QStringLiteral("Dorvan-T8X-1");

    window->mnuParameter->trigger();
    auto* form = window->findChild<frmMbParameter*>(QStringLiteral("frmMbParameter"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->TextBox("txtRWarnung")->text(), QStringLiteral("100"));
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("80"));
    EXPECT_TRUE(form->Option("optBaud19200")->isChecked());
    EXPECT_TRUE(form->Option("optOdd")->isChecked());
    EXPECT_EQ(form->TextBox("txtAdresse")->text(), QStringLiteral("5"));
    // The port is open only while a run uses it, so it is closed again once the load has returned.
    EXPECT_FALSE(port->PortOpen());

    form->TextBox("txtRWarnung")->setText(QStringLiteral("250"));
    form->TextBox("txtAdresse")->setText(QStringLiteral("7"));
    form->cmdWritePara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(state.DeviceAddress, 7);
    EXPECT_EQ(window->AddressPanel(), QStringLiteral("ModBus-Geräteadresse =  7"));
    const QStringList log = sim.LogLines();
    // 250 is 0x00FA, one register in two bytes. Exactly one answered match is asked for, so a
    // repeated write fails here too.
    EXPECT_TRUE(log.filter(QStringLiteral("slave 5 FC16 reg 3005 count 1 bytes 2 data 00FA [answered]")).size() == 1)
        << log.join(QLatin1Char('\n')).toStdString();
    // The new address 7 still goes out to slave 5, the address the device has until it takes this
    // write.
    EXPECT_TRUE(log.filter(QStringLiteral("slave 5 FC16 reg 3015 count 1 bytes 2 data 0007 [answered]")).size() == 1);

    // Changed on the device meanwhile, then read back at the new address.
    ASSERT_TRUE(sim.Command(QStringLiteral("param 3007 77")));
    // Emptied first, so the 250 expected below can only come from the device and not from the text
    // typed earlier.
    form->TextBox("txtRWarnung")->clear();
    form->cmdReadPara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->TextBox("txtRWarnung")->text(), QStringLiteral("250"));
    EXPECT_EQ(form->TextBox("txtRAlarm")->text(), QStringLiteral("77"));
    EXPECT_EQ(form->TextBox("txtAdresse")->text(), QStringLiteral("7"));
    // The end of the read is addressed to slave 7, which shows that the requests follow the
    // changed state.
    EXPECT_TRUE(sim.LogLines().last().contains(QStringLiteral("slave 7 FC3 reg 3028 count 1")));

    form->cmdClose->click();
    // No event loop runs in the test, so the deletion that closing leaves pending is carried out
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->Toolbar1->isVisibleTo(window.get()));
    window.reset();
}

}  // namespace
}  // namespace varnex
