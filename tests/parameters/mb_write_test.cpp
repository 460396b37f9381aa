// Writing the parameters over Modbus: the order, the range checks, the failure boxes, the
// interface changes, and that a failed read never turns into a write.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <map>

#include "parameter_window_fixture.h"

namespace varnex {
namespace {

using test::ParameterWindowTest;
using test::RecordedBox;

// The two helpers differ in the title: "Fehler" goes with a value refused before sending, "Write
// Error" with a parameter that could not be set or is not available. The texts contain umlauts,
// hence fromUtf8.
RecordedBox Error(const char* text) { return {QString::fromUtf8(text), 16, QStringLiteral("Fehler")}; }
RecordedBox WriteError(const char* text) { return {QString::fromUtf8(text), 16, QStringLiteral("Write Error")}; }

// Tests in this class open a window, change controls, call Write() and then look at three things:
// what went out, which boxes appeared and what the device holds. Write() may be called several
// times in a test, each time judged on its own.
class MbWriteTest : public ParameterWindowTest {
protected:
    // A write with the window as it is; the log and the boxes then hold only the write.
    void Write() {
        // Opening the window has already logged reads and perhaps recorded boxes, so both are
        // emptied right before the click.
        device->ClearLog();
        boxes.clear();
        form->cmdWritePara->click();
    }
    // What a write sent to one register; nothing when it was not written.
    std::optional<int> WrittenTo(int reg) const {
        // An empty result keeps "not written" apart from a written 0, which is a valid value for
        // many registers. If a register was written more than once, the last value counts.
        std::optional<int> value;
        for (const auto& w : Writes())
            if (w.first == reg) value = w.second;
        return value;
    }
};

// ---- an unchanged write ---------------------------------------------------------------------

class UnchangedWrite : public MbWriteTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnchangedWrite, WritesTheReadValuesBackInOrderAndLeavesTheInterface) {
    const int type = GetParam();
    ConnectAndOpen(type);
    ASSERT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    // Taken after the window has read the device, so it holds exactly the values the write should
    // send back.
    const std::map<int, quint16> before = device->Parameters();
    const int opens = port->openCount;
    Write();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();

