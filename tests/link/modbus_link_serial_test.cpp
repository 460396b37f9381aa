// The Modbus link over real serial lines: QtSerialPort on pseudo-terminals, answered by a
// scripted peer on the master side, and by libmodbus as an independent RTU server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "link/modbus_link.h"
#include "platform/serial_port.h"
#include "sim/free_pty.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::LinkFixture;
using test::MsgBoxRecorder;
using test::RecordedBox;

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }
// Appends the two check bytes in wire order: 0103020005 becomes 01030200057847.
QByteArray WithCrc(const QByteArray& frame) { return frame + MbLinkCrc16(frame); }

// A pseudo-terminal in raw mode. The test keeps its own descriptor of the slave, so the master
// never sees a hang-up while the link closes and reopens the port.
class Pty {
public:
    // Raw mode turns off echo, line editing and the translation of control characters. Without it
    // the terminal layer could change or swallow frame bytes such as 0A, 0D or 11. Nothing is
    // reported from here; the fixtures check ok() before a test body runs.
    Pty() {
        termios raw{};
        cfmakeraw(&raw);
        sim::OpenUnlockedPty(&master_, &slave_, &name_, &raw);
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    // Each object closes its own descriptors, so a copy would close them a second time.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    const QString& name() const { return name_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString name_;
};

// write() may take only part of the data, so the loop goes on from the first byte not yet written.
// An interrupted call or a full buffer is tried again; on another error the rest is dropped
// without a report, and the test then sees a missing reply.
void WriteAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno != EINTR && errno != EAGAIN) return;
        if (n > 0) done += n;
    }
}

// Length of the request at the front of `buffer` (function code 3 or 16); 0 while incomplete.
qsizetype RequestLength(const QByteArray& buffer) {
    if (buffer.size() < 2) return 0;
    // char may be signed, so the code goes through quint8 before it is compared or used as a
    // number.
    const quint8 fc = static_cast<quint8>(buffer[1]);
    // A read request has a fixed size: address, function code, two bytes each for start and count,
    // and two CRC bytes.
    if (fc == 3) return buffer.size() >= 8 ? 8 : 0;
    if (fc == 16) {
        if (buffer.size() < 7) return 0;
        // Seven bytes up to and including the byte count, then the data, then two CRC bytes. For
        // 03100BC70001020005D544 the count is 2, so the length is 11.
        const qsizetype length = 9 + static_cast<quint8>(buffer[6]);
        return buffer.size() >= length ? length : 0;
    }
    return buffer.size();  // unknown: take it as one frame
}

// Plays the device on the master side: records each request and writes the pieces the script
// returns for it, a short pause between pieces.
class ScriptedPeer {
public:
    using Script = std::function<QList<QByteArray>(const QByteArray& request)>;

    // The thread starts in the constructor body, when all members it uses are ready. The
    // descriptor is only borrowed: the Pty must outlive the peer, which holds in the tests because
    // the peer is a local and the Pty a fixture member.
    ScriptedPeer(int master, Script script) : master_(master), script_(std::move(script)) {
        thread_ = std::thread([this] { Run(); });
    }
    // The join must come before the members go away, as Run() uses them until it returns.
    ~ScriptedPeer() {
        stop_ = true;
        thread_.join();
    }
    QList<QByteArray> requests() {
        // The list is copied under the lock because Run() may be appending to it on its own
        // thread.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        QByteArray buffer;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The 20 ms limit lets the loop look at stop_ even when nothing arrives.
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            char chunk[512];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) continue;
            buffer.append(chunk, static_cast<qsizetype>(n));
            // One read may bring part of a request or several at once. Complete ones are taken off
            // the front, and an incomplete rest stays for the next read.
            while (const qsizetype length = RequestLength(buffer)) {
                const QByteArray request = buffer.left(length);
                buffer.remove(0, length);
                {
                    // The request is recorded before its reply is written, so a test that has
                    // received the reply finds the request in the list. The lock ends here, so
                    // requests() is not held up by the script or the pauses.
                    std::lock_guard lock(mutex_);
                    requests_.append(request);
                }
                const QList<QByteArray> pieces = script_(request);
                for (qsizetype i = 0; i < pieces.size(); ++i) {
                    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    WriteAll(master_, pieces[i]);
                }
            }
        }
    }

    int master_;
    Script script_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    QList<QByteArray> requests_;
    std::thread thread_;
};

