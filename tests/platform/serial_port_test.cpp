/*
 * Checks the serial layer from text to wire: parsing a line-settings string, mapping port numbers
 * to device names, and driving a port over a real pseudo-terminal. The port under test opens the
 * slave by name, while the test plays the far end on the master and reads the resulting line
 * settings through a second slave descriptor. Settings are given before opening or changed while
 * open, and the termios flags show whether they reached the device. Received bytes are awaited in
 * loops with a deadline, because they can arrive in pieces. The last test closes the far end under
 * an open port and expects the port to close itself without waiting out its time-outs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/link_clock.h"
#include "platform/profile_file.h"
#include "platform/serial_port.h"
#include "sim/free_pty.h"

namespace varnex {
namespace {

TEST(ParseLineSettings, ReadsTheSettingsText) {
    struct Case {
        const char* text;
        bool ok;
        LineSettings expected;
    };
    const Case cases[] = {
        {"9600,e,8,1", true, {9600, 'e', 8, 1}},
        {"9600,e,7,1", true, {9600, 'e', 7, 1}},
        {"19200,N,8,2", true, {19200, 'n', 8, 2}},
        {"115200,o,8,1", true, {115200, 'o', 8, 1}},
        {" 9600, e ,7,1", true, {9600, 'e', 7, 1}},
        {"9600", false, {}},         // no frame part (FrameFormat still empty)
        {"e,7,1", false, {}},        // no baud rate
        {"0,e,8,1", false, {}},
        {"-9600,e,8,1", false, {}},
        {"9600,x,8,1", false, {}},
        {"9600,e,9,1", false, {}},
        {"9600,e,4,1", false, {}},
        {"9600,e,8,3", false, {}},
        {"9600,e,8,1.5", false, {}},
        {"9600,e,8,1,", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineSettings s;
        // The value 1 serves as a marker: no accepted case has that baud rate, so finding it after
        // a refused text shows that the parser left the caller's struct alone.
        s.baud = 1;
        ASSERT_EQ(ParseLineSettings(QString::fromLatin1(c.text), &s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.baud, 1);  // untouched
            continue;
        }
        EXPECT_EQ(s.baud, c.expected.baud);
        EXPECT_EQ(s.parity, c.expected.parity);
        EXPECT_EQ(s.dataBits, c.expected.dataBits);
        EXPECT_EQ(s.stopBits, c.expected.stopBits);
    }
}

// Without an entry, COM n becomes /dev/ttyS(n-1): 1 gives ttyS0, 16 gives ttyS15. A non-empty COMn
// value in the PORTS section replaces that default, and number 0 yields an empty name.
TEST(PortDeviceName, MapsComNumbersThroughThePortsSection) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Varnex_Monitor.ini");
    EXPECT_EQ(PortDeviceName(1, ini), "/dev/ttyS0");  // no file
    EXPECT_EQ(PortDeviceName(16, QString()), "/dev/ttyS15");
    ASSERT_TRUE(ProfileFile::WriteString(ini, "PORTS", "COM3", "/dev/ttyUSB0"));
    ASSERT_TRUE(ProfileFile::WriteString(ini, "ports", "com4", ""));
    EXPECT_EQ(PortDeviceName(3, ini), "/dev/ttyUSB0");
    EXPECT_EQ(PortDeviceName(4, ini), "/dev/ttyS3");  // empty value: the default
    EXPECT_EQ(PortDeviceName(5, ini), "/dev/ttyS4");
    EXPECT_EQ(PortDeviceName(0, ini), "");
}

// A pseudo-terminal pair: the port under test opens the slave by name, the test talks on the
// master and looks at the line settings through its own descriptor of the slave.
class PtyPair {
public:
    PtyPair() {
        // The master is non-blocking so that a read in Receive cannot hang. The slave descriptor
        // stays open for the life of the pair, so the line survives the port closing its own
        // descriptor; without it, Linux would report a hang-up on the master.
        if (sim::OpenUnlockedPty(&master_, &slave_, &name_))
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool ok() const { return master_ >= 0; }
    // The far end goes away, as when an adapter is pulled out.
    void CloseMaster() {
        // Both descriptors must go, and setting them to -1 keeps the destructor from closing
        // numbers that may since belong to something else. Call it only on a pair that opened.
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
    }
    const QString& name() const { return name_; }

    termios Termios() const {
        // If tcgetattr fails, the caller gets an all-zero struct, since the result isn't checked.
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    void SetTermios(const termios& t) const { tcsetattr(slave_, TCSANOW, &t); }
    void Send(const QByteArray& data) const {
        // A short write counts as a failure. The ASSERT leaves only this method, so the calling
        // test runs on after it.
        ASSERT_EQ(write(master_, data.constData(), static_cast<size_t>(data.size())), data.size());
    }
    // Reads from the master until `count` bytes came or a second passed.
    QByteArray Receive(int count) const {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Polling in 50 ms slices lets the one-second limit be checked even when nothing arrives.
        // On a time-out the result is shorter than asked; it can also be longer, because one read
        // takes up to 256 bytes.
        while (out.size() < count && t.elapsed() < 1000) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<int>(n));
        }
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString name_;
};

// Whether this kernel lets a pty hold 7 data bits with parity (Linux does not).
bool PtyHoldsParityAndDataBits() {
    // Sets 7 data bits with parity on a throwaway pair and reads them back. The read-back is what
    // counts, because tcsetattr reports success when it could apply just some of the requested
    // changes.
    PtyPair probe;
    termios t = probe.Termios();
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB;
    probe.SetTermios(t);
    const termios back = probe.Termios();
    return (back.c_cflag & CSIZE) == CS7 && (back.c_cflag & PARENB) != 0;
}

std::unique_ptr<SerialPort> PortOn(const QString& device) {
    // The port number is ignored: whatever CommPort says, opening leads to the given device.
    return MakeQtSerialPort([device](int) { return device; });
}

// A settings text with the termios flags it should produce: the CSIZE value, then whether PARENB,
// PARODD and CSTOPB are set.
struct LineCase {
    const char* settings;
    tcflag_t size;
    bool parity;
    bool odd;
    bool twoStop;
};
// Short names in test listings (ctest shows the parameter beside the test name).
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.settings; }


class QtSerialPortLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(QtSerialPortLine, OpensAPseudoTerminalAndMovesBytesBothWays) {
    const LineCase& c = GetParam();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto port = PortOn(pty.name());
    // Set while the port is still closed, so the flags checked below show that opening applies the
    // stored settings.
    ASSERT_TRUE(port->SetSettings(QString::fromLatin1(c.settings)));
    EXPECT_EQ(port->Settings(), QString::fromLatin1(c.settings));
    port->SetInputLen(0);
    ASSERT_TRUE(port->SetPortOpen(true));
    EXPECT_TRUE(port->PortOpen());

    const termios t = pty.Termios();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
    if (PtyHoldsParityAndDataBits()) {
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    } else {
        // Linux keeps ptys at 8 bits without parity; the port still opens there.
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    }
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);  // no handshake
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

    // Port to peer: every byte value, unchanged.
    QByteArray frame;
    // A 7-bit line can't carry the high bit, so that case sends 128 bytes and the 8-bit cases 256.
    // The range includes line feed, carriage return and the XON/XOFF codes, so any translation or
    // flow control would show as a difference.
    for (int b = 0; b < 128; ++b) frame.append(static_cast<char>(b));
    if (c.size == CS8)
        for (int b = 128; b < 256; ++b) frame.append(static_cast<char>(b));
    port->Output(frame);
    EXPECT_EQ(port->OutBufferCount(), 0);
    EXPECT_EQ(pty.Receive(static_cast<int>(frame.size())), frame);

    // Peer to port, read without any event loop.
    EXPECT_EQ(port->InBufferCount(), 0);
    EXPECT_FALSE(port->WaitForInput(20));
    // The explicit length is needed because the fourth byte is zero; without it the array would
    // end after three bytes. The closing CR LF shows whether input is translated.
    pty.Send(QByteArray("\x05\x03\x02\x00\x2A\r\n", 7));
    ASSERT_TRUE(port->WaitForInput(1000));
    // WaitForInput may return once part of the frame is there, so the count is checked again until
    // all 7 bytes are in or a second has passed.
    QElapsedTimer wait;
    wait.start();
    while (port->InBufferCount() < 7 && wait.elapsed() < 1000) port->WaitForInput(50);
    EXPECT_EQ(port->InBufferCount(), 7);
    EXPECT_EQ(port->Input(), QByteArray("\x05\x03\x02\x00\x2A\r\n", 7));
    EXPECT_EQ(port->InBufferCount(), 0);
    EXPECT_EQ(port->Input(), QByteArray());

    ASSERT_TRUE(port->SetPortOpen(false));
    EXPECT_FALSE(port->PortOpen());
    EXPECT_TRUE(port->SetPortOpen(false));  // closing a closed port succeeds
}

INSTANTIATE_TEST_SUITE_P(Frames, QtSerialPortLine,
                         ::testing::Values(LineCase{"9600,e,8,1", CS8, true, false, false},
                                           LineCase{"9600,e,7,1", CS7, true, false, false},
                                           LineCase{"9600,o,8,2", CS8, true, true, true},
                                           LineCase{"9600,n,8,1", CS8, false, false, false}));

TEST(QtSerialPort, SettingsChangeOnAnOpenPortAndBadTextsKeepTheOld) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto port = PortOn(pty.name());
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    EXPECT_FALSE(port->SetSettings("9600"));
    EXPECT_FALSE(port->SetSettings("9600,q,8,1"));
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    ASSERT_TRUE(port->SetPortOpen(true));
    // The port is open here, so the new speed must reach the device at once, without a reopen.
    ASSERT_TRUE(port->SetSettings("19200,e,7,1"));
    const termios t = pty.Termios();
    EXPECT_EQ(cfgetospeed(&t), B19200);
    if (PtyHoldsParityAndDataBits()) {
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    }
    EXPECT_FALSE(port->SetSettings(",e,7,1"));
    EXPECT_EQ(port->Settings(), "19200,e,7,1");
}

TEST(QtSerialPort, CommPortIsKeptAndCannotChangeWhileOpen) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Records each number the port asks a device name for. Exactly one entry, 7, after opening
    // means that choosing the port number looks nothing up; the name is fetched on opening.
    QList<int> asked;
    auto port = MakeQtSerialPort([&](int n) {
        asked.append(n);
        return pty.name();
    });
    EXPECT_EQ(port->CommPort(), 1);
    // 0 and 17 lie just outside the accepted range; both are refused and the port number stays
    // usable.
    EXPECT_FALSE(port->SetCommPort(0));
    EXPECT_FALSE(port->SetCommPort(17));
    ASSERT_TRUE(port->SetCommPort(7));
    ASSERT_TRUE(port->SetPortOpen(true));
    EXPECT_EQ(asked, QList<int>{7});
    EXPECT_FALSE(port->SetCommPort(3));
    EXPECT_EQ(port->CommPort(), 7);
    EXPECT_FALSE(port->SetPortOpen(true));  // already open
    EXPECT_TRUE(port->PortOpen());
}

TEST(QtSerialPort, MissingOrBusyDevicesDoNotOpen) {
    QTemporaryDir dir;
    auto missing = PortOn(dir.filePath("ttyNone"));
    EXPECT_FALSE(missing->SetPortOpen(true));
    EXPECT_FALSE(missing->PortOpen());
    // Closed: every call is harmless.
    missing->Output("x");
    EXPECT_EQ(missing->Input(), QByteArray());
    EXPECT_EQ(missing->InBufferCount(), 0);
    EXPECT_EQ(missing->OutBufferCount(), 0);
    EXPECT_FALSE(missing->WaitForInput(10));

    auto unnamed = PortOn(QString());
    EXPECT_FALSE(unnamed->SetPortOpen(true));

    // A plain file is no serial line.
    const QString file = dir.filePath("plain");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(PortOn(file)->SetPortOpen(true));

    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto first = PortOn(pty.name());
    ASSERT_TRUE(first->SetPortOpen(true));
    // Two port objects on one device: the second is refused while the first holds it, and succeeds
    // once the first has closed.
    auto second = PortOn(pty.name());
    EXPECT_FALSE(second->SetPortOpen(true));
    EXPECT_TRUE(first->SetPortOpen(false));
    EXPECT_TRUE(second->SetPortOpen(true));  // free again
}

TEST(QtSerialPort, InputLenLimitsOneRead) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto port = PortOn(pty.name());
    ASSERT_TRUE(port->SetPortOpen(true));
    // The limit caps a single Input call and loses nothing: of "abcde" the first call returns
    // "ab", and after the limit is lifted with 0 the next returns "cde".
    port->SetInputLen(2);
    pty.Send("abcde");
    QElapsedTimer wait;
    wait.start();
    while (port->InBufferCount() < 5 && wait.elapsed() < 1000) port->WaitForInput(50);
    EXPECT_EQ(port->Input(), "ab");
    port->SetInputLen(0);
    EXPECT_EQ(port->Input(), "cde");
}

TEST(QtSerialPort, OpeningDiscardsWhatCameBefore) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto port = PortOn(pty.name());
    ASSERT_TRUE(port->SetPortOpen(true));
    pty.Send("old");
    // Makes sure the old bytes have reached the port before it closes; otherwise they could arrive
    // after the reopening and the check would depend on timing.
    ASSERT_TRUE(port->WaitForInput(1000));
    ASSERT_TRUE(port->SetPortOpen(false));
    ASSERT_TRUE(port->SetPortOpen(true));
    EXPECT_EQ(port->InBufferCount(), 0);
}

TEST(QtSerialPort, InputWakesTheEventPump) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto port = PortOn(pty.name());
    ASSERT_TRUE(port->SetPortOpen(true));
    LinkClock& clock = port->Clock();
    // The byte is sent from inside the event pump, while the loop below is already waiting. The 20
    // ms timer may itself end a wait, hence the loop.
    QTimer::singleShot(20, [&] { pty.Send("x"); });
    // Only the byte can end these waits before their 10 s.
    const LinkClock::Micros start = clock.Now();
    while (port->InBufferCount() == 0 && clock.Now() - start < 10000000)
        clock.WaitForEvents(start + 10000000);
    EXPECT_EQ(port->Input(), "x");
    // Half of the 10 s bound: a pump that woke only at its deadline would fail here.
    EXPECT_LT(clock.Now() - start, 5000000);
}

TEST(QtSerialPort, ALostLineClosesThePort) {
    // Different ways for a port to notice the loss, each run on a fresh pair because the port ends
    // up closed.
    const std::function<void(SerialPort&)> uses[] = {
        [](SerialPort& p) { EXPECT_FALSE(p.WaitForInput(10000)); },
        [](SerialPort& p) { EXPECT_EQ(p.InBufferCount(), 0); },
        [](SerialPort& p) {
            p.Output("abc");
            p.OutBufferCount();
        },
        [](SerialPort&) {
            // Waiting in the event pump alone: the port's notifier must not keep it busy.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(100);
            int wakes = 0;
            // A descriptor that has hung up stays ready, so a notifier left enabled would end each
            // wait immediately. An idle 100 ms takes few wakes, far below 1000; the cap of 100000
            // bounds the loop if it does spin.
            while (timer.isActive() && wakes < 100000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                ++wakes;
            }
            EXPECT_LT(wakes, 1000);
        },
    };
    for (const auto& use : uses) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        auto port = PortOn(pty.name());
        ASSERT_TRUE(port->SetPortOpen(true));
        pty.CloseMaster();
        QElapsedTimer wall;
        wall.start();
        use(*port);
        EXPECT_LT(wall.elapsed(), 5000);  // nothing waits out its time on a dead line
        EXPECT_FALSE(port->PortOpen());
    }
}

}  // namespace
}  // namespace varnex
