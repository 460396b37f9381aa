#include "link/qvx_link.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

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

int CodeSum(const QString& text) {
    int sum = 0;
    for (const QChar ch : text) sum += ch.unicode();
    return sum;
}

// A printable frame ":;002:A..." whose characters through the "&" give the check value c:
// printable filler characters make up the missing code sum.
QString FrameWithCheckValue(int c) {
    const QString base = QStringLiteral(":;002:A");
    const int missing = (((256 - c) - CodeSum(base + '&')) % 256 + 256) % 256;
    for (int count = 1; count <= 4; ++count) {
        for (int fill = missing; fill <= 126 * count; fill += 256) {
            if (fill < 33 * count) continue;
            QString frame = base;
            int left = fill;
            for (int i = count; i > 0; --i) {
                const int ch = qMin(126, left - 33 * (i - 1));
                frame += QChar(ch);
                left -= ch;
            }
            return frame;
        }
    }
    return QString();
}

TEST(QvxLinkAppendChecksum, PicksTheLeadInByTheRangeOfTheCheckValue) {
    const struct {
        const char* frame;  // nullptr: a frame built for the check value
        int c;
        const char* check;
    } cases[] = {
        {":;045:TRSH 1", 0, "dZB"},   {":;002:IDNM?", 50, "dZt"},   {nullptr, 56, "dZz"},
        {nullptr, 57, "zzE"},         {":;002:IDND?", 59, "zzG"},   {nullptr, 110, "zzz"},
        {nullptr, 111, "(G"},         {":;002:MEM?", 123, "(S"},    {nullptr, 160, "(x"},
        {nullptr, 161, "00A"},        {":;002:TRSH? 1", 200, "00h"}, {nullptr, 214, "00v"},
        {nullptr, 215, "KKA"},        {":;002:BTR? 10", 241, "KK["}, {nullptr, 255, "KKi"},
    };
    for (const auto& row : cases) {
        const QString frame = row.frame ? QString::fromLatin1(row.frame) : FrameWithCheckValue(row.c);
        SCOPED_TRACE(frame.toStdString());
        ASSERT_EQ((256 - CodeSum(frame + '&') % 256) % 256, row.c);

        const QString check = QString::fromLatin1(row.check);
        EXPECT_EQ(QvxCheckCode(frame + '&'), check);
        const QString full = QvxLinkAppendChecksum(frame);
        EXPECT_EQ(full, frame + '&' + check + QStringLiteral("\r\n"));
        // Through its check the frame always sums to a multiple of 256.
        EXPECT_EQ(CodeSum(full.chopped(2)) % 256, 0);
    }
}