// The box expected from a failed MbLinkOpenPort, whether the device is missing, the settings are
// unusable or the port is already open.
const RecordedBox PortMissingBox{QStringLiteral("Schnittstelle nicht vorhanden"), ButtonsOkCancel,
                                 QStringLiteral("Fehler")};

// The production port on COM1 = the pty; every other COM number names no device.
class SerialLinkTest : public ::testing::Test {
protected:
    SerialLinkTest()
        : port(MakeQtSerialPort([this](int n) {
              return n == 1 ? pty.name() : QStringLiteral("/dev/varnex-no-such-port%1").arg(n);
          })),
          fx(*port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 19200;
        fx.state.FrameFormat = QStringLiteral(",e,8,1");
    }
    // Checked here and not in the constructor, because a fatal ASSERT works only in a function
    // returning void.
    void SetUp() override { ASSERT_TRUE(pty.ok()); }

    // Turns each terminal entry into one string with its colour in front, so a test can compare
    // order, direction and text in one step. Anything that is not pure red counts as black.
    QStringList LogTexts() const {
        QStringList out;
        for (const auto& e : fx.terminal.entries)
            out.append((e.colour == QColor(255, 0, 0) ? "red " : "black ") + e.text);
        return out;
    }

    // The order of these members matters: the port's lambda asks pty for its name, and fx is built
    // on *port. Destruction runs the other way round, so the port goes before the terminal it
    // uses.
    Pty pty;
    std::unique_ptr<SerialPort> port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

QList<QByteArray> DeviceScript(const QByteArray& request) {
    // Address 32 (20 hex), two registers from 1000 (03E8); the reply carries the values 10 and 11.
    // The whole frame is compared, so a request with a wrong CRC gets no answer.
    if (request == Hex("200303E8000242CA")) return {WithCrc(Hex("200304000A000B"))};
    // Write: echo address, function, register and quantity.
    if (static_cast<quint8>(request[1]) == 16) return {WithCrc(request.left(6))};
    return {};
}

TEST_F(SerialLinkTest, ReadAndWriteThroughThePseudoTerminal) {
    ScriptedPeer peer(pty.master(), DeviceScript);
    MbLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());
    EXPECT_EQ(port->Settings(), "19200,e,8,1");

    // The result is the whole reply frame, address and CRC included, not just the register data.
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 32, 1000, 2), Hex("200304000A000BAAF4"));
    EXPECT_EQ(MbLinkWriteMultipleRegisters(fx.link, 3, 3015, 1, 2, Hex("0005")),
              Hex("03100BC70001B3F2"));
    MbLinkClosePort(fx.link);
    EXPECT_FALSE(port->PortOpen());

    EXPECT_EQ(peer.requests(),
              (QList<QByteArray>{Hex("200303E8000242CA"), Hex("03100BC7000102" "0005D544")}));
    EXPECT_EQ(LogTexts(), (QStringList{"black 200303E8000242CA\r\n", "red 200304000A000BAAF4\r\n",
                                       "black 03100BC70001020005D544\r\n",
                                       "red 03100BC70001B3F2\r\n"}));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SerialLinkTest, ReplyArrivingInPiecesIsAssembled) {
    const QByteArray reply = WithCrc(Hex("0103020005"));
    // The pieces have 2, 3 and 2 bytes. After the second one five bytes are there, as many as a
    // complete exception reply has, and the link must still wait for the rest.
    ScriptedPeer peer(pty.master(), [&](const QByteArray&) {
        return QList<QByteArray>{reply.left(2), reply.mid(2, 3), reply.mid(5)};
    });
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), reply);
    EXPECT_EQ(LogTexts(), (QStringList{"black 010300000001840A\r\n", "red 01030200057847\r\n"}));
}

TEST_F(SerialLinkTest, StaleBytesOnTheLineAreDiscarded) {
    ScriptedPeer peer(pty.master(), [](const QByteArray&) {
        return QList<QByteArray>{Hex("01030200057847")};
    });
    MbLinkOpenPort(fx.link);
    // Written to the master by the test itself, so the bytes go to the port's side and the peer
    // does not take them for a request.
    WriteAll(pty.master(), Hex("DEADBEEF"));
    // Let the bytes reach the port's side of the line before the exchange starts.
    QElapsedTimer settle;
    settle.start();
    while (port->InBufferCount() < 4 && settle.elapsed() < 1000) port->WaitForInput(50);
    // Without the four bytes already waiting, the read below would pass without having had
    // anything to discard.
    ASSERT_EQ(port->InBufferCount(), 4);
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), Hex("01030200057847"));
}