    QList<int> expected;
    // Types 3, 5 and 6 have nothing at the head of the run; their write starts with 3005.
    if (type == 1 || type == 2) expected << QList<int>{3022, 3023, 3001, 3003, 3004, 3006};
    if (type == 8 || type == 10) expected << 3023;
    expected << (type == 9 ? QList<int>{3001, 3003, 3005, 3007, 3009, 3011, 3029}
                           : QList<int>{3005, 3007, 3008, 3009, 3010, 3011});
    // 3015 to 3017 are absent although they were read: address, baud rate and parity go out only
    // when they differ from the current link settings.
    expected << QList<int>{3012, 3013, 3014, 3018, 3019};
    if (type == 9) expected << 3030;
    expected << QList<int>{3020, 3021};
    if (type != 8) expected << 3024;
    if (type != 5) expected << 3025;
    expected << QList<int>{3026, 3027, 3028};
    EXPECT_EQ(WrittenRegisters(), expected);
    // The values read, one register per request, nothing else asked.
    for (const auto& [reg, value] : Writes()) EXPECT_EQ(value, before.at(reg)) << reg;
    for (const sim::Request& r : device->Log()) {
        // Function 16 writes multiple registers; here each request carries one register, hence two
        // data bytes.
        EXPECT_EQ(r.function, 16);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.byteCount, 2);
    }
    EXPECT_EQ(device->Parameters(), before);
    // The port is opened once for the whole run and closed afterwards. A second opening would mean
    // that an interface change had been carried out.
    EXPECT_EQ(port->openCount, opens + 1);
    EXPECT_FALSE(port->PortOpen());
    // The main window's panels are rewritten only on an address or port change, so they stay empty
    // here.
    EXPECT_TRUE(fx->main.addressPanel.isEmpty());
    EXPECT_TRUE(fx->main.portPanel.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ParameterSets, UnchangedWrite, ::testing::Values(1, 3, 5, 6, 8, 9, 10),
                         [](const ::testing::TestParamInfo<int>& info) { return "Type" + std::to_string(info.param); });

// ---- range checks ---------------------------------------------------------------------------

struct RangeCase {
    int type;
    const char* control;
    const char* text;
    // The register belongs to the type as well as to the control: txtRWarnung goes to 3005 on type
    // 3 but to 3001 on type 9.
    int reg;
    int written;          // -1: refused with the message
    const char* message;  // for a refused value
};

// The messages are compared literally, including the double space after the equals sign, and state
// the range of the type. The digit in a constant's name is the type whose cases use it.
const char* const kRan3 = "Ungültiger Ansprechwert. Ran =  2... 500.";
const char* const kRanAlarm3 = "Ungültiger Ansprechwert. Ran =  1... 490.";
const char* const kUeber7 = "Ungültiger Ansprechwert. Ueberspg =  31... 1100.";
const char* const kUnter1 = "Ungültiger Ansprechwert. Unterspg =  10... 499.";
const char* const kTein = "Ungültiger Ansprechwert. Tein = 0...10s.";

// The range is checked before rounding. "1.5" is refused for a minimum of 2 although it would
// round to 2, and "10.5" is refused for txtTein although it would round to 10. Cases of one type
// stand together so that the window can stay open across them.
const RangeCase kRangeCases[] = {
    {3, "txtRWarnung", "600", 3005, -1, kRan3},
    {3, "txtRWarnung", "501", 3005, -1, kRan3},
    {3, "txtRWarnung", "500", 3005, 500, nullptr},
    {3, "txtRWarnung", "2", 3005, 2, nullptr},
    {3, "txtRWarnung", "1", 3005, -1, kRan3},
    {3, "txtRWarnung", "1.5", 3005, -1, kRan3},
    {3, "txtRWarnung", "10.5", 3005, 10, nullptr},  // halves to even
    {3, "txtRWarnung", "11.5", 3005, 12, nullptr},
    {3, "txtRAlarm", "495", 3007, -1, kRanAlarm3},
    {3, "txtRAlarm", "491", 3007, -1, kRanAlarm3},
    {3, "txtRAlarm", "490", 3007, 490, nullptr},
    {3, "txtRAlarm", "1", 3007, 1, nullptr},
    {3, "txtRAlarm", "0", 3007, -1, kRanAlarm3},
    {7, "txtUeberSpg", "1200", 3011, -1, kUeber7},
    {7, "txtUeberSpg", "1101", 3011, -1, kUeber7},
    {7, "txtUeberSpg", "1100", 3011, 1100, nullptr},
    {7, "txtUeberSpg", "31", 3011, 31, nullptr},
    {7, "txtUeberSpg", "30", 3011, -1, kUeber7},
    {1, "txtUnterSpg", "9", 3009, -1, kUnter1},
    {1, "txtUnterSpg", "10", 3009, 10, nullptr},
    {1, "txtUnterSpg", "499", 3009, 499, nullptr},
    {1, "txtUnterSpg", "500", 3009, -1, kUnter1},
    {8, "txtRWarnung", "101", 3005, -1, "Ungültiger Ansprechwert. Ran =  2... 100."},
    {8, "txtRAlarm", "95", 3007, 95, nullptr},
    {10, "txtRWarnung", "5", 3005, -1, "Ungültiger Ansprechwert. Ran =  6... 200."},
    {9, "txtRWarnung", "5000", 3001, 5000, nullptr},
    {9, "txtRWarnung", "5001", 3001, -1, "Ungültiger Ansprechwert. Ran =  11... 5000."},
    {9, "txtRAlarm", "9", 3003, -1, "Ungültiger Ansprechwert. Ran =  10... 4950."},
    {9, "txtBattH", "3", 3005, -1, "Ungültiger Ansprechwert. UBatH = 4...500 V."},
    {9, "txtBattH", "4", 3005, 4, nullptr},
    {9, "txtBattH", "501", 3005, -1, "Ungültiger Ansprechwert. UBatH = 4...500 V."},
    {9, "txtBattL", "495", 3007, 495, nullptr},
    {9, "txtBattL", "496", 3007, -1, "Ungültiger Ansprechwert. UBatL = 3...495 V."},
    {9, "txtCrossH", "500", 3009, 500, nullptr},
    {9, "txtCrossH", "501", 3009, -1, "Ungültiger Ansprechwert. UCrossH = 4...500 V."},
    {9, "txtCrossL", "2", 3011, -1, "Ungültiger Ansprechwert. UCrossL = 3...495 V."},
    {9, "txtTan1", "100", 3019, -1, "Ungültiger Ansprechwert für K1. Tan1 = 0...99s."},
    {9, "txtTan2", "-1", 3030, -1, "Ungültiger Ansprechwert für K2. Tan2 = 0...99s."},
    {9, "txtTan2", "99", 3030, 99, nullptr},
    {1, "txtZWarnung", "1", 3001, -1, "Ungültiger Ansprechwert. Zan = 2...500k."},
    {1, "txtZWarnung", "250", 3001, 250, nullptr},
    {1, "txtZWarnung", "501", 3001, -1, "Ungültiger Ansprechwert. Zan = 2...500k."},
    {1, "txtZAlarm", "495", 3003, 495, nullptr},
    {1, "txtZAlarm", "496", 3003, -1, "Ungültiger Ansprechwert. Zan = 1...495k."},
    {5, "txtTein", "10", 3018, 10, nullptr},
    {5, "txtTein", "0", 3018, 0, nullptr},
    {5, "txtTein", "11", 3018, -1, kTein},
    {5, "txtTein", "10.5", 3018, -1, kTein},
    {5, "txtTein", "-1", 3018, -1, kTein},
    {5, "txtTan", "99", 3019, 99, nullptr},
    {5, "txtTan", "100", 3019, -1, "Ungültiger Ansprechwert für K1 und K2. Tan1+2 = 0...99s."},
    {5, "txtTab", "99", 3020, 99, nullptr},
    {5, "txtTab", "100", 3020, -1, "Ungültiger Ansprechwert. Tab = 0...99s."},
    // A text that is a number only in part is refused, never written as that part (more
    // forms, in other locales, in typed_numbers_test.cpp).
    {5, "txtTab", " 4 2s", 3020, -1, "Ungültiger Ansprechwert. Tab = 0...99s."},
    {5, "txtTab", "7,9", 3020, -1, "Ungültiger Ansprechwert. Tab = 0...99s."},
    // A text that holds no number is refused, never written as 0.
    {5, "txtTab", "", 3020, -1, "Ungültiger Ansprechwert. Tab = 0...99s."},
    {5, "txtTab", "---", 3020, -1, "Ungültiger Ansprechwert. Tab = 0...99s."},
};

TEST_F(MbWriteTest, EachLimitAgainstItsRangeAtAndBeyondTheBounds) {
    // 0 is no type in the table, so the first case opens a window.
    int openType = 0;
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(std::string(c.control) + " = \"" + c.text + "\", type " + std::to_string(c.type));
        if (openType != c.type) {
            // There is no window yet in the first case, hence the check. Later a change of type
            // has to close the old window before the next one opens.
            if (form) {
                form->cmdClose_Click();
                ASSERT_TRUE(Closed());
            }
            ConnectAndOpen(c.type);
            openType = c.type;
        }
        const std::map<int, quint16> before = device->Parameters();
        QLineEdit* box = form->TextBox(QString::fromLatin1(c.control));
        // The text shown after the read is valid, so it can serve to undo the case below.
        const QString old = box->text();
        box->setText(QString::fromUtf8(c.text));
        Write();
        if (c.written >= 0) {
            EXPECT_EQ(WrittenTo(c.reg), c.written);
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        } else {
            // A refused value must leave three traces: no request for the register, exactly one
            // box with the message, and the old value still in the device.
            EXPECT_EQ(WrittenTo(c.reg), std::nullopt);
            EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(c.message)});
            EXPECT_EQ(device->Parameter(c.reg), before.at(c.reg));
            // The run went on to the end.
            EXPECT_EQ(WrittenRegisters().last(), 3028);
        }
        // The old text is put back and written, so neither the window nor the device carries this
        // case's value into the next one. A refused text left behind would add its own box to the
        // following write.
        box->setText(old);
        Write();
    }
}

