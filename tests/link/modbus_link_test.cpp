#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "link/modbus_link.h"
#include "platform/link_clock.h"
#include "platform/serial_port.h"
#include "support/fake_serial_port.h"
#include "support/link_fixture.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::FakeSerialPort;
using test::LinkFixture;
using test::MsgBoxRecorder;
using test::RecordedBox;

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

const RecordedBox PortMissingBox{QStringLiteral("Schnittstelle nicht vorhanden"), ButtonsOkCancel,
                                 QStringLiteral("Fehler")};

// A scripted port whose bytes can also arrive in pieces: each WaitForInput delivers the next
// piece, as a real line does while a reply is coming in.
class ChunkedPort : public FakeSerialPort {
public:
    bool WaitForInput(int milliseconds) override {
        ++waitCalls;
        if (!chunks.isEmpty()) rx += chunks.takeFirst();
        return FakeSerialPort::WaitForInput(milliseconds);
    }
    QList<QByteArray> chunks;
    int waitCalls = 0;
};

class ModbusLinkTest : public ::testing::Test {
protected:
    ModbusLinkTest() : fx(port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",n,8,1");
    }

    // The exchange's two terminal lines: black request, red reply, each ending in CR LF.
    void ExpectLog(const char* requestHex, const QByteArray& reply) {
        ASSERT_EQ(fx.terminal.entries.size(), 2);
        EXPECT_EQ(fx.terminal.entries[0].text, QString::fromLatin1(requestHex) + "\r\n");
        EXPECT_EQ(fx.terminal.entries[0].colour, QColor(0, 0, 0));
        EXPECT_EQ(fx.terminal.entries[1].text, MbLinkBytesToHex(reply) + "\r\n");
        EXPECT_EQ(fx.terminal.entries[1].colour, QColor(255, 0, 0));
        EXPECT_EQ(fx.terminal.moveToEndCalls, 0);
    }

    ChunkedPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

TEST(MbLinkCrc16, GivesTheModbusCheckValues) {
    EXPECT_EQ(MbLinkCrc16(Hex("010300000001")), Hex("840A"));
    EXPECT_EQ(MbLinkCrc16("123456789"), Hex("374B"));  // 0x4B37, low byte first
    EXPECT_EQ(MbLinkCrc16(QByteArray()), Hex("FFFF"));
    EXPECT_EQ(MbLinkCrc16(Hex("0103020005")), Hex("7847"));
}

