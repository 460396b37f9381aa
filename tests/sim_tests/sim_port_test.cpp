#include <gtest/gtest.h>

#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim::test {
namespace {

TEST(SimSerialPort, PortSurface) {
    Device device;
    SimSerialPort port(device);
    EXPECT_EQ(port.CommPort(), 1);
    EXPECT_TRUE(port.SetCommPort(4));
    EXPECT_FALSE(port.SetCommPort(0));
    EXPECT_FALSE(port.SetCommPort(17));
    EXPECT_EQ(port.CommPort(), 4);
    EXPECT_FALSE(port.SetSettings(QStringLiteral("9600,q,8,1")));
    EXPECT_EQ(port.Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    port.Output(ReadRequest(5, 9800, 10));  // closed: ignored
    EXPECT_TRUE(device.Log().isEmpty());
    EXPECT_TRUE(port.SetPortOpen(true));
    EXPECT_FALSE(port.SetPortOpen(true));
    EXPECT_FALSE(port.SetCommPort(2));
    EXPECT_TRUE(port.SetPortOpen(false));
    EXPECT_TRUE(port.SetPortOpen(false));
    port.SetUnavailablePorts({4});
    EXPECT_FALSE(port.SetPortOpen(true));
    EXPECT_TRUE(port.SetCommPort(3));
    port.SetAttachedPort(2);
    ASSERT_TRUE(port.SetPortOpen(true));
    EXPECT_TRUE(Exchange(port, ReadRequest(5, 9800, 10), 25, 100).isEmpty());  // nobody on COM3
    EXPECT_TRUE(device.Log().isEmpty());
    EXPECT_EQ(port.Sent().size(), 1);
    EXPECT_EQ(port.OpenCount(), 2);
}

// The line's character times in whole microseconds, rounded up: 11 bits (8E1) and 10 bits (7E1)
// at 9600 baud.
constexpr qint64 kChar8E1 = 1146;
constexpr qint64 kChar7E1 = 1042;

// A ten-register read at 9600 8E1: 8 request characters, the 3.5-character silence that ends
// the request, then 25 reply characters, each in the buffer the moment it has arrived.
TEST(SimSerialPort, ReplyArrivesWithTheLineTime) {
    Device device;
    SimSerialPort port(device);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    const LinkClock::Micros start = port.clock.Now();
    port.Output(ReadRequest(5, 9800, 10));
    EXPECT_EQ(port.OutBufferCount(), 8);  // the request is still going out
    EXPECT_EQ(port.InBufferCount(), 0);
    const qint64 firstByte = 8 * kChar8E1 + kChar8E1 * 7 / 2 + kChar8E1;
    QList<qint64> arrivals;
    QByteArray reply;
    while (reply.size() < 25 && port.WaitForInput(1000)) {
        const QByteArray got = port.Input();
        EXPECT_EQ(got.size(), 1);  // one character at a time, however long the reader waits
        reply += got;
        arrivals << port.clock.Now() - start;
    }
    ASSERT_EQ(reply.size(), 25);
    EXPECT_TRUE(CrcOk(reply));
    EXPECT_EQ(port.OutBufferCount(), 0);
    EXPECT_EQ(arrivals.first(), firstByte);
    EXPECT_EQ(arrivals.last(), firstByte + 24 * kChar8E1);
}

// A reader that comes late finds everything that has arrived meanwhile, and no more.
TEST(SimSerialPort, ALateReaderFindsWhatHasArrived) {
    Device device;
    SimSerialPort port(device);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    const LinkClock::Micros start = port.clock.Now();
    port.Output(ReadRequest(5, 9800, 10));
    const qint64 firstByte = 8 * kChar8E1 + kChar8E1 * 7 / 2 + kChar8E1;
    port.clock.Advance(firstByte + 4 * kChar8E1 - 1);
    EXPECT_EQ(port.InBufferCount(), 4);
    port.clock.Advance(1);
    EXPECT_EQ(port.Input().size(), 5);
    EXPECT_EQ(port.clock.Now() - start, firstByte + 4 * kChar8E1);
}

TEST(SimSerialPort, WrongLineSettingsGetNoAnswer) {
    const char* wrong[] = {"19200,e,8,1", "9600,n,8,1", "9600,o,8,1", "9600,e,7,1"};
    for (const char* settings : wrong) {
        SCOPED_TRACE(settings);
        Device device;
        SimSerialPort port(device);
        port.SetInstant(true);
        ASSERT_TRUE(port.SetSettings(QString::fromLatin1(settings)));
        ASSERT_TRUE(port.SetPortOpen(true));
        EXPECT_TRUE(Exchange(port, ReadRequest(5, 9800, 10), 25, 30).isEmpty());
        ASSERT_EQ(device.Log().size(), 1);
        EXPECT_EQ(device.Log()[0].status, RequestStatus::LineMismatch);
    }
    // Two stop bits do not bother a receiver set to one.
    Device device;
    SimSerialPort port(device);
    port.SetInstant(true);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,2")));
    ASSERT_TRUE(port.SetPortOpen(true));
    EXPECT_EQ(Exchange(port, ReadRequest(5, 9800, 10), 25, 30).size(), 25);
}

TEST(SimSerialPort, ClosingLosesWhatIsOnTheLine) {
    Device device;
    SimSerialPort port(device);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    port.Output(ReadRequest(5, 9800, 10));
    ASSERT_TRUE(port.SetPortOpen(false));
    ASSERT_TRUE(port.SetPortOpen(true));
    EXPECT_FALSE(port.WaitForInput(60));
    EXPECT_TRUE(device.Log().isEmpty());
}

TEST(SimSerialPort, WaitForInputBlocksWithoutReply) {
    Device device;
    SimSerialPort port(device);
    port.SetInstant(true);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    const LinkClock::Micros start = port.clock.Now();
    EXPECT_FALSE(port.WaitForInput(40));
    EXPECT_EQ(port.clock.Now() - start, LinkClock::FromMs(40));
}

// A request split over two writes without a pause is one frame; after a pause it is two.
TEST(SimSerialPort, ModbusFramesEndAtSilence) {
    Device device;
    SimSerialPort port(device);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,8,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    const QByteArray request = ReadRequest(5, 9800, 10);
    port.Output(request.left(3));
    port.Output(request.mid(3));
    QByteArray reply;
    for (int i = 0; i < 50 && reply.size() < 25; ++i)
        if (port.WaitForInput(100)) reply += port.Input();
    EXPECT_EQ(reply.size(), 25);
    ASSERT_EQ(device.Log().size(), 1);

    port.Output(request.left(3));
    port.WaitForInput(30);  // far more than 3.5 characters
    port.Output(request.mid(3));
    EXPECT_FALSE(port.WaitForInput(60));
    ASSERT_EQ(device.Log().size(), 3);
    EXPECT_EQ(device.Log()[1].status, RequestStatus::Malformed);
    EXPECT_EQ(device.Log()[2].status, RequestStatus::BadCheck);
}

TEST(SimSerialPort, QvxTimingAt7E1) {
    Device device({.type = 2, .address = 7, .protocol = Protocol::Qvx});
    SimSerialPort port(device);
    ASSERT_TRUE(port.SetSettings(QStringLiteral("9600,e,7,1")));
    ASSERT_TRUE(port.SetPortOpen(true));
    const LinkClock::Micros start = port.clock.Now();
    const QByteArray request = QvxFrame(7, ":IDNM?");
    const QByteArray reply = Exchange(port, request, -1, 500);
    EXPECT_EQ(reply.mid(6, 3), "KEL");
    // The reply follows the request's LF at once.
    EXPECT_EQ(port.clock.Now() - start, (request.size() + reply.size()) * kChar7E1);
}

}  // namespace
}  // namespace varnex::sim::test
