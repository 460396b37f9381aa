// The parameter-register window against the simulated device, in process.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

#include "parameters/frm_para_reg.h"
#include "platform/msgbox.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_main_window.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::RecordedBox;
using ::testing::ElementsAre;

// Drives the window through its own buttons and compares what reached the simulated device with
// what the table and the message boxes then show. The fixture joins device, port, fake main window
// and box recorder and opens the form on top of them, so a test starts with an open form. Read and
// Write fill in the inputs and click; the results are then looked up in the device log, the row
// labels and the recorded boxes. Log and boxes collect entries over a whole test, so they are
// cleared before a later step whose exact contents matter. Faults and box answers have to be set
// up before the click that meets them.
const QString CrcPromptText = QStringLiteral(
    "CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\nAbbrechen  ->  Programm beenden");

// The members depend on each other in declaration order: the port takes the device and the window
// fixture takes the port. C++ initialises them in that order whatever the initialiser list says,
// so moving a declaration would hand out an object not yet constructed.
class ParaRegWindowTest : public ::testing::Test {
protected:
    // The connection settings stored in the state repeat the device's own: address 7, 19200 baud,
    // odd parity. They are set before the form opens, so the form finds them complete from the
    // start. A change to the device line needs the same change here.
    ParaRegWindowTest()
        : device({.type = 2, .address = 7, .protocol = sim::Protocol::Modbus, .baud = 19200, .parity = 'o'}),
          port(device),
          fx(port) {
        port.SetInstant(true);
        fx.state().ComPort = 3;
        fx.state().BaudRate = 19200;
        fx.state().FrameFormat = QStringLiteral(",o,8,1");
        fx.state().DeviceAddress = 7;
        form = OpenChildForm<frmParaReg>(fx.ctx);
    }
    // Runs before the members are destroyed, so the form closes while port, state and recorder
    // still exist. The pointer is checked because a QPointer turns null once its form has been
    // deleted, which can happen before the test ends.
    ~ParaRegWindowTest() override {
        if (form) form->CloseForm();
    }