TEST_F(MbWriteTest, TheImpedancePrewarningIsCheckedAndWrittenAsOneNumber) {
    // A German user's "2.505" is 2505 to the check and to the write: out of range, so nothing
    // goes out (neither 2505 after a check of 2.505 nor 3); "12abc" is no number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ConnectAndOpen(1);
    // In the German locale the point separates thousands, so "2.505" reads as 2505, far above the
    // limit of 500.
    for (const char* text : {"2.505", "12abc"}) {
        SCOPED_TRACE(text);
        form->TextBox("txtZWarnung")->setText(QString::fromLatin1(text));
        Write();
        EXPECT_EQ(WrittenTo(3001), std::nullopt);
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error("Ungültiger Ansprechwert. Zan = 2...500k.")});
    }
    // The comma is the German decimal sign: 2.505 passes the minimum of 2 and is then rounded to
    // 3.
    form->TextBox("txtZWarnung")->setText(QStringLiteral("2,505"));
    Write();
    EXPECT_EQ(WrittenTo(3001), 3);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The default locale applies to the whole process, so it is set back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

// ---- impedance, choices, alarm words ----------------------------------------------------

TEST_F(MbWriteTest, ImpedanceOffWritesTheSwitchAndLeavesTheZLimits) {
    ConnectAndOpen(1);
    form->CheckBox("chkZe")->click();
    // The click toggles the box. This makes sure that it was on before and the test really writes
    // an off switch.
    ASSERT_FALSE(form->CheckBox("chkZe")->isChecked());
    Write();
    EXPECT_EQ(WrittenTo(3022), 0);
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("---"));
    EXPECT_EQ(form->TextBox("txtZAlarm")->text(), QStringLiteral("---"));
    // With impedance off, the limits and the two activation switches are left out, but the mains
    // frequency 3023 still goes out with its value of 500.
    for (int reg : {3001, 3003, 3004, 3006}) EXPECT_EQ(WrittenTo(reg), std::nullopt) << reg;
    EXPECT_EQ(WrittenTo(3023), 500);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(device->Parameter(3022), 0);
}

