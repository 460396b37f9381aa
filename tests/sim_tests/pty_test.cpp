// varnex-sim on its pseudo-terminal, driven from outside: libmodbus as an independent Modbus
// master, and plain termios for QVX, line timing, settings and faults.

#include <gtest/gtest.h>
#include <modbus.h>

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_port.h"
#include "sim/sim_codec.h"
#include "sim/sim_process.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim::test {
namespace {

// A raw serial port on the pty's slave side.
class RawPort {
public:
    // Opens the port without waiting and without making it the controlling terminal. A pty moves
    // bytes whatever speed and parity are set, so the mismatch tests rely on the simulator
    // comparing these settings with its own. If opening fails, fd_ stays -1 and ok() reports it.
    RawPort(const QString& path, speed_t speed, char parity, int dataBits = 8) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speed);
        // The size bits must be cleared before CS7 is set: on Linux CS8 has both size bits on, so
        // adding CS7 to it would still mean 8 data bits.
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        tio.c_cflag |= (dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
        if (parity != 'n') tio.c_cflag |= PARENB;
        // Odd parity needs PARENB as well as PARODD, and the line before has already set it for
        // 'o'.
        if (parity == 'o') tio.c_cflag |= PARODD;
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::tcflush(fd_, TCIOFLUSH);
    }
    ~RawPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // Sends `request`, then reads until `expected` bytes (QVX: CR LF when -1) or `timeoutMs`.
    QByteArray Exchange(const QByteArray& request, int expected, int timeoutMs = 400) {
        [[maybe_unused]] const ssize_t w = ::write(fd_, request.constData(), static_cast<size_t>(request.size()));
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            // Nothing to read leads back to the loop condition, where the deadline ends the
            // exchange. A silent device therefore costs the full timeout and gives an empty array.
            if (::poll(&p, 1, static_cast<int>(timeoutMs - clock.elapsed())) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) reply.append(buffer, static_cast<int>(n));
            // A reply shorter than expected never gets here, so it is returned as it stands once
            // the time is up; the fault tests use this to see cut replies.
            if (expected >= 0 && reply.size() >= expected) break;
            if (expected < 0 && reply.endsWith("\r\n")) break;
        }
        return reply;
    }

private:
    int fd_ = -1;
};

class PtySim : public ::testing::Test {
protected:
    void Start(const QStringList& arguments) {
        ASSERT_TRUE(sim.Start(arguments)) << sim.Error().toStdString();
        ASSERT_TRUE(sim.PtyPath().startsWith(QLatin1String("/dev/"))) << sim.PtyPath().toStdString();
    }
    SimProcess sim;
};

TEST_F(PtySim, LibmodbusMasterReadsAndWrites) {
    // Speed and parity must agree with those passed to modbus_new_rtu below, or the simulator
    // treats the request as a line mismatch.
    Start({"--type", "1", "--address", "5", "--protocol", "modbus", "--baud", "19200", "--parity", "e"});
    modbus_t* ctx = modbus_new_rtu(sim.PtyPath().toLocal8Bit().constData(), 19200, 'E', 8, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_set_slave(ctx, 5), 0);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    modbus_set_response_timeout(ctx, 1, 0);

    uint16_t regs[10] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 9800, 10, regs), 10) << modbus_strerror(errno);
    QByteArray identity;
    // Registers carry the high byte first, so ten of them unpack to 20 characters in reading
    // order.
    for (uint16_t r : regs) identity.append(static_cast<char>(r >> 8)).append(static_cast<char>(r & 0xFF));
    // The name has 12 characters and 8 zero bytes fill the field. The explicit length keeps those
    // zeros, which a plain C string would drop.
    EXPECT_EQ(identity, QByteArray("Dorvan-T8X-1\0\0\0\0\0\0\0\0", 20));

    uint16_t record[4] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 1000, 4, record), 4);
    // The first two registers hold the float with its high word first; status and description
    // follow as the third and fourth.
    const float resistance = modbus_get_float_abcd(record);
    EXPECT_GT(resistance, 1.0e6f);
    EXPECT_LT(resistance, 1.3e6f);
    EXPECT_EQ(record[2], 2);   // kOhm, no alarm
    EXPECT_EQ(record[3], 71);  // "Isolationsfehler Re"

    const uint16_t value = 321;
    // Written with function code 16 although it is a single register, because the device refuses
    // function code 6, as checked further down.
    ASSERT_EQ(modbus_write_registers(ctx, 3005, 1, &value), 1) << modbus_strerror(errno);
    uint16_t back = 0;
    ASSERT_EQ(modbus_read_registers(ctx, 3005, 1, &back), 1);
    EXPECT_EQ(back, 321);

    EXPECT_EQ(modbus_read_registers(ctx, 3029, 1, &back), -1);  // type 1 has no pulse period
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_register(ctx, 3005, 5), -1);        // function code 6
    EXPECT_EQ(errno, EMBXILFUN);

    modbus_close(ctx);
    modbus_free(ctx);
    // Six requests have been sent by now, counting the two that were refused: four reads, one
    // multiple write and one single write.
    EXPECT_GE(sim.LogLines().size(), 6);
    EXPECT_TRUE(sim.LogLines().value(0).contains(QLatin1String("slave 5 FC3 reg 9800 count 10")))
        << sim.LogLines().value(0).toStdString();
}