    // The texts go in unchecked, so a test can pass "abc" or an empty count. The tests look at log
    // and labels right after the click, which relies on the whole exchange finishing inside
    // click().
    void Read(const QString& start, const QString& count) {
        form->txtParaReg->setText(start);
        form->cmbRegAnz->setEditText(count);
        form->cmdRead->click();
    }
    void Write(const QString& start, const QString& count, const QString& value) {
        form->txtParaReg->setText(start);
        form->cmbRegAnz->setEditText(count);
        form->txtRegVal->setText(value);
        form->cmdWrite->click();
    }
    QString Hex(int row) const { return Label("lblHexVal", row); }
    QString Dec(int row) const { return Label("lblDezVal", row); }
    QString Chr(int row) const { return Label("lblChr", row); }
    // Finds a label by its object name, such as "lblHexVal_0" for the first row. An absent label
    // gives "<missing>", which makes a comparison or TableEmpty() fail with a readable text
    // instead of crashing on a null pointer.
    QString Label(const char* name, int row) const {
        auto* label = form->findChild<QLabel*>(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(row));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // Empty means that hex, decimal and character columns are blank in each row; one leftover cell
    // is enough for false.
    bool TableEmpty() const {
        for (int row = 0; row < ParaRegRows; ++row)
            if (!Hex(row).isEmpty() || !Dec(row).isEmpty() || !Chr(row).isEmpty()) return false;
        return true;
    }
    void AddException(int code) {
        sim::Fault fault;
        fault.kind = sim::FaultKind::Exception;
        fault.exceptionCode = code;
        // One use only: the fault is spent on one request, so the next loop pass can again start
        // with a read that succeeds.
        fault.times = 1;
        device.AddFault(fault);
    }

    sim::Device device;
    sim::SimSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
    QPointer<frmParaReg> form;
};

TEST_F(ParaRegWindowTest, OpensEmptyWithTheCountListAndLocksTheMainWindow) {
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Parameter - Register"));
    EXPECT_TRUE(fx.main.locked);
    QStringList items;
    for (int i = 0; i < form->cmbRegAnz->count(); ++i) items << form->cmbRegAnz->itemText(i);
    EXPECT_EQ(items, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // A null QString equals an empty one in Qt, so this passes for either; the count list is
    // filled but nothing is preselected.
    EXPECT_EQ(form->cmbRegAnz->currentText(), QString());
    EXPECT_EQ(form->txtParaReg->text(), QString());
    EXPECT_EQ(form->txtRegVal->text(), QString());
    EXPECT_TRUE(TableEmpty());
    EXPECT_EQ(form->findChild<QLabel*>("Label9")->text(),
              QStringLiteral("Es kann nur ein Register mit einem INTEGER-Wert beschrieben werden:"
                             "            ==>          \"Register Nr.:\""));
    // Label names count from 0 while the numbers shown count from 1: Label6_0 reads "1". Plain
    // text matters because QLabel otherwise guesses the format, and register bytes that happen to
    // look like markup would be rendered instead of shown.
    for (int row = 0; row < ParaRegRows; ++row) {
        EXPECT_EQ(Label("Label6", row), QString::number(row + 1));
        for (const char* name : {"lblHexVal", "lblDezVal", "lblChr"})
            EXPECT_EQ(form->findChild<QLabel*>(QString::fromLatin1(name) + '_' + QString::number(row))->textFormat(),
                      Qt::PlainText);
    }
    form->CloseForm();
    EXPECT_FALSE(fx.main.locked);
}

TEST_F(ParaRegWindowTest, ControlsCarryTheirCaptionsAndTooltips) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: a box whose text starts empty
        const char* tooltip;
    };
    const Case cases[] = {
        {"Label1_0", "Register Nr.:", ""},
        {"txtParaReg", nullptr, "Güliges Parameterregister eingeben"},
        {"Label2", "Anzahl Register :", ""},
        {"cmbRegAnz", nullptr, "Anzahle der zu lesenden Register auswählen"},
        {"cmdRead", "Read", "Auslesen der Register starten"},
        {"Label8", "Register-Wert", ""},
        {"txtRegVal", nullptr, "Eingabe des zu schreibenden Registerwertes"},
        {"cmdWrite", "Write", "Register mit neuem Registerwert beschreiben"},
        {"Label5", "Register", ""},
        {"Label7", "Nr.", ""},
        {"Label3", "Hex", ""},
        {"Dezimal", "Dezimal", ""},
        {"Label4", "ASCII", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.tooltip));
        if (!c.text) continue;
        // The text is read through the concrete class, label first; a captioned row that is not a
        // label must therefore name a push button, or the second cast gives null.
        if (auto* label = qobject_cast<QLabel*>(widget))
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        else
            EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), QString::fromUtf8(c.text));
    }
    for (const char* shape : {"Shape1", "Shape2", "Shape3", "Shape5", "Shape6"})
        EXPECT_NE(form->findChild<QFrame*>(QString::fromLatin1(shape)), nullptr) << shape;
}