TEST_F(SerialLinkTest, SilentDeviceAndExceptionReply) {
    ScriptedPeer peer(pty.master(), [](const QByteArray& request) {
        // Address 2 gets an exception frame: 83 is function code 3 plus 128, and the 02 behind it
        // becomes "EXCEP_2". Any other address gets silence.
        if (static_cast<quint8>(request[0]) == 2) return QList<QByteArray>{Hex("02830230F1")};
        return QList<QByteArray>{};
    });
    MbLinkOpenPort(fx.link);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), "CRC_TIMEOUT");
    // Only a lower bound, since this runs on real time and a busy machine may take longer.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 2, 3013, 1), "EXCEP_2");
    EXPECT_EQ(LogTexts(), (QStringList{"black 010300000001840A\r\n", "red \r\n",
                                       "black 02030BC500019620\r\n", "red 02830230F1\r\n"}));
}

TEST_F(SerialLinkTest, OpenFailuresAndProbe) {
    EXPECT_TRUE(MbLinkPortExists(fx.link, 1));
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(MbLinkPortExists(fx.link, 2));
    // A failed probe leaves the probed number set on the port.
    EXPECT_EQ(port->CommPort(), 2);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    fx.state.ComPort = 2;  // no such device
    MbLinkOpenPort(fx.link);
    EXPECT_FALSE(port->PortOpen());
    fx.state.ComPort = 1;
    // Leaves the settings without parity, data bits and stop bits, which ends in the same box as a
    // missing device.
    fx.state.FrameFormat.clear();  // interface never set
    MbLinkOpenPort(fx.link);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{PortMissingBox, PortMissingBox}));
    // The exchange after such a failed open goes on without a device.
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), "CRC_TIMEOUT");

    // Forgets the two earlier boxes, so the one expected below can only come from the second open
    // on a port that is already open.
    boxes.clear();
    fx.state.FrameFormat = QStringLiteral(",n,8,1");
    MbLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());
    EXPECT_FALSE(MbLinkPortExists(fx.link, 1));  // our own port is open
    MbLinkOpenPort(fx.link);
    EXPECT_TRUE(port->PortOpen());
    EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{PortMissingBox});
    MbLinkClosePort(fx.link);
}

// libmodbus serves one pty; our port opens another; a thread carries the bytes between the
// two masters like a cable.
class LibmodbusTest : public ::testing::Test {
protected:
    static constexpr int Slave = 17;
    static constexpr int FirstRegister = 1000;
    static constexpr int RegisterCount = 20;

    // The COM number is ignored: every number leads to our end of the cable.
    LibmodbusTest()
        : port(MakeQtSerialPort([this](int) { return ours.name(); })), fx(*port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 19200;
        fx.state.FrameFormat = QStringLiteral(",e,8,1");
    }