TEST(MbLinkCheckCrc, ComparesTheLastTwoBytes) {
    struct Case {
        QByteArray frame;
        bool ok;
    };
    const Case cases[] = {
        {QByteArray(), false},
        {Hex("01"), false},
        {Hex("FFFF"), true},  // CRC of nothing
        {Hex("FFFE"), false},
        {Hex("01030200057847"), true},
        {Hex("01030200057848"), false},
        {Hex("0103020005784700"), true},  // CRC high byte is the CRC of the frame up to it
        {Hex("0103020005784711"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MbLinkBytesToHex(c.frame).toStdString());
        EXPECT_EQ(MbLinkCheckCrc(c.frame), c.ok);
    }
}

TEST(MbLinkRequests, ReadFramesCarryRegisterCountAndCrc) {
    struct Case {
        quint8 address;
        qint16 start;
        qint16 count;
        const char* hex;
    };
    const Case cases[] = {
        {1, 0, 1, "010300000001840A"},
        {2, 9800, 10, "02032648000A4EA0"},
        {2, 3013, 1, "02030BC500019620"},
        {32, 1000, 2, "200303E8000242CA"},
        // Negative numbers go out as their unsigned 16-bit two's complement.
        {1, -2, 1, "0103FFFE0001D5EE"},
        {1, 10, -1, "0103000AFFFF6478"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(MbLinkBytesToHex(MbLinkReadRequest(c.address, c.start, c.count)),
                  QString::fromLatin1(c.hex));
    }
}

TEST(MbLinkRequests, WriteFrameSendsAllDataWhateverTheByteCount) {
    EXPECT_EQ(MbLinkWriteRequest(3, 3015, 1, 2, Hex("0005")), Hex("03100BC7000102" "0005D544"));
    const QByteArray longer = MbLinkWriteRequest(3, 3015, 1, 2, Hex("000507"));
    EXPECT_EQ(longer.left(10), Hex("03100BC7000102000507"));
    EXPECT_EQ(longer.size(), 12);
    EXPECT_TRUE(MbLinkCheckCrc(longer));
}

TEST(MbIsExceptionReply, ShortRepliesAndFunctionCodePlus128) {
    EXPECT_TRUE(MbIsExceptionReply(Hex("02830230F1"), 3));
    EXPECT_FALSE(MbIsExceptionReply(Hex("02830230F1"), 16));
    EXPECT_TRUE(MbIsExceptionReply(Hex("03900200"), 16));  // shorter than 5
    EXPECT_FALSE(MbIsExceptionReply(Hex("01030200057847"), 3));
    EXPECT_EQ(MbLinkExceptionText(Hex("02830230F1")), "EXCEP_2");
    EXPECT_EQ(MbLinkExceptionText(Hex("0183FF")), "EXCEP_255");
    EXPECT_EQ(MbLinkExceptionText(Hex("FFFF")), "CRC_TIMEOUT");
}

struct ExchangeCase {
    const char* name;
    bool write;  // function code 16 (write) or 3 (read)
    QByteArray reply;
    QByteArray result;
};

TEST_F(ModbusLinkTest, ExchangeResultsAndLogLines) {
    auto withCrc = [](const char* hex) { return Hex(hex) + MbLinkCrc16(Hex(hex)); };
    // The read asks address 1 for one register at 0, the write address 3 for one at 3015.
    const ExchangeCase cases[] = {
        {"good read reply", false, Hex("01030200057847"), Hex("01030200057847")},
        {"damaged last byte", false, Hex("01030200057848"), "CRC_TIMEOUT"},
        {"trailing 11", false, Hex("0103020005784711"), "CRC_TIMEOUT"},
        {"trailing 00", false, Hex("0103020005784700"), Hex("0103020005784700")},
        {"exception to read", false, withCrc("018302"), "EXCEP_2"},
        {"only FF FF", false, Hex("FFFF"), "CRC_TIMEOUT"},
        {"good write reply", true, Hex("03100BC70001B3F2"), Hex("03100BC70001B3F2")},
        {"exception to write", true, withCrc("039002"), "EXCEP_2"},
        // Frames with a good CRC that do not answer the request are no reply either.
        {"read reply from another address", false, withCrc("2103020005"), "CRC_TIMEOUT"},
        {"read exception from another address", false, Hex("02830230F1"), "CRC_TIMEOUT"},
        {"function code 4 to a read", false, withCrc("0104020005"), "CRC_TIMEOUT"},
        {"write echo to a read", false, withCrc("011000000001"), "CRC_TIMEOUT"},
        {"two registers for one", false, withCrc("01030400050006"), "CRC_TIMEOUT"},
        {"byte count without its data", false, withCrc("010302"), "CRC_TIMEOUT"},
        {"short reply", false, Hex("01034021"), "CRC_TIMEOUT"},
        {"read exception to a write", true, withCrc("038302"), "CRC_TIMEOUT"},
        {"write echo from another address", true, withCrc("04100BC70001"), "CRC_TIMEOUT"},
        {"echo of another register", true, withCrc("03100BC80001"), "CRC_TIMEOUT"},
        {"echo of another quantity", true, withCrc("03100BC70002"), "CRC_TIMEOUT"},
        {"read reply to a write", true, withCrc("0303020005"), "CRC_TIMEOUT"},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        port.open = true;
        port.sent.clear();
        port.replies = {c.reply};
        fx.terminal.entries.clear();
        QByteArray result;
        const char* request = nullptr;
        if (c.write) {
            result = MbLinkWriteMultipleRegisters(fx.link, 3, 3015, 1, 2, Hex("0005"));
            request = "03100BC7000102" "0005D544";
        } else {
            result = MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
            request = "010300000001840A";
        }
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(port.sent.size(), 1);
        EXPECT_EQ(MbLinkBytesToHex(port.sent[0]), QString::fromLatin1(request));
        ExpectLog(request, c.reply);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // No device answers the broadcast address 0, so no frame is its answer.
    port.replies = {Hex("00030200054587")};
    ASSERT_TRUE(MbLinkCheckCrc(port.replies[0]));
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 0, 0, 1), "CRC_TIMEOUT");
}

TEST_F(ModbusLinkTest, ReplyInPiecesIsAssembledAndEndsAtTheExpectedLength) {
    port.open = true;
    QByteArray body = Hex("020314");
    for (int i = 0; i < 20; ++i) body.append(static_cast<char>(i));
    const QByteArray reply = body + MbLinkCrc16(body);
    ASSERT_EQ(reply.size(), 25);
    port.chunks = {reply.left(10), reply.mid(10), Hex("AAAA")};

    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 2, 9800, 10), reply);
    ASSERT_EQ(port.sent.size(), 1);
    EXPECT_EQ(port.sent[0], Hex("02032648000A4EA0"));
    // The 25 bytes were enough: the bytes behind them were never waited for.
    EXPECT_EQ(port.chunks, QList<QByteArray>{Hex("AAAA")});
    ExpectLog("02032648000A4EA0", reply);
}

