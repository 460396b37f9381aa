/*
 * Checks how injected faults alter what the device does and what the host reads back. The wire
 * tests build a Device with a SimSerialPort on it, open the port in instant mode with line
 * settings the device accepts, add faults from a spec string or a Fault value, and then compare
 * the bytes received, the device's parameters or its request log. The last test exercises
 * ParseFault alone.
 */
#include <gtest/gtest.h>


#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim::test {
namespace {

// The correct reply to reading 3013 (relay K1 mode, 0) from address 5.
const QByteArray kGood = WithCrc(Hex("05030200 00"));

// One fault spec and the bytes the host should then read; an empty `expected` means silence.
struct WireCase {
    const char* spec;
    QByteArray expected;
};

TEST(SimFaults, EachFaultOnTheModbusWire) {
    QByteArray badCrc = kGood;
    // kGood has 7 bytes, so index 6 is the second CRC byte; the rest of the frame stays right.
    badCrc[6] = static_cast<char>(badCrc[6] ^ 0xFF);
    // The request reads register 3013 over Modbus, so a spec limited to register 3014 or to QVX
    // must leave the reply alone. Without parameters, trailing adds one zero byte and short drops
    // one byte.
    const WireCase cases[] = {
        {"noreply", {}},
        {"badcrc", badCrc},
        {"trailing", kGood + QByteArray(1, '\0')},
        {"trailing,byte=11", kGood + Hex("11")},
        {"short", kGood.left(6)},
        {"short,keep=3", kGood.left(3)},
        {"exception,code=4", WithCrc(Hex("058304"))},
        {"exception,reg=3013,code=6", WithCrc(Hex("058306"))},
        {"exception,reg=3014,code=6", kGood},
        {"garbage,hex=DEADBEEF", Hex("DEADBEEF")},
        {"slow,ms=1", kGood},
        {"noreply,protocol=modbus", {}},
        {"noreply,protocol=qvx", kGood},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.spec);
        Device device;
        SimSerialPort port(device);
        port.SetInstant(true);
        ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
        ASSERT_TRUE(port.SetPortOpen(true));
        const auto fault = ParseFault(QString::fromLatin1(c.spec));
        ASSERT_TRUE(fault);
        device.AddFault(*fault);
        // The count of 100 is longer than any reply here, so extra bytes after the normal 7 are
        // covered as well.
        EXPECT_EQ(Exchange(port, ReadRequest(5, 3013, 1), 100, 40), c.expected);
    }
}

TEST(SimFaults, ExceptionAndNoReplyStopTheWrite) {
    Device device;
    SimSerialPort port(device);
    port.SetInstant(true);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    ASSERT_TRUE(device.AddFault(QStringLiteral("exception,reg=3005,times=1,code=4")));
    // 0x90 is the write function 0x10 with the exception bit 0x80 set. The parameter still reads
    // 100 afterwards, so the fault took effect before the write was carried out.
    EXPECT_EQ(Exchange(port, WriteOne(5, 3005, 222), 8, 40), WithCrc(Hex("059004")));
    EXPECT_EQ(device.Parameter(3005), 100);
    ASSERT_TRUE(device.AddFault(QStringLiteral("noreply,times=1")));
    EXPECT_TRUE(Exchange(port, WriteOne(5, 3005, 222), 8, 40).isEmpty());
    EXPECT_EQ(device.Parameter(3005), 100);
    EXPECT_EQ(device.Log().back().status, RequestStatus::Silent);
    EXPECT_EQ(device.Log().back().faults, QStringList{QStringLiteral("noreply")});
    // Both were one-shot: the next write goes through; garbage still executes the request.
    EXPECT_EQ(Exchange(port, WriteOne(5, 3005, 222), 8, 40).size(), 8);
    Fault garbage;
    garbage.kind = FaultKind::Garbage;
    garbage.times = 1;
    device.AddFault(garbage);
    // The reply bytes are not compared, only the effect. The value is 223 because the write before
    // already left 222, which would prove nothing.
    Exchange(port, WriteOne(5, 3005, 223), 8, 40);
    EXPECT_EQ(device.Parameter(3005), 223);
}