// Every input the window refuses sends nothing; the accepted neighbours of each bound send
// exactly what they say.
TEST_F(ParaRegWindowTest, InputChecksRefuseBeforeSendingAndPassTheirBounds) {
    enum Button { ReadButton, WriteButton };
    struct Case {
        Button button;
        const char* start;
        const char* count;
        const char* value;
        const char* message;  // nullptr: accepted
        // The sent fields are compared for accepted input only, so rows with a message leave them
        // at their defaults.
        int sentStart = -1;
        int sentCount = -1;
        const char* sentData = "";
    };
    const char* reg = "Ungültiges Parameter-Register.";
    const char* val = "Ungültiger Registerwert.";
    // Halves round to the even neighbour: 9998.5 becomes 9998 and 9999.5 becomes 10000, count 1.5
    // becomes 2 and 10.5 becomes 10, value 12.5 becomes 000C and 13.5 becomes 000E. The bounds
    // apply after rounding, which is why "-0.5" passes as register 0 and "0.5" fails as count 0.
    // Values run from -32768 to 65535, so one 16-bit register takes signed and unsigned notation:
    // -32768 goes out as 8000.
    const Case cases[] = {
        {ReadButton, "", "2", "", reg},
        {ReadButton, "3001", "", "", reg},
        {ReadButton, "abc", "2", "", reg},
        {ReadButton, "3001x", "2", "", reg},
        {ReadButton, "3001", "zwei", "", reg},
        {ReadButton, "-1", "1", "", reg},
        {ReadButton, "10000", "1", "", reg},
        {ReadButton, "9999.5", "1", "", reg},  // rounds to 10000
        {ReadButton, "3001", "0", "", reg},
        {ReadButton, "3001", "0.5", "", reg},  // rounds to 0
        {ReadButton, "3001", "11", "", reg},
        {ReadButton, "3001", "11.5", "", reg},
        {ReadButton, "40000", "1", "", reg},
        {ReadButton, "0", "1", "", nullptr, 0, 1},
        {ReadButton, "-0.5", "1", "", nullptr, 0, 1},
        {ReadButton, "9999", "1", "", nullptr, 9999, 1},
        {ReadButton, "9998.5", "1", "", nullptr, 9998, 1},
        {ReadButton, " 3001 ", "1", "", nullptr, 3001, 1},
        {ReadButton, "3001", "1.5", "", nullptr, 3001, 2},
        {ReadButton, "3001", "10", "", nullptr, 3001, 10},
        {ReadButton, "3001", "10.5", "", nullptr, 3001, 10},
        {WriteButton, "", "1", "5", reg},
        {WriteButton, "3005", "", "5", reg},
        {WriteButton, "-1", "1", "5", reg},
        {WriteButton, "10000", "1", "5", reg},
        {WriteButton, "3005", "1", "", val},
        {WriteButton, "3005", "1", "abc", val},
        {WriteButton, "3005", "1", "12,5", val},
        {WriteButton, "3005", "1", "-32769", val},
        {WriteButton, "3005", "1", "65536", val},
        {WriteButton, "3005", "1", "1e9", val},
        {WriteButton, "3005", "1", "-32768", nullptr, 3005, 1, "8000"},
        {WriteButton, "3005", "1", "65535", nullptr, 3005, 1, "FFFF"},
        {WriteButton, "3005", "1", "12.5", nullptr, 3005, 1, "000C"},
        {WriteButton, "3005", "1", "13.5", nullptr, 3005, 1, "000E"},
        {WriteButton, "3005", "zwei", "5", nullptr, 3005, 1, "0005"},  // the count only has to be there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button == ReadButton ? "read " : "write ") + c.start + " / " + c.count + " / " + c.value);
        device.ClearLog();
        boxes.clear();
        // Taken before the click so that a refusal can be shown not to have opened the port even
        // briefly; a closed port afterwards would not prove that.
        const int opens = port.OpenCount();
        if (c.button == ReadButton) {
            Read(QString::fromUtf8(c.start), QString::fromUtf8(c.count));
        } else {
            Write(QString::fromUtf8(c.start), QString::fromUtf8(c.count), QString::fromUtf8(c.value));
        }
        if (c.message) {
            EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{QString::fromUtf8(c.message), IconCritical,
                                                               QStringLiteral("Fehler")}));
            EXPECT_TRUE(device.Log().isEmpty());
            EXPECT_EQ(port.OpenCount(), opens);
        } else {
            // Accepted input may still bring up a box, such as the success message of a write.
            // Only the title of the input checks is ruled out.
            for (const RecordedBox& box : boxes.boxes()) EXPECT_NE(box.title, QStringLiteral("Fehler"));
            // An assertion rather than an expectation, because the next line indexes the log and
            // needs an entry there.
            ASSERT_EQ(device.Log().size(), 1);
            const sim::Request& sent = device.Log()[0];
            // Modbus function 3 reads holding registers; 16 writes multiple registers and is used
            // here even for a single one.
            EXPECT_EQ(sent.function, c.button == ReadButton ? 3 : 16);
            EXPECT_EQ(sent.start, c.sentStart);
            EXPECT_EQ(sent.count, c.sentCount);
            EXPECT_EQ(sent.data.toHex().toUpper(), QByteArray(c.sentData));
        }
        // A read may leave values in the table; after a write, refused or sent, it has to be
        // blank.
        EXPECT_TRUE(TableEmpty() || c.button == ReadButton);
        EXPECT_FALSE(port.PortOpen());
    }
}