TEST_F(ModbusLinkTest, StaleInputIsDiscardedBeforeTheRequest) {
    port.open = true;
    port.rx = Hex("DEADBEEF");
    port.replies = {Hex("01030200057847")};
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), Hex("01030200057847"));
    ExpectLog("010300000001840A", Hex("01030200057847"));
}

TEST_F(ModbusLinkTest, NoReplyLogsAnEmptyRedLineAfterOneSecond) {
    port.open = true;
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), "CRC_TIMEOUT");
    // One second from the moment the request was on the wire: not less, and not more than the
    // millisecond the port's waits are measured in.
    ASSERT_EQ(port.onWire.size(), 1);
    const qint64 waited = port.clock.Now() - port.onWire[0];
    EXPECT_GE(waited, 1000000);
    EXPECT_LE(waited, 1001000);
    EXPECT_GT(port.waitCalls, 0);
    ExpectLog("010300000001840A", QByteArray());
    EXPECT_EQ(fx.terminal.entries[1].text, "\r\n");
}

// ---- on the line, on the fake port's clock ----------------------------------------------

using Micros = LinkClock::Micros;

// A Modbus line at a baud rate of the fake port, the link on its clock.
class ModbusLineTest : public ::testing::Test {
protected:
    ModbusLineTest() : fx(port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,8,1");
        port.settings = QStringLiteral("9600,e,8,1");
        port.open = true;
        port.replyAtLineRate = true;
    }
    Micros Chars(qint64 n) const { return LineMicros(port.settings, n); }
    // When the request of exchange i was handed to the port.
    Micros HandedOver(qsizetype i) const { return port.onWire[i] - Chars(port.sent[i].size()); }

    FakeSerialPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

const QByteArray GoodReply = QByteArray::fromHex("01030200057847");

TEST_F(ModbusLineTest, AStrayByteAfterAReplyIsDroppedBeforeTheNextRequest) {
    // The stray byte comes a millisecond after the good reply; the six reads after it are good.
    port.responder = [this](const QByteArray&) {
        if (port.sent.size() == 1)
            port.ArriveAt(port.OutputDoneAt() + Chars(GoodReply.size()) + 1000, Hex("11"));
        return GoodReply;
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), GoodReply);
    }
    // The second request waited for 3.5 characters of silence after the stray byte.
    ASSERT_EQ(port.sent.size(), 7);
    const Micros strayAt = port.onWire[0] + Chars(GoodReply.size()) + 1000;
    EXPECT_GE(HandedOver(1), strayAt + (Chars(7) + 1) / 2);
    EXPECT_LE(HandedOver(1), strayAt + (Chars(7) + 1) / 2 + 1000);
}