TEST(QvxLinkSetAddress, PadsTheAddressToThreeCharacters) {
    const struct {
        const char* text;
        const char* prefix;
        int address;
    } cases[] = {
        {"2", ":;002", 2},    {" 45", ":;045", 45}, {"123", ":;123", 123}, {"0", ":;000", 0},
        {"   7", ":;007", 7}, {"2.5", ":;2.5", 2},  {"2 ", ":;02 ", 2},    {"255", ":;255", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AppState state;
        state.DeviceAddress = 99;
        QvxLinkSetAddress(state, QString::fromLatin1(c.text));
        EXPECT_EQ(state.QvxAddressPrefix, QString::fromLatin1(c.prefix));
        EXPECT_EQ(state.DeviceAddress, c.address);
    }
}

// Reports every box on stderr, where the death test sees it.
class ReportingBoxes : public MsgBoxHandler {
public:
    ReportingBoxes() { SetMsgBoxHandler(this); }
    ~ReportingBoxes() override { SetMsgBoxHandler(nullptr); }
    int Show(const QString& text, int, const QString&) override {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return AnswerOk;
    }
};

void SetAddressAndReturn(const char* text) {
    ReportingBoxes boxes;
    AppState state;
    state.QvxAddressPrefix = QStringLiteral(":;002");
    QvxLinkSetAddress(state, QString::fromLatin1(text));
    std::fprintf(stderr, "returned\n");
    std::fflush(stderr);
    std::_Exit(3);
}

TEST(QvxLinkSetAddressDeathTest, AWrongLengthEndsTheProgramWithoutAMessage) {
    for (const char* text : {"", "   ", "0002", "2.50", "12345"}) {
        SCOPED_TRACE(text);
        EXPECT_EXIT(SetAddressAndReturn(text), ::testing::ExitedWithCode(0),
                    ::testing::Not(::testing::HasSubstr("box")));
    }
}

class QvxExchangeTest : public ::testing::Test {
protected:
    QvxExchangeTest() : fx(port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,7,1");
        fx.state.QvxAddressPrefix = QStringLiteral(":;002");
        port.open = true;
    }

    // The exchange left no timer running and no flag set.
    void ExpectIdle() {
        EXPECT_FALSE(fx.timeOut.isActive());
        EXPECT_FALSE(fx.state.TimeoutElapsed);
        EXPECT_FALSE(fx.link.qvxExchangeRunning);
    }

    FakeSerialPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

TEST_F(QvxExchangeTest, SendsTheFrameAfterThePauseAndLogsBothLines) {
    port.rx = "stale&reply\r\n";  // left over from before: not part of our reply
    const qint64 start = port.clock.Now();
    qint64 handedOver = -1;
    qsizetype loggedBeforeSend = -1;
    port.responder = [&](const QByteArray&) {
        handedOver = port.clock.Now();
        loggedBeforeSend = fx.terminal.entries.size();
        return QByteArray("#;002 KELTIS&dZx\r\n");
    };

    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KELTIS"));

    EXPECT_THAT(port.sent, ::testing::ElementsAre(QByteArray(":;002:IDNM?&dZt\r\n")));
    // The pause: 5 ms of quiet line after the stale bytes, which were there at the start.
    EXPECT_EQ(handedOver - start, 5000);
    EXPECT_EQ(loggedBeforeSend, 1);
    ASSERT_EQ(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[0].text, QStringLiteral(":;002:IDNM?&dZt\r\n"));
    EXPECT_EQ(fx.terminal.entries[0].colour, QColor(0, 0, 0));
    EXPECT_EQ(fx.terminal.entries[1].text, QStringLiteral("#;002 KELTIS&dZx\r\n"));
    EXPECT_EQ(fx.terminal.entries[1].colour, QColor(0, 0, 255));
    EXPECT_EQ(fx.terminal.moveToEndCalls, 1);
    ExpectIdle();
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(QvxExchangeTest, BytesArrivingDuringThePauseAreDroppedToo) {
    // The rest of a late reply comes in while the exchange pauses before sending.
    QTimer::singleShot(0, [&] { port.rx += "#;002 OLD&dZx\r\n"; });
    port.replies = {QByteArray("#;002 NEW&dZx\r\n")};
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("NEW"));
    EXPECT_EQ(fx.terminal.entries.last().text, QStringLiteral("#;002 NEW&dZx\r\n"));
}

TEST_F(QvxExchangeTest, ThePayloadRunsFromTheSeventhCharacterToTheFirstAmpersand) {
    const struct {
        const char* reply;
        const char* result;
    } cases[] = {
        {"#;002 KELTIS&dZx\r\n", "KELTIS"},
        {"#;002 12.5 kOhm&zzA\r\n", "12.5 kOhm"},
        {"#;002 &dZx\r\n", ""},                            // "&" is the seventh character
        {"#;002&KELTIS&dZx\r\n", "#;002&KELTIS&dZx"},      // first "&" is the sixth
        {"&;002 KELTIS&dZx\r\n", "&;002 KELTIS&dZx"},      // ... the first, a later one follows
        {"#;002 KELTIS\r\n", "#;002 KELTIS"},              // no "&"
        {"#;002\r\n", "#;002"},                            // the address and nothing more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        port.replies = {QByteArray(c.reply)};
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QString::fromLatin1(c.result));
        EXPECT_EQ(fx.terminal.entries.last().text, QString::fromLatin1(c.reply));
    }
    ExpectIdle();
}

// A reply counts only when its header carries the address the request went to (characters 3
// to 5, as in the request's prefix): anything else is another device's reply, or a piece of
// one, and no answer to this command. It is logged as it came, and the next command waits
// until a late reply of this one would have passed.
TEST_F(QvxExchangeTest, AReplyWithoutTheDevicesAddressIsNoAnswer) {
    const char* cases[] = {
        "#;003 KELTIS&dZx\r\n",  // another device
        "#;&02 KELTIS&dZx\r\n",  // the first "&" where the address belongs
        "#;200 KELTIS&dZx\r\n",
        "#;02\r\n",              // too short for an address
        "OK\r\n",
        "\r\n",
        "Zt\r\n#;002 KELTIS&dZx\r\n",  // the tail of an earlier line in front of ours
    };
    for (const char* reply : cases) {
        SCOPED_TRACE(reply);
        port.replies = {QByteArray(reply)};
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("#TIMEOUT_ERROR#"));
        EXPECT_EQ(fx.terminal.entries.last().text, QString::fromLatin1(reply));
        ExpectIdle();
        // The next command goes out 300 ms after this one ended, not before.
        const qint64 ended = port.clock.Now();
        port.replies = {QByteArray("#;002 TIS&dZx\r\n")};
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNV?")), QStringLiteral("TIS"));
        EXPECT_EQ(port.onWire.last() - LineMicros(port.settings, port.sent.last().size()) - ended, 300000);
    }

    EXPECT_TRUE(QvxReplyIsFrom(QStringLiteral("!;005:KEL&dZx"), QStringLiteral(":;005")));
    EXPECT_TRUE(QvxReplyIsFrom(QStringLiteral("!;2.5"), QStringLiteral(":;2.5")));
    EXPECT_FALSE(QvxReplyIsFrom(QStringLiteral("!;005:KEL&dZx"), QString()));  // no device set
    EXPECT_FALSE(QvxReplyIsFrom(QStringLiteral("!;005:KEL&dZx"), QStringLiteral(":;05")));
}

