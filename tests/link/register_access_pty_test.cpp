// Register access end to end: the real serial backend talks to varnex-sim on a pseudo-terminal.

#include <gtest/gtest.h>

#include "link/modbus_link.h"
#include "link/register_access.h"
#include "support/msgbox_recorder.h"
#include "support/sim_pty.h"

namespace varnex {
namespace {

TEST(RegisterAccessPtyTest, ReadsAndWritesTheSimulatedDeviceThroughTheSerialBackend) {
    test::SimPtyLink pty;
    // The line settings are given twice, once for the simulator's arguments and once for the
    // serial port here, and both must say 19200 baud without parity. The ASSERT ends the test on a
    // failed start, before the port and fixture pointers below are dereferenced.
    ASSERT_NO_FATAL_FAILURE(pty.Start({"--type", "3", "--address", "12", "--baud", "19200", "--parity", "n"},
                                      19200, ",n,8,1"));
    sim::SimProcess& sim = pty.sim;
    SerialPort* port = pty.port.get();
    test::LinkFixture& fx = *pty.fx;
    test::MsgBoxRecorder boxes;
    fx.state.DeviceAddress = 12;

    // The text read opens and closes the port by itself. The register reads further down run
    // inside one MbLinkOpenPort and MbLinkClosePort pair.
    EXPECT_EQ(MbReadRegisterText(fx.link, IdentityRegister), QStringLiteral("Fenrow-T83-1"));
    EXPECT_FALSE(port->PortOpen());

    MbLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());
    EXPECT_EQ(MbReadSoftwareRegNr(fx.link, SoftwareRegNrRegister), QStringLiteral("D4703"));
    EXPECT_EQ(MbReadVersionText(fx.link, SoftwareVersionRegister), QStringLiteral("V2.04"));
    EXPECT_EQ(MbReadDateText(fx.link, SoftwareDateRegister), QStringLiteral("17.3.2023"));

    EXPECT_TRUE(MbWriteRegisters(fx.link, 3005, 1, 2, MbLinkIntegerToBytes(321)));
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("321"));

    // Two faults cover the next two requests: the read takes the first without a dialog, the write
    // takes the second and shows one.
    ASSERT_TRUE(sim.Command(QStringLiteral("fault exception,reg=3005,code=2,times=2")));
    EXPECT_EQ(MbReadRegisters(fx.link, 3005, 1), QByteArray("EXCEP_2"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(MbWriteRegisters(fx.link, 3005, 1, 2, MbLinkIntegerToBytes(5)));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Unzulässige Datenzugriff"));
    MbLinkClosePort(fx.link);
}

}  // namespace
}  // namespace varnex
