// The monitor end to end: the main window opens it, and it drives the real serial backend
// against varnex-sim on a pseudo-terminal, over each protocol.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <memory>
#include <ostream>

#include "app/frm_mod_bus.h"
#include "app/frm_mod_bus_terminal.h"
#include "common/lamp_colours.h"
#include "monitor/frm_mb_monitor.h"
#include "sim/sim_process.h"
#include "support/msgbox_recorder.h"
#include "support/real_port_app.h"

namespace varnex {
namespace {

struct Protocol {
    const char* name;
    QStringList simArguments;
    const char* frame;
    int baud;
    int identityExchanges;
    int passExchanges;
};
// Short names in test listings (ctest shows the parameter beside the test name).
void PrintTo(const Protocol& c, std::ostream* os) { *os << c.name; }


class MonitorPtyTest : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start(GetParam().simArguments)) << sim.Error().toStdString();
        test::MapComPortsToPty(sim.PtyPath());
        app = std::make_unique<test::RealPortApp>();
        AppState& state = app->state;
        // What the interface and address dialogs leave behind (tested end to end elsewhere).
        state.ComPort = 1;
        state.BaudRate = GetParam().baud;
        state.FrameFormat = QString::fromLatin1(GetParam().frame);
        state.DeviceAddress = 5;
        state.QvxAddressPrefix = QStringLiteral(":;005");
        state.DeviceTypeCode = 1;
        state.DeviceTypeString = IsQvx() ? QStringLiteral("DORVAN") : QStringLiteral("Dorvan-T8X-1");

        app->window->mnuMonitor->trigger();
        monitor = app->window->findChild<frmMbMonitor*>(QStringLiteral("frmMbMonitor"));
        ASSERT_NE(monitor, nullptr);
    }
    void TearDown() override { app.reset(); }

    bool IsQvx() const { return QLatin1String(GetParam().frame) == QLatin1String(",e,7,1"); }
    int TerminalLines() { return app->window->terminal().RichTextBox1->document()->blockCount() - 1; }

    // Starts a run and clicks Stop once the terminal shows `exchanges` exchanges (two lines
    // each): the run ends after the pass in which that happened.
    void RunAndStopAfter(int exchanges) {
        const int lines = TerminalLines() + 2 * exchanges;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, monitor, [&] {
            if (TerminalLines() >= lines && app->state.MonitorRunning) monitor->cmdStop->click();
        });
        watch.start(0);
        monitor->cmdRunMonitor->click();
    }

    // What the device received: "reg count" for Modbus reads, the command for QVX.
    QStringList Received() const {
        static const QRegularExpression modbus(QStringLiteral(" FC3 reg (\\d+) count (\\d+)"));
        static const QRegularExpression qvx(QStringLiteral(" \\| (.*) -> \""));
        QStringList out;
        for (const QString& line : sim.LogLines()) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("[answered]"))) << line.toStdString();
            if (const auto m = modbus.match(line); m.hasMatch()) out << m.captured(1) + " " + m.captured(2);
            else if (const auto q = qvx.match(line); q.hasMatch()) out << q.captured(1);
        }
        return out;
    }
    QStringList ExpectedPass() const {
        QStringList out;
        if (!IsQvx()) {
            for (int row = 0; row < 9; ++row) {
                const int start = 1000 + 4 * row;
                out << QStringLiteral("%1 2").arg(start) << QStringLiteral("%1 1").arg(start + 2)
                    << QStringLiteral("%1 1").arg(start + 3);
            }
            return out;
        }
        // The device lists nine operating values; the tenth query ends the pass.
        for (int number = 1; number <= 10; ++number)
            out << QStringLiteral(":ALMN?") << QStringLiteral(":BTRN?") << QStringLiteral(":BTR? %1").arg(number);
        return out;
    }
    quint32 RowLamp(int row) { return monitor->LED[static_cast<std::size_t>(row)]->BackColor(); }

    sim::SimProcess sim;
    test::MsgBoxRecorder boxes;
    std::unique_ptr<test::RealPortApp> app;
    frmMbMonitor* monitor = nullptr;
};

TEST_P(MonitorPtyTest, TwoPassesThenStopThenAnAlarmAndItsClear) {
    const Protocol& p = GetParam();
    RunAndStopAfter(p.identityExchanges + p.passExchanges + 1);
    EXPECT_FALSE(app->state.MonitorRunning);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();

    const QStringList identity = IsQvx() ? QStringList{":IDND?", ":IDNF?"}
                                         : QStringList{"9820 1", "9821 1", "9822 1", "9823 1", "9824 1", "9825 1"};
    EXPECT_EQ(Received(), identity + ExpectedPass() + ExpectedPass());
    EXPECT_EQ(monitor->lblSwRegNr->text(), "D4701");
    EXPECT_EQ(monitor->lblMessName[0]->text(), IsQvx() ? "Isolationswiderstand" : "Isolationsfehler Re");
    EXPECT_EQ(monitor->lblEinheit[0]->text(), "kOhm");
    EXPECT_EQ(RowLamp(0), LampColour::Green);
    EXPECT_NE(monitor->lblMesswert[8]->text(), QString());
    EXPECT_TRUE(monitor->cmdRunMonitor->isEnabled());
    EXPECT_FALSE(app->port->PortOpen());

    // The device raises an alarm on row 0: the next pass shows it.
    ASSERT_TRUE(sim.Command(QStringLiteral("rowalarm 0 0x500")));
    RunAndStopAfter(1);
    EXPECT_EQ(RowLamp(0), LampColour::Red);

    // CLEAR clears it.
    monitor->cmdCLR->click();
    EXPECT_EQ(boxes.texts(), QStringList{IsQvx() ? "Der Fehlerspeicher(Alarme) wurde zurückgesetzt"
                                                 : "Der Fehlerspeicher(Alarme) wurde zurückgesetzt."});
    RunAndStopAfter(1);
    EXPECT_EQ(RowLamp(0), LampColour::Green);
    EXPECT_FALSE(app->port->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(
    BothProtocols, MonitorPtyTest,
    ::testing::Values(Protocol{"Modbus", {"--type", "1", "--address", "5", "--baud", "19200", "--parity", "e"},
                               ",e,8,1", 19200, 6, 27},
                      Protocol{"QVX", {"--type", "1", "--address", "5", "--protocol", "qvx"}, ",e,7,1", 9600, 2, 30}),
    [](const ::testing::TestParamInfo<Protocol>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnex
