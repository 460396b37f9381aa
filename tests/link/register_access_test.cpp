/*
 * Checks how register reads and writes turn device replies into values, result codes and dialogs.
 * Small builders make reply frames with their own CRC, a fake port hands them out in order and
 * keeps the frames sent, and a recorder stands in for the message boxes. A test queues its
 * replies, and a box answer where it matters, before the call, then checks the result, the sent
 * frames and the boxes. Cancelling the CRC prompt ends the process, so that path runs in a death
 * test with handlers that report on stderr.
 */
#include "link/register_access.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QLocale>

#include <cstdio>
#include <ostream>
#include <string>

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

// CRC-16/MODBUS written out here, so the replies do not depend on the code under test.
QByteArray WithCrc(QByteArray frame) {
    quint16 crc = 0xFFFF;
    for (const char c : frame) {
        // The cast keeps a negative char from being sign-extended: byte E9 must enter as 0x00E9,
        // not as 0xFFE9, which would also flip the high byte of the CRC.
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    // Modbus RTU sends the low CRC byte first. A CRC of 0x2096 goes out as 96 20, as in the
    // literal request of the one-register test.
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

// A function-3 reply from address 2 carrying `data`.
QByteArray ReadReply(const QByteArray& data) {
    // The byte count is taken from the data, so it always fits what the frame carries as long as
    // the data stays within 255 bytes. A value of 5 gives 02 03 02 00 05 and the CRC. Tests that
    // need a false count build the frame by hand.
    return WithCrc(QByteArray("\x02\x03", 2) + static_cast<char>(data.size()) + data);
}
QByteArray ValueReply(quint16 value) {
    QByteArray data;
    // Register values travel high byte first: 258 is sent as 01 02.
    data.append(static_cast<char>(value >> 8));
    data.append(static_cast<char>(value & 0xFF));
    return ReadReply(data);
}
QByteArray ExceptionReply(quint8 function, quint8 code) {
    QByteArray frame("\x02", 1);
    // An exception reply repeats the function with its top bit set, so 3 becomes 0x83 and 16
    // becomes 0x90. One code byte follows, which makes five bytes with the CRC.
    frame.append(static_cast<char>(function | 0x80));
    frame.append(static_cast<char>(code));
    return WithCrc(frame);
}
// A reply whose CRC is wrong: the link makes "CRC_TIMEOUT" of it at once.
QByteArray DamagedReply() {
    QByteArray reply = ValueReply(5);
    // Inverting all bits of the last byte guarantees a mismatch, whatever the CRC was. The rest of
    // the frame stays well formed, so the CRC is the only thing wrong with it.
    reply[reply.size() - 1] = static_cast<char>(reply[reply.size() - 1] ^ 0xFF);
    return reply;
}

const QString CrcPromptText = QStringLiteral(
    "CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\nAbbrechen  ->  Programm beenden");
const RecordedBox CrcPromptBox{CrcPromptText, 1, QStringLiteral("MODBUS-Fehler")};

// The texts hold umlauts and arrive as UTF-8, hence fromUtf8. Style and title are the same for
// every exception dialog.
RecordedBox ExceptionBox(const char* text) {
    return {QString::fromUtf8(text), 16, QStringLiteral("MODBUS-Fehler")};
}

// Gives each test a link with address 2 on a fake port. The port is declared before the fixture
// because the fixture is constructed from it.
class RegisterAccessTest : public ::testing::Test {
protected:
    RegisterAccessTest() : fx(port) {
        fx.state.ComPort = 1;
        fx.state.BaudRate = 9600;
        fx.state.FrameFormat = QStringLiteral(",e,8,1");
        fx.state.DeviceAddress = 2;
        // The port starts out open because the plain register calls are made here without opening
        // it first. Tests of the opening itself set this back to false.
        port.open = true;
    }

    FakeSerialPort port;
    LinkFixture fx;
    MsgBoxRecorder boxes;
};

TEST_F(RegisterAccessTest, OneRegisterComesBackAsItsUnsignedDecimalValue) {
    const struct {
        quint16 value;
        // 258 would come back as 513 with its bytes swapped, and 32768 and 65535 would turn
        // negative if read as signed 16-bit numbers.
        const char* text;
    } cases[] = {{0, "0"}, {5, "5"}, {258, "258"}, {32768, "32768"}, {65535, "65535"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        port.sent.clear();
        port.replies = {ValueReply(c.value)};
        EXPECT_EQ(MbReadRegisters(fx.link, 3013, 1), QByteArray(c.text));
        ASSERT_EQ(port.sent.size(), 1);
        // The whole request is spelled out, CRC included, so this check does not lean on WithCrc:
        // address 02, function 03, register 0BC5 (3013), count 0001, CRC 96 20.
        EXPECT_EQ(port.sent[0], Hex("02030BC500019620"));
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegisterAccessTest, SeveralRegistersComeBackAsTheDataBytes) {
    // One reply for each of the three reads below, used in this order.
    port.replies = {ReadReply(Hex("42C80000")), ReadReply(Hex("42C80000")), ValueReply(0x1234)};
    EXPECT_EQ(MbReadRegisters(fx.link, 1000, 2), Hex("42C80000"));
    EXPECT_EQ(port.sent.value(0), WithCrc(Hex("020303E80002")));
    EXPECT_EQ(MbReadRegisterBytes(fx.link, 1000, 2), Hex("42C80000"));
    // The byte read hands back the bytes of one register too, where MbReadRegisters gives its
    // decimal value.
    EXPECT_EQ(MbReadRegisterBytes(fx.link, 3013, 1), Hex("1234"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A reply must carry the bytes of the registers asked for: a device's frame with another byte
// count (one register for two, three for two, none, a count beyond the frame) answers some
// other request. It is a missing reply, never data: the CRC prompt, then "CRC_TIMEOUT".
TEST_F(RegisterAccessTest, AReplyWithAnotherByteCountIsNoReply) {
    const QByteArray cases[] = {
        ValueReply(0x1234),
        ReadReply(Hex("010203040506")),
        ReadReply(QByteArray()),
        WithCrc(Hex("020314") + Hex("41424344")),  // claims 20 bytes, carries 4
        WithCrc(Hex("020304") + Hex("4142")),      // claims 4 bytes, carries 2
    };
    // Two registers need four data bytes. Both read functions get the same reply, so a count check
    // missing from either one shows up, and each call adds one prompt to the list compared at the
    // end.
    for (const QByteArray& reply : cases) {
        SCOPED_TRACE(reply.toHex().toStdString());
        boxes.clear();
        port.replies = {reply};
        EXPECT_EQ(MbReadRegisters(fx.link, 1000, 2), QByteArray("CRC_TIMEOUT"));
        port.replies = {reply};
        EXPECT_EQ(MbReadRegisterBytes(fx.link, 1000, 2), QByteArray("CRC_TIMEOUT"));
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{CrcPromptBox, CrcPromptBox}));
    }
    // An exception frame carries no byte count, so the length rule must not swallow it: the code
    // still comes through.
    port.replies = {ExceptionReply(3, 2)};
    EXPECT_EQ(MbReadRegisterBytes(fx.link, 1000, 2), QByteArray("EXCEP_2"));
}

// One exception code with the dialog expected after a read and after a write. The two differ for
// code 2, which is quiet on reads only.
struct ExceptionCase {
    quint8 code;
    const char* readText;  // nullptr: no dialog
    const char* writeText;
};
// Short names in test listings (ctest shows the parameter beside the test name).
void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << "EXCEP_" << int(c.code); }


// A short exception reply costs the link's full reply wait, so each code is a test of its own
// and ctest can run them side by side.
class ExceptionDialogTest : public RegisterAccessTest,
                            public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ExceptionDialogTest, ReadsAndWritesShowTheDialogOfTheCode) {
    const ExceptionCase& c = GetParam();
    // The result text is built from the number, so code 255 is expected as EXCEP_255.
    const QByteArray code = "EXCEP_" + QByteArray::number(c.code);

    port.replies = {ExceptionReply(3, c.code)};
    EXPECT_EQ(MbReadRegisters(fx.link, 3001, 1), code);
    if (c.readText) {
        EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(ExceptionBox(c.readText)));
    } else {
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }

    // Dropping the read's box lets the second half see only what the write shows.
    boxes.clear();
    port.replies = {ExceptionReply(16, c.code)};
    // The write returns just true or false, so the dialog is the only place where the code can
    // show.
    EXPECT_FALSE(MbWriteRegisters(fx.link, 3001, 1, 2, Hex("0005")));
    if (c.writeText) {
        EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(ExceptionBox(c.writeText)));
    } else {
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExceptionDialogTest,
    ::testing::Values(
        ExceptionCase{1, "Unzulässige Funktion", "Unzulässige Funktion"},
        ExceptionCase{2, nullptr, "Unzulässige Datenzugriff"},
        ExceptionCase{3, "Unzulässige Datenwert", "Unzulässige Datenwert"},
        ExceptionCase{4, "Interner Fehler", "Interner Fehler"},
        ExceptionCase{5, "Annahmebestätigung (Antwort kommt zeitverzögert",
                      "Annahmebestätigung (Antwort kommt zeitverzögert"},
        ExceptionCase{6, "Anfrage nicht angenommen", "Anfrage nicht angenommen"},
        // Codes the device does not document: no dialog, and never taken for data.
        ExceptionCase{0, nullptr, nullptr}, ExceptionCase{7, nullptr, nullptr},
        ExceptionCase{255, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and requires them
        // to be unique. The code number provides both, for example Code255.
        return "Code" + std::to_string(info.param.code);
    });

TEST_F(RegisterAccessTest, OkInTheCrcPromptGoesOnWithTheResultAndKeepsThePortOpen) {
    // The prompt blocks inside the call, so its answer has to be queued first. After OK a read
    // hands back CRC_TIMEOUT and a write returns false, and neither closes the port.
    port.replies = {DamagedReply()};
    boxes.Answer(AnswerOk);
    EXPECT_EQ(MbReadRegisters(fx.link, 3001, 1), QByteArray("CRC_TIMEOUT"));
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(CrcPromptBox));
    EXPECT_TRUE(port.open);

    boxes.clear();
    port.replies = {DamagedReply()};
    boxes.Answer(AnswerOk);
    EXPECT_FALSE(MbWriteRegisters(fx.link, 3001, 1, 2, Hex("0005")));
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(CrcPromptBox));
    EXPECT_TRUE(port.open);
}

// Reports every box and the closing of the port on stderr, where the death test sees them.
class ReportingBoxes : public MsgBoxHandler {
public:
    // Registers itself as the handler for as long as it lives, so it must exist before the call
    // that raises the prompt.
    ReportingBoxes() { SetMsgBoxHandler(this); }
    ~ReportingBoxes() override { SetMsgBoxHandler(nullptr); }
    int Show(const QString& text, int style, const QString& title) override {
        QString flat = text;
        // Line breaks become bars so that each box takes one line of stderr, which keeps the
        // expected text readable.
        flat.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
        std::fprintf(stderr, "box %d %s: %s\n", style, qPrintable(title), qPrintable(flat));
        // Cancel is returned for every box, including the closing notice. For the CRC prompt it is
        // the answer that ends the program.
        return AnswerCancel;
    }
};
class ReportingPort : public FakeSerialPort {
public:
    bool SetPortOpen(bool value) override {
        // Only the change from open to closed is reported, so closing a closed port adds no line.
        if (!value && open) std::fprintf(stderr, "port closed\n");
        return FakeSerialPort::SetPortOpen(value);
    }
};

// Runs in the child process of the death test, so it builds its own port, link and box handler
// instead of using the fixture. The damaged reply raises the prompt, and Cancel should end the
// process inside the read or write call.
void CancelAfter(bool write) {
    ReportingPort port;
    LinkFixture fx(port);
    fx.state.DeviceAddress = 2;
    port.open = true;
    ReportingBoxes boxes;
    port.replies = {DamagedReply()};
    if (write) {
        MbWriteRegisters(fx.link, 3001, 1, 2, Hex("0005"));
    } else {
        MbReadRegisters(fx.link, 3001, 1);
    }
    std::fprintf(stderr, "returned\n");
    std::fflush(stderr);
    // Reached only if the call comes back. Exit code 3 then fails the expected code 0. _Exit need
    // not flush stdio buffers, hence the explicit flush before it.
    std::_Exit(3);
}

TEST(RegisterAccessDeathTest, CancelInTheCrcPromptEndsTheProgramAfterTheNotice) {
    // The text is used as a regular expression, in which a bare bar would mean "or", so the bars
    // are escaped. Their order matters: prompt, notice, then the closing of the port.
    const char* expected =
        "box 1 MODBUS-Fehler: CRC-Fehler:\\|\\|Ok                ->  Programm fortsetzen\\|"
        "Abbrechen  ->  Programm beenden\n"
        "box 0 Hinweis: MODBUS RTU Monitor wird beendet!\n"
        "port closed\n";
    // Read and write are tried apart, each in a child process, so the exit does not take the test
    // program down.
    EXPECT_EXIT(CancelAfter(false), ::testing::ExitedWithCode(0), expected);
    EXPECT_EXIT(CancelAfter(true), ::testing::ExitedWithCode(0), expected);
}

TEST_F(RegisterAccessTest, BaudRateAndParityWritesCountAsDoneWhateverComesBack) {
    // The element type is written out because the register argument is a qint16, while plain
    // literals would make this a list of int.
    for (const qint16 reg : {qint16(3016), qint16(3017)}) {
        SCOPED_TRACE(reg);
        port.sent.clear();
        fx.terminal.entries.clear();
        // No reply at all: the full wait, then true without the CRC prompt.
        port.replies = {QByteArray()};
        EXPECT_TRUE(MbWriteRegisters(fx.link, reg, 1, 2, Hex("0003")));
        ASSERT_EQ(port.sent.size(), 1);
        EXPECT_EQ(static_cast<quint8>(port.sent[0][1]), 16);
        EXPECT_EQ(fx.terminal.entries.size(), 2);  // the exchange is still logged

        // For other registers exception 3 makes the write return false and shows a dialog. Here it
        // must do neither.
        port.replies = {ExceptionReply(16, 3)};
        EXPECT_TRUE(MbWriteRegisters(fx.link, reg, 1, 2, Hex("0003")));
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(RegisterAccessTest, AWriteWithItsEchoIsDone) {
    port.replies = {WithCrc(Hex("02100BC70001"))};
    EXPECT_TRUE(MbWriteRegisters(fx.link, 3015, 1, 2, Hex("0005")));
    // The request reads address 02, function 10 (16), register 0BC7 (3015), count 0001, byte count
    // 02 and the value 0005. The arguments 1 and 2 of the call are that register count and byte
    // count.
    EXPECT_EQ(port.sent.value(0), WithCrc(Hex("02100BC70001020005")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A code must match from start to end: either CRC_TIMEOUT, or EXCEP_ with one to three digits in
// these cases. Plain register values such as 65535 must not be mistaken for one, and neither must
// an empty result.
TEST(MbIsResultCode, KnowsOnlyTheWholeCodes) {
    const struct {
        QByteArray text;
        bool code;
    } cases[] = {
        {"CRC_TIMEOUT", true}, {"EXCEP_2", true},   {"EXCEP_0", true},  {"EXCEP_255", true},
        {"EXCEP_", false},     {"EXCEP_2x", false}, {"EXCEP_1234", false}, {"CRC_TIMEOUT ", false},
        {"0", false},          {"65535", false},    {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(MbIsResultCode(c.text), c.code);
    }
}

class IdentityReaderTest : public RegisterAccessTest {};

TEST_F(IdentityReaderTest, RegisterTextEndsAtTheFirstNulAndOpensAndClosesThePort) {
    port.open = false;
    // The length is given because the text contains NULs: 12 characters, 7 NULs and an X make 20
    // bytes. The X shows that the text is cut at the first NUL, not merely stripped of NULs at its
    // end.
    port.replies = {ReadReply(QByteArray("Keltis-T8X-1\0\0\0\0\0\0\0X", 20))};
    EXPECT_EQ(MbReadRegisterText(fx.link, 9800), QStringLiteral("Keltis-T8X-1"));
    EXPECT_EQ(port.sent.value(0), WithCrc(Hex("02032648000A")));
    EXPECT_FALSE(port.open);
    EXPECT_EQ(port.openCount, 1);
    // The settings are the baud rate joined to the frame format, which is why the format begins
    // with a comma.
    EXPECT_EQ(port.settings, QStringLiteral("9600,e,8,1"));

    // A text that fills all 20 bytes has no NUL to end it, and the length of the data must end it
    // instead.
    port.replies = {ReadReply("ABCDEFGHIJKLMNOPQRST")};
    EXPECT_EQ(MbReadRegisterText(fx.link, 9800), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));

    port.replies = {ExceptionReply(3, 2)};
    EXPECT_EQ(MbReadRegisterText(fx.link, 9800), QStringLiteral("EXCEP_2"));
    // The port is closed after failed reads too, both after an exception and after a time-out.
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    port.replies = {DamagedReply()};
    EXPECT_EQ(MbReadRegisterText(fx.link, 9800), QStringLiteral("CRC_TIMEOUT"));
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(CrcPromptBox));
    EXPECT_FALSE(port.open);
}

// Bytes 0x80 to 0x9F as Windows-1252 reads them (the five it leaves open stay the control of
// their number), so every identity byte comes back as a character of its own.
const char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

TEST_F(IdentityReaderTest, RegisterTextIsWindows1252) {
    // Two rounds cover the 32 codes, since one reply has room for 20 bytes: "Dor", 16 codes and
    // the closing E9 fill it exactly.
    for (int first = 0x80; first < 0xA0; first += 16) {
        QByteArray bytes("Dor");
        QString expected = QStringLiteral("Dor");
        for (int b = first; b < first + 16; ++b) {
            bytes.append(static_cast<char>(b));
            // The table starts at 0x80, so byte 0x80 takes entry 0 (0x20AC) and byte 0x9F takes
            // entry 31 (0x0178).
            expected.append(QChar(Windows1252High[b - 0x80]));
        }
        bytes.append("\xE9");  // above 0x9F the code page is Latin-1
        expected.append(QChar(0xE9));
        port.replies = {ReadReply(bytes)};
        EXPECT_EQ(MbReadRegisterText(fx.link, 9800), expected);
    }
}

// An exception code gets the D like a number does, giving DEXCEP_2. Only CRC_TIMEOUT stays bare,
// so callers can still compare it as a whole.
TEST_F(IdentityReaderTest, SoftwareRegNrPutsADInFrontOfAllButTheTimeOut) {
    port.replies = {ValueReply(1234), ExceptionReply(3, 2), DamagedReply()};
    EXPECT_EQ(MbReadSoftwareRegNr(fx.link, 9820), QStringLiteral("D1234"));
    EXPECT_EQ(MbReadSoftwareRegNr(fx.link, 9820), QStringLiteral("DEXCEP_2"));
    EXPECT_EQ(MbReadSoftwareRegNr(fx.link, 9820), QStringLiteral("CRC_TIMEOUT"));
}

TEST_F(IdentityReaderTest, VersionTextIsHundredthsWithAPointInEveryLocale) {
    const struct {
        // The value is split at the hundreds and the rest padded to two digits: 123 gives V1.23, 5
        // gives V0.05 and 65535 gives V655.35.
        quint16 value;
        const char* text;
    } cases[] = {{123, "V1.23"}, {5, "V0.05"}, {0, "V0.00"}, {65535, "V655.35"}, {1000, "V10.00"}};
    // Holds the default locale, which is global to the process. The checks below are non-fatal, so
    // the restoring line at the end is reached even when one fails.
    const QLocale saved;
    // German writes a decimal comma, so formatting by the default locale would show up as V1,23.
    for (const QLocale::Language language : {QLocale::English, QLocale::German}) {
        QLocale::setDefault(QLocale(language));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            port.replies = {ValueReply(c.value)};
            EXPECT_EQ(MbReadVersionText(fx.link, 9821), QString::fromLatin1(c.text));
        }
    }
    QLocale::setDefault(saved);
}

TEST_F(IdentityReaderTest, VersionTextHandsResultCodesBackUnconverted) {
    // Code 9 has no dialog of its own, yet must come back as text instead of being turned into a
    // version.
    port.replies = {ExceptionReply(3, 2), ExceptionReply(3, 9), DamagedReply(),
                    ReadReply(Hex("00010002"))};
    EXPECT_EQ(MbReadVersionText(fx.link, 9821), QStringLiteral("EXCEP_2"));
    EXPECT_EQ(MbReadVersionText(fx.link, 9821), QStringLiteral("EXCEP_9"));
    EXPECT_EQ(MbReadVersionText(fx.link, 9821), QStringLiteral("CRC_TIMEOUT"));
    // Four data bytes answer no read of one register.
    EXPECT_EQ(MbReadVersionText(fx.link, 9821), QStringLiteral("CRC_TIMEOUT"));
}

TEST_F(IdentityReaderTest, DateTextJoinsTheThreeRegistersHighestFirst) {
    port.replies = {ValueReply(1), ValueReply(2), ValueReply(3)};
    // The registers are read upwards but joined backwards: 9822 gives 1, 9823 gives 2 and 9824
    // gives 3, so the text is 3.2.1.
    EXPECT_EQ(MbReadDateText(fx.link, 9822), QStringLiteral("3.2.1"));
    ASSERT_EQ(port.sent.size(), 3);
    EXPECT_EQ(port.sent[0], WithCrc(Hex("0203265E0001")));
    EXPECT_EQ(port.sent[1], WithCrc(Hex("0203265F0001")));
    EXPECT_EQ(port.sent[2], WithCrc(Hex("020326600001")));

    // An exception does not stop the reading. Its code takes the place of the missing part, and
    // the third register is still requested.
    port.replies = {ValueReply(15), ExceptionReply(3, 2), ValueReply(2024)};
    EXPECT_EQ(MbReadDateText(fx.link, 9822), QStringLiteral("2024.EXCEP_2.15"));
}

TEST_F(IdentityReaderTest, DateTextStopsAtTheFirstTimeOut) {
    // The third reply is there to be left over: if the reading went on after the time-out, a third
    // request would be sent and the count below would be 3.
    port.replies = {ValueReply(1), QByteArray(), ValueReply(3)};  // no reply to the second
    EXPECT_EQ(MbReadDateText(fx.link, 9822), QStringLiteral("CRC_TIMEOUT"));
    EXPECT_EQ(port.sent.size(), 2);
    EXPECT_THAT(boxes.boxes(), ::testing::ElementsAre(CrcPromptBox));
}

}  // namespace
}  // namespace varnex