// A device that answers every command with the command itself as payload, one reply after the
// other at the line rate, the first one `firstLate` after its request was on the wire: a reply
// after the time-out stays on the line across exchanges.
void AnswerLateFirst(FakeSerialPort& port, qint64 firstLate) {
    port.AnswerInTurn(
        [](const QByteArray& request) {
            return "#;002 " + request.mid(5, request.indexOf('&') - 5) + "&dZx\r\n";
        },
        [firstLate](qsizetype i) { return i == 0 ? firstLate : 0; });
}

TEST_F(QvxExchangeTest, AReplyAfterTheTimeOutIsKeptFromEveryLaterCommand) {
    // The late reply starts 210, 300 or 480 ms after its request, after the 200 ms time-out;
    // the next command waits until it has passed and the line has been quiet for 300 ms after
    // the time-out. Every later command gets its own answer.
    port.settings = QStringLiteral("9600,e,7,1");
    for (const qint64 late : {210000, 300000, 480000}) {
        SCOPED_TRACE(late);
        port.sent.clear();
        port.onWire.clear();
        AnswerLateFirst(port, late);
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 1")), QStringLiteral("#TIMEOUT_ERROR#"));
        const qint64 timedOut = port.clock.Now();
        for (int n = 2; n <= 38; ++n) {
            const QString command = QStringLiteral(":TRSH? %1").arg(n);
            EXPECT_EQ(QvxLinkSendCommand(fx.link, command), command);
        }
        const qint64 lateReplyDone = port.onWire[0] + late + LineMicros(port.settings, 20);
        const qint64 secondHandedOver = port.onWire[1] - LineMicros(port.settings, port.sent[1].size());
        EXPECT_EQ(secondHandedOver, std::max(timedOut + 300000, lateReplyDone + 5000));
        ExpectIdle();
        port.clock.Advance(1000000);
    }
}

