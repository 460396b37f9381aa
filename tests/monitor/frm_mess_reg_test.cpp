// The measurement-register window against the simulated device, in process.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <utility>
#include <vector>

#include "link/modbus_link.h"
#include "monitor/frm_mess_reg.h"
#include "platform/msgbox.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_main_window.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::RecordedBox;
using ::testing::ElementsAre;
using Reads = std::vector<std::pair<int, int>>;  // start register, count

// The result labels from left to right, number above text.
const char* const ResultLabels[] = {
    "lblMessVal",   "lblMessTest",    "lblTestTxt",    "lblMessAlarm",        "lblAlarmTxt", "lblMessRange",
    "lblRangeTxt",  "lblMessEinheit", "lblEinheitTxt", "lblMessBeschreibung", "lblBezTxt",
};

// Shared set-up for the tests below. The members are built in declaration order: port takes device
// and fx takes port, so that order must stay. The form opens last, in the constructor body, once
// the connection settings are in place.
class MessRegWindowTest : public ::testing::Test {
protected:
    MessRegWindowTest()
        : device({.type = 1, .address = 5, .protocol = sim::Protocol::Modbus, .baud = 9600, .parity = 'e'}),
          port(device),
          fx(port) {
        // The settings below repeat what the device was built with: address 5, 9600 baud, even
        // parity. They belong together: change one side and the other has to follow, or the reads
        // no longer meet a matching device.
        port.SetInstant(true);
        fx.state().ComPort = 1;
        fx.state().BaudRate = 9600;
        fx.state().FrameFormat = QStringLiteral(",e,8,1");
        fx.state().DeviceAddress = 5;
        form = OpenChildForm<frmMessReg>(fx.ctx);
    }
    // Runs before the members are destroyed, so the form closes while port and fx still exist. The
    // QPointer turns null once the form is deleted, which covers a test that has closed the form
    // itself.
    ~MessRegWindowTest() override {
        if (form) form->CloseForm();
    }