TEST_F(ModbusLineTest, TheSilenceBeforeARequestIsBounded) {
    // A line that never falls silent: a byte every millisecond.
    for (Micros t = port.clock.Now(); t < port.clock.Now() + 3000000; t += 1000) port.ArriveAt(t, Hex("55"));
    const Micros start = port.clock.Now();
    port.replies = {GoodReply};
    MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
    ASSERT_EQ(port.sent.size(), 1);
    EXPECT_GE(HandedOver(0) - start, 1000000);
    EXPECT_LE(HandedOver(0) - start, 1002000);
}

TEST_F(ModbusLineTest, ARequestRightAfterAReplyWaitsForTheSilence) {
    port.replies = {GoodReply, GoodReply};
    MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
    const Micros replyDone = port.onWire[0] + Chars(GoodReply.size());
    MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
    EXPECT_GE(HandedOver(1), replyDone + (Chars(7) + 1) / 2);
    EXPECT_LE(HandedOver(1), replyDone + (Chars(7) + 1) / 2 + 1000);

    // After a long pause the line is silent already: the request goes at once.
    port.clock.Advance(50000);
    const Micros before = port.clock.Now();
    port.replies = {GoodReply};
    MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
    EXPECT_EQ(HandedOver(2), before);
}

TEST_F(ModbusLineTest, TheReplyTimeCountsFromTheRequestOnTheWire) {
    // Ten registers at 1200 baud: 29 bytes, 266 ms on the line.
    port.settings = QStringLiteral("1200,e,8,1");
    fx.state.BaudRate = 1200;
    const QByteArray data(20, '\x07');
    const QByteArray echo = QByteArray::fromHex("05100BB9000A") + MbLinkCrc16(QByteArray::fromHex("05100BB9000A"));
    ASSERT_GT(Chars(29), 265000);
    struct Case {
        const char* name;
        bool driverTakesOutput;  // the port reports its output sent before it is on the line
        Micros replyAfter;       // after the request is on the wire, when the reply is complete
        bool inTime;
    };
    const Case cases[] = {
        {"draining port, just in time", false, 999000, true},
        {"draining port, too late", false, 1001500, false},
        {"driver buffer, just in time", true, 999000, true},
        {"driver buffer, too late", true, 1001500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.driverTakesOutput = c.driverTakesOutput;
        port.sent.clear();
        port.onWire.clear();
        port.replyDelay = c.replyAfter - Chars(echo.size());
        port.replies = {echo};
        const QByteArray result = MbLinkWriteMultipleRegisters(fx.link, 5, 3001, 10, 20, data);
        EXPECT_EQ(result, c.inTime ? echo : QByteArray("CRC_TIMEOUT"));
        ASSERT_EQ(port.onWire.size(), 1);
        const Micros waited = port.clock.Now() - port.onWire[0];
        if (c.inTime) {
            EXPECT_EQ(waited, c.replyAfter);  // done as the last byte came
        } else {
            EXPECT_GE(waited, 1000000);
            EXPECT_LE(waited, 1001000);
        }
        port.clock.Advance(2000000);  // the late reply goes by
    }
}

TEST_F(ModbusLineTest, ACompleteExceptionReplyEndsTheWaitAtOnce) {
    struct Case {
        const char* name;
        bool write;
        QByteArray reply;
        QByteArray result;
        bool atOnce;
    };
    const QByteArray readException = Hex("018302") + MbLinkCrc16(Hex("018302"));
    const QByteArray writeBody = QByteArray::fromHex("019004");
    const QByteArray writeException = writeBody + MbLinkCrc16(writeBody);
    QByteArray damaged = readException;
    damaged[4] = static_cast<char>(damaged[4] ^ 1);
    const QByteArray fiveOfARead = GoodReply.left(5);
    const Case cases[] = {
        {"exception to a read", false, readException, "EXCEP_2", true},
        {"exception to a write", true, writeException, "EXCEP_4", true},
        // Not complete exception replies: the wait goes on to its end.
        {"damaged CRC", false, damaged, "CRC_TIMEOUT", false},
        {"read exception to a write", true, readException, "CRC_TIMEOUT", false},
        {"five bytes of a normal reply", false, fiveOfARead, "CRC_TIMEOUT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sent.clear();
        port.onWire.clear();
        port.replies = {c.reply};
        const QByteArray result = c.write ? MbLinkWriteMultipleRegisters(fx.link, 1, 3015, 1, 2, Hex("0005"))
                                          : MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
        EXPECT_EQ(result, c.result);
        const Micros waited = port.clock.Now() - port.onWire[0];
        if (c.atOnce) {
            EXPECT_EQ(waited, Chars(5));  // as the fifth byte came
        } else {
            EXPECT_GE(waited, 1000000);
        }
    }
}

TEST_F(ModbusLineTest, AReplyByteByByteEndsAtTheExpectedLength) {
    // An extra byte behind the reply must neither be waited for nor taken in; a wrong expected
    // length either way fails the CRC.
    const QByteArray readBody = QByteArray::fromHex("0103040011002A");
    const QByteArray readReply = readBody + MbLinkCrc16(readBody);
    const QByteArray writeReply = QByteArray::fromHex("03100BC70001B3F2");
    struct Case {
        const char* name;
        bool write;
        QByteArray reply;
    };
    const Case cases[] = {{"function code 3", false, readReply}, {"function code 16", true, writeReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sent.clear();
        port.onWire.clear();
        fx.terminal.entries.clear();
        port.replies = {c.reply + Hex("11")};
        const QByteArray result = c.write ? MbLinkWriteMultipleRegisters(fx.link, 3, 3015, 1, 2, Hex("0005"))
                                          : MbLinkReadHoldingRegisters(fx.link, 1, 0, 2);
        EXPECT_EQ(result, c.reply);
        EXPECT_EQ(port.clock.Now() - port.onWire[0], Chars(c.reply.size()));
        EXPECT_EQ(fx.terminal.entries[1].text, MbLinkBytesToHex(c.reply) + "\r\n");
        port.clock.Advance(10000);  // the extra byte goes by
    }
}

TEST_F(ModbusLineTest, AReplyOnItsWayIsWaitedForInAFewLooksNotOneABytes) {
    // Bytes come no faster than the line: the link sleeps through the line time of what is still
    // to come, and still ends the wait as the last byte (or an exception's fifth) comes.
    QByteArray body = Hex("010314");
    for (int i = 0; i < 20; ++i) body.append(static_cast<char>(i));
    const QByteArray tenRegisters = body + MbLinkCrc16(body);
    const QByteArray exception = Hex("018302") + MbLinkCrc16(Hex("018302"));
    struct Case {
        const char* name;
        QByteArray reply;
        QByteArray result;
    };
    const Case cases[] = {{"ten registers", tenRegisters, tenRegisters},
                          {"an exception", exception, "EXCEP_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sent.clear();
        port.onWire.clear();
        port.replies = {c.reply};
        const int looksBefore = port.inputCalls;
        EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 10), c.result);
        EXPECT_EQ(port.clock.Now() - port.onWire[0], Chars(c.reply.size()));
        // The first look finds nothing, the second the first byte; then the function code tells
        // whether five bytes or the whole frame are to come: a look for those, one for the last.
        EXPECT_LE(port.inputCalls - looksBefore, 5);
        port.clock.Advance(10000);
    }
}

// A device that answers every read with the number of its start register, one reply after
// the other at the line rate, the first one `firstLate` after its request was on the wire. Its
// late reply is still coming while the link goes on: a reply after the time-out stays on the
// line across exchanges.
void AnswerLateFirst(FakeSerialPort& port, Micros firstLate) {
    port.AnswerInTurn(
        [](const QByteArray& request) {
            QByteArray body = request.left(2) + '\x02' + request.mid(2, 2);
            return body + MbLinkCrc16(body);
        },
        [firstLate](qsizetype i) { return i == 0 ? firstLate : 0; });
}

// The register a read's reply frame names (AnswerLateFirst), or -1 for a result code.
int Named(const QByteArray& result) {
    if (result.size() != 7) return -1;
    return static_cast<quint8>(result[3]) * 256 + static_cast<quint8>(result[4]);
}

TEST_F(ModbusLineTest, AReplyAfterTheTimeOutIsKeptFromTheNextRequests) {
    // 10 to 480 ms after the one-second time-out: the next read waits until the late reply
    // has passed and the line has been quiet for the settle time of half a second.
    for (const Micros after : {10000, 150000, 300000, 480000}) {
        SCOPED_TRACE(after);
        port.sent.clear();
        port.onWire.clear();
        AnswerLateFirst(port, 1000000 + after);
        EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 3005, 1), "CRC_TIMEOUT");
        const Micros timedOut = port.clock.Now();
        EXPECT_EQ(timedOut - port.onWire[0], 1000000);
        for (int reg = 3006; reg <= 3010; ++reg) EXPECT_EQ(Named(MbLinkReadHoldingRegisters(fx.link, 1, reg, 1)), reg);
        const Micros lateReplyDone = port.onWire[0] + 1000000 + after + Chars(7);
        EXPECT_EQ(HandedOver(1), std::max(timedOut + 500000, lateReplyDone + (Chars(7) + 1) / 2));
        port.clock.Advance(1000000);
    }
}

