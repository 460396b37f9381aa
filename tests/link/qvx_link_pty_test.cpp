// The QVX link end to end: the real serial backend talks to varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include "link/qvx_link.h"
#include "support/msgbox_recorder.h"
#include "support/sim_pty.h"

namespace varnex {
namespace {

TEST(QvxLinkPtyTest, ExchangesWithTheSimulatedDeviceThroughTheSerialBackend) {
    test::SimPtyLink pty;
    // A fatal assertion inside Start only leaves Start; the macro ends the test too, before the
    // pointers below are used.
    ASSERT_NO_FATAL_FAILURE(pty.Start({"--type", "5", "--address", "123", "--protocol", "qvx"}, 9600, ",e,7,1"));
    sim::SimProcess& sim = pty.sim;
    SerialPort* port = pty.port.get();
    test::LinkFixture& fx = *pty.fx;
    test::MsgBoxRecorder boxes;
    // Three characters need no padding, so the prefix becomes ":;123".
    QvxLinkSetAddress(fx.state, QStringLiteral("123"));

    QvxLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KEL"));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNV?")), QStringLiteral("TOR"));
    // An answered exchange logs its request, then the raw reply.
    ASSERT_GE(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[0].text, QvxLinkAppendChecksum(QStringLiteral(":;123:IDNM?")));
    // These six characters are the reply's header; the payload starts at the seventh, hence the
    // bare "KEL" above.
    EXPECT_EQ(fx.terminal.entries[1].text.left(6), QStringLiteral("!;123:"));
    EXPECT_TRUE(fx.terminal.entries[1].text.endsWith(QStringLiteral("\r\n")));

    // With times=1 one request goes unanswered, so repeating the query shows that the link
    // recovers after a time-out.
    ASSERT_TRUE(sim.Command(QStringLiteral("fault noreply,times=1")));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNF?")), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNF?")), QStringLiteral("Sw 204"));
    QvxLinkClosePort(fx.link);
    EXPECT_FALSE(port->PortOpen());
    // The time-out showed only in the return value.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace
}  // namespace varnex