    // Goes through the real entry field and button. The tests look at labels and log directly
    // afterwards, so they rely on the click handler finishing the whole read before click()
    // returns.
    void Read(const QString& text) {
        form->txtMessRegNr->setText(text);
        form->cmdMessRegRead->click();
    }
    // A label that cannot be found yields a text that no case expects, so a renamed label fails
    // the comparison instead of dereferencing null.
    QString Text(const char* name) const {
        auto* label = form->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QStringList Results() const {
        QStringList texts;
        for (const char* name : ResultLabels) texts << Text(name);
        return texts;
    }
    // The device log grows over the whole test, so a test that checks a second read calls
    // ClearLog() first.
    Reads Sent() const {
        Reads reads;
        for (const sim::Request& r : device.Log()) reads.emplace_back(r.start, r.count);
        return reads;
    }

    sim::Device device;
    sim::SimSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
    QPointer<frmMessReg> form;
};

TEST_F(MessRegWindowTest, OpensEmptyAndLocksTheMainWindow) {
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Messwerte - Register"));
    EXPECT_TRUE(fx.main.locked);
    EXPECT_EQ(Results(), QStringList(std::size(ResultLabels), QString()));
    // Plain text format makes the labels show their strings literally, where QLabel's automatic
    // format could take some of them for rich text.
    for (const char* name : ResultLabels)
        EXPECT_EQ(form->findChild<QLabel*>(QString::fromLatin1(name))->textFormat(), Qt::PlainText) << name;
    EXPECT_EQ(form->cmdMessRegRead->text(), QStringLiteral("Register lesen"));
    form->CloseForm();
    EXPECT_FALSE(fx.main.locked);
}

TEST_F(MessRegWindowTest, ARecordShowsEachRawFieldBesideItsText) {
    // The status word carries four fields, each shown as its masked value without shifting. In the
    // first case 0x4580 is 0x4000 + 0x0500 + 0x0080 + 0, giving 16384 for the test, 1280 for the
    // alarm, 128 for the range and 0 for the unit.
    struct Case {
        const char* what;
        float value;
        quint16 status;
        quint16 description;
        QStringList shown;  // in the order of ResultLabels
    };
    // The value text keeps a leading blank where a minus sign would stand, and drops the zero
    // before the decimal point: " 123.5" but "-.5".
    const Case cases[] = {
        {"test intern, alarm, above range", 123.5f, 0x4580, 77,
         {" 123.5", "16384", "Test intern", "1280", "Alarm", "128", "größer", "0", " ", "77", "Unterspannung"}},
        {"resistance in ohms, unscaled", 42000.0f, 0x0002, 71,
         {" 42000", "0", "-", "0", "-", "0", "gültig", "2", "Ohm", "71", "Isolationsfehler Re"}},
        {"undefined states", 1.5e-6f, 0xC000 | 0x0300 | 0x00C0 | 0x0011, 219,
         {" 1.5E-06", "49152", "x", "768", "x", "192", "ungültig", "17", " ", "219", "-"}},
        {"external test, prewarning, below range", -0.5f, 0x8000 | 0x0100 | 0x0040 | 0x0004, 65535,
         {"-.5", "32768", "Test extern", "256", "Vorwarnung", "64", "kleiner", "4", "V", "65535", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.OverrideRecord(0, c.value, c.status, c.description);
        device.ClearLog();
        Read(QStringLiteral("1000"));
        EXPECT_EQ(Results(), c.shown);
        // The float takes two registers, status and description one each. The four status fields
        // come from the single read of 1002.
        EXPECT_EQ(Sent(), (Reads{{1000, 2}, {1002, 1}, {1003, 1}}));
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_FALSE(port.PortOpen());
    }
}

TEST_F(MessRegWindowTest, AnyRegisterIsReadAsARecord) {
    // Row n starts at register 1000 + 4 * n, so row 1 is read with 1004.
    device.OverrideRecord(1, 7.0f, 0x0004, 76);
    Read(QStringLiteral("1004"));
    EXPECT_EQ(Results(), (QStringList{" 7", "0", "-", "0", "-", "0", "gültig", "4", "V", "76", "Spannung"}));

    // Shifted by one register: the value from row 0's low half and row 0's status word, the
    // status from row 0's description code (76 = 0x4C: range 64, unit 12), and row 1's value
    // high half as the description code.
    device.OverrideRecord(0, 0.0f, 0x0000, 76);
    device.ClearLog();
    Read(QStringLiteral("1001"));
    EXPECT_EQ(Sent(), (Reads{{1001, 2}, {1003, 1}, {1004, 1}}));
    EXPECT_EQ(Text("lblMessTest"), QStringLiteral("0"));
    EXPECT_EQ(Text("lblMessRange"), QStringLiteral("64"));
    EXPECT_EQ(Text("lblMessEinheit"), QStringLiteral("12"));
    EXPECT_EQ(Text("lblEinheitTxt"), QStringLiteral("s"));
    EXPECT_EQ(Text("lblMessBeschreibung"), QStringLiteral("16608"));  // 7.0f is 0x40E00000
    EXPECT_EQ(Text("lblBezTxt"), QStringLiteral("-"));
}

// Refused entries show the message, send nothing and leave the last read's texts.
TEST_F(MessRegWindowTest, EntryChecksRefuseBeforeReading) {
    struct Case {
        const char* text;
        int start;  // -1: refused
    };
    // The last accepted start is 32764, because the record's fourth register is then 32767, the
    // largest signed 16-bit number. The lower limit is checked before rounding: 999.6 is refused
    // although it would round to 1000. Halves round to the even number, so 1000.5 gives 1000 and
    // 1001.5 gives 1002. Digits at the front count even when letters follow. Refused entries must
    // stay ahead of the accepted ones, since an accepted read replaces the texts that lastRead is
    // compared with.
    const Case cases[] = {
        {"", -1},         {"999", -1},       {"999.6", -1},    {"abc", -1},     {"-1000", -1},
        {"32765", -1},    {"32767", -1},     {"40000", -1},    {"1e10", -1},    {"1000", 1000},
        {"1000.4", 1000}, {"1000.5", 1000},  {"1001.5", 1002}, {" 1004", 1004}, {"1032abc", 1032},
        {"32764", 32764},
    };
    device.OverrideRecord(0, 3.0f, 0x0002, 1);
    // A good read first, so that the refused entries have texts on screen that they could wrongly
    // clear.
    Read(QStringLiteral("1000"));
    const QStringList lastRead = Results();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        device.ClearLog();
        boxes.clear();
        const int opens = port.OpenCount();
        Read(QString::fromUtf8(c.text));
        if (c.start < 0) {
            EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{QStringLiteral("Keine gültige Registeradresse vorhanden."),
                                                               IconCritical, QStringLiteral("Fehler")}));
            EXPECT_TRUE(device.Log().isEmpty());
            EXPECT_EQ(port.OpenCount(), opens);
            EXPECT_EQ(Results(), lastRead);
        } else {
            // Only the entry check's own title is ruled out here. Whether the device has the
            // registers does not matter to this test, just that all three reads go out.
            for (const RecordedBox& box : boxes.boxes()) EXPECT_NE(box.title, QStringLiteral("Fehler"));
            EXPECT_EQ(Sent(), (Reads{{c.start, 2}, {c.start + 2, 1}, {c.start + 3, 1}}));
        }
    }
}

