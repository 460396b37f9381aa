// The QVX link end to end: the real serial backend talks to varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include <memory>

#include "link/qvx_link.h"
#include "platform/serial_port.h"
#include "sim/sim_process.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

TEST(QvxLinkPtyTest, ExchangesWithTheSimulatedDeviceThroughTheSerialBackend) {
    sim::SimProcess sim;
    ASSERT_TRUE(sim.Start({"--type", "5", "--address", "123", "--protocol", "qvx"}))
        << sim.Error().toStdString();
    const QString path = sim.PtyPath();
    std::unique_ptr<SerialPort> port =
        MakeQtSerialPort([path](int n) { return n == 1 ? path : QStringLiteral("/nonexistent/tty"); });
    test::LinkFixture fx(*port);
    test::MsgBoxRecorder boxes;
    fx.state.ComPort = 1;
    fx.state.BaudRate = 9600;
    fx.state.FrameFormat = QStringLiteral(",e,7,1");
    QvxLinkSetAddress(fx.state, QStringLiteral("123"));

    QvxLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KEL"));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNV?")), QStringLiteral("TOR"));
    ASSERT_GE(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[0].text, QvxLinkAppendChecksum(QStringLiteral(":;123:IDNM?")));
    EXPECT_EQ(fx.terminal.entries[1].text.left(6), QStringLiteral("!;123:"));
    EXPECT_TRUE(fx.terminal.entries[1].text.endsWith(QStringLiteral("\r\n")));

    ASSERT_TRUE(sim.Command(QStringLiteral("fault noreply,times=1")));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNF?")), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNF?")), QStringLiteral("Sw 204"));
    QvxLinkClosePort(fx.link);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace
}  // namespace varnex