TEST_F(MbWriteTest, ImpedanceSwitchedOnInTheWindowFetchesTheStoredLimitsFirst) {
    Connect(1);
    device->SetParameter(3022, 0);
    Open();
    // The boxes hold no limits at this point. Without the fetch tested below, the write would
    // refuse "---" and the limits would be missing from it.
    ASSERT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("---"));
    form->CheckBox("chkZe")->click();
    Write();
    // 3022 = 1, then the two limits read and written back after their checks.
    const QList<int> head = {3022, 3001, 3003, 3023, 3001, 3003, 3004, 3006};
    // The order is taken from the whole log, because reads and writes are mixed here and
    // WrittenRegisters() would leave out the reads.
    QList<int> order;
    for (const sim::Request& r : device->Log()) order << r.start;
    EXPECT_EQ(order.mid(0, head.size()), head);
    // Function 3 reads holding registers, so entries 1 and 2 are the fetches of 3001 and 3003.
    // Their second appearance in the list above is the write.
    EXPECT_EQ(device->Log()[1].function, 3);
    EXPECT_EQ(device->Log()[2].function, 3);
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("80"));
    EXPECT_EQ(form->TextBox("txtZAlarm")->text(), QStringLiteral("40"));
    EXPECT_EQ(WrittenTo(3001), 80);
    EXPECT_EQ(WrittenTo(3003), 40);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MbWriteTest, AFailedImpedanceSwitchWriteLeavesTheZBoxes) {
    Connect(1);
    device->SetParameter(3022, 0);
    Open();
    // A refused write raises two boxes: first the general one about the Modbus error, then the one
    // that names the parameter.
    const RecordedBox modbus{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")};
    const RecordedBox zMode = WriteError("Der Parameter Z-Mode konnte nicht gesetzt werden.");

    // Switched on, but the device refuses: its stored limits are not fetched, the "---" boxes
    // are refused.
    form->CheckBox("chkZe")->click();
    // The fault applies to a single request, so it is used up by this write and has to be added
    // again for the second half.
    device->AddFault(QStringLiteral("exception,reg=3022,code=4,times=1"));
    Write();
    EXPECT_TRUE(Reads().isEmpty());
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("---"));
    // The first two boxes come from the switch, the other two from the "---" texts, which fail
    // both limit checks since the switch in the window is on.
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{modbus, zMode, Error("Ungültiger Ansprechwert. Zan = 2...500k."),
                                                Error("Ungültiger Ansprechwert. Zan = 1...495k.")}));
    EXPECT_EQ(WrittenTo(3001), std::nullopt);

    // Switched off, refused again: the limits stay in their boxes.
    form->TextBox("txtZWarnung")->setText(QStringLiteral("80"));
    form->TextBox("txtZAlarm")->setText(QStringLiteral("40"));
    form->CheckBox("chkZe")->click();
    device->AddFault(QStringLiteral("exception,reg=3022,code=4,times=1"));
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{modbus, zMode}));
    // A successful switch-off would have replaced both texts with "---". As the device still has
    // its old setting, they are kept.
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("80"));
    EXPECT_EQ(form->TextBox("txtZAlarm")->text(), QStringLiteral("40"));
}

