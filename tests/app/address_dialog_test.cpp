/*
 * Drives the device address dialog as a user would: it enters an address, clicks the button and
 * checks the message boxes, the bytes sent, the application state and the main window's panel and
 * caption. The first group puts small functors into the fake port's responder, which fixes the
 * exact replies. The second group runs the same dialog against a simulated device and reads that
 * device's request log. In both, the frame format in the state selects the protocol: ",e,8,1" is
 * Modbus and ",e,7,1" is QVX. Two tests without a fixture check the address rules directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/frm_geraeteadresse.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::RecordedBox;

// Stands in the caption between the version and the identity. When no device is found the caption
// ends with these blanks.
const QString Blanks12 = QString(12, QLatin1Char(' '));
// Expected whenever a Modbus request gets no usable reply. Plain silence leads to this prompt too,
// not just a damaged reply.
const QString CrcPrompt = QStringLiteral(
    "CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\nAbbrechen  ->  Programm beenden");

// Modbus CRC-16: starts at 0xFFFF, shifts right and folds in 0xA001 whenever a one bit drops out.
// The low byte is appended first, as Modbus sends it: the request 05 03 26 48 00 0A has the value
// 0x174F and therefore ends in 4F 17.
QByteArray Crc(const QByteArray& data) {
    quint16 crc = 0xFFFF;
    for (char c : data) {
        // The cast matters where char is signed: 0x83 would otherwise be extended to 0xFF83 and
        // disturb the upper half of the sum.
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    QByteArray out;
    out.append(static_cast<char>(crc & 0xFF));
    out.append(static_cast<char>(crc >> 8));
    return out;
}

// A Modbus device at one address that answers the identity read, with an exception, or not.
struct ModbusDevice {
    quint8 address = 5;
    QByteArray identity;    // up to 20 characters, padded with NUL
    int exceptionCode = 0;  // answer with this exception instead
    bool silent = false;

    QByteArray operator()(const QByteArray& request) const {
        // Eight bytes are a register read: address, function, two bytes each for start, count and
        // CRC. An empty result means no reply. Function, registers and CRC of the request are not
        // examined here, so a test that cares about them has to compare port.sent.
        if (silent || request.size() != 8 || static_cast<quint8>(request[0]) != address) return {};
        QByteArray reply;
        reply.append(static_cast<char>(address));
        if (exceptionCode) {
            // 0x83 is function 3 with the top bit set, the Modbus mark of an exception. One code
            // byte follows, so this reply has five bytes with its CRC.
            reply.append(static_cast<char>(0x83));
            reply.append(static_cast<char>(exceptionCode));
        } else {
            reply.append(static_cast<char>(3));
            reply.append(static_cast<char>(20));
            // The payload must match the byte count 20 sent before it, which is ten registers of
            // two bytes. "Dorvan-T8X-1" has 12 characters and gets 8 NULs; the last argument cuts
            // a longer identity to 20.
            reply.append(identity.leftJustified(20, '\0', true));
        }
        return reply + Crc(reply);
    }
};

// A QVX device at one prefix: answers the queries of `answers`, keeps silent on the others.
struct QvxDevice {
    QByteArray prefix = ":;005";
    QMap<QByteArray, QByteArray> answers;

    QByteArray operator()(const QByteArray& request) const {
        if (!request.startsWith(prefix)) return {};
        // The prefix takes five characters and the command runs up to the '&'. In
        // ":;005:IDNM?&dZq" the '&' is at index 11, so six characters are taken: ":IDNM?".
        const QByteArray command = request.mid(5, request.indexOf('&') - 5);
        if (!answers.contains(command)) return {};
        // The reply repeats the address digits behind "!;", so prefix ":;005" and answer "POR"
        // give "!;005:POR&zz". The "zz" is fixed and does not depend on the answer.
        return "!;" + prefix.mid(2) + ":" + answers.value(command) + "&zz\r\n";
    }
};

class AddressDialogTest : public ::testing::Test {
protected:
    // These presets let a test tell a value that was kept from one that was overwritten. Tests
    // that loop over cases set back the values which the previous round has changed.
    AddressDialogTest() : fx(port) {
        fx.state().ComPort = 1;
        fx.state().BaudRate = 9600;
        fx.state().FrameFormat = QStringLiteral(",e,8,1");
        // Left behind by an earlier successful detection.
        fx.state().DeviceAddress = 9;
        fx.state().QvxAddressPrefix = QStringLiteral(":;009");
        fx.state().DeviceTypeString = QStringLiteral("Keltis-T8X-1");
        fx.state().DeviceTypeCode = 2;
        fx.main.addressPanel = QStringLiteral("earlier panel");
        fx.main.caption = QStringLiteral("earlier caption");
    }

    // Seven data bits switch the dialog to QVX. The type code stays at the 2 set by the
    // constructor, which the QVX not-found test expects to see again.
    void UseQvx() {
        fx.state().FrameFormat = QStringLiteral(",e,7,1");
        fx.state().DeviceTypeString = QStringLiteral("KELTIS");
    }
    frmGeräteadresse* Open() {
        form = OpenChildForm<frmGeräteadresse>(fx.ctx);
        return form;
    }
    QComboBox* Combo() { return form->findChild<QComboBox*>(QStringLiteral("cmbGeraeteAdresse")); }
    QPushButton* Button() { return form->findChild<QPushButton*>(QStringLiteral("btnÜbernehmen")); }
    // The whole detection runs inside click(), so boxes, sent bytes and state can be checked as
    // soon as this returns. The form itself may still await its deletion, which Closed() delivers.
    void Enter(const QString& text) {
        Open();
        Combo()->setEditText(text);
        Button()->click();
    }
    // Delivers the pending deletion first, because no event loop runs between the steps of a test.
    // The unlock count must be exactly 1, so a test that opens the dialog several times has to set
    // it to 0 before each round.
    bool Closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull() && !fx.main.locked && fx.main.unlockCalls == 1;
    }
    static RecordedBox Notice(const QString& text) { return {text, 64, QStringLiteral("Hinweis")}; }

    // The order of these members matters: fx is built on port, so port has to be constructed
    // before it and destroyed after it.
    test::FakeSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
    QPointer<frmGeräteadresse> form;
};

TEST_F(AddressDialogTest, OffersAddresses2To247WithAnEmptyField) {
    Open();
    EXPECT_EQ(form->subWindow()->windowTitle(), QStringLiteral("ModBusRTU / QVX - Geräteadresse"));
    EXPECT_TRUE(fx.main.locked);
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Wählen Sie eine gültige Geräteadresse:"));
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(Button()->text(), QStringLiteral("Übernehmen"));
    QComboBox* combo = Combo();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->toolTip(), QStringLiteral("Geräteadresse auswählen"));
    // 2 to 247 are 246 entries, and index i holds i + 2: index 0 is "2", index 245 is "247".
    // Address 0 is accepted when typed but is not offered in the list.
    ASSERT_EQ(combo->count(), 246);
    for (int i = 0; i < combo->count(); ++i) ASSERT_EQ(combo->itemText(i), QString::number(i + 2));
    // Index -1 means that no entry is preselected, so a click without any input is judged as an
    // empty text and refused.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString());
}

TEST_F(AddressDialogTest, TypedTextIsTakenAsTypedAndNotAddedToTheList) {
    fx.area.show();
    Open();
    // Key events and focus need a window that is really on screen, so the test stops here if it
    // does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fx.area));
    Combo()->setFocus();
    // "1" must not be completed to "10".
    QTest::keyClicks(Combo()->lineEdit(), QStringLiteral("1"));
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("1"));
    QTest::keyClicks(Combo()->lineEdit(), QStringLiteral("000"));
    // Return makes an editable combo box add unknown text to its list under Qt's default insert
    // policy. "1000" is not in the list, so the count of 246 below shows that this does not
    // happen.
    QTest::keyClick(Combo()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("1000"));
    EXPECT_EQ(Combo()->count(), 246);
}

TEST_F(AddressDialogTest, ModbusFoundTakesIdentityCodeAddressPanelAndCaption) {
    port.responder = ModbusDevice{5, "Dorvan-T8X-1"};
    Enter(QStringLiteral("5"));
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Notice(QStringLiteral("Das Gerät Dorvan-T8X-1 wurde gefunden!"))}));
    // Address 05, function 03, start 0x2648 = 9800, count 0x000A = 10 registers, then the CRC with
    // its low byte first. One read is enough for the identity.
    EXPECT_EQ(port.sent, (QList<QByteArray>{QByteArray::fromHex("05032648000A4F17")}));
    EXPECT_FALSE(port.open);
    EXPECT_EQ(fx.state().DeviceAddress, 5);
    // A Modbus detection leaves the QVX prefix of the earlier device alone.
    EXPECT_EQ(fx.state().QvxAddressPrefix, QStringLiteral(":;009"));
    EXPECT_EQ(fx.state().DeviceTypeString, QStringLiteral("Dorvan-T8X-1"));
    EXPECT_EQ(fx.state().DeviceTypeCode, 1);
    EXPECT_EQ(fx.main.addressPanel, QStringLiteral("ModBus-Geräteadresse =  5"));
    EXPECT_EQ(fx.main.caption, QStringLiteral("Modbus RTU - Monitor   V2.2.2") + Blanks12 + "Dorvan-T8X-1");
    EXPECT_TRUE(Closed());
}

TEST_F(AddressDialogTest, ModbusFoundWithAnUnlistedModelGetsCodeOne) {
    // "Zembra-T9-1" is found like a known model but gets the fallback code 1. The preset code was
    // 2, so the check shows that the code was really written.
    port.responder = ModbusDevice{90, "Zembra-T9-1"};
    Enter(QStringLiteral("90"));
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Notice(QStringLiteral("Das Gerät Zembra-T9-1 wurde gefunden!"))}));
    EXPECT_EQ(fx.state().DeviceTypeString, QStringLiteral("Zembra-T9-1"));
    EXPECT_EQ(fx.state().DeviceTypeCode, 1);
    EXPECT_EQ(fx.main.addressPanel, QStringLiteral("ModBus-Geräteadresse =  90"));
}

TEST_F(AddressDialogTest, ModbusNotFoundClearsTheAddressAndKeepsTheEarlierDevice) {
    struct Case {
        const char* name;
        const char* entered;
        ModbusDevice device;
        QList<RecordedBox> linkBoxes;  // the register wrapper's own dialogs
        const char* request;
        const char* panel;
    };
    // Silence, a device at another address and address 0 all end in the CRC prompt, since nobody
    // replies. Exception 4 brings its own box, while exception 2 brings none. The link's boxes
    // come first and the dialog's notice follows in each case.
    const Case cases[] = {
        {"silent", "7", ModbusDevice{7, "", 0, true}, {{CrcPrompt, 1, "MODBUS-Fehler"}}, "07032648000A4EF5",
         "ModBus-Geräteadresse =  7"},
        {"exception 2", "7", ModbusDevice{7, "", 2}, {}, "07032648000A4EF5", "ModBus-Geräteadresse =  7"},
        {"exception 4", "7", ModbusDevice{7, "", 4}, {{"Interner Fehler", 16, "MODBUS-Fehler"}},
         "07032648000A4EF5", "ModBus-Geräteadresse =  7"},
        {"other address", " 7", ModbusDevice{8, "Dorvan-T8X-1"}, {{CrcPrompt, 1, "MODBUS-Fehler"}},
         "07032648000A4EF5", "ModBus-Geräteadresse =  7"},
        {"address 0", "0", ModbusDevice{5, "Dorvan-T8X-1"}, {{CrcPrompt, 1, "MODBUS-Fehler"}},
         "00032648000A4F42", "ModBus-Geräteadresse =  0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sent.clear();
        boxes.clear();
        fx.main.unlockCalls = 0;
        // The round before has left 0 here; without the reset the check for a cleared address
        // would pass even if nothing were written.
        fx.state().DeviceAddress = 9;
        port.responder = c.device;
        const QString entered = QString::fromUtf8(c.entered);
        Enter(entered);

        QList<RecordedBox> expected = c.linkBoxes;
        // The notice quotes the text as entered, so " 7" keeps its leading blank. The panel shows
        // the number instead and reads the same for "7" and " 7".
        expected << Notice(QStringLiteral("Gerät mit der Adresse ") + entered +
                           QStringLiteral(" ist nicht am ModBus vorhanden bzw. falsche Schnittstelle oder "
                                          "falsches Protokoll eingestellt!"));
        EXPECT_EQ(boxes.boxes(), expected);
        EXPECT_EQ(port.sent, (QList<QByteArray>{QByteArray::fromHex(c.request)}));
        EXPECT_FALSE(port.open);
        // Only the address is cleared. The type name and type code of the earlier device survive a
        // failed Modbus detection, although the caption no longer names a device.
        EXPECT_EQ(fx.state().DeviceAddress, 0);
        EXPECT_EQ(fx.state().QvxAddressPrefix, QStringLiteral(":;009"));
        EXPECT_EQ(fx.state().DeviceTypeString, QStringLiteral("Keltis-T8X-1"));
        EXPECT_EQ(fx.state().DeviceTypeCode, 2);
        EXPECT_EQ(fx.main.addressPanel, QString::fromUtf8(c.panel));
        // This caption differs from the one for a found device in more than the missing identity:
        // "ModBus" has a capital B, and four blanks instead of three stand before the version.
        EXPECT_EQ(fx.main.caption, QStringLiteral("ModBus RTU - Monitor    V2.2.2") + Blanks12);
        EXPECT_TRUE(Closed());
    }
}

TEST_F(AddressDialogTest, QvxFoundTakesPrefixIdentityCodeAndCaption) {
    struct Case {
        const char* entered;
        QvxDevice device;
        const char* identity;
        quint8 code;
        const char* prefix;
        quint8 address;
        const char* frames[2];
    };
    // The identity is the two answers joined: "POR" and "VIK" give "PORVIK". An empty second
    // answer is valid and leaves "ZEMBRA". The entered number is padded to three digits in the
    // prefix, so "2" becomes ":;002".
    const Case cases[] = {
        {"5", QvxDevice{":;005", {{":IDNM?", "POR"}, {":IDNV?", "VIK"}}}, "PORVIK", 9, ":;005", 5,
         {":;005:IDNM?&dZq\r\n", ":;005:IDNV?&dZh\r\n"}},
        {"2", QvxDevice{":;002", {{":IDNM?", "ZEMBRA"}, {":IDNV?", ""}}}, "ZEMBRA", 1, ":;002", 2,
         {":;002:IDNM?&dZt\r\n", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        UseQvx();
        port.sent.clear();
        boxes.clear();
        fx.main.unlockCalls = 0;
        port.responder = c.device;
        Enter(QString::fromUtf8(c.entered));

        const QString identity = QString::fromUtf8(c.identity);
        EXPECT_EQ(boxes.boxes(),
                  (QList<RecordedBox>{Notice(QStringLiteral("Das Gerät ") + identity + " wurde gefunden!")}));
        // Stops the test when a query is missing, because the lines below index both entries.
        ASSERT_EQ(port.sent.size(), 2);
        EXPECT_EQ(port.sent[0], QByteArray(c.frames[0]));
        // A null entry marks a frame whose bytes are not compared; the size check above still
        // requires that the second query was sent.
        if (c.frames[1]) {
            EXPECT_EQ(port.sent[1], QByteArray(c.frames[1]));
        }
        EXPECT_FALSE(port.open);
        EXPECT_EQ(fx.state().QvxAddressPrefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(fx.state().DeviceAddress, c.address);
        EXPECT_EQ(fx.state().DeviceTypeString, identity);
        EXPECT_EQ(fx.state().DeviceTypeCode, c.code);
        EXPECT_EQ(fx.main.addressPanel, QStringLiteral("QVX-Geräteadresse = ") + c.entered);
        EXPECT_EQ(fx.main.caption, QStringLiteral("QVX - Monitor   V2.2.2") + Blanks12 + identity);
        EXPECT_TRUE(Closed());
    }
}

TEST_F(AddressDialogTest, QvxNotFoundEmptiesThePrefixAndKeepsTheEnteredAddress) {
    struct Case {
        const char* name;
        const char* entered;
        QvxDevice device;
        const char* prefixSent;
        quint8 address;
    };
    // The first case answers the second query, yet the device counts as not found: an answer to
    // ":IDNV?" alone does not make an identity. The second case shows that a leading blank is
    // dropped before the padding, so " 45" gives ":;045".
    const Case cases[] = {
        {"first query times out, second answers", "5", QvxDevice{":;005", {{":IDNV?", "VIK"}}}, ":;005", 5},
        {"silent", " 45", QvxDevice{":;045", {}}, ":;045", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseQvx();
        port.sent.clear();
        boxes.clear();
        fx.main.unlockCalls = 0;
        // Set again in each round because a failed detection empties it, and the check below needs
        // a value that can be emptied.
        fx.state().QvxAddressPrefix = QStringLiteral(":;009");
        port.responder = c.device;
        const QString entered = QString::fromUtf8(c.entered);
        Enter(entered);

        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Notice(
                                     QStringLiteral("Gerät mit der Adresse ") + entered +
                                     " ist nicht am QVX-Bus vorhanden bzw. falsche Schnittstelle oder "
                                     "falsches Protokoll eingestellt!")}));
        // Both queries went out.
        ASSERT_EQ(port.sent.size(), 2);
        EXPECT_TRUE(port.sent[0].startsWith(QByteArray(c.prefixSent) + ":IDNM?&"));
        EXPECT_TRUE(port.sent[1].startsWith(QByteArray(c.prefixSent) + ":IDNV?&"));
        EXPECT_FALSE(port.open);
        EXPECT_EQ(fx.state().QvxAddressPrefix, QString());
        // Unlike Modbus, where a failed detection leaves address 0, QVX keeps the entered number
        // and marks the failure by the empty prefix.
        EXPECT_EQ(fx.state().DeviceAddress, c.address);
        EXPECT_EQ(fx.state().DeviceTypeString, QStringLiteral("KELTIS"));
        EXPECT_EQ(fx.state().DeviceTypeCode, 2);
        // Under QVX the panel takes the text as typed, so " 45" shows two blanks after the equals
        // sign.
        EXPECT_EQ(fx.main.addressPanel, QStringLiteral("QVX-Geräteadresse = ") + entered);
        EXPECT_EQ(fx.main.caption, QStringLiteral("QVX - Monitor    V2.2.2") + Blanks12);
        EXPECT_TRUE(Closed());
    }
}

TEST_F(AddressDialogTest, RefusedNumberShowsTheRangeAndChangesNothing) {
    // Numbers outside the range, and texts that are no number at all (once read as address 0,
    // or sent as typed under QVX, or ending the program there).
    const char* refused[] = {"1", "248", "-2", "247.5", "1.4", "1000", "", "   ", "abc", "12abc", "5 5", "+5", "0x5"};
    // These are numbers within the range, but longer than three characters once leading blanks are
    // skipped. Trailing blanks count: "10  " has four characters. Modbus accepts all of them, so
    // they are added for QVX alone.
    const char* refusedUnderQvx[] = {"0002", "2.50", "  100.", "10  "};
    for (const char* protocol : {",e,8,1", ",e,7,1"}) {
        QList<const char*> texts(std::begin(refused), std::end(refused));
        if (QLatin1String(protocol) == QLatin1String(",e,7,1"))
            texts.append(QList<const char*>(std::begin(refusedUnderQvx), std::end(refusedUnderQvx)));
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(protocol) + " " + text);
            fx.state().FrameFormat = QString::fromUtf8(protocol);
            boxes.clear();
            fx.main.unlockCalls = 0;
            // A Modbus device waits at address 1, so a "1" that slipped through under Modbus would
            // be found and change the state instead of just timing out.
            port.responder = ModbusDevice{1, "Dorvan-T8X-1"};
            Enter(QString::fromUtf8(text));

            EXPECT_EQ(boxes.boxes(),
                      (QList<RecordedBox>{
                          {"Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 2...247)", 16, "Fehler"}}));
            EXPECT_TRUE(port.sent.isEmpty());
            // The text is judged before the port is touched: a refused address neither opens the
            // port nor sends anything.
            EXPECT_EQ(port.openCount, 0);
            // The state is not reset between rounds, since a refused text must not alter it. A
            // change made in one round would show up in the following ones as well.
            EXPECT_EQ(fx.state().DeviceAddress, 9);
            EXPECT_EQ(fx.state().QvxAddressPrefix, QStringLiteral(":;009"));
            EXPECT_EQ(fx.state().DeviceTypeString, QStringLiteral("Keltis-T8X-1"));
            EXPECT_EQ(fx.state().DeviceTypeCode, 2);
            EXPECT_EQ(fx.main.addressPanel, QStringLiteral("earlier panel"));
            EXPECT_EQ(fx.main.caption, QStringLiteral("earlier caption"));
            EXPECT_TRUE(Closed());
        }
    }
}

TEST(IsAcceptedDeviceAddress, ZeroAndTheListRangeJudgedOnTheRoundedNumber) {
    struct Case {
        double number;
        bool accepted;
    };
    // The number is rounded before the range is applied: 1.5 becomes 2 and passes, 0.6 and 1.4
    // become 1 and fail, 247.4 passes and 247.5 becomes 248. 256 must fail although it would turn
    // into the accepted 0 if cut to a byte first, and 1e300 fits no integer type.
    const Case cases[] = {
        {0, true},      {0.4, true},    {2, true},     {1.5, true},   {2.4, true},  {90, true},
        {247, true},    {247.4, true},  {1, false},    {0.6, false},  {1.4, false}, {-1, false},
        {247.5, false}, {248, false},   {255, false},  {256, false},  {1e300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsAcceptedDeviceAddress(c.number), c.accepted);
    }
}

TEST(IsAcceptedDeviceAddressText, PlainNumbersOnlyAndUnderQvxOneToThreeCharacters) {
    struct Case {
        const char* text;
        bool modbus;
        bool qvx;
    };
    // ".5" is accepted because halves go to the even number, here 0; rounding up would give the
    // refused 1. Exponents, a decimal comma and a leading tab are not plain numbers. For QVX, "
    // 7" passes since leading blanks do not count, whereas "0002" has four characters.
    const Case cases[] = {
        {"5", true, true},       {" 45", true, true},    {"   7", true, true},  {"247", true, true},
        {"0", true, true},       {"2.5", true, true},    {".5", true, true},   {"2.", true, true},
        {"0002", true, false},   {"2.50", true, false},  {"10  ", true, false}, {"7 ", true, true},
        {"", false, false},      {" ", false, false},    {"abc", false, false}, {"5a", false, false},
        {"1", false, false},     {"248", false, false},  {"-5", false, false}, {"1e2", false, false},
        {"5,0", false, false},   {"\t5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsAcceptedDeviceAddressText(QString::fromUtf8(c.text), false), c.modbus);
        EXPECT_EQ(IsAcceptedDeviceAddressText(QString::fromUtf8(c.text), true), c.qvx);
    }
}

TEST_F(AddressDialogTest, ClickAndCloseBoxDuringADetectionWaitForIt) {
    UseQvx();
    port.responder = QvxDevice{":;005", {{":IDNM?", "DORVAN"}, {":IDNV?", ""}}};
    Open();
    Combo()->setEditText(QStringLiteral("5"));
    int clicksDuringDetection = 0;
    // Runs inside the first event pump of the exchange.
    QTimer::singleShot(0, form.data(), [&] {
        ++clicksDuringDetection;
        Button()->click();
        form->subWindow()->close();
    });
    Button()->click();

    // Shows that the timer really fired during the detection; without this the checks below could
    // pass with nothing having interfered.
    EXPECT_EQ(clicksDuringDetection, 1);
    // Two queries and one opening are exactly one detection, so the nested click started no second
    // one and the close request did not cut the first one short.
    EXPECT_EQ(port.sent.size(), 2);
    EXPECT_EQ(port.openCount, 1);
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Notice(QStringLiteral("Das Gerät DORVAN wurde gefunden!"))}));
    EXPECT_EQ(fx.state().DeviceTypeCode, 1);
    EXPECT_TRUE(Closed());
}

}  // namespace
}  // namespace varnex

namespace varnex {
namespace {

// Against the simulated device: every type is found under both protocols and gets its own
// code; a device on another protocol or line speed is not found.
class AddressDialogSimTest : public ::testing::Test {
protected:
    // Copies of what a detection left behind, because the window fixture and the recorder end with
    // Detect().
    struct Run {
        QList<RecordedBox> boxes;
        AppState state;
        QString addressPanel;
        QString caption;
    };

    // Runs one complete detection on a fresh window and state, so nothing carries over between
    // calls except what the port and its device keep. Nothing of an earlier device is preset, so
    // after a failure the type code is 0 and the type name is empty.
    static Run Detect(sim::SimSerialPort& port, const QString& frameFormat, const QString& entered) {
        port.SetInstant(true);
        test::WindowFixture fx(port);
        test::MsgBoxRecorder boxes;
        fx.state().ComPort = 1;
        fx.state().BaudRate = 9600;
        fx.state().FrameFormat = frameFormat;
        QPointer<frmGeräteadresse> form = OpenChildForm<frmGeräteadresse>(fx.ctx);
        form->cmbGeraeteAdresse->setEditText(entered);
        form->btnÜbernehmen->click();
        // The form has to be deleted while fx is still alive; both the pointer check and the end
        // of the fixture depend on this step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        EXPECT_FALSE(port.PortOpen());
        return {boxes.boxes(), fx.state(), fx.main.addressPanel, fx.main.caption};
    }
};

TEST_F(AddressDialogSimTest, FindsEveryDeviceTypeUnderBothProtocols) {
    for (int type = 1; type <= 10; ++type) {
        for (const sim::Protocol protocol : {sim::Protocol::Modbus, sim::Protocol::Qvx}) {
            const bool qvx = protocol == sim::Protocol::Qvx;
            SCOPED_TRACE(std::to_string(type) + (qvx ? " QVX" : " Modbus"));
            // A new device for each pass keeps its request log limited to one detection, which the
            // exact log size below relies on. The port is built on the device, so the device is
            // declared first.
            sim::Device device({.type = type, .address = 42, .protocol = protocol, .baud = 9600, .parity = 'e'});
            sim::SimSerialPort port(device);
            const Run run = Detect(port, qvx ? QStringLiteral(",e,7,1") : QStringLiteral(",e,8,1"),
                                   QStringLiteral("42"));

            const QString identity = qvx ? device.QvxName() : device.ModbusIdentity();
            EXPECT_EQ(run.boxes, (QList<RecordedBox>{
                                     {QStringLiteral("Das Gerät ") + identity + " wurde gefunden!", 64, "Hinweis"}}));
            EXPECT_EQ(run.state.DeviceTypeString, identity);
            EXPECT_EQ(run.state.DeviceTypeCode, type);
            EXPECT_EQ(run.state.DeviceAddress, 42);
            // A Modbus detection does not write the prefix, so it keeps the empty default of the
            // new state.
            EXPECT_EQ(run.state.QvxAddressPrefix, qvx ? QStringLiteral(":;042") : QString());
            EXPECT_EQ(run.addressPanel,
                      qvx ? QStringLiteral("QVX-Geräteadresse = 42") : QStringLiteral("ModBus-Geräteadresse =  42"));
            EXPECT_EQ(run.caption, (qvx ? QStringLiteral("QVX - Monitor   V2.2.2")
                                        : QStringLiteral("Modbus RTU - Monitor   V2.2.2")) +
                                       Blanks12 + identity);
            // Modbus: one identity read; QVX: the two identity queries.
            const QList<sim::Request> log = device.Log();
            ASSERT_EQ(log.size(), qvx ? 2 : 1);
            if (qvx) {
                EXPECT_EQ(log[0].command, QStringLiteral(":IDNM?"));
                EXPECT_EQ(log[1].command, QStringLiteral(":IDNV?"));
            } else {
                EXPECT_EQ(log[0].function, 3);
                // The same read as in the fake port's frames, where 9800 appears as 26 48 and 10
                // as 00 0A.
                EXPECT_EQ(log[0].start, 9800);
                EXPECT_EQ(log[0].count, 10);
            }
        }
    }
}

TEST_F(AddressDialogSimTest, QvxIdentityWhoseFirstQueryGoesUnansweredIsNotFound) {
    sim::Device device({.type = 9, .address = 5, .protocol = sim::Protocol::Qvx});
    // Drops the reply to the first ":IDNM?" and then expires, so the second detection on the same
    // device runs undisturbed.
    ASSERT_TRUE(device.AddFault(QStringLiteral("noreply,cmd=:IDNM?,times=1")));
    sim::SimSerialPort port(device);

    const Run failed = Detect(port, QStringLiteral(",e,7,1"), QStringLiteral("5"));
    EXPECT_EQ(failed.boxes, (QList<RecordedBox>{{QStringLiteral("Gerät mit der Adresse 5 ist nicht am QVX-Bus vorhanden "
                                                                "bzw. falsche Schnittstelle oder falsches Protokoll "
                                                                "eingestellt!"),
                                                 64, "Hinweis"}}));
    EXPECT_EQ(failed.state.QvxAddressPrefix, QString());
    EXPECT_EQ(failed.state.DeviceAddress, 5);
    EXPECT_EQ(failed.state.DeviceTypeCode, 0);
    // Both queries reached the device and the second was answered. The failure thus comes from the
    // dialog's rule that the first answer is required, not from a silent device.
    ASSERT_EQ(device.Log().size(), 2);
    EXPECT_EQ(device.Log()[1].status, sim::RequestStatus::Answered);

    // The fault is used up: the next try finds the device.
    const Run found = Detect(port, QStringLiteral(",e,7,1"), QStringLiteral("5"));
    EXPECT_EQ(found.state.DeviceTypeString, device.QvxName());
    EXPECT_EQ(found.state.DeviceTypeCode, 9);
    EXPECT_EQ(found.state.QvxAddressPrefix, QStringLiteral(":;005"));
}

TEST_F(AddressDialogSimTest, DeviceOnAnotherProtocolOrLineIsNotFound) {
    const QString modbusNotFound = QStringLiteral(
        "Gerät mit der Adresse 5 ist nicht am ModBus vorhanden bzw. falsche Schnittstelle oder falsches "
        "Protokoll eingestellt!");
    const QString qvxNotFound = QStringLiteral(
        "Gerät mit der Adresse 5 ist nicht am QVX-Bus vorhanden bzw. falsche Schnittstelle oder falsches "
        "Protokoll eingestellt!");
    struct Case {
        const char* name;
        sim::DeviceConfig device;
        const char* frameFormat;
        QList<RecordedBox> boxes;
    };
    // The first two cases use the Modbus link, whose CRC prompt comes before the notice. Under QVX
    // the link shows no box of its own, so the notice stands alone. The second case differs from
    // the chosen line only in baud rate and parity; protocol and address match.
    const Case cases[] = {
        {"QVX device, Modbus chosen",
         {.type = 1, .address = 5, .protocol = sim::Protocol::Qvx},
         ",e,8,1",
         {{CrcPrompt, 1, "MODBUS-Fehler"}, {modbusNotFound, 64, "Hinweis"}}},
        {"Modbus device at 19200 odd, 9600 even chosen",
         {.type = 1, .address = 5, .protocol = sim::Protocol::Modbus, .baud = 19200, .parity = 'o'},
         ",e,8,1",
         {{CrcPrompt, 1, "MODBUS-Fehler"}, {modbusNotFound, 64, "Hinweis"}}},
        {"Modbus device, QVX chosen",
         {.type = 1, .address = 5, .protocol = sim::Protocol::Modbus},
         ",e,7,1",
         {{qvxNotFound, 64, "Hinweis"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Device device(c.device);
        sim::SimSerialPort port(device);
        const Run run = Detect(port, QString::fromUtf8(c.frameFormat), QStringLiteral("5"));
        EXPECT_EQ(run.boxes, c.boxes);
        // Detect() starts with an empty state, so code 0 and an empty name mean that the failed
        // detection wrote neither of them.
        EXPECT_EQ(run.state.DeviceTypeCode, 0);
        EXPECT_EQ(run.state.DeviceTypeString, QString());
    }
}

}  // namespace
}  // namespace varnex
