// Register access against the simulated device, in process.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "link/modbus_link.h"
#include "link/register_access.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::LinkFixture;
using test::MsgBoxRecorder;
using test::RecordedBox;

// Joins a simulated device to the link under test without a real port. The members are built in
// declaration order, and each needs the one before it: the port takes the device, the link fixture
// takes the port.
class RegisterAccessSimTest : public ::testing::Test {
protected:
    RegisterAccessSimTest()
        : device({.type = 2, .address = 7, .protocol = sim::Protocol::Modbus, .baud = 19200, .parity = 'o'}),
          port(device),
          fx(port) {
        // The link settings repeat the device's own: 19200 baud, parity o and address 7.
        fx.state.ComPort = 3;
        fx.state.BaudRate = 19200;
        fx.state.FrameFormat = QStringLiteral(",o,8,1");
        fx.state.DeviceAddress = 7;
    }

    sim::Device device;
    sim::SimSerialPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

TEST_F(RegisterAccessSimTest, ReadsTheIdentityAndTheSoftwareInformation) {
    EXPECT_EQ(MbReadRegisterText(fx.link, IdentityRegister), QStringLiteral("Keltis-T8X-1"));
    EXPECT_FALSE(port.PortOpen());
    // One log entry shows that the identity comes from a single request: 10 registers from 9800,
    // which is 20 bytes of text.
    ASSERT_EQ(device.Log().size(), 1);
    EXPECT_EQ(device.Log()[0].start, 9800);
    EXPECT_EQ(device.Log()[0].count, 10);

    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbReadSoftwareRegNr(fx.link, SoftwareRegNrRegister), QStringLiteral("D4702"));
    EXPECT_EQ(MbReadVersionText(fx.link, SoftwareVersionRegister), QStringLiteral("V2.04"));
    EXPECT_EQ(MbReadDateText(fx.link, SoftwareDateRegister), QStringLiteral("17.3.2023"));
    EXPECT_EQ(MbReadVersionText(fx.link, ModbusDriverVersionRegister), QStringLiteral("V1.10"));
    MbLinkClosePort(fx.link);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegisterAccessSimTest, WritesAndReadsAParameterBack) {
    MbLinkOpenPort(fx.link);
    EXPECT_TRUE(MbWriteRegisters(fx.link, 3005, 1, 2, MbLinkIntegerToBytes(250)));
    // Asking the device itself proves that the write arrived, independently of the read path
    // checked next.
    EXPECT_EQ(device.Parameter(3005), 250);
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("250"));
    MbLinkClosePort(fx.link);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegisterAccessSimTest, AMissingRegisterIsQuietOnReadsAndReportedOnWrites) {
    // With the register gone the device answers with exception 2. A read passes that on as text
    // only, while a write returns false and shows a dialog.
    device.RemoveParameter(3005);
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("EXCEP_2"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(MbWriteRegisters(fx.link, 3005, 1, 2, MbLinkIntegerToBytes(250)));
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(RecordedBox{
                                   QStringLiteral("Unzulässige Datenzugriff"), 16,
                                   QStringLiteral("MODBUS-Fehler")}));
    MbLinkClosePort(fx.link);
}

TEST_F(RegisterAccessSimTest, DeviceFaultsReachTheUserAsTheirDialogs) {
    sim::Fault exception;
    exception.kind = sim::FaultKind::Exception;
    exception.times = 1;
    exception.exceptionCode = 4;
    device.AddFault(exception);
    sim::Fault badCrc;
    badCrc.kind = sim::FaultKind::BadCheck;
    // Skipping one request leaves the first read to the exception fault. The three reads therefore
    // give EXCEP_4, then a damaged reply, then the real value, since both faults are used up by
    // then.
    badCrc.skip = 1;
    badCrc.times = 1;
    device.AddFault(badCrc);
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("EXCEP_4"));
    // The answer is queued before the read because the CRC prompt appears inside the call. OK lets
    // the read return CRC_TIMEOUT, where Cancel would end the program.
    boxes.Answer(AnswerOk);
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("CRC_TIMEOUT"));
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray::number(*device.Parameter(3005)));
    MbLinkClosePort(fx.link);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0],
              (RecordedBox{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")}));
    EXPECT_EQ(boxes.boxes()[1].style, 1);
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("CRC-Fehler:")));
}

TEST_F(RegisterAccessSimTest, TheDateStopsAtASilentRegister) {
    sim::Fault silent;
    silent.kind = sim::FaultKind::NoReply;
    // The date takes three registers from 9822 on, so this silences the second one.
    silent.reg = 9823;
    device.AddFault(silent);
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbReadDateText(fx.link, SoftwareDateRegister), QStringLiteral("CRC_TIMEOUT"));
    MbLinkClosePort(fx.link);
    // The log holds 9822 and the unanswered 9823. 9824 is not requested once a part has timed out.
    ASSERT_EQ(device.Log().size(), 2);
    EXPECT_EQ(device.Log()[1].start, 9823);
}

}  // namespace
}  // namespace varnex