TEST_F(ParaRegWindowTest, ReadsTheIdentityAsHexDecimalAndCharacters) {
    // Type 2 reports "Keltis-T8X-1".
    Read(QStringLiteral("9800"), QStringLiteral("2"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    ASSERT_EQ(device.Log().size(), 1);
    EXPECT_EQ(device.Log()[0].start, 9800);
    EXPECT_EQ(device.Log()[0].count, 2);
    // The high byte comes first: "K" is 4B and "e" is 65, and 4B65 is 19301 in decimal. The
    // decimal text carries a leading space.
    EXPECT_EQ(Hex(0), QStringLiteral("4B65"));
    EXPECT_EQ(Dec(0), QStringLiteral(" 19301"));
    EXPECT_EQ(Chr(0), QStringLiteral("Ke"));
    EXPECT_EQ(Hex(1), QStringLiteral("6C74"));
    EXPECT_EQ(Dec(1), QStringLiteral(" 27764"));
    EXPECT_EQ(Chr(1), QStringLiteral("lt"));
    for (int row = 2; row < ParaRegRows; ++row) EXPECT_EQ(Hex(row) + Dec(row) + Chr(row), QString()) << row;
    EXPECT_FALSE(port.PortOpen());

    // The end of the identity: NUL padding shows as placeholders, not as nothing.
    Read(QStringLiteral("9805"), QStringLiteral("2"));
    // Each register holds two characters, so 9805 is the sixth pair of the twelve-character
    // identity, "-1", and 9806 lies just behind its end.
    EXPECT_EQ(Hex(0), QStringLiteral("2D31"));
    EXPECT_EQ(Chr(0), QStringLiteral("-1"));
    EXPECT_EQ(Hex(1), QStringLiteral("0000"));
    EXPECT_EQ(Dec(1), QStringLiteral(" 0"));
    EXPECT_EQ(Chr(1), QStringLiteral("□□"));
}

TEST_F(ParaRegWindowTest, WritingMinusOneSendsFFFFAndReportsSuccess) {
    Read(QStringLiteral("3005"), QStringLiteral("1"));  // fills the table, which the write clears
    ASSERT_FALSE(TableEmpty());
    device.ClearLog();
    Write(QStringLiteral("3005"), QStringLiteral("1"), QStringLiteral("-1"));
    ASSERT_EQ(device.Log().size(), 1);
    // Address 07, function 10, register 0BBD (3005), count 0001, two data bytes, then the value
    // FFFF. The first nine bytes leave out the checksum that follows.
    EXPECT_EQ(device.Log()[0].raw.left(9).toHex().toUpper(), QByteArray("07100BBD000102FFFF"));
    EXPECT_EQ(device.Parameter(3005), 0xFFFF);
    EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{QStringLiteral("Parameter erfolgreich geschrieben!"),
                                                       IconInformation, QStringLiteral("Hinweis")}));
    EXPECT_TRUE(TableEmpty());
    EXPECT_FALSE(port.PortOpen());

    boxes.clear();
    Read(QStringLiteral("3005"), QStringLiteral("1"));
    EXPECT_EQ(Hex(0), QStringLiteral("FFFF"));
    // Reading back shows the register unsigned, so the -1 just written returns as 65535.
    EXPECT_EQ(Dec(0), QStringLiteral(" 65535"));
}