TEST_F(MbWriteTest, ADimmedImpedanceSwitchGoesOutAsOnButWritesNoZLimits) {
    ConnectAndOpen(1);
    // A dimmed box is treated in two ways: the switch itself is sent as 1, but the Z limits and
    // their activations depend on the box being fully checked and are left out.
    form->CheckBox("chkZe")->setCheckState(Qt::PartiallyChecked);
    Write();
    EXPECT_EQ(WrittenTo(3022), 1);
    EXPECT_EQ(WrittenTo(3023), 500);
    for (int reg : {3001, 3003, 3004, 3006}) EXPECT_EQ(WrittenTo(reg), std::nullopt) << reg;
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MbWriteTest, ChoicesLeftEmptyWriteNothingAndSomeSaySo) {
    struct Case {
        int type;
        const char* option;  // of the group that is cleared
        int reg;
        QList<RecordedBox> boxes;
    };
    // The first three cases report the empty choice, with different titles, and the last three
    // pass over it silently. In both groups the register is not written and the run continues.
    const QList<Case> cases = {
        {8, "opt60Hz_10uF", 3023, {WriteError("Der Parameter Netzableitkapazität ist nicht vorhanden.")}},
        {10, "optGENmode", 3023, {WriteError("Der Parameter Rastel-Mode ist nicht vorhanden.")}},
        {9, "optAuto_08s", 3029, {Error("Ungültige Messpuls Periodendauer")}},
        {1, "opt50Hz_1uF", 3023, {}},
        {3, "optR1no", 3013, {}},
        {3, "optSelfTestOff", 3021, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ConnectAndOpen(c.type);
        QRadioButton* option = form->Option(QString::fromLatin1(c.option));
        // Clicking cannot leave a group of radio buttons without a selection, so the whole group
        // that the named option belongs to is cleared.
        form->GroupOf(option)->Clear();
        Write();
        EXPECT_EQ(WrittenTo(c.reg), std::nullopt);
        EXPECT_EQ(boxes.boxes(), c.boxes);
        EXPECT_EQ(WrittenRegisters().last(), 3028);
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(MbWriteTest, ChoicesAndSwitchesGoOutAsTheirCodes) {
    ConnectAndOpen(8);
    form->Option("opt30uF")->click();
    form->Option("optR1nc")->click();
    form->Option("optSelfTest1h")->click();
    // One box is clicked from on to off and the other from off to on, so both directions are
    // covered: 3012 gets 0 and 3026 gets 1.
    form->CheckBox("chkMemory")->click();
    form->CheckBox("chkStopMod")->click();
    Write();
    EXPECT_EQ(WrittenTo(3023), 30);
    EXPECT_EQ(WrittenTo(3013), 1);
    EXPECT_EQ(WrittenTo(3021), 1);
    EXPECT_EQ(WrittenTo(3012), 0);
    EXPECT_EQ(WrittenTo(3026), 1);
    // A dimmed box (as a parameter file can leave it) counts as on.
    form->CheckBox("chkMemory")->setCheckState(Qt::PartiallyChecked);
    Write();
    EXPECT_EQ(WrittenTo(3012), 1);
}

TEST_F(MbWriteTest, AlarmWordsFromTheBitBoxes) {
    ConnectAndOpen(1);
    // Setting all K1 boxes and clearing all K2 boxes makes the expected words independent of what
    // the device held before.
    for (int bit = 1; bit <= AlarmBitCount; ++bit) {
        form->AlarmBit(1, bit)->setChecked(true);
        form->AlarmBit(2, bit)->setChecked(false);
    }
    Write();
    // Bits 1 to 11 give 0x0FFE. Bit 0 has no box and stays 0.
    EXPECT_EQ(WrittenTo(3027), 0x0FFE);
    EXPECT_EQ(WrittenTo(3028), 0);
    form->AlarmBit(2, 7)->setChecked(true);  // box 07
    // The alarm boxes differ from the switches here. If a dimmed one counted as on, the word would
    // be 0x0180 instead of 0x0080.
    form->AlarmBit(2, 8)->setCheckState(Qt::PartiallyChecked);  // a dimmed box sets no bit
    Write();
    EXPECT_EQ(WrittenTo(3028), 0x0080);
}

// ---- failures -------------------------------------------------------------------------------

TEST_F(MbWriteTest, AFailedWriteShowsItsBoxAndTheRunGoesOn) {
    ConnectAndOpen(10);
    // These faults have no repeat limit, unlike the "times=1" faults used elsewhere.
    device->AddFault(QStringLiteral("exception,reg=3012,code=4"));
    device->AddFault(QStringLiteral("exception,reg=3021,code=4"));
    device->AddFault(QStringLiteral("exception,reg=3023,code=4"));
    Write();
    const RecordedBox modbus{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")};
    // The pairs come in the order of the run, 3023, 3012, 3021, not in the order in which the
    // faults were added. For choices the text names the value that was to be set, such as GEN or
    // 24h.
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{
                                 modbus, WriteError("Der Parameter Rastel-Mode = GEN konnte nicht gesetzt werden."),
                                 modbus, WriteError("Der Parameter Fehlerspeicher konnte nicht gesetzt werden."),
                                 modbus, WriteError("Der Parameter Selbsttest Intervall 24h konnte nicht gesetzt werden."),
                             }));
    EXPECT_EQ(WrittenRegisters().last(), 3028);
}

// ---- a failed read never becomes a write ----------------------------------------------------

struct FailedReadCase {
    int reg;
    const char* what;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter, for example "3012 (switch)", instead of raw bytes.
void PrintTo(const FailedReadCase& c, std::ostream* os) { *os << c.reg << " (" << c.what << ")"; }

// The parameter names the one register whose read fails. Each instance then checks that the write
// leaves this register out.
class FailedRead : public MbWriteTest, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(FailedRead, NothingReachesTheRegisterAfterwards) {
    const FailedReadCase& c = GetParam();
    Connect(1);
    // The device misses the one read of the register (the prompt is answered with OK).
    device->AddFault(QStringLiteral("noreply,reg=%1,times=1").arg(c.reg));
    Open();
    ASSERT_NE(form, nullptr);
    // The prompt, and after the read the box that names what could not be read.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("MODBUS-Fehler"));
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Fehler"));
    EXPECT_TRUE(boxes.boxes()[1].text.startsWith(QStringLiteral("Diese Parameter konnten nicht gelesen werden: ")));
    // One lost reply must not end the read, or the remaining controls would have no values either.
    EXPECT_EQ(Reads().last(), 3028);  // the read went on

    // Taken after the failed read, so any difference later would come from the write.
    const std::map<int, quint16> before = device->Parameters();
    Write();
    EXPECT_EQ(WrittenTo(c.reg), std::nullopt);
    EXPECT_EQ(device->Parameters(), before);
    // The link settings are checked on the device itself, since an unread address, baud rate or
    // parity sent by mistake would cut the connection.
    EXPECT_EQ(device->Address(), 5);
    EXPECT_EQ(device->CurrentProtocol(), sim::Protocol::Modbus);
    EXPECT_EQ(device->Baud(), 9600);
    EXPECT_EQ(device->Parity(), 'e');
    // Every other register is written as usual.
    EXPECT_EQ(WrittenTo(c.reg == 3012 ? 3013 : 3012).has_value(), true);

    // A user who then sets the control again has it written.
    switch (c.reg) {
    // Each case performs the smallest action that gives the control a value again.
    case 3012: form->CheckBox("chkMemory")->click(); break;
    case 3013: form->Option("optR1nc")->click(); break;
    case 3018: form->TextBox("txtTein")->setText(QStringLiteral("3")); break;
    case 3022: form->CheckBox("chkZe")->click(); break;
    case 3027:  // every box of the word
        // The word is sent as a whole, so setting some of its boxes would not be enough: the
        // others would still be unknown.
        for (int bit = 1; bit <= 11; ++bit) form->AlarmBit(1, bit)->click();
        break;
    // The three interface registers end here; the part about setting the control again is not run
    // for them.
    default: return;
    }
    Write();
    // Just the presence of a write is checked, as the value depends on what the click made of the
    // box.
    EXPECT_TRUE(WrittenTo(c.reg).has_value());
}

// One register per kind of control, plus the three interface registers. Instances are named by
// register number.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfControl, FailedRead,
    ::testing::Values(FailedReadCase{3012, "switch"}, FailedReadCase{3013, "relay mode"},
                      FailedReadCase{3018, "delay"}, FailedReadCase{3022, "impedance switch"},
                      FailedReadCase{3027, "alarm word"}, FailedReadCase{3015, "address"},
                      FailedReadCase{3016, "baud and protocol"}, FailedReadCase{3017, "parity"}),
    [](const ::testing::TestParamInfo<FailedReadCase>& info) { return std::to_string(info.param.reg); });

TEST_F(MbWriteTest, AFailedReadShowsItsNotReadState) {
    Connect(1);
    for (int reg : {3016, 3018, 3013})
        device->AddFault(QStringLiteral("noreply,reg=%1,times=1").arg(reg));
    Open();
    // The text box shows the failed read's result text itself, and this text is what later marks
    // it as not read.
    EXPECT_EQ(form->TextBox("txtTein")->text(), QStringLiteral("CRC_TIMEOUT"));
    // No option of either group is selected, so the window does not present a guess as the
    // device's setting.
    for (const char* name : {"optBaud0", "optBaud9600", "optR1no", "optR1nc"})
        EXPECT_FALSE(form->Option(QString::fromLatin1(name))->isChecked()) << name;
    Write();
    // Left out with one notice, no range message.
    const RecordedBox notice{
        QStringLiteral("Diese Parameter wurden nicht gelesen und daher nicht geschrieben: Arbeitsweise Relais 1, "
                       "Einschaltverzögerung, Baudrate."),
        64, QStringLiteral("Hinweis")};
    // The names are listed in the order of the write, so the baud rate comes last although 3016
    // was read before 3018.
    EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{notice});
    for (int reg : {3013, 3016, 3018}) EXPECT_EQ(WrittenTo(reg), std::nullopt) << reg;
    // A box holding any failed read's text, from a parameter file too, is not read.
    form->Option("optR1no")->click();
    // With both choices set again, the delay is the one parameter left in the notice.
    form->Option("optBaud9600")->click();
    for (const char* text : {"CRC_TIMEOUT", "EXCEP_2", "EXCEP_4"}) {
        SCOPED_TRACE(text);
        form->TextBox("txtTein")->setText(QString::fromLatin1(text));
        Write();
        EXPECT_EQ(WrittenTo(3018), std::nullopt);
        const RecordedBox delayNotice{
            QStringLiteral("Diese Parameter wurden nicht gelesen und daher nicht geschrieben: Einschaltverzögerung."), 64,
            QStringLiteral("Hinweis")};
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{delayNotice});
    }
}