TEST(SimFaults, SkipAndTimesCountMatchingRequests) {
    Device device;
    SimSerialPort port(device);
    port.SetInstant(true);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    // A read of 4 registers from 1000 covers 1002 and so matches, though it does not start there.
    // Of the four such reads, skip=1 lets the first through, times=2 silences the second and
    // third, and the fourth finds the fault used up.
    device.AddFault(*ParseFault(QStringLiteral("noreply,reg=1002,skip=1,times=2")));
    QList<bool> answered;
    for (int i = 0; i < 4; ++i) {
        Exchange(port, ReadRequest(5, 3013, 1), 7, 20);  // does not count: other register
        answered.append(!Exchange(port, ReadRequest(5, 1000, 4), 13, 20).isEmpty());
    }
    EXPECT_EQ(answered, (QList<bool>{true, false, false, true}));
    device.ClearFaults();
    EXPECT_FALSE(Exchange(port, ReadRequest(5, 1000, 4), 13, 20).isEmpty());
}

TEST(SimFaults, SlowReplyWaits) {
    Device device;
    SimSerialPort port(device);
    port.SetInstant(true);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    ASSERT_TRUE(device.AddFault(QStringLiteral("slow,ms=80")));
    const LinkClock::Micros sent = port.clock.Now();
    port.Output(ReadRequest(5, 3013, 1));
    EXPECT_FALSE(port.WaitForInput(40));
    // The first wait runs out before the reply is due; this one must end when it arrives, 80 ms
    // after sending, and not use up its 200 ms.
    EXPECT_TRUE(port.WaitForInput(200));
    EXPECT_EQ(port.clock.Now() - sent, LinkClock::FromMs(80));
    EXPECT_EQ(port.Input(), kGood);
}

TEST(SimFaults, QvxFaults) {
    const QByteArray good = "!;002:DOR&" + QvxCheck("!;002:DOR&") + "\r\n";
    QByteArray bad = good;
    // The third character from the end is the last check character, just before CR LF. Choosing
    // between 'A' and 'B' makes it differ whatever the check is.
    bad[bad.size() - 3] = bad[bad.size() - 3] == 'A' ? 'B' : 'A';
    const WireCase cases[] = {
        {"noreply", {}},
        {"badcheck", bad},
        {"trailing,byte=58", good + "X"},
        {"short", good.left(good.size() - 1)},
        {"garbage,hex=41420D", "AB\r"},
        {"noreply,cmd=:IDNV?", good},
        {"exception", good},  // no such thing under QVX
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.spec);
        Device device({.type = 1, .address = 2, .protocol = Protocol::Qvx});
        SimSerialPort port(device);
        port.SetInstant(true);
        ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,7,1")));
        ASSERT_TRUE(port.SetPortOpen(true));
        device.AddFault(*ParseFault(QString::fromLatin1(c.spec)));
        EXPECT_EQ(Exchange(port, QvxFrame(2, ":IDNM?"), 100, 40), c.expected);
    }
}

TEST(SimFaults, ParseErrors) {
    QString error;
    EXPECT_FALSE(ParseFault(QStringLiteral("explode"), &error));
    EXPECT_EQ(error, QStringLiteral("unknown fault kind \"explode\""));
    EXPECT_FALSE(ParseFault(QStringLiteral("slow,ms"), &error));
    EXPECT_FALSE(ParseFault(QStringLiteral("slow,ms=abc"), &error));
    EXPECT_EQ(error, QStringLiteral("bad value in \"ms=abc\""));
    // The value is hexadecimal, as 58 for "X" shows above, and 1FF does not fit in one byte.
    EXPECT_FALSE(ParseFault(QStringLiteral("trailing,byte=1FF"), &error));
    EXPECT_FALSE(ParseFault(QStringLiteral("exception,code=0"), &error));
    EXPECT_FALSE(ParseFault(QStringLiteral("noreply,color=red"), &error));
    EXPECT_FALSE(ParseFault(QStringLiteral("noreply,protocol=rtu"), &error));
    EXPECT_EQ(error, QStringLiteral("bad value in \"protocol=rtu\""));
    const auto f = ParseFault(QStringLiteral("exception,reg=3005,code=2,skip=3,times=1"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FaultKind::Exception);
    EXPECT_EQ(f->reg, 3005);
    EXPECT_EQ(f->exceptionCode, 2);
    EXPECT_EQ(f->skip, 3);
    EXPECT_EQ(f->times, 1);
}

}  // namespace
}  // namespace varnex::sim::test