TEST_F(ModbusLineTest, ASilentDeviceCostsTheSettleTimeBeforeTheNextRequest) {
    // Nothing comes: the second read goes out half a second after the first one timed out. A
    // failed exchange of any kind settles the same way; an exception reply is an answer.
    const QByteArray exception = Hex("018302") + MbLinkCrc16(Hex("018302"));
    const QByteArray foreign = Hex("0203020005") + MbLinkCrc16(Hex("0203020005"));
    struct Case {
        const char* name;
        QByteArray reply;
        Micros settle;
    };
    const Case cases[] = {
        {"no reply", QByteArray(), 500000},
        {"damaged reply", Hex("01030200057848"), 500000},
        {"another device's reply", foreign, 500000},
        {"exception", exception, 0},
        {"answer", GoodReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sent.clear();
        port.onWire.clear();
        port.replies = {c.reply, GoodReply};
        MbLinkReadHoldingRegisters(fx.link, 1, 0, 1);
        const Micros ended = port.clock.Now();
        EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), GoodReply);
        const Micros silence = c.reply.isEmpty() ? 0 : (Chars(7) + 1) / 2;
        EXPECT_EQ(HandedOver(1) - ended, std::max(c.settle, silence));
        port.clock.Advance(1000000);
    }
}

TEST_F(ModbusLineTest, ALostPortEndsTheExchangeAtOnce) {
    // The adapter goes away while the device's reply is awaited.
    port.responder = [this](const QByteArray&) {
        port.LoseLineAt(port.OutputDoneAt() + 300000);
        return QByteArray();
    };
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), "CRC_TIMEOUT");
    EXPECT_EQ(port.clock.Now() - port.onWire[0], 300000);
    EXPECT_LE(port.waitCalls, 3);  // no polling of the dead port
    ASSERT_EQ(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[1].text, "\r\n");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ModbusLinkTest, ExchangeOnAClosedPortReturnsAtOnce) {
    port.open = false;
    port.replies = {Hex("01030200057847")};
    EXPECT_EQ(MbLinkReadHoldingRegisters(fx.link, 1, 0, 1), "CRC_TIMEOUT");
    ExpectLog("010300000001840A", QByteArray());
    fx.terminal.entries.clear();
    EXPECT_EQ(MbLinkWriteMultipleRegisters(fx.link, 3, 3015, 1, 2, Hex("0005")), "CRC_TIMEOUT");
    ExpectLog("03100BC7000102" "0005D544", QByteArray());
    EXPECT_TRUE(port.sent.isEmpty());
    EXPECT_EQ(port.waitCalls, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ModbusLinkTest, OpenPortSetsNumberSettingsAndReadLength) {
    struct Case {
        qint32 baud;
        const char* settings;
    };
    const Case cases[] = {
        {1200, "1200,e,8,1"},   {2400, "2400,e,8,1"},   {4800, "4800,e,8,1"},
        {9600, "9600,e,8,1"},   {19200, "19200,e,8,1"}, {38400, "38400,e,8,1"},
        {57600, "57600,e,8,1"}, {115200, "115200,e,8,1"}, {0, "9600,e,8,1"},
        {12345, "9600,e,8,1"},
    };
    fx.state.FrameFormat = QStringLiteral(",e,8,1");
    fx.state.ComPort = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        port.inputLen = 5;
        fx.state.BaudRate = c.baud;
        MbLinkOpenPort(fx.link);
        EXPECT_TRUE(port.open);
        EXPECT_EQ(port.settings, QString::fromLatin1(c.settings));
        EXPECT_EQ(port.inputLen, 0);
        EXPECT_EQ(port.commPort, 4);
        MbLinkClosePort(fx.link);
        EXPECT_FALSE(port.open);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ModbusLinkTest, OpenPortKeepsTheLastNumberForComPortOutside1To16) {
    port.commPort = 7;
    for (qint16 comPort : {0, 17, -1}) {
        SCOPED_TRACE(comPort);
        fx.state.ComPort = comPort;
        MbLinkOpenPort(fx.link);
        EXPECT_TRUE(port.open);
        EXPECT_EQ(port.commPort, 7);
        MbLinkClosePort(fx.link);
    }
    fx.state.ComPort = 16;
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(port.commPort, 16);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ModbusLinkTest, OpenFailuresShowThePortMessage) {
    struct Case {
        const char* name;
        bool alreadyOpen;
        bool failOpen;
        bool rejectSettings;
        bool missing;
    };
    const Case cases[] = {
        {"already open", true, false, false, false},
        {"open refused", false, true, false, false},
        {"settings rejected", false, false, true, false},
        {"no such port", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        port.open = c.alreadyOpen;
        port.failOpen = c.failOpen;
        port.rejectSettings = c.rejectSettings;
        port.missingPorts = c.missing ? QList<int>{1} : QList<int>{};
        port.openCount = 0;
        MbLinkOpenPort(fx.link);
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{PortMissingBox});
        EXPECT_EQ(port.open, c.alreadyOpen);  // the port stays as it was
        EXPECT_EQ(port.openCount, 0);
    }
}

TEST_F(ModbusLinkTest, ClosePortClosesOnlyAnOpenPort) {
    MbLinkClosePort(fx.link);
    EXPECT_FALSE(port.open);
    port.open = true;
    MbLinkClosePort(fx.link);
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ModbusLinkTest, PortExistsProbesWithoutMessages) {
    port.missingPorts = {5};
    EXPECT_TRUE(MbLinkPortExists(fx.link, 3));
    EXPECT_EQ(port.commPort, 3);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(port.openCount, 1);

    EXPECT_FALSE(MbLinkPortExists(fx.link, 5));
    EXPECT_EQ(port.commPort, 5);
    EXPECT_FALSE(port.open);

    EXPECT_FALSE(MbLinkPortExists(fx.link, 0));
    EXPECT_FALSE(MbLinkPortExists(fx.link, 17));

    port.commPort = 2;
    port.open = true;
    EXPECT_FALSE(MbLinkPortExists(fx.link, 3));
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.commPort, 2);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(fx.terminal.entries.isEmpty());
}