TEST_F(MbWriteTest, AGoodReadAfterAFailedOneIsWrittenEvenWhereNoBoxChanged) {
    Connect(1);
    // The boxes show the device's values already: the second read changes no state.
    device->SetParameter(3012, 0);
    // With both registers at 0, the boxes end up unchecked after the good read. If the not-read
    // mark were lifted only by a change of the box, it could survive that read and block the
    // write.
    device->SetParameter(3027, 0);
    for (int reg : {3012, 3027}) device->AddFault(QStringLiteral("noreply,reg=%1,times=1").arg(reg));
    Open();
    // The faults were limited to one request each, so this second read succeeds.
    form->cmdReadPara->click();
    Write();
    EXPECT_EQ(WrittenTo(3012), 0);
    EXPECT_EQ(WrittenTo(3027), 0);
}

TEST_F(MbWriteTest, CodeThatSetsAFailedSwitchLiftsItsMark) {
    Connect(1);
    device->AddFault(QStringLiteral("noreply,reg=3012,times=1"));
    device->AddFault(QStringLiteral("noreply,reg=3028,times=1"));
    Open();
    // The first write confirms that both registers are marked as not read, which the steps below
    // then lift.
    Write();
    EXPECT_EQ(WrittenTo(3012), std::nullopt);
    EXPECT_EQ(WrittenTo(3028), std::nullopt);
    // Set to the dimmed state it shows (a file saved after the failed read holds it), the box
    // still shows no value: the write would send it as on.
    form->SetCheckState(QStringLiteral("chkMemory"), 2);
    Write();
    EXPECT_EQ(WrittenTo(3012), std::nullopt);
    // A parameter file sets the box to a state of its own, and every box of the word, each
    // from its key.
    form->SetCheckState(QStringLiteral("chkMemory"), 1);
    // Odd bits get 1 and even bits 0, which gives 0x0AAA. The bits set to 0 count as set too, or
    // the word would still be held back.
    for (int bit = 1; bit <= 11; ++bit) form->SetCheckState(AlarmBitControlName(2, bit), bit % 2);
    Write();
    EXPECT_EQ(WrittenTo(3012), 1);
    EXPECT_EQ(WrittenTo(3028), 0x0AAA);
}