TEST_F(QvxExchangeTest, ACallersCheckRefusesAnotherCommandsAnswer) {
    const QvxReplyCheck resistance = [](const QString& payload) { return payload.startsWith(u"Re/kO"); };
    port.replies = {QByteArray("#;002 Uu/V 5&dZx\r\n"), QByteArray("#;002 Re/kO 7&dZx\r\n")};
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 1"), resistance), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(fx.terminal.entries.last().text, QStringLiteral("#;002 Uu/V 5&dZx\r\n"));
    const qint64 refused = port.clock.Now();
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 1"), resistance), QStringLiteral("Re/kO 7"));
    // A refused answer is no answer: the next command waited for a late one to pass.
    EXPECT_EQ(port.onWire[1] - LineMicros(port.settings, port.sent[1].size()) - refused, 300000);
    ExpectIdle();
}

// A reply later than the settle reaches the next command, and the device answers that one
// right behind it: the caller that asks learns that the answer it got may not be its own, and
// the line settles. An answer alone costs nothing: the next command goes out after its pause.
TEST_F(QvxExchangeTest, AnAnswerWithAnotherRightBehindItDoesNotStandAlone) {
    port.settings = QStringLiteral("9600,e,7,1");
    AnswerLateFirst(port, 510000);
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 9")), QStringLiteral("#TIMEOUT_ERROR#"));
    // The late answer of the first command, taken by the second.
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 10")), QStringLiteral(":TRSH? 9"));
    EXPECT_FALSE(QvxLinkAnswerStoodAlone(fx.link));
    const qint64 found = port.clock.Now();
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 11")), QStringLiteral(":TRSH? 11"));
    EXPECT_EQ(port.onWire[2] - LineMicros(port.settings, port.sent[2].size()), found + 300000);
    const qint64 answered = port.clock.Now();
    EXPECT_TRUE(QvxLinkAnswerStoodAlone(fx.link));
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":TRSH? 6")), QStringLiteral(":TRSH? 6"));
    EXPECT_EQ(port.onWire[3] - LineMicros(port.settings, port.sent[3].size()), answered + 5000);
    ExpectIdle();
}

TEST_F(QvxExchangeTest, FramesAndRepliesAreWindows1252) {
    // A reply byte 0x80 is the euro sign, 0x9F a Y with diaeresis, 0x81 (which the code page
    // leaves open) the control of its number, in the result and in the log.
    port.replies = {QByteArray("#;002 A\x80\x81\x9F\xE9&dZx\r\n")};
    const QString text = QStringLiteral("A") + QChar(0x20AC) + QChar(0x81) + QChar(0x178) + QChar(0xE9);
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), text);
    EXPECT_EQ(fx.terminal.entries.last().text, QStringLiteral("#;002 ") + text + QStringLiteral("&dZx\r\n"));

    // A command with a euro sign goes out as the byte 0x80, and its check sums that byte.
    const QString command = QStringLiteral(":A") + QChar(0x20AC);
    port.replies = {QByteArray("#;002 OK&dZx\r\n")};
    QvxLinkSendCommand(fx.link, command);
    const QByteArray sent = port.sent.last();
    ASSERT_TRUE(sent.startsWith(QByteArray(":;002:A\x80&")));
    int sum = 0;
    for (const char c : sent.left(sent.size() - 2)) sum += static_cast<quint8>(c);
    EXPECT_EQ(sum % 256, 0);
    EXPECT_EQ(fx.terminal.entries[fx.terminal.entries.size() - 2].text, QString::fromUtf8(":;002:A\u20AC&") +
                                                                            QvxCheckCode(QStringLiteral(":;002:A") + QChar(0x20AC) + '&') +
                                                                            QStringLiteral("\r\n"));
}

