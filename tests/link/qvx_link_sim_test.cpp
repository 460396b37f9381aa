// The QVX link against the simulated device, in process.

#include <gtest/gtest.h>

#include "link/qvx_link.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::LinkFixture;
using test::MsgBoxRecorder;

class QvxLinkSimTest : public ::testing::Test {
protected:
    QvxLinkSimTest()
        : device({.type = 2, .address = 45, .protocol = sim::Protocol::Qvx}), port(device), fx(port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,7,1");
        QvxLinkSetAddress(fx.state, QStringLiteral(" 45"));
        QvxLinkOpenPort(fx.link);
    }
    ~QvxLinkSimTest() override { QvxLinkClosePort(fx.link); }

    QString Send(const char* command) { return QvxLinkSendCommand(fx.link, QString::fromLatin1(command)); }

    sim::Device device;
    sim::SimSerialPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

TEST_F(QvxLinkSimTest, TheDeviceAnswersTheIdentityQueries) {
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("KEL"));
    EXPECT_EQ(Send(":IDNV?"), QStringLiteral("TIS"));
    EXPECT_EQ(Send(":IDND?"), QStringLiteral("D4702"));
    EXPECT_EQ(Send(":IDNF?"), QStringLiteral("Sw 204"));
    ASSERT_EQ(device.Log().size(), 4);
    EXPECT_EQ(device.Log()[0].raw, QByteArray(":;045:IDNM?&") + QvxCheckCode(":;045:IDNM?&").toLatin1() + "\r\n");
    for (const sim::Request& request : device.Log()) EXPECT_EQ(request.status, sim::RequestStatus::Answered);
    EXPECT_EQ(fx.state.DeviceAddress, 45);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A command ":Q" + capital letters whose frame through the "&" has the check value c.
QString CommandWithCheckValue(const QString& prefix, int c) {
    const QString start = QStringLiteral(":Q");
    int sum = 0;
    for (const QChar ch : prefix + start + '&') sum += ch.unicode();
    const int missing = (((256 - c) - sum) % 256 + 256) % 256;
    for (int count = 1; count <= 6; ++count) {
        for (int fill = missing; fill <= 90 * count; fill += 256) {
            if (fill < 65 * count) continue;
            QString command = start;
            int left = fill;
            for (int i = count; i > 0; --i) {
                const int ch = qMin(90, left - 65 * (i - 1));
                command += QChar(ch);
                left -= ch;
            }
            return command;
        }
    }
    return QString();
}

sim::Fault MakeFault(sim::FaultKind kind, int times = 1) {
    sim::Fault fault;
    fault.kind = kind;
    fault.times = times;
    return fault;
}

TEST_F(QvxLinkSimTest, TheDeviceAcceptsTheCheckAtEveryRangeBoundary) {
    port.SetInstant(true);
    for (const int c : {0, 56, 57, 110, 111, 160, 161, 214, 215, 255}) {
        const QString command = CommandWithCheckValue(fx.state.QvxAddressPrefix, c);
        SCOPED_TRACE(command.toStdString());
        ASSERT_FALSE(command.isEmpty());
        // An unknown command, answered with "?" once its check has been accepted.
        EXPECT_EQ(QvxLinkSendCommand(fx.link, command), QStringLiteral("?"));
        EXPECT_EQ(device.Log().last().status, sim::RequestStatus::Answered);
        EXPECT_EQ(device.Log().last().command, command);
    }
}

TEST_F(QvxLinkSimTest, ASilentOrBrokenReplyIsATimeOut) {
    device.AddFault(MakeFault(sim::FaultKind::NoReply));
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("#TIMEOUT_ERROR#"));

    device.AddFault(MakeFault(sim::FaultKind::ShortReply));  // loses its LF
    fx.terminal.entries.clear();
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("#TIMEOUT_ERROR#"));
    ASSERT_EQ(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[1].text, QString::fromLatin1(device.Log().last().reply));
    EXPECT_TRUE(fx.terminal.entries[1].text.endsWith(QLatin1Char('\r')));

    // The check characters of a reply are not examined.
    device.AddFault(MakeFault(sim::FaultKind::BadCheck));
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("KEL"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(QvxLinkSimTest, AByteBehindTheLineEndIsDroppedOrHidesTheLineEnd) {
    sim::Fault trailing = MakeFault(sim::FaultKind::TrailingByte);
    trailing.byte = 'x';
    // On the line the byte comes after the CR LF has been seen; it is dropped before the
    // next request.
    device.AddFault(trailing);
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("KEL"));
    EXPECT_EQ(Send(":IDNV?"), QStringLiteral("TIS"));

    // Read together with the reply, it hides the line end: the exchange times out.
    port.SetInstant(true);
    device.AddFault(trailing);
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(Send(":IDNV?"), QStringLiteral("TIS"));
}

TEST_F(QvxLinkSimTest, ALateReplyIsDroppedBeforeTheNextRequest) {
    sim::Fault slow = MakeFault(sim::FaultKind::SlowReply);
    slow.delayMs = 260;
    device.AddFault(slow);
    EXPECT_EQ(Send(":IDNM?"), QStringLiteral("#TIMEOUT_ERROR#"));
    // Let the late reply arrive in full before the next exchange begins.
    port.clock.Advance(LinkClock::FromMs(300));
    EXPECT_GT(port.InBufferCount(), 0);
    EXPECT_EQ(Send(":IDNV?"), QStringLiteral("TIS"));
}

}  // namespace
}  // namespace varnex