// ---- address, parity, baud rate -----------------------------------------------------------

TEST_F(MbWriteTest, AddressChangeWritesMovesTheLinkAndThePanel) {
    ConnectAndOpen(3);
    form->TextBox("txtAdresse")->setText(QStringLiteral("7"));
    Write();
    // The address comes after all ordinary parameters, so those still reach the device under its
    // old address.
    EXPECT_EQ(WrittenRegisters().last(), 3015);
    EXPECT_EQ(WrittenTo(3015), 7);
    // The program's own address has to move together with the device's; otherwise the next request
    // would go to an address where nobody answers.
    EXPECT_EQ(state().DeviceAddress, 7);
    EXPECT_EQ(device->Address(), 7);
    EXPECT_EQ(fx->main.addressPanel, QStringLiteral("ModBus-Geräteadresse =  7"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The device now answers at the new address.
    device->ClearLog();
    form->cmdReadPara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    for (const sim::Request& r : device->Log()) {
        EXPECT_EQ(r.slave, 7);
        EXPECT_EQ(r.status, sim::RequestStatus::Answered);
    }
    // The same address again: nothing written, the panel stays.
    fx->main.addressPanel.clear();
    // The box still holds 7, which now equals the address in use, so there is nothing to change.
    Write();
    EXPECT_EQ(WrittenTo(3015), std::nullopt);
    EXPECT_TRUE(fx->main.addressPanel.isEmpty());
}

TEST_F(MbWriteTest, AddressOutsideTheRangeOrZero) {
    ConnectAndOpen(3);
    const char* const message = "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)";
    // The two numbers sit just outside the range of 3 to 90. Empty and non-numeric texts are
    // refused with the same message and are not taken as the permitted 0.
    for (const char* text : {"2", "91", "", "abc", "-3"}) {
        SCOPED_TRACE(text);
        form->TextBox("txtAdresse")->setText(QString::fromLatin1(text));
        Write();
        EXPECT_EQ(WrittenTo(3015), std::nullopt);
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error(message)});
        EXPECT_EQ(state().DeviceAddress, 5);
    }
    form->TextBox("txtAdresse")->setText(QStringLiteral("90"));
    Write();
    EXPECT_EQ(WrittenTo(3015), 90);
    EXPECT_EQ(state().DeviceAddress, 90);
    // 0 lies below the range but is accepted as a value of its own. This request is sent while the
    // address in use is 90.
    form->TextBox("txtAdresse")->setText(QStringLiteral("0"));
    Write();
    EXPECT_EQ(WrittenTo(3015), 0);
    EXPECT_EQ(state().DeviceAddress, 0);
    EXPECT_EQ(fx->main.addressPanel, QStringLiteral("ModBus-Geräteadresse =  0"));
}