TEST_F(ParaRegWindowTest, ExceptionsShowTheirTextsAndNoData) {
    struct Case {
        int code;
        const char* read;
        const char* write;
    };
    // Read and write have separate columns because their texts differ for codes 2 and 3.
    const Case cases[] = {
        {1, "Unzulässige Funktion", "Unzulässige Funktion"},
        {2, "Unzulässige Datenzugriff", "Unzulässiger Datenzugriff"},
        {3, "Unzulässige Datenwert", "Unzulässiger Datenwert"},
        {4, "Interner Fehler", "Interner Fehler"},
        {5, "Annahmebestätigung (Antwort kommt zeitverzögert", "Annahmebestätigung (Antwort kommt zeitverzögert"},
        {6, "Anfrage nicht angenommen", "Anfrage nicht angenommen"},
        // Codes without a text of their own: a generic box, never data made of the result
        // text, and for a write never the success message.
        {7, "Unbekannter Ausnahmecode 7", "Unbekannter Ausnahmecode 7"},
        {200, "Unbekannter Ausnahmecode 200", "Unbekannter Ausnahmecode 200"},
    };
    const auto modbusError = [](const char* text) {
        return RecordedBox{QString::fromUtf8(text), IconCritical, QStringLiteral("MODBUS-Fehler")};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Fills the table first; without this, the empty table after the failed read would prove
        // nothing.
        Read(QStringLiteral("3005"), QStringLiteral("3"));
        ASSERT_FALSE(TableEmpty());
        boxes.clear();
        AddException(c.code);
        Read(QStringLiteral("3005"), QStringLiteral("3"));
        EXPECT_THAT(boxes.boxes(), ElementsAre(modbusError(c.read)));
        EXPECT_TRUE(TableEmpty());
        EXPECT_FALSE(port.PortOpen());

        boxes.clear();
        // Remembered so that a write answered with an exception can be shown to have left the
        // register unchanged.
        const std::optional<quint16> before = device.Parameter(3005);
        AddException(c.code);
        Write(QStringLiteral("3005"), QStringLiteral("1"), QStringLiteral("77"));
        EXPECT_THAT(boxes.boxes(), ElementsAre(modbusError(c.write)));
        EXPECT_EQ(device.Parameter(3005), before);
        EXPECT_TRUE(TableEmpty());
        EXPECT_FALSE(port.PortOpen());
    }
}

TEST_F(ParaRegWindowTest, ADamagedReplyAsksAndOkGoesOnWithoutData) {
    sim::Fault bad;
    bad.kind = sim::FaultKind::BadCheck;
    // One damaged reply for the read and one for the write below.
    bad.times = 2;
    device.AddFault(bad);
    // The prompt comes up during the click, so its answer has to be waiting beforehand.
    boxes.Answer(AnswerOk);
    Read(QStringLiteral("9800"), QStringLiteral("2"));
    EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{CrcPromptText, ButtonsOkCancel, QStringLiteral("MODBUS-Fehler")}));
    EXPECT_TRUE(TableEmpty());
    EXPECT_FALSE(port.PortOpen());

    boxes.clear();
    boxes.Answer(AnswerOk);
    Write(QStringLiteral("3005"), QStringLiteral("1"), QStringLiteral("9"));
    EXPECT_THAT(boxes.boxes(), ElementsAre(RecordedBox{CrcPromptText, ButtonsOkCancel, QStringLiteral("MODBUS-Fehler")}));
    EXPECT_FALSE(port.PortOpen());
}

// The statement runs in a child process, so ending the program does not end the test run, and the
// fault added there does not reach this process's device. Exit code 0 is the pass; a program that
// goes on after Cancel reaches exit code 3 and fails.
TEST_F(ParaRegWindowTest, CancelInTheCrcPromptEndsTheProgram) {
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        EXPECT_EXIT(
            {
                test::MsgBoxRecorder inner;
                inner.Answer(AnswerCancel);
                sim::Fault bad;
                bad.kind = sim::FaultKind::BadCheck;
                device.AddFault(bad);
                if (write) {
                    Write(QStringLiteral("3005"), QStringLiteral("1"), QStringLiteral("9"));
                } else {
                    Read(QStringLiteral("3005"), QStringLiteral("1"));
                }
                // Only reached when the program did not end.
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Emits the signals of the edit fields directly, without key events. Enter in the count box has to
// read and Enter in the value box has to write; the count "1" from the first half still serves the
// write, which needs one.
TEST_F(ParaRegWindowTest, EnterRunsTheButtonOfItsBox) {
    form->txtParaReg->setText(QStringLiteral("9800"));
    form->cmbRegAnz->setEditText(QStringLiteral("1"));
    emit form->cmbRegAnz->lineEdit()->returnPressed();
    EXPECT_EQ(Hex(0), QStringLiteral("4B65"));
    form->txtRegVal->setText(QStringLiteral("5"));
    form->txtParaReg->setText(QStringLiteral("3005"));
    emit form->txtRegVal->returnPressed();
    EXPECT_EQ(device.Parameter(3005), 5);
}

}  // namespace
}  // namespace varnex