TEST_F(QvxExchangeTest, AReplyInPiecesIsCollectedUpToItsLineEnd) {
    // The pieces come 50 ms apart, the last one 199 ms after the request left: in time.
    port.responder = [&](const QByteArray&) {
        const qint64 sent = port.OutputDoneAt();
        port.ArriveAt(sent + 50000, "02 K");
        port.ArriveAt(sent + 100000, "ELTIS&d");
        port.ArriveAt(sent + 150000, "Zx\r");
        port.ArriveAt(sent + 199000, "\n");
        return QByteArray("#;0");
    };
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KELTIS"));
    EXPECT_EQ(port.clock.Now() - port.onWire[0], 199000);  // done when the line end came
    EXPECT_EQ(fx.terminal.entries.last().text, QStringLiteral("#;002 KELTIS&dZx\r\n"));
    ExpectIdle();
}

TEST_F(QvxExchangeTest, AReplyWithoutLineEndTimesOutAndIsLoggedAsReceived) {
    const struct {
        const char* reply;
    } cases[] = {
        {""},                          // no reply at all
        {"#;002 KELT"},                // cut off
        {"#;002 KELTIS&dZx\r\n#"},     // more behind the line end
        {"#;002 KELTIS&dZx\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        fx.terminal.entries.clear();
        port.replies = {QByteArray(c.reply)};
        port.onWire.clear();
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("#TIMEOUT_ERROR#"));
        // The whole time-out from the moment the request was on the wire, and no more.
        ASSERT_EQ(port.onWire.size(), 1);
        EXPECT_EQ(port.clock.Now() - port.onWire[0], 200000);
        ASSERT_EQ(fx.terminal.entries.size(), 2);
        EXPECT_EQ(fx.terminal.entries[1].text, QString::fromLatin1(c.reply));
        EXPECT_EQ(fx.terminal.entries[1].colour, QColor(0, 0, 255));
        ExpectIdle();
    }
    EXPECT_EQ(fx.terminal.moveToEndCalls, 4);
}

TEST_F(QvxExchangeTest, TheTimeOutRunsFromTheRequestOnTheWire) {
    // 17 characters at 9600 7E1 take 17.7 ms on the line.
    port.settings = QStringLiteral("9600,e,7,1");
    const QByteArray reply("#;002 KELTIS&dZx\r\n");
    struct Case {
        const char* name;
        bool driverTakesOutput;
        qint64 replyAfter;  // after the request is on the wire
        const char* result;
    };
    const Case cases[] = {
        {"draining port, in time", false, 199000, "KELTIS"},
        {"draining port, too late", false, 201000, "#TIMEOUT_ERROR#"},
        {"driver buffer, in time", true, 199000, "KELTIS"},
        {"driver buffer, too late", true, 201000, "#TIMEOUT_ERROR#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.driverTakesOutput = c.driverTakesOutput;
        port.onWire.clear();
        port.replyDelay = c.replyAfter;
        port.replies = {reply};
        port.rx = "x";  // a byte just in: the pause runs from it
        const qint64 start = port.clock.Now();
        EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QString::fromLatin1(c.result));
        ASSERT_EQ(port.onWire.size(), 1);
        EXPECT_EQ(port.onWire[0] - start, 5000 + LineMicros(port.settings, 17));  // after the pause
        EXPECT_EQ(port.clock.Now() - port.onWire[0], qMin<qint64>(c.replyAfter, 200000));
        port.clock.Advance(1000000);  // a late reply goes by, and the line settles
        port.rx.clear();
    }
}

TEST_F(QvxExchangeTest, EventsRunWhileTheRequestLeavesThePort) {
    port.settings = QStringLiteral("9600,e,7,1");
    int pendingSeenByHandler = -1;
    port.responder = [&](const QByteArray&) {
        // A timer event 5 ms into the 17.7 ms the request takes on the line.
        port.clock.StartTimer(port.clock.Now() + 5000, [&] { pendingSeenByHandler = port.OutBufferCount(); });
        return QByteArray("#;002 OK&dZx\r\n");
    };
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("OK"));
    EXPECT_GT(pendingSeenByHandler, 0);
}