TEST_F(MessRegWindowTest, FailedReadsShowTheirResultTextsAndNoDecodedFields) {
    // Outside the device's map every read is refused with exception 2, which shows no dialog.
    Read(QStringLiteral("2000"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // One refused status read puts its result text into all four number labels fed by it and
    // leaves the texts beside them blank.
    EXPECT_EQ(Results(), (QStringList{"EXCEP_2", "EXCEP_2", "", "EXCEP_2", "", "EXCEP_2", "", "EXCEP_2", "",
                                      "EXCEP_2", ""}));
    EXPECT_FALSE(port.PortOpen());

    // One failing field: its dialog, its result text; the others as read.
    device.OverrideRecord(0, 2.5f, 0x0500, 1);
    sim::Fault fault;
    fault.kind = sim::FaultKind::Exception;
    fault.exceptionCode = 4;
    // 1002 is the status register of the record at 1000, so the value before it and the
    // description after it are still read normally.
    fault.reg = 1002;
    fault.times = 1;
    device.AddFault(fault);
    Read(QStringLiteral("1000"));
    EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{QStringLiteral("Interner Fehler"), IconCritical,
                                                       QStringLiteral("MODBUS-Fehler")}));
    EXPECT_EQ(Results(), (QStringList{" 2.5", "EXCEP_4", "", "EXCEP_4", "", "EXCEP_4", "", "EXCEP_4", "", "1",
                                      "Isolationsfehler"}));

    // A damaged reply to the value, answered with OK.
    boxes.clear();
    sim::Fault bad;
    bad.kind = sim::FaultKind::BadCheck;
    bad.reg = 1000;
    bad.times = 1;
    device.AddFault(bad);
    // The answer has to be queued before the click, because the question comes up while Read() is
    // still running.
    boxes.Answer(AnswerOk);
    Read(QStringLiteral("1000"));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].style, ButtonsOkCancel);
    EXPECT_EQ(Text("lblMessVal"), QStringLiteral("CRC_TIMEOUT"));
    // The status 0x0500 set above is still in the device. Its text shows that the reads went on
    // after the value had failed.
    EXPECT_EQ(Text("lblAlarmTxt"), QStringLiteral("Alarm"));
    EXPECT_FALSE(port.PortOpen());
}

// A reply with more data than the one register asked for answers no read of ours: a failed
// read, shown as such, never a number made of its bytes.
TEST_F(MessRegWindowTest, AnOverlongDescriptionReplyIsAFailedRead) {
    // Address 5, function 3 and a byte count of 0x14, which is 20 data bytes where one register
    // needs two. The data are the digit '9', so bytes taken as text would look like a plausible
    // number.
    QByteArray frame = QByteArray::fromHex("050314") + QByteArray(20, '9');
    // The checksum covers the complete frame before it and is correct, which leaves the length as
    // the only reason to reject the reply.
    frame += MbLinkCrc16(frame);
    sim::Fault garbage;
    garbage.kind = sim::FaultKind::Garbage;
    garbage.reg = 1003;
    garbage.bytes = frame;
    device.AddFault(garbage);
    boxes.Answer(AnswerOk);
    Read(QStringLiteral("1000"));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].style, ButtonsOkCancel);
    EXPECT_EQ(Text("lblMessBeschreibung"), QStringLiteral("CRC_TIMEOUT"));
    EXPECT_EQ(Text("lblBezTxt"), QString());
}

TEST_F(MessRegWindowTest, EnterReads) {
    form->txtMessRegNr->setText(QStringLiteral("1000"));
    // Emits the signal directly, without a key event. Three requests are exactly one record, so
    // Enter must trigger one read and not two.
    emit form->txtMessRegNr->returnPressed();
    EXPECT_EQ(Sent().size(), 3u);
}

}  // namespace
}  // namespace varnex