TEST(MbLinkSetDeviceAddress, RoundsTheNumberAndGivesZeroOutsideAByte) {
    struct Case {
        const char* text;
        quint8 address;
    };
    const Case cases[] = {
        {"3", 3},   {" 247", 247}, {"0", 0},   {"255", 255}, {"2.5", 2}, {"3.5", 4},
        {"256", 0}, {"-1", 0},     {"abc", 0}, {"", 0},      {"12abc", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AppState state;
        state.DeviceAddress = 99;
        MbLinkSetDeviceAddress(state, QString::fromLatin1(c.text));
        EXPECT_EQ(state.DeviceAddress, c.address);
    }
}

TEST(MbLinkConversions, BytesToHexAndIntegerToBytes) {
    EXPECT_EQ(MbLinkBytesToHex(Hex("0AFF00")), "0AFF00");
    EXPECT_EQ(MbLinkBytesToHex(QByteArray()), "");
    EXPECT_EQ(MbLinkBytesToHex(Hex("abcdef")), "ABCDEF");

    struct Case {
        qint16 value;
        const char* hex;
    };
    const Case cases[] = {{3001, "0BB9"}, {-2, "FFFE"}, {0, "0000"}, {-32768, "8000"},
                          {32767, "7FFF"}, {255, "00FF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MbLinkIntegerToBytes(c.value), Hex(c.hex));
    }
}

TEST(MbLinkConversions, BytesToSingleReadsFourBytesBigEndian) {
    struct Case {
        const char* hex;
        quint32 pattern;
    };
    const Case cases[] = {
        {"42C80000", 0x42C80000},      // 100.0
        {"42C8000011", 0x42C80000},    // further bytes ignored
        {"BF800000", 0xBF800000},      // -1.0
        {"42C8", 0x42C80000},          // missing bytes count as 0
        {"", 0},
        {"7FC00001", 0x7FC00001},      // a NaN keeps its pattern
        {"FF800000", 0xFF800000},      // minus infinity
        {"00000001", 0x00000001},      // smallest denormal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(std::bit_cast<quint32>(MbLinkBytesToSingle(Hex(c.hex))), c.pattern);
    }
    EXPECT_EQ(MbLinkBytesToSingle(Hex("42C80000")), 100.0f);
}

TEST_F(ModbusLinkTest, WaitLetsOtherEventsRunUntilTimer1Fires) {
    bool otherEventRan = false;
    QTimer::singleShot(0, [&] { otherEventRan = true; });
    fx.state.DelayElapsed = true;
    const qint64 start = port.clock.Now();
    MbLinkWait(fx.link, 5);
    EXPECT_EQ(port.clock.Now() - start, 5000);  // exactly Timer1's interval
    EXPECT_TRUE(otherEventRan);
    EXPECT_TRUE(fx.state.DelayElapsed);
    EXPECT_FALSE(fx.timer1.isActive());
    EXPECT_TRUE(fx.timer1.isSingleShot());
    EXPECT_EQ(fx.timer1.interval(), 5);
}

TEST_F(ModbusLinkTest, WaitEndsWhenAHandlerStopsTimer1) {
    QTimer::singleShot(0, [&] { fx.timer1.stop(); });
    MbLinkWait(fx.link, 30000);
    EXPECT_FALSE(fx.state.DelayElapsed);
    EXPECT_FALSE(fx.timer1.isActive());
}

TEST_F(ModbusLinkTest, TimeoutTimerRaisesItsFlagOnceAndStops) {
    fx.state.TimeoutElapsed = true;
    MbLinkStartTimeout(fx.link, 20);
    EXPECT_FALSE(fx.state.TimeoutElapsed);
    EXPECT_TRUE(fx.timeOut.isActive());
    EXPECT_TRUE(fx.timeOut.isSingleShot());
    EXPECT_EQ(fx.timeOut.interval(), 20);
    const qint64 start = port.clock.Now();
    for (int i = 0; i < 100 && !fx.state.TimeoutElapsed; ++i) port.clock.WaitForEvents();
    EXPECT_TRUE(fx.state.TimeoutElapsed);
    EXPECT_EQ(port.clock.Now() - start, 20000);
    EXPECT_FALSE(fx.timeOut.isActive());

    MbLinkStartTimeout(fx.link, 10000);
    MbLinkStopTimeout(fx.link);
    EXPECT_FALSE(fx.timeOut.isActive());
    EXPECT_FALSE(fx.state.TimeoutElapsed);
}

// A window whose unload handler leaves a trace the death test can see.
class UnloadMarker : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        std::fputs("unload handler ran\n", stderr);
        event->accept();
    }
};

TEST(MbLinkUnloadAllForms, ClosesEveryWindowAndEnds) {
    EXPECT_EXIT(
        {
            UnloadMarker window;
            window.show();
            MbLinkUnloadAllForms();
        },
        ::testing::ExitedWithCode(0), "unload handler ran");
}

}  // namespace
}  // namespace varnex
