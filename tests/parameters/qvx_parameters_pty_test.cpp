// The parameter window over QVX end to end: detection, read, edit, write and address change
// through the main window and the real serial backend against varnex-sim on a
// pseudo-terminal.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "app/frm_mod_bus.h"
#include "parameters/frm_mb_parameter.h"
#include "sim/sim_process.h"
#include "support/msgbox_recorder.h"
#include "support/real_port_app.h"

namespace varnex {
namespace {

// The separators on both sides make this a match of the whole command: ":CAN 1" is not found in a
// line for ":CAN 14", nor ":TRSH 7" in one for ":TRSH? 7".
bool Logged(const QStringList& log, const QString& command) {
    for (const QString& line : log)
        if (line.contains(QStringLiteral(" | ") + command + QStringLiteral(" -> "))) return true;
    return false;
}

TEST(QvxParametersPty, ReadEditWriteAndMoveTheDevice) {
    sim::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--type", "1", "--address", "5", "--protocol", "qvx"})) << sim.Error().toStdString();
    test::MapComPortsToPty(sim.PtyPath());
    test::MsgBoxRecorder boxes;
    test::RealPortApp app;
    AppState& state = app.state;
    // A reference to the app's own pointer, so the reset at the end destroys the app's window.
    std::unique_ptr<frmModBus>& window = app.window;

    // QVX on COM1, then the device at address 5.
    app.ConnectThroughDialogs("optBaud_8", "opt8n1", QStringLiteral("5"));
    ASSERT_EQ(state.FrameFormat, QStringLiteral(",e,7,1"));
    ASSERT_EQ(state.DeviceTypeCode, 1);
    // Drops what connecting may have shown, so the next check covers only the opening of the
    // window.
    boxes.clear();

    // Opening the window reads the device.
    window->mnuParameter->trigger();
    auto* form = window->findChild<frmMbParameter*>(QStringLiteral("frmMbParameter"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(form->TextBox("txtRWarnung")->text(), QStringLiteral("100"));
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("80"));
    EXPECT_EQ(form->CheckBox("chkZe")->checkState(), Qt::Checked);
    EXPECT_TRUE(form->Option("optSelfTest24h")->isChecked());
    EXPECT_EQ(form->TextBox("txtAdresse")->text(), QStringLiteral("5"));
    EXPECT_TRUE(form->cmd_Para_File_open->isHidden());

    // Edit and write: the new values reach the device, which then answers at its new address.
    form->TextBox("txtTein")->setText(QStringLiteral("7"));
    form->Option("optSelfTest1h")->setChecked(true);
    form->TextBox("txtAdresse")->setText(QStringLiteral("33"));
    form->cmdWritePara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QStringList log = sim.LogLines();
    // A value goes out in two steps: ":CAN 9" selects the index, ":TRSH 7" sets it. Only their
    // presence is checked here, not their order.
    for (const char* command : {":CAN 9", ":TRSH 7", ":CAN 6", ":TRSH 1", ":CAN 14", ":TRSH 33"})
        EXPECT_TRUE(Logged(log, QString::fromLatin1(command))) << command;
    EXPECT_EQ(window->AddressPanel(), QStringLiteral("QVX-Geräteadresse = 33"));
    // The prefix holds the address padded to three digits, 33 as "033".
    EXPECT_EQ(state.QvxAddressPrefix, QStringLiteral(":;033"));

    // Emptied first, so that the values seen after the read must have come from the device, now
    // asked at address 33.
    form->TextBox("txtTein")->setText(QString());
    form->TextBox("txtAdresse")->setText(QString());
    form->cmdReadPara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(form->TextBox("txtTein")->text(), QStringLiteral("7"));
    EXPECT_EQ(form->TextBox("txtAdresse")->text(), QStringLiteral("33"));
    EXPECT_TRUE(form->Option("optSelfTest1h")->isChecked());
    EXPECT_FALSE(app.port->PortOpen());

    // Replies without a value are not read, and the write sends nothing for them.
    ASSERT_TRUE(sim.Command(QStringLiteral("qvxreply :MEM? = xyz")));
    // The two replies fail differently: "xyz" has no known tag, "dig ?" has the right tag but no
    // number. Both must end up as not read.
    ASSERT_TRUE(sim.Command(QStringLiteral("qvxreply :TRSH? 7 = dig ?")));
    form->cmdReadPara->click();
    // Two failed queries still give a single box. The assertion also protects front() from an
    // empty list.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(QStringLiteral("Das Gerät hat auf eine oder mehrere Abfragen nicht oder ohne Wert geantwortet.")));
    EXPECT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->CheckBox("chkAnkop")->checkState(), Qt::PartiallyChecked);
    boxes.clear();
    // The first write already logged commands such as ":CAN 9", so only the lines added after this
    // point may be searched.
    const qsizetype before = sim.LogLines().size();
    form->cmdWritePara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QStringList written = sim.LogLines().mid(before);
    // Both memory commands are listed because either state would overwrite a setting that was
    // never read.
    for (const char* command : {":MEMRY 0", ":MEMRY 1", ":CAN 7"})
        EXPECT_FALSE(Logged(written, QString::fromLatin1(command))) << command;
    // ":TRSH 7" is the value 7 of txtTein here, not index 7, which must stay unselected.
    for (const char* command : {":CAN 9", ":TRSH 7", ":CAN 13"})
        EXPECT_TRUE(Logged(written, QString::fromLatin1(command))) << command;
    // Destroys the window while the simulator, the box recorder and the rest of the app still
    // exist.
    window.reset();
}

}  // namespace
}  // namespace varnex