    void SetUp() override {
        ASSERT_TRUE(device.ok());
        ASSERT_TRUE(ours.ok());
        // Only holding registers 1000 to 1019 exist; libmodbus answers a request outside them with
        // exception 2.
        map = modbus_mapping_new_start_address(0, 0, 0, 0, FirstRegister, RegisterCount, 0, 0);
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < RegisterCount; ++i)
            map->tab_registers[i] = static_cast<uint16_t>(0x0100 * i + 10);
        // Register 1001 gets a value with the top bit set. The others follow the pattern above, so
        // 1002 holds 020A, and swapped bytes or a shifted register would show.
        map->tab_registers[1] = 0xFFFE;
        ctx = modbus_new_rtu(device.name().toLocal8Bit().constData(), 19200, 'E', 8, 1);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_set_slave(ctx, Slave), 0);
        ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        // A bounded wait for requests, so the server thread can notice the end of the test.
        modbus_set_indication_timeout(ctx, 0, 100000);
        // The threads start last, when ctx and map are ready. If an ASSERT above fails, neither
        // thread exists, which is why TearDown asks joinable() and checks the pointers.
        server = std::thread([this] { Serve(); });
        cable = std::thread([this] { Carry(); });
    }

    void TearDown() override {
        // Both threads must have ended before ctx and map are freed, as Serve() uses them up to
        // its last round.
        stop = true;
        if (server.joinable()) server.join();
        if (cable.joinable()) cable.join();
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
        if (map) modbus_mapping_free(map);
    }

    void Serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop) {
            // Gives -1 when the indication timeout passes, and 0 for a request meant for another
            // slave; both just lead back to the check of stop.
            const int length = modbus_receive(ctx, query);
            if (length > 0) {
                // Held through modbus_reply, which changes the registers before it sends the
                // answer. Once the link has its reply, Register() therefore sees the new value.
                std::lock_guard lock(mapMutex);
                modbus_reply(ctx, query, length, map);
            }
        }
    }

    void Carry() {
        const int ends[2] = {device.master(), ours.master()};
        while (!stop) {
            pollfd p[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                char chunk[512];
                const ssize_t n = read(ends[i], chunk, sizeof chunk);
                // What one master delivers goes out on the other: 1 - i turns end 0 into 1 and 1
                // into 0.
                if (n > 0) WriteAll(ends[1 - i], QByteArray(chunk, static_cast<qsizetype>(n)));
            }
        }
    }

    uint16_t Register(int reg) {
        std::lock_guard lock(mapMutex);
        // The table starts at FirstRegister, so 1001 is index 1; reg must lie between 1000 and
        // 1019.
        return map->tab_registers[reg - FirstRegister];
    }

    Pty device;
    Pty ours;
    std::unique_ptr<SerialPort> port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
    modbus_mapping_t* map = nullptr;
    modbus_t* ctx = nullptr;
    std::mutex mapMutex;
    std::atomic<bool> stop{false};
    std::thread server;
    std::thread cable;
};

TEST_F(LibmodbusTest, AnswersOurReadsAndWrites) {
    MbLinkOpenPort(fx.link);
    ASSERT_TRUE(port->PortOpen());

    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, Slave, 1000, 2), WithCrc(Hex("110304000AFFFE")));

    const QByteArray ten = MbLinkReadHoldingRegisters(fx.link, Slave, 1000, 10);
    // Three header bytes, ten registers of two bytes and two CRC bytes. Register r starts at
    // offset 3 + 2 * (r - 1000), which gives 7 for 1002 and 21 for 1009.
    ASSERT_EQ(ten.size(), 25);
    EXPECT_EQ(ten.left(3), Hex("110314"));
    EXPECT_EQ(ten.mid(7, 2), Hex("020A"));   // register 1002
    EXPECT_EQ(ten.mid(21, 2), Hex("090A"));  // register 1009

    EXPECT_EQ(MbLinkWriteMultipleRegisters(fx.link, Slave, 1001, 1, 2, MbLinkIntegerToBytes(3001)),
              WithCrc(Hex("111003E90001")));
    EXPECT_EQ(Register(1001), 3001);

    // Two registers in one request: -2 goes out as FFFE and 5 as 0005, high byte first.
    EXPECT_EQ(MbLinkWriteMultipleRegisters(fx.link, Slave, 1002, 2, 4,
                                           MbLinkIntegerToBytes(-2) + MbLinkIntegerToBytes(5)),
              WithCrc(Hex("111003EA0002")));
    EXPECT_EQ(Register(1002), 0xFFFE);
    EXPECT_EQ(Register(1003), 5);
    // Reads across both writes: 3001 is 0BB9, so the second write has left register 1001 alone.
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, Slave, 1001, 3), WithCrc(Hex("1103060BB9FFFE0005")));

    MbLinkClosePort(fx.link);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(LibmodbusTest, ExceptionRepliesForMissingRegisters) {
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, Slave, 9800, 10), "EXCEP_2");
    EXPECT_EQ(MbLinkWriteMultipleRegisters(fx.link, Slave, 3015, 1, 2, Hex("0005")), "EXCEP_2");
    // Each exchange logs a request and a reply, so entries 1 and 3 are the replies. Their function
    // codes are 83 (3 + 128) and 90 (16 + 128, in hex).
    ASSERT_EQ(fx.terminal.entries.size(), 4);
    EXPECT_EQ(fx.terminal.entries[1].text, MbLinkBytesToHex(WithCrc(Hex("118302"))) + "\r\n");
    EXPECT_EQ(fx.terminal.entries[3].text, MbLinkBytesToHex(WithCrc(Hex("119002"))) + "\r\n");
    MbLinkClosePort(fx.link);
}

}  // namespace
}  // namespace varnex