TEST_F(QvxExchangeTest, TheWaitsSleepUntilSomethingHappens) {
    // A silent device: the pause, the send and the time-out are a handful of wake-ups, not a
    // poll every few milliseconds.
    port.replies = {QByteArray()};
    port.clock.wakeUps = 0;
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_LE(port.clock.wakeUps, 6);

    // A reply in four pieces: one wake-up for each.
    port.responder = [&](const QByteArray&) {
        const qint64 sent = port.OutputDoneAt();
        port.ArriveAt(sent + 20000, "#;002 ");
        port.ArriveAt(sent + 40000, "KEL");
        port.ArriveAt(sent + 60000, "TIS&dZx");
        port.ArriveAt(sent + 80000, "\r\n");
        return QByteArray();
    };
    port.clock.wakeUps = 0;
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KELTIS"));
    EXPECT_LE(port.clock.wakeUps, 6 + 4);
}

TEST_F(QvxExchangeTest, ALostPortEndsByTheTimeOutWithoutPolling) {
    port.responder = [&](const QByteArray&) {
        port.LoseLineAt(port.OutputDoneAt() + 50000);
        port.ArriveAt(port.OutputDoneAt() + 60000, "#;002 LATE&dZx\r\n");  // never arrives
        return QByteArray();
    };
    port.clock.wakeUps = 0;
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.clock.Now() - port.onWire[0], 200000);
    EXPECT_LE(port.clock.wakeUps, 8);
    ExpectIdle();
}

TEST_F(QvxExchangeTest, APortThatIsNotOpenGivesTheTimeOutResult) {
    port.open = false;
    port.rx = "junk";
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_TRUE(port.sent.isEmpty());
    ASSERT_EQ(fx.terminal.entries.size(), 2);
    EXPECT_EQ(fx.terminal.entries[0].text, QStringLiteral(":;002:IDNM?&dZt\r\n"));
    EXPECT_EQ(fx.terminal.entries[1].text, QString());
    ExpectIdle();
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(QvxExchangeTest, AnExchangeStartedFromTheEventPumpIsTurnedAway) {
    QString nested = QStringLiteral("not run");
    QTimer::singleShot(0, [&] { nested = QvxLinkSendCommand(fx.link, QStringLiteral(":IDNV?")); });
    port.replies = {QByteArray("#;002 KEL&dZx\r\n")};

    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNM?")), QStringLiteral("KEL"));
    EXPECT_EQ(nested, QStringLiteral("#TIMEOUT_ERROR#"));
    EXPECT_EQ(port.sent.size(), 1);
    EXPECT_EQ(fx.terminal.entries.size(), 2);
    ExpectIdle();

    // Afterwards exchanges run again.
    port.replies = {QByteArray("#;002 TIS&dZx\r\n")};
    EXPECT_EQ(QvxLinkSendCommand(fx.link, QStringLiteral(":IDNV?")), QStringLiteral("TIS"));
}

TEST_F(QvxExchangeTest, OpenAndCloseBehaveAsTheModbusOnes) {
    port.open = false;
    QvxLinkOpenPort(fx.link);
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.settings, QStringLiteral("9600,e,7,1"));
    EXPECT_EQ(port.inputLen, 0);

    QvxLinkOpenPort(fx.link);  // already open
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(RecordedBox{
                                   QStringLiteral("Schnittstelle nicht vorhanden"), 1,
                                   QStringLiteral("Fehler")}));
    EXPECT_TRUE(port.open);

    QvxLinkClosePort(fx.link);
    EXPECT_FALSE(port.open);
    QvxLinkClosePort(fx.link);
    EXPECT_FALSE(port.open);
}

}  // namespace
}  // namespace varnex