TEST_F(PtySim, TenRegisterReadTakesItsLineTime) {
    Start({"--type", "2", "--address", "7"});
    RawPort port(sim.PtyPath(), B9600, 'e');
    ASSERT_TRUE(port.ok());
    QElapsedTimer clock;
    clock.start();
    // 25 bytes are address, function code and byte count, then 20 data bytes and 2 CRC bytes.
    const QByteArray reply = port.Exchange(ReadRequest(7, 9800, 10), 25);
    const qint64 micros = clock.nsecsElapsed() / 1000;
    ASSERT_EQ(reply.size(), 25);
    EXPECT_TRUE(CrcOk(reply));
    EXPECT_EQ(reply.mid(3, 12), "Keltis-T8X-1");
    // 8E1 takes 11 bits a character with start, parity and stop, so the bound is 25 * 11 / 9600 s,
    // or 28645 whole microseconds. Only a lower limit is checked, so a busy machine cannot fail
    // it.
    EXPECT_GE(micros, 25 * 11 * 1000000LL / 9600);  // 28.6 ms of reply characters alone
}

TEST_F(PtySim, DifferentBaudOrOddParityGetsNoAnswer) {
    Start({"--type", "1", "--address", "5", "--baud", "9600", "--parity", "e"});
    {
        // The inner scope closes this port before the next one is opened with other settings, so
        // the simulator sees one configuration at a time.
        RawPort port(sim.PtyPath(), B19200, 'e');
        EXPECT_TRUE(port.Exchange(ReadRequest(5, 9800, 10), 25, 150).isEmpty());
    }
    {
        RawPort port(sim.PtyPath(), B9600, 'o');
        EXPECT_TRUE(port.Exchange(ReadRequest(5, 9800, 10), 25, 150).isEmpty());
    }
    // Closing and reopening the port does not disturb the simulator.
    RawPort port(sim.PtyPath(), B9600, 'e');
    EXPECT_EQ(port.Exchange(ReadRequest(5, 9800, 10), 25).size(), 25);
    const QStringList log = sim.LogLines();
    ASSERT_EQ(log.size(), 3);
    // The log lists requests in the order they came, refused ones included, which is why a request
    // without an answer can still be told from one that never arrived.
    EXPECT_TRUE(log[0].endsWith(QLatin1String("[line mismatch]"))) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(QLatin1String("[line mismatch]")));
    EXPECT_TRUE(log[2].endsWith(QLatin1String("[answered]")));
}

TEST_F(PtySim, QvxWorkedFrameAndWrongCheck) {
    Start({"--type", "9", "--address", "2", "--protocol", "qvx"});
    RawPort port(sim.PtyPath(), B9600, 'e', 7);
    ASSERT_TRUE(port.ok());
    // The frame is written out with its check characters instead of built by QvxFrame, so a
    // mistake shared by the helper and the simulator would show.
    const QByteArray reply = port.Exchange(":;002:IDNM?&dZt\r\n", -1);
    ASSERT_TRUE(reply.endsWith("\r\n")) << reply.constData();
    EXPECT_EQ(reply.left(9), "!;002:POR");
    EXPECT_TRUE(QvxSumOk(reply.left(reply.size() - 2)));
    EXPECT_EQ(port.Exchange(QvxFrame(2, ":IDNV?"), -1).mid(6, 3), "VIK");
    // "s" is one code below the right "t", so the sum is off by one and the frame is dropped.
    EXPECT_TRUE(port.Exchange(":;002:IDNM?&dZs\r\n", -1, 150).isEmpty());
    // The address digit is one higher and the last check character one lower, so the sum is right
    // again. Only the address can be the reason for the silence.
    EXPECT_TRUE(port.Exchange(":;003:IDNM?&dZs\r\n", -1, 150).isEmpty());
}

