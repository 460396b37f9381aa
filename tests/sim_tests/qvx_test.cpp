/*
 * Drives a simulated QVX device through an in-memory serial port and checks both its reply texts
 * and the state the commands leave behind. Apart from the test of the check characters alone, a
 * request goes through Exchange into the port and on to the device, and Ask reduces the reply to
 * its payload. Commands in one test build on each other: ":CAN" selects a setting, and the ":TRSH"
 * values that follow go to it until another is selected. Some tests also reach past the port and
 * change the device directly, with faults, fixed replies or simulator commands.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/device.h"
#include "sim/sim_options.h"
#include "sim/sim_serial_port.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim::test {
namespace {

class QvxSim : public ::testing::Test {
protected:
    void Build(int type, int address = 2) {
        // The port refers to the device, so the old port must go before the assignment below
        // destroys the device it uses.
        port.reset();
        device = std::make_unique<Device>(DeviceConfig{.type = type, .address = address, .protocol = Protocol::Qvx});
        port = std::make_unique<SimSerialPort>(*device);
        port->SetInstant(true);
        // Must match the QVX line of 7 data bits and even parity, and is set while the port is
        // still closed.
        ASSERT_TRUE(port->SetSettings(QStringLiteral("9600,e,7,1")));
        ASSERT_TRUE(port->SetPortOpen(true));
    }
    // Tests start with type 1 at address 2. One that calls Build again gets a new device with
    // default settings and an empty log.
    void SetUp() override { Build(1); }

    // The reply's payload after checking its form: 6 header characters, payload, "&", check
    // characters whose code sum with everything before is a multiple of 256, CR LF.
    QString Ask(const QByteArray& command, int address = 2) {
        const QByteArray reply = Exchange(*port, QvxFrame(address, command), -1, 50);
        // Kept apart from an empty string, which is the reply of a set command that was carried
        // out.
        if (reply.isEmpty()) return QStringLiteral("<silent>");
        EXPECT_TRUE(reply.endsWith("\r\n")) << reply.constData();
        const QByteArray body = reply.left(reply.size() - 2);
        EXPECT_TRUE(QvxSumOk(body)) << reply.constData();
        // The address is padded to three digits, so address 2 gives "!;002:".
        EXPECT_EQ(body.left(6), "!;" + QByteArray::number(address).rightJustified(3, '0') + ":");
        const int amp = body.lastIndexOf('&');
        EXPECT_GE(amp, 6);
        EXPECT_EQ(body.mid(amp + 1), QvxCheck(body.left(amp + 1)));
        // For "!;002:DOR&" the "&" is at index 9, so the payload is the 3 characters from index 6.
        return QString::fromLatin1(body.mid(6, amp - 6));
    }

    std::unique_ptr<Device> device;
    std::unique_ptr<SimSerialPort> port;
};

TEST(SimQvxCheck, WorkedFramesAndRanges) {
    struct Case {
        QByteArray through;
        QByteArray check;
    };
    // In the first case the codes through "&" add up to 718, which is 50 short of 768, a multiple
    // of 256. "dZt" adds 306, which is 256 + 50, and so closes the sum.
    const Case cases[] = {
        {":;002:IDNM?&", "dZt"}, {":;002:IDND?&", "zzG"},   {":;002:MEM?&", "(S"},
        {":;002:TRSH? 1&", "00h"}, {":;002:BTR? 10&", "KK["}, {":;045:TRSH 1&", "dZB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QvxCheck(c.through), c.check) << c.through.constData();
        EXPECT_TRUE(QvxSumOk(c.through + c.check));
    }
    // Range edges of the lead-ins: a one-character text whose code makes c as wanted.
    auto forC = [](int c) { return QvxCheck(QByteArray(1, static_cast<char>((256 - c) % 256))); };
    // "dZ" contributes 190 and "z" 122, together 312 or 56 modulo 256. This is the last value that
    // lead-in covers, so 57 moves on to "zz" with "E".
    EXPECT_EQ(forC(56), "dZz");
    EXPECT_EQ(forC(57), "zzE");
    EXPECT_EQ(forC(110), "zzz");
    // This lead-in is a single character, so the check is two characters long here and three
    // elsewhere. Code that cuts it off must look for "&" and not count from the end.
    EXPECT_EQ(forC(111), "(G");
    EXPECT_EQ(forC(160), "(x");
    EXPECT_EQ(forC(161), "00A");
    EXPECT_EQ(forC(214), "00v");
    EXPECT_EQ(forC(215), "KKA");
    EXPECT_EQ(forC(255), "KKi");
}

TEST_F(QvxSim, WorkedFramesAreAccepted) {
    for (const char* frame : {":;002:IDNM?&dZt", ":;002:IDND?&zzG", ":;002:MEM?&(S", ":;002:TRSH? 1&00h", ":;002:BTR? 10&KK["}) {
        SCOPED_TRACE(frame);
        const QByteArray reply = Exchange(*port, QByteArray(frame) + "\r\n", -1, 50);
        EXPECT_TRUE(reply.endsWith("\r\n"));
        EXPECT_EQ(device->Log().back().status, RequestStatus::Answered);
    }
    // The log keeps the command without address and check characters, and the reply without its
    // frame.
    EXPECT_EQ(device->Log()[0].command, QStringLiteral(":IDNM?"));
    EXPECT_EQ(device->Log()[0].payload, QStringLiteral("DOR"));
    Build(1, 45);
    EXPECT_TRUE(Exchange(*port, ":;045:TRSH 1&dZB\r\n", -1, 50).endsWith("\r\n"));
    // Shows that the frame was understood and answered at address 45; whether the value was
    // accepted is not tested here.
    EXPECT_EQ(device->Log().back().command, QStringLiteral(":TRSH 1"));
}

TEST_F(QvxSim, WrongCheckPrefixOrAddressIsIgnored) {
    struct Case {
        QByteArray frame;
        RequestStatus status;
    };
    // The wrong address comes with a correct sum, so that only the address can refuse it. Swapping
    // ":" and ";" also leaves the sum unchanged, so there it is the prefix that counts.
    const Case cases[] = {
        {":;002:IDNM?&dZu\r\n", RequestStatus::BadCheck},
        {":;002:IDNM?&dZ\r\n", RequestStatus::BadCheck},
        {":;003:IDNM?&dZs\r\n", RequestStatus::OtherAddress},
        {";:002:IDNM?&dZt\r\n", RequestStatus::Malformed},
        {":;02:IDNM?&dZt\r\n", RequestStatus::Malformed},
        {":;002:IDNM?dZt\r\n", RequestStatus::Malformed},
        {":;002:IDNM?&dZt\n", RequestStatus::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.constData());
        EXPECT_TRUE(Exchange(*port, c.frame, -1, 30).isEmpty());
        EXPECT_EQ(device->Log().back().status, c.status);
    }
}

TEST_F(QvxSim, IdentityOfEveryType) {
    const char* names[] = {"DORVAN", "KELTIS", "FENROW", "GALDON", "KELTOR", "HARVEL", "JORRIN", "LUSKER", "PORVIK", "RASTEL"};
    for (int type = 1; type <= 10; ++type) {
        SCOPED_TRACE(type);
        Build(type);
        const QString model = Ask(":IDNM?");
        const QString variant = Ask(":IDNV?");
        EXPECT_FALSE(model.isEmpty());
        // Model and variant are two parts of one name, "DOR" and "VAN" for type 1. Only the joined
        // text is compared here.
        EXPECT_EQ(model + variant, QString::fromLatin1(names[type - 1]));
    }
    // The loop leaves the last device built in place, so these two replies are those of type 10.
    EXPECT_EQ(Ask(":IDND?"), QStringLiteral("D4710"));
    EXPECT_EQ(Ask(":IDNF?"), QStringLiteral("Sw 204"));
}

TEST_F(QvxSim, MonitorQueries) {
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n= 0"));
    EXPECT_EQ(Ask(":ALM? 1"), QStringLiteral("no 0"));
    EXPECT_EQ(Ask(":BTRN?"), QStringLiteral("n= 9"));
    const QString re = Ask(":BTR? 1");
    EXPECT_TRUE(re.startsWith(QStringLiteral("Re= "))) << re.toStdString();
    EXPECT_TRUE(re.endsWith(QStringLiteral("kO")));
    EXPECT_TRUE(Ask(":BTR? 2").startsWith(QStringLiteral("Ze= ")));
    EXPECT_TRUE(Ask(":BTR? 3").startsWith(QStringLiteral("U/dV 230")));
    EXPECT_TRUE(Ask(":BTR? 4").endsWith(QStringLiteral("nF")));
    // The row shows the device's own pass counter, so the expected text is taken from the device
    // and not fixed.
    EXPECT_EQ(Ask(":BTR? 8"), QStringLiteral("dig %1").arg(device->Pass()));
    EXPECT_TRUE(Ask(":BTR? 9").startsWith(QStringLiteral("FL= ")));
    EXPECT_EQ(Ask(":BTR? 10"), QStringLiteral("stop 0"));
    EXPECT_EQ(Ask(":BTR? 15"), QStringLiteral("stop 0"));
    // A query for row 1 again starts the next pass.
    const int pass = device->Pass();
    Ask(":BTR? 1");
    EXPECT_EQ(device->Pass(), pass + 1);

    // Record 6 is the fault location, so a negative value there must change the sign in list row
    // 9.
    device->OverrideRecord(6, -45.0f);
    EXPECT_EQ(Ask(":BTR? 9"), QStringLiteral("FL- 45%"));

    device->RaiseInsulationAlarm();
    // The alarm fills two rows, so row 3 is the first past the end and answers "no 0".
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n= 2"));
    EXPECT_TRUE(Ask(":ALM? 1").startsWith(QStringLiteral("Re< 4")));
    EXPECT_EQ(Ask(":ALM? 3"), QStringLiteral("no 0"));
    // An empty payload means the command was carried out, while an unknown one gets "?", as the
    // last line of this test shows.
    EXPECT_EQ(Ask(":ALMCL"), QString());
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n= 0"));
    EXPECT_EQ(Ask(":ALM? 1"), QStringLiteral("no 0"));

    EXPECT_EQ(Ask(":TESTI"), QString());
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n=/TI"));
    // Started on the device while the internal test is still running: the external one replaces
    // it.
    device->StartSelfTest(true);
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n=/TE"));
    device->EndSelfTest();
    EXPECT_EQ(Ask(":ALMN?"), QStringLiteral("n= 0"));
    EXPECT_EQ(Ask(":KAL"), QString());
    EXPECT_TRUE(device->CalibrationMode());
    EXPECT_EQ(Ask(":NONSENSE"), QStringLiteral("?"));
}

// Parameter replies of type 1: a value tag, a blank, the value.
TEST_F(QvxSim, ParameterQueriesOfType1) {
    // Index 14 gives the device's own address, so its "2" depends on the fixture's default. Index
    // 16 is one past the last setting and is answered with "?" and not with silence.
    const std::pair<const char*, const char*> cases[] = {
        {":TRSH? 1", "Re/kO 100"}, {":TRSH? 2", "Re/kO 50"}, {":TRSH? 3", "Ze/kO 40"},  {":TRSH? 4", "Uu/V 200"},
        {":TRSH? 5", "Uo/V 450"},  {":TRSH? 6", "T/h 24"},   {":TRSH? 7", "dig 1"},     {":TRSH? 8", "FndHz 500"},
        {":TRSH? 9", "Tvz/s 2"},   {":TRSH? 10", "Tvz/s 1"}, {":TRSH? 11", "Tvz/s 1"},  {":TRSH? 12", "Ze/kO 80"},
        {":TRSH? 13", "STDBY 0"},  {":TRSH? 14", "Adr= 2"},  {":TRSH? 15", "dig 0"},    {":TRSH? 16", "?"},
        {":MEM?", "on 1"},         {":REL? 0", "no 0"},      {":REL? 1", "nc 1"},
    };
    for (const auto& [query, reply] : cases) EXPECT_EQ(Ask(query), QString::fromLatin1(reply)) << query;
}

// The index of a setting depends on the type: 3 is "Uo/V" for type 9, "Ce/uF" for type 8 and
// absent for type 6.
TEST_F(QvxSim, ParameterIndicesOfOtherTypes) {
    Build(9);
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral("Re/kO 500"));
    EXPECT_EQ(Ask(":TRSH? 3"), QStringLiteral("Uo/V 450"));
    EXPECT_EQ(Ask(":TRSH? 6"), QStringLiteral("Uu/V 20"));
    EXPECT_EQ(Ask(":TRSH? 8"), QStringLiteral("dig 0"));
    EXPECT_EQ(Ask(":TRSH? 12"), QStringLiteral("T/h 24"));
    Build(8);
    EXPECT_EQ(Ask(":TRSH? 3"), QStringLiteral("Ce/uF 10"));
    EXPECT_EQ(Ask(":TRSH? 7"), QStringLiteral("?"));
    Build(6);
    EXPECT_EQ(Ask(":TRSH? 15"), QStringLiteral("?"));
    EXPECT_EQ(Ask(":TRSH? 3"), QStringLiteral("?"));
}

TEST_F(QvxSim, SetCommands) {
    // Selects setting 1 for the values that follow; the selection holds until the next ":CAN".
    EXPECT_EQ(Ask(":CAN 1"), QString());
    EXPECT_EQ(Ask(":TRSH 120"), QString());
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral("Re/kO 120"));
    EXPECT_EQ(Ask(":TRSH 0"), QString());
    // Zero reads back as "off" with the tag kept, not as a number.
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral("Re/kO off"));
    EXPECT_EQ(Ask(":TRSH abc"), QStringLiteral("?"));

    Ask(":CAN 8");
    EXPECT_EQ(Ask(":TRSH 0"), QString());
    EXPECT_EQ(Ask(":TRSH? 8"), QStringLiteral("FndHz off"));
    Ask(":TRSH 1");
    Ask(":TRSH 600");
    EXPECT_EQ(Ask(":TRSH? 8"), QStringLiteral("FndHz 600"));
    // QVX index 8 and Modbus register 3023 are two ways to the same stored value.
    EXPECT_EQ(device->Parameter(3023), 600);

    Ask(":CAN 6");
    Ask(":TRSH 1");
    EXPECT_EQ(device->Parameter(3021), 1);
    // Setting 6 takes 1 but not 2, while setting 1 took 120: the values allowed go with the
    // selected setting.
    EXPECT_EQ(Ask(":TRSH 2"), QStringLiteral("?"));

    Ask(":MEMRY 0");
    EXPECT_EQ(Ask(":MEM?"), QStringLiteral("off 0"));
    Ask(":RELNC 0");
    Ask(":RELNO 1");
    // The two relay commands are read back by index, ":RELNC" under 0 and ":RELNO" under 1.
    EXPECT_EQ(Ask(":REL? 0"), QStringLiteral("nc 1"));
    EXPECT_EQ(Ask(":REL? 1"), QStringLiteral("no 0"));

    Ask(":DEFLT");
    EXPECT_EQ(Ask(":REL? 0"), QStringLiteral("no 0"));
    // The reset is counted as well as carried out, so a test can tell that it ran exactly once.
    EXPECT_EQ(device->Commands().factoryResets, 1);
    EXPECT_EQ(Ask(":CAN 3"), QString());
    EXPECT_EQ(Ask(":CAN 16"), QStringLiteral("?"));
}

TEST_F(QvxSim, CodedSettingsTakeOnlyTheirCodes) {
    struct Case {
        int type;
        int index;
        const char* value;
        const char* answer;
    };
    const Case cases[] = {
        {8, 3, "20", ""}, {8, 3, "15", "?"}, {10, 8, "1", ""}, {10, 8, "2", "?"}, {9, 8, "4", ""}, {9, 8, "5", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << c.index << " value " << c.value);
        // A new device for each case, so neither a selection nor a value from the case before can
        // affect the answer.
        Build(c.type);
        EXPECT_EQ(Ask(":CAN " + QByteArray::number(c.index)), QString());
        EXPECT_EQ(Ask(QByteArray(":TRSH ") + c.value), QString::fromLatin1(c.answer));
    }
    EXPECT_EQ(device->Parameter(3029), 0);  // the refused 5 left the default
}

TEST_F(QvxSim, RepliesSetForOneCommand) {
    device->SetQvxReply(QStringLiteral(":TRSH? 6"), QStringLiteral("T/h 2"));
    EXPECT_EQ(Ask(":TRSH? 6"), QStringLiteral("T/h 2"));
    // The blank at the end makes it a different command for the lookup, yet the normal handling
    // still understands it and returns the real value.
    EXPECT_EQ(Ask(":TRSH? 6 "), QStringLiteral("T/h 24"));  // only the exact command text
    EXPECT_EQ(Ask(":TRSH? 9"), QStringLiteral("Tvz/s 2"));
    // A set command with a reply of its own is not carried out.
    device->SetQvxReply(QStringLiteral(":TRSH 33"), QString());
    // Setting 14 is the address, so if ":TRSH 33" were carried out the device would move to 33;
    // the address check below shows that it did not.
    Ask(":CAN 14");
    EXPECT_EQ(Ask(":TRSH 33"), QString());
    EXPECT_EQ(device->Address(), 2);
    device->DropQvxReply(QStringLiteral(":TRSH? 6"));
    EXPECT_EQ(Ask(":TRSH? 6"), QStringLiteral("T/h 24"));
    device->ClearQvxReplies();

    // The same from varnex-sim's standard input.
    QString answer;
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("qvxreply :REL? 0 = no 5 off"), &answer)) << answer.toStdString();
    // The quotes keep the blank before "off", which is part of the reply tested below.
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("qvxreply :TRSH? 1 = \" off\""), &answer));
    // Nothing after "=" sets an empty reply. The device still answers, with a frame that has no
    // payload.
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("qvxreply :TRSH? 14 ="), &answer));
    EXPECT_EQ(Ask(":REL? 0"), QStringLiteral("no 5 off"));
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral(" off"));
    EXPECT_EQ(Ask(":TRSH? 14"), QString());
    // With a command only that reply is dropped; without one, as further down, the rest go too.
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("noqvxreply :REL? 0"), &answer));
    EXPECT_EQ(Ask(":REL? 0"), QStringLiteral("no 0"));
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral(" off"));
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("noqvxreply"), &answer));
    EXPECT_EQ(Ask(":TRSH? 1"), QStringLiteral("Re/kO 100"));
    // Refused for a missing argument, a missing "=" and a command that does not begin with ":".
    for (const char* bad : {"qvxreply", "qvxreply :TRSH? 1", "qvxreply TRSH? 1 = 5"}) {
        EXPECT_FALSE(ApplySimCommand(*device, QString::fromLatin1(bad), &answer)) << bad;
    }
    EXPECT_TRUE(SimCommandHelp().contains(QStringLiteral("qvxreply COMMAND = REPLY")));
}

TEST_F(QvxSim, AddressAndProtocolChangeAfterTheReply) {
    Ask(":CAN 14");
    EXPECT_EQ(Ask(":TRSH 33"), QString());  // answered from the old address
    EXPECT_EQ(device->Address(), 33);
    // The new address holds from the next request on, so the old one is now met with silence.
    EXPECT_EQ(Ask(":IDNM?"), QStringLiteral("<silent>"));
    EXPECT_EQ(Ask(":IDNM?", 33), QStringLiteral("DOR"));
    EXPECT_EQ(Ask(":CAN 14", 33), QString());
    // A refused value leaves the address alone, and the next query at 33 is still answered.
    EXPECT_EQ(Ask(":TRSH 2", 33), QStringLiteral("?"));  // outside 0, 3..90

    Ask(":CAN 15", 33);
    // The value 5 switches the device to Modbus at 19200 baud, and the reply to this command still
    // comes over QVX.
    EXPECT_EQ(Ask(":TRSH 5", 33), QString());
    EXPECT_EQ(device->CurrentProtocol(), Protocol::Modbus);
    EXPECT_EQ(device->CurrentLine().ToString(), QStringLiteral("19200,e,8,1"));
    // The port has to follow the device to the new line settings, or the Modbus read would be a
    // mismatch.
    ASSERT_TRUE(port->SetSettings(QStringLiteral("19200,e,8,1")));
    // 0x21 is address 33, which outlives the protocol change, and register 3016 returns the 5 just
    // set.
    EXPECT_EQ(Exchange(*port, ReadRequest(33, 3016, 1), 7, 50), WithCrc(Hex("210302 0005")));
}

TEST_F(QvxSim, AChangeWhoseReplyIsLostStillTakesEffect) {
    // Keeps 0 characters of the reply, so nothing is sent. The fault names ":TRSH 3" and also
    // catches ":TRSH 33", so it matches the start of a command.
    ASSERT_TRUE(device->AddFault(QStringLiteral("short,keep=0,cmd=:TRSH 3")));
    Ask(":CAN 14");
    EXPECT_EQ(Ask(":TRSH 33"), QStringLiteral("<silent>"));
    EXPECT_EQ(device->Address(), 33);
    EXPECT_EQ(Ask(":IDNM?", 33), QStringLiteral("DOR"));

    // Switched to Modbus, and silent there too.
    ASSERT_TRUE(device->AddFault(QStringLiteral("short,keep=0,cmd=:TRSH 4")));
    // Added before the switch and limited to Modbus, so it has no part in the QVX exchange that
    // comes first.
    ASSERT_TRUE(device->AddFault(QStringLiteral("noreply,protocol=modbus")));
    Ask(":CAN 15", 33);
    EXPECT_EQ(Ask(":TRSH 4", 33), QStringLiteral("<silent>"));
    EXPECT_EQ(device->CurrentLine().ToString(), QStringLiteral("9600,e,8,1"));
    ASSERT_TRUE(port->SetSettings(QStringLiteral("9600,e,8,1")));
    EXPECT_TRUE(Exchange(*port, ReadRequest(33, 3016, 1), 7, 50).isEmpty());
    // Tells a request that arrived and was left unanswered from one refused for its line settings
    // or check.
    EXPECT_EQ(device->Log().back().status, RequestStatus::Silent);
    device->ClearFaults();
    // With the faults gone the register shows 4, so the change took hold although its reply was
    // lost.
    EXPECT_EQ(Exchange(*port, ReadRequest(33, 3016, 1), 7, 50), WithCrc(Hex("210302 0004")));
}

TEST_F(QvxSim, ModbusFrameToQvxDeviceAndBack) {
    // A Modbus request at the QVX line settings is no QVX line: nothing comes back.
    EXPECT_TRUE(Exchange(*port, ReadRequest(2, 9800, 10), 25, 30).isEmpty());
    // Left-overs before a request do not spoil it.
    const QByteArray reply = Exchange(*port, "xx" + QvxFrame(2, ":IDNM?"), -1, 50);
    EXPECT_TRUE(reply.endsWith("\r\n"));
    // The logged command has no trace of the "xx" sent in front of it, so the frame was found
    // behind the stray characters.
    EXPECT_EQ(device->Log().back().command, QStringLiteral(":IDNM?"));
}

}  // namespace
}  // namespace varnex::sim::test
