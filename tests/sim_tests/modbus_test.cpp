/*
 * Tests the simulated device's Modbus behaviour by sending raw frames and comparing raw replies.
 * ModbusSim holds a Device with a SimSerialPort on it; a test sends a request through Ask, which
 * returns what came back, and then looks at the device object or its request log for effects the
 * reply does not show. Tests that need another type or address call Build again, which starts from
 * a new device. The two SimCodec tests check the CRC and line-settings helpers without a device,
 * and the last test drives the device through text commands too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sim/device.h"
#include "sim/sim_options.h"
#include "sim/sim_serial_port.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim::test {
namespace {

class ModbusSim : public ::testing::Test {
protected:
    void Build(DeviceConfig config) {
        // The port refers to the old device, so it has to go before that device is replaced.
        port.reset();
        device = std::make_unique<Device>(config);
        port = std::make_unique<SimSerialPort>(*device);
        port->SetInstant(true);
        // The port takes the device's own baud rate and parity, as a mismatch would leave requests
        // unanswered. A failed ASSERT here leaves only Build, not the test that called it.
        ASSERT_TRUE(port->SetSettings(QStringLiteral("%1,%2,8,1").arg(config.baud).arg(QChar::fromLatin1(config.parity))));
        ASSERT_TRUE(port->SetPortOpen(true));
    }
    void SetUp() override { Build({.type = 1, .address = 5}); }
    // `expected` is the reply length in bytes: 5 + 2 * count for a read, 8 for a write, 5 for an
    // exception.
    QByteArray Ask(const QByteArray& request, int expected) { return Exchange(*port, request, expected, 50); }

    // Declared before port so that it is destroyed after it.
    std::unique_ptr<Device> device;
    std::unique_ptr<SimSerialPort> port;
};

TEST(SimCodec, CrcCheckValues) {
    // The CRC goes out low byte first, so the bytes 84 0A stand for the value 0x0A84.
    EXPECT_EQ(WithCrc(Hex("010300000001")), Hex("010300000001840A"));
    EXPECT_EQ(Crc16("123456789"), 0x4B37);
    EXPECT_EQ(WithCrc(Hex("0310 0BC7 0001 02 0005")), Hex("03100BC70001020005D544"));
    EXPECT_TRUE(CrcOk(Hex("03100BC70001B3F2")));
    EXPECT_FALSE(CrcOk(Hex("03100BC70001B3F3")));
}

TEST(SimCodec, LineSettingsParse) {
    const auto line = ParseLine(QStringLiteral("19200,E,8,1"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->baud, 19200);
    EXPECT_EQ(line->parity, 'e');
    // Start bit, 8 data bits, parity and one stop bit make 11; with 7 data bits it is 10.
    EXPECT_EQ(line->BitsPerChar(), 11);
    EXPECT_EQ(ParseLine(QStringLiteral("9600,e,7,1"))->BitsPerChar(), 10);
    for (const char* bad : {"", "9600", "9600,x,8,1", "9600,e,9,1", "9600,e,8,3", "abc,e,8,1", "0,n,8,1"})
        EXPECT_FALSE(ParseLine(QString::fromLatin1(bad))) << bad;
}

// Identity registers of every type: 20 characters, first in the high byte, NUL padded.
TEST_F(ModbusSim, IdentityOfEveryType) {
    const char* identities[] = {"Dorvan-T8X-1", "Keltis-T8X-1", "Fenrow-T83-1", "Galdon-T8-1", "Keltor-T8X-1",
                                "Harvel-T8-1",  "Jorrin-T8-1",  "Lusker-T8-1",  "Porvik-T8-1", "Rastel-T8-1"};
    for (int type = 1; type <= 10; ++type) {
        SCOPED_TRACE(type);
        Build({.type = type, .address = 2});
        // 10 registers make 20 data bytes (0x14), plus address, function, byte count and two CRC
        // bytes: 25.
        const QByteArray reply = Ask(ReadRequest(2, 9800, 10), 25);
        ASSERT_EQ(reply.size(), 25);
        EXPECT_TRUE(CrcOk(reply));
        EXPECT_EQ(reply.left(3), Hex("020314"));
        QByteArray expected(identities[type - 1]);
        expected.append(QByteArray(20 - expected.size(), '\0'));
        EXPECT_EQ(reply.mid(3, 20), expected);
    }
    // The exact request the program sends for the identity.
    EXPECT_EQ(ReadRequest(2, 9800, 10), Hex("020326 48000A4EA0"));
}

TEST_F(ModbusSim, SoftwareInformation) {
    const QByteArray reply = Ask(ReadRequest(5, 9820, 6), 17);
    ASSERT_EQ(reply.size(), 17);
    EXPECT_EQ(RegisterAt(reply, 0), 4701);  // registration number
    EXPECT_EQ(RegisterAt(reply, 1), 204);   // version 2.04
    EXPECT_EQ(RegisterAt(reply, 2), 2023);  // date read from 9824 down: 17.3.2023
    EXPECT_EQ(RegisterAt(reply, 3), 3);
    EXPECT_EQ(RegisterAt(reply, 4), 17);
    EXPECT_EQ(RegisterAt(reply, 5), 110);   // driver 1.10
}

// Decodes the first two registers of a read reply as an IEEE float, high register and high byte
// first; the reply needs at least 7 bytes. The data starts at byte 3, and 3F 80 00 00 gives 1.0.
float FloatOf(const QByteArray& reply) {
    // The casts to quint8 matter: a plain char may be signed, and a byte such as 0x80 would then
    // be sign-extended over the higher bits.
    const quint32 bits = (quint32{static_cast<quint8>(reply[3])} << 24) | (quint32{static_cast<quint8>(reply[4])} << 16) |
                         (quint32{static_cast<quint8>(reply[5])} << 8) | quint32{static_cast<quint8>(reply[6])};
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST_F(ModbusSim, MeasurementRecordsChangeFromPassToPass) {
    // A record takes 4 registers: two for the float, then the status, then a text code. 36
    // registers are therefore rows 0 to 8, and row n starts at 1000 + 4 * n, which puts row 8 at
    // 1032.
    QByteArray first = Ask(ReadRequest(5, 1000, 36), 77);
    ASSERT_EQ(first.size(), 77);
    const float r = FloatOf(first);
    EXPECT_GT(r, 1.0e6f);            // about 1234 kOhm, in ohms
    EXPECT_LT(r, 1.3e6f);
    EXPECT_EQ(RegisterAt(first, 2), 2);   // unit kOhm, no alarm, no test
    EXPECT_EQ(RegisterAt(first, 3), 71);  // "Isolationsfehler Re"
    EXPECT_EQ(RegisterAt(first, 4 * 2 + 2), 4);   // row 2: volts
    EXPECT_EQ(RegisterAt(first, 4 * 3 + 2), 8);   // row 3: uF
    EXPECT_EQ(RegisterAt(first, 4 * 6 + 2), 5);   // row 6: percent
    EXPECT_EQ(device->Pass(), 1);

    // Row 8, the update counter, counts the passes (a pass starts with register 1000).
    const QByteArray counter1 = Ask(ReadRequest(5, 1032, 2), 9);
    EXPECT_EQ(FloatOf(counter1), 1.0f);
    // Reading two registers from 1000 is enough to start pass 2, while the reads at 1032 leave the
    // count alone.
    Ask(ReadRequest(5, 1000, 2), 9);
    EXPECT_EQ(FloatOf(Ask(ReadRequest(5, 1032, 2), 9)), 2.0f);
    bool changed = false;
    // The value may repeat from one pass to the next; one difference within five passes is enough.
    for (int i = 0; i < 5 && !changed; ++i) changed = FloatOf(Ask(ReadRequest(5, 1000, 2), 9)) != r;
    EXPECT_TRUE(changed);
}

TEST_F(ModbusSim, ParameterWriteAndReadBack) {
    EXPECT_EQ(Ask(WriteOne(5, 3005, 250), 8), WithCrc(Hex("05100BBD0001")));
    const QByteArray reply = Ask(ReadRequest(5, 3005, 1), 7);
    EXPECT_EQ(reply, WithCrc(Hex("050302 00FA")));
    EXPECT_EQ(device->Parameter(3005), 250);
}

struct ExceptionCase {
    const char* name;
    int type;
    QByteArray request;  // without CRC
    int code;
};

TEST_F(ModbusSim, ExceptionReplies) {
    // Code 1 rejects the function, 2 the register range and 3 a value or count. Reading 0x25 = 37
    // registers from 0x03E8 = 1000 runs one past the 36 of the records, and 0x7E = 126 exceeds the
    // Modbus limit of 125 registers per read.
    const ExceptionCase cases[] = {
        {"function 4", 1, Hex("050403E80001"), 1},
        {"function 6", 1, Hex("05060BBD0064"), 1},
        {"register between 3001 and 3003", 1, Hex("05030BBA0001"), 2},
        {"3004 on type 3", 3, Hex("05030BBC0001"), 2},
        {"3029 on type 1", 1, Hex("05030BD50001"), 2},
        {"unmapped register", 1, Hex("050300000001"), 2},
        {"read past the records", 1, Hex("050303E80025"), 2},
        {"read count 0", 1, Hex("050303E80000"), 3},
        {"read count 126", 1, Hex("050303E8007E"), 3},
        {"write to identity", 1, Hex("05102648000102 4142"), 2},
        {"write byte count wrong", 1, Hex("05100BBD000103 000102"), 3},
        {"write quantity/bytes disagree", 1, Hex("05100BBD000204 0001"), 3},
        {"address out of range", 1, Hex("05100BC7000102 005B"), 3},
        {"baud code 9", 1, Hex("05100BC8000102 0009"), 3},
        {"parity code 3", 1, Hex("05100BC9000102 0003"), 3},
        {"unknown command word", 1, Hex("05101F46000102 4142"), 3},
        {"calibration without unlock", 1, Hex("05101F41000102 6361"), 3},
        {"command register 8002", 1, Hex("05101F42000102 6361"), 2},
    };
    for (const ExceptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per case gives a log with exactly one entry and no state from the case
        // before.
        Build({.type = c.type, .address = 5});
        const QByteArray reply = Ask(WithCrc(c.request), 5);
        QByteArray expected;
        expected.append(char(5));
        // The reply repeats the request's function with bit 0x80 set, so 0x10 comes back as 0x90.
        expected.append(static_cast<char>(static_cast<quint8>(c.request[1]) | 0x80));
        expected.append(static_cast<char>(c.code));
        EXPECT_EQ(reply, WithCrc(expected));
        ASSERT_EQ(device->Log().size(), 1);
        EXPECT_EQ(device->Log()[0].exception, c.code);
    }
}

TEST_F(ModbusSim, SilentForOtherAddressBadCrcAndBroadcastRead) {
    EXPECT_TRUE(Ask(ReadRequest(6, 9800, 10), 25).isEmpty());
    QByteArray damaged = ReadRequest(5, 9800, 10);
    damaged[7] = static_cast<char>(damaged[7] ^ 1);
    EXPECT_TRUE(Ask(damaged, 25).isEmpty());
    EXPECT_TRUE(Ask(ReadRequest(0, 9800, 10), 25).isEmpty());
    EXPECT_TRUE(Ask(Hex("05"), 5).isEmpty());
    // Silence looks the same on the wire in these four cases, so the log has to tell them apart;
    // requests that got no reply are recorded too.
    ASSERT_EQ(device->Log().size(), 4);
    EXPECT_EQ(device->Log()[0].status, RequestStatus::OtherAddress);
    EXPECT_EQ(device->Log()[0].slave, 6);
    EXPECT_EQ(device->Log()[1].status, RequestStatus::BadCheck);
    EXPECT_EQ(device->Log()[2].status, RequestStatus::Silent);
    EXPECT_EQ(device->Log()[3].status, RequestStatus::Malformed);
    // A broadcast write is carried out without a reply.
    EXPECT_TRUE(Ask(WriteOne(0, 3018, 7), 8).isEmpty());
    EXPECT_EQ(device->Parameter(3018), 7);
}

TEST_F(ModbusSim, RequestLogDecodesFrames) {
    Ask(ReadRequest(5, 3013, 1), 7);
    Ask(WriteRequest(5, 3018, 2, 4, Hex("00030004")), 8);
    ASSERT_EQ(device->Log().size(), 2);
    const Request& read = device->Log()[0];
    EXPECT_EQ(read.function, 3);
    EXPECT_EQ(read.start, 3013);
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.status, RequestStatus::Answered);
    EXPECT_EQ(read.reply, WithCrc(Hex("05030200 00")));
    const Request& write = device->Log()[1];
    EXPECT_EQ(write.function, 16);
    EXPECT_EQ(write.start, 3018);
    EXPECT_EQ(write.count, 2);
    EXPECT_EQ(write.byteCount, 4);
    EXPECT_EQ(write.data, Hex("00030004"));
    EXPECT_EQ(device->Parameter(3019), 4);
    // The CRC in the expected text is taken from the logged frame, so only the layout and the
    // decoded fields are pinned down here.
    EXPECT_EQ(write.ToString(), QStringLiteral("#2 MODBUS 05 10 0B CA 00 02 04 00 03 00 04 %1 | slave 5 FC16 reg 3018 count 2 bytes 4 "
                                               "data 00030004 [answered]")
                                    .arg(QString::fromLatin1(write.raw.right(2).toHex(' ').toUpper())));
}

// Address, baud and parity change once the reply to the write is out.
TEST_F(ModbusSim, InterfaceChangesAfterTheReply) {
    EXPECT_EQ(Ask(WriteOne(5, 3015, 17), 8), WithCrc(Hex("05100BC70001")));
    // The reply above still carries address 5; from here on a request to 5 gets no answer and one
    // to 17 (0x11) does.
    EXPECT_EQ(device->Address(), 17);
    EXPECT_TRUE(Ask(ReadRequest(5, 3015, 1), 7).isEmpty());
    EXPECT_EQ(Ask(ReadRequest(17, 3015, 1), 7), WithCrc(Hex("110302 0011")));

    EXPECT_EQ(Ask(WriteOne(17, 3016, 5), 8), WithCrc(Hex("11100BC80001")));  // 19200 baud
    EXPECT_EQ(device->Baud(), 19200);
    EXPECT_TRUE(Ask(ReadRequest(17, 3016, 1), 7).isEmpty());  // port still at 9600
    ASSERT_TRUE(port->SetPortOpen(false));
    ASSERT_TRUE(port->SetSettings(QStringLiteral("19200,e,8,1")));
    ASSERT_TRUE(port->SetPortOpen(true));
    EXPECT_EQ(Ask(ReadRequest(17, 3016, 1), 7), WithCrc(Hex("110302 0005")));

    EXPECT_EQ(Ask(WriteOne(17, 3017, 0), 8).size(), 8);  // no parity
    EXPECT_EQ(device->Parity(), 'n');
    EXPECT_TRUE(Ask(ReadRequest(17, 3017, 1), 7).isEmpty());
    // The status shows that the silence comes from the line settings: the port still sends even
    // parity while the device now uses none.
    EXPECT_EQ(device->Log().back().status, RequestStatus::LineMismatch);
    ASSERT_TRUE(port->SetSettings(QStringLiteral("19200,n,8,1")));
    EXPECT_EQ(Ask(ReadRequest(17, 3017, 1), 7), WithCrc(Hex("110302 0000")));

    // Code 0 switches the device to QVX at 9600 7E1.
    EXPECT_EQ(Ask(WriteOne(17, 3016, 0), 8).size(), 8);
    EXPECT_EQ(device->CurrentProtocol(), Protocol::Qvx);
    EXPECT_EQ(device->CurrentLine().ToString(), QStringLiteral("9600,e,7,1"));
}

TEST_F(ModbusSim, CommandWords) {
    device->RaiseInsulationAlarm();
    // Register 1002 is the status of row 0: 0x500 are the alarm bits and 2 is the unit, so after
    // CLEAR only 0x002 is left.
    EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, 1002, 1), 7), 0), 0x502);
    // CLEAR
    EXPECT_EQ(Ask(WriteRequest(5, 8006, 1, 2, "CL"), 8), WithCrc(Hex("05101F460001")));
    EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, 1002, 1), 7), 0), 0x002);
    EXPECT_EQ(device->Commands().alarmClears, 1);

    // TEST as the program sends it: quantity 2, byte count 4, two data bytes.
    EXPECT_EQ(Ask(WriteRequest(5, 8005, 2, 4, "TE"), 8), WithCrc(Hex("05101F450002")));
    EXPECT_TRUE(device->SelfTestRunning());
    // 1002, 1014 and 1034 are the status words of rows 0, 3 and 8. While the self-test runs, their
    // two top bits read 01; after EndSelfTest those of row 0 are back at 00.
    for (int reg : {1002, 1014, 1034}) EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, reg, 1), 7), 0) & 0xC000, 0x4000) << reg;
    device->EndSelfTest();
    EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, 1002, 1), 7), 0) & 0xC000, 0);

    // FACT keeps the interface, FACT All restores the built one.
    Ask(WriteOne(5, 3005, 333), 8);
    Ask(WriteOne(5, 3016, 5), 8);
    EXPECT_EQ(device->Baud(), 19200);
    // The port still runs at 9600, so the device is set back directly; it could no longer be
    // reached over the line.
    device->SetInterface(5, Protocol::Modbus, 9600, 'e');
    Ask(WriteOne(5, 3015, 9), 8);
    EXPECT_EQ(Ask(WriteRequest(9, 8004, 1, 2, "FS"), 8).size(), 8);
    // "FS" brought parameter 3005 back from 333 to 100 but left address 9; "fa" on 8003 then
    // returns the address to 5.
    EXPECT_EQ(device->Parameter(3005), 100);
    EXPECT_EQ(device->Address(), 9);
    EXPECT_EQ(Ask(WriteRequest(9, 8003, 1, 2, "fa"), 8).size(), 8);
    EXPECT_EQ(device->Address(), 5);

    // Calibration only right after the unlock word.
    EXPECT_EQ(Ask(WriteRequest(5, 8000, 1, 2, "CA"), 8).size(), 8);
    EXPECT_EQ(Ask(WriteRequest(5, 8001, 1, 2, "ca"), 8).size(), 8);
    EXPECT_TRUE(device->CalibrationMode());
    // The first "ca" used up the unlock, so the same word is refused with code 3 the second time.
    EXPECT_EQ(Ask(WriteRequest(5, 8001, 1, 2, "ca"), 5), WithCrc(Hex("059003")));
    EXPECT_EQ(Ask(WriteRequest(5, 8000, 1, 2, "XX"), 5), WithCrc(Hex("059003")));
}

TEST_F(ModbusSim, ParameterSetsPerType) {
    struct Case {
        int type;
        QList<int> present;
        QList<int> absent;
    };
    const Case cases[] = {
        {1, {3001, 3003, 3004, 3006, 3022, 3023, 3024, 3025}, {3002, 3029, 3030}},
        {3, {3005, 3008, 3024, 3025}, {3001, 3003, 3004, 3022, 3023, 3029}},
        {5, {3024}, {3025, 3023}},
        {8, {3023, 3025}, {3024, 3022, 3001}},
        {9, {3001, 3003, 3029, 3030, 3024}, {3008, 3010, 3022, 3023}},
        {10, {3023, 3008}, {3022, 3029}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Build({.type = c.type, .address = 5});
        // The length alone tells success from refusal: a read of one register gives 7 bytes, an
        // exception 5.
        for (int reg : c.present) EXPECT_EQ(Ask(ReadRequest(5, reg, 1), 7).size(), 7) << reg;
        for (int reg : c.absent) EXPECT_EQ(Ask(ReadRequest(5, reg, 1), 7), WithCrc(Hex("058302"))) << reg;
    }
}

TEST_F(ModbusSim, RemovedParameterAnswersException2) {
    device->RemoveParameter(3004);
    EXPECT_EQ(Ask(ReadRequest(5, 3004, 1), 7), WithCrc(Hex("058302")));
    EXPECT_TRUE(device->SetParameter(3023, 550));
    EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, 3023, 1), 7), 0), 550);
}

}  // namespace
}  // namespace varnex::sim::test

namespace varnex::sim::test {
namespace {

TEST_F(ModbusSim, ParameterAndIdentityCommands) {
    QString answer;
    // Set, add back after removal, list.
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("param 3005 321"), &answer)) << answer.toStdString();
    EXPECT_EQ(RegisterAt(Ask(ReadRequest(5, 3005, 1), 7), 0), 321);
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("noparam 3005"), &answer));
    EXPECT_EQ(Ask(ReadRequest(5, 3005, 1), 5), WithCrc(Hex("058302")));
    // Removing a parameter that is already gone is an error, whereas setting one brings it back,
    // as the next command shows.
    EXPECT_FALSE(ApplySimCommand(*device, QStringLiteral("noparam 3005"), &answer));
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("param 3005 7"), &answer));
    EXPECT_EQ(device->Parameter(3005), 7);
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("param 3029 4"), &answer));  // not a type-1 register
    EXPECT_EQ(device->Parameter(3029), 4);
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("params"), &answer));
    // The space after 3005=7 keeps a value such as 70 from passing.
    EXPECT_TRUE(answer.startsWith(QStringLiteral("parameters 3001=80 3003=40 3004=1 3005=7 "))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral(" 3029=4"))) << answer.toStdString();
    // These fail for a missing argument, a register outside the accepted range, a value that does
    // not fit in 16 bits or a register that is no number.
    for (const char* bad : {"param", "param 3005", "param 3000 1", "param 3031 1", "param 3005 65536", "param x 1",
                            "noparam 2999"})
        EXPECT_FALSE(ApplySimCommand(*device, QString::fromLatin1(bad), &answer)) << bad;

    // Another identity, a type's own, and back.
    const auto identity = [&] {
        const QByteArray reply = Ask(ReadRequest(5, 9800, 10), 25);
        QByteArray text = reply.mid(3, 20);
        // The text ends at the first NUL; indexOf gives -1 for a name that fills its 20 bytes,
        // which is then kept whole.
        return text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    };
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("identity Dorvan/T8:X"), &answer));
    EXPECT_EQ(identity(), QByteArray("Dorvan/T8:X"));
    EXPECT_EQ(device->QvxName(), QStringLiteral("Dorvan/T8:X"));
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("identity type 3"), &answer));
    EXPECT_EQ(identity(), QByteArray("Fenrow-T83-1"));
    // The identity of another type brings that type's QVX name with it, and this differs from the
    // Modbus text; the free text above served for both.
    EXPECT_EQ(device->QvxName(), QStringLiteral("FENROW"));
    EXPECT_EQ(device->Type(), 1);  // the registers stay the device's own
    EXPECT_FALSE(ApplySimCommand(*device, QStringLiteral("identity type 11"), &answer));
    EXPECT_TRUE(ApplySimCommand(*device, QStringLiteral("identity"), &answer));
    EXPECT_EQ(identity(), QByteArray("Dorvan-T8X-1"));
    for (const char* command : {"param REG VALUE", "noparam REG", "params", "identity [TEXT | type N]"})
        EXPECT_TRUE(SimCommandHelp().contains(QString::fromLatin1(command))) << command;
}

}  // namespace
}  // namespace varnex::sim::test