TEST_F(PtySim, FaultsFromTheCommandLineAndStdin) {
    // The first fault is used up by one request, while the second stays but touches register 3013
    // alone.
    Start({"--address", "5", "--fault", "short,times=1", "--fault", "exception,reg=3013,code=6"});
    RawPort port(sim.PtyPath(), B9600, 'e');
    const QByteArray good = WithCrc(Hex("05030200 00"));
    // The full reply has 7 bytes, so the cut one lacks only the last CRC byte, and Exchange waits
    // out its 200 ms for it.
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3018, 1), 7, 200), WithCrc(Hex("05030200 02")).left(6));
    // An exception reply has the function code with its top bit set, 0x83 for a read, then code 6
    // and the CRC: 5 bytes in all.
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3013, 1), 7, 200), WithCrc(Hex("058306")));
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3014, 1), 7, 200), WithCrc(Hex("05030200 01")));
    // Without this the exception on 3013 would still apply to the reads of that register below.
    ASSERT_TRUE(sim.Command(QStringLiteral("nofaults")));
    ASSERT_TRUE(sim.Command(QStringLiteral("fault garbage,hex=0102,times=1")));
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3013, 1), 7, 200), Hex("0102"));
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3013, 1), 7, 200), good);
    ASSERT_TRUE(sim.Command(QStringLiteral("fault slow,ms=300,times=1")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(port.Exchange(ReadRequest(5, 3013, 1), 7, 1000), good);
    // The clock started before the request, so the delay is inside the measured time; the 1000 ms
    // timeout leaves room for it.
    EXPECT_GE(clock.elapsed(), 300);
}

TEST_F(PtySim, EndsOnSigtermAndAtEndOfStdin) {
    Start({});
    EXPECT_EQ(sim.Stop(), 0);
    SimProcess second;
    ASSERT_TRUE(second.Start({QStringLiteral("--protocol"), QStringLiteral("qvx")}));
    // Closing the write channel gives the simulator end of input on stdin, which must end it with
    // code 0 and no signal.
    second.process().closeWriteChannel();
    EXPECT_TRUE(second.process().waitForFinished(2000));
    EXPECT_EQ(second.process().exitCode(), 0);
}

TEST(SimCommandLine, BadArgumentsExitWithAMessage) {
    // The path of the program under test comes from the environment, and the test fails at once
    // when it is not set.
    const QString binary = qEnvironmentVariable("VARNEX_SIM");
    ASSERT_FALSE(binary.isEmpty());
    struct Case {
        QStringList args;
        QByteArray message;
    };
    // Among these, QVX with 19200 baud has two options that are valid alone and refused only
    // together.
    const Case cases[] = {
        {{"--type", "0"}, "type must be 1..10"},
        {{"--protocol", "can"}, "--protocol must be modbus or qvx"},
        {{"--baud", "300"}, "baud must be one of"},
        {{"--parity", "x"}, "parity must be n, e or o"},
        {{"--protocol", "qvx", "--baud", "19200"}, "QVX always runs at 9600 baud"},
        {{"--fault", "boom"}, "unknown fault kind"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(binary, c.args);
        ASSERT_TRUE(p.waitForFinished(3000));
        EXPECT_EQ(p.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains(c.message)) << c.args.join(' ').toStdString();
        // Usage errors go to stderr alone, whereas --help below writes to stdout and exits with 0.
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
    QProcess help;
    help.start(binary, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(3000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    for (const char* word : {"--type", "--address", "--protocol", "--baud", "--parity", "--fault", "noreply", "garbage"})
        EXPECT_TRUE(text.contains(word)) << word;
}

}  // namespace
}  // namespace varnex::sim::test

namespace varnex::sim::test {
namespace {

// The program's own serial backend against the simulator: open, exchange, close, reopen.
TEST_F(PtySim, QtSerialPortExchangesAcrossReopen) {
    Start({"--type", "4", "--address", "9", "--baud", "38400", "--parity", "o"});
    const QString path = sim.PtyPath();
    // The resolver ignores the port number and returns the pty's path, so the backend opens the
    // simulator and no real device. The path is captured by copy.
    std::unique_ptr<SerialPort> port = MakeQtSerialPort([path](int) { return path; });
    auto exchange = [&](const QByteArray& request, int expected) {
        // Reads away anything left from an earlier exchange, so it cannot be counted as part of
        // this reply.
        port->Input();
        port->Output(request);
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        // Waits in slices of 50 ms up to 300 ms in total, so a silent device yields an empty reply
        // instead of blocking.
        while (reply.size() < expected && clock.elapsed() < 300)
            if (port->WaitForInput(50)) reply += port->Input();
        return reply;
    };
    ASSERT_TRUE(port->SetSettings(QStringLiteral("38400,o,8,1")));
    // The same port object is opened and closed three times; the settings were given once before
    // the first opening and must hold for the later ones.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(port->SetPortOpen(true));
        const QByteArray reply = exchange(ReadRequest(9, 9800, 10), 25);
        EXPECT_EQ(reply.mid(3, 11), "Galdon-T8-1");
        EXPECT_TRUE(port->SetPortOpen(false));
    }
    // Even parity against the simulator's odd, changed while the port is closed.
    ASSERT_TRUE(port->SetSettings(QStringLiteral("38400,e,8,1")));
    ASSERT_TRUE(port->SetPortOpen(true));
    EXPECT_TRUE(exchange(ReadRequest(9, 9800, 10), 25).isEmpty());
    port->SetPortOpen(false);
}

}  // namespace
}  // namespace varnex::sim::test