TEST_F(MbWriteTest, AFailedAddressWriteKeepsTheAddress) {
    ConnectAndOpen(3);
    device->AddFault(QStringLiteral("exception,reg=3015,code=4"));
    form->TextBox("txtAdresse")->setText(QStringLiteral("8"));
    // A second interface change is added to show what happens after the address write fails.
    form->Option("optOdd")->click();
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")},
                                                WriteError("Der Geräte Adresse konnte nicht gesetzt werden.")}));
    // The address in use changes only after the device has accepted it, so later requests still
    // reach the device.
    EXPECT_EQ(state().DeviceAddress, 5);
    EXPECT_TRUE(fx->main.addressPanel.isEmpty());
    // The parity change after it goes to the old address.
    EXPECT_EQ(device->Log().last().start, 3017);
    EXPECT_EQ(device->Log().last().slave, 5);
}

TEST_F(MbWriteTest, ParityChangeReopensThePortWithTheNewFrame) {
    ConnectAndOpen(3);
    form->Option("optOdd")->click();
    // Counted after the window has opened, so the difference below belongs to the write alone.
    const int opens = port->openCount;
    Write();
    EXPECT_EQ(WrittenRegisters().last(), 3017);
    EXPECT_EQ(WrittenTo(3017), 1);
    EXPECT_EQ(state().FrameFormat, QStringLiteral(",o,8,1"));
    EXPECT_EQ(port->Settings(), QStringLiteral("9600,o,8,1"));
    // One opening for the write itself and one to reopen the port with odd parity.
    EXPECT_EQ(port->openCount, opens + 2);
    EXPECT_EQ(fx->main.portPanel, QStringLiteral("ModBus-Port = COM1, 9600,o,8,1"));
    EXPECT_EQ(device->Parity(), 'o');
    device->ClearLog();
    boxes.clear();
    form->cmdReadPara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // Equal sizes mean that each request of the new read was answered, so port and device agree on
    // the frame.
    EXPECT_EQ(device->AnsweredRequests().size(), device->Log().size());
    // Unchanged: nothing.
    Write();
    EXPECT_EQ(WrittenTo(3017), std::nullopt);
}

TEST_F(MbWriteTest, BaudChangeReopensThePortAtTheNewRate) {
    // This device starts without parity, so the settings text keeps its "n" and just the rate
    // changes.
    Connect(3, {.type = 3, .address = 5, .baud = 9600, .parity = 'n'});
    Open();
    form->Option("optBaud19200")->click();
    Write();
    EXPECT_EQ(WrittenRegisters().last(), 3016);
    // The register holds a code and not the rate: 5 stands for 19200, and 6 is used for 38400
    // further down.
    EXPECT_EQ(WrittenTo(3016), 5);
    EXPECT_EQ(state().BaudRate, 19200);
    EXPECT_EQ(port->Settings(), QStringLiteral("19200,n,8,1"));
    EXPECT_EQ(fx->main.portPanel, QStringLiteral("ModBus-Port = COM1, 19200,n,8,1"));
    EXPECT_EQ(device->Baud(), 19200);
    device->ClearLog();
    boxes.clear();
    form->cmdReadPara->click();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(form->Option("optBaud19200")->isChecked());
    // Already at 19200: nothing.
    fx->main.portPanel.clear();
    // The selected option now matches the rate in use, so neither the register nor the panel is
    // touched.
    Write();
    EXPECT_EQ(WrittenTo(3016), std::nullopt);
    EXPECT_TRUE(fx->main.portPanel.isEmpty());
}

TEST_F(MbWriteTest, AddressParityAndBaudInOneWriteInThatOrder) {
    ConnectAndOpen(1);
    form->TextBox("txtAdresse")->setText(QStringLiteral("12"));
    form->Option("optNo")->click();
    form->Option("optBaud38400")->click();
    Write();
    // The interface changes are the last three writes, whatever the type wrote before them.
    const QList<QPair<int, int>> tail = Writes().mid(Writes().size() - 3);
    EXPECT_EQ(tail, (QList<QPair<int, int>>{{3015, 12}, {3017, 0}, {3016, 6}}));
    // The baud rate request already carries the new address 12, so the address change took effect
    // within the same run.
    EXPECT_EQ(device->Log().last().slave, 12);
    EXPECT_EQ(fx->main.portPanel, QStringLiteral("ModBus-Port = COM1, 38400,n,8,1"));
    EXPECT_EQ(device->Address(), 12);
    EXPECT_EQ(device->Baud(), 38400);
    EXPECT_EQ(device->Parity(), 'n');
    device->ClearLog();
    form->cmdReadPara->click();
    // After all three changes, a full read is answered, which would fail if one side had missed
    // any of them.
    EXPECT_EQ(device->AnsweredRequests().size(), device->Log().size());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MbWriteTest, TheQvxOptionDoesNothingBeforeABaudRateIsSet) {
    ConnectAndOpen(3);
    // The rate is cleared after opening, as the window needed a working link for its first read.
    state().BaudRate = 0;
    form->Option("optBaud0")->click();
    Write();
    EXPECT_EQ(WrittenTo(3016), std::nullopt);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The write neither sends the baud register nor closes the window.
    EXPECT_FALSE(Closed());
}

}  // namespace
}  // namespace varnex
