// Reading the parameters over Modbus into the window, per parameter set, against the
// in-process simulator.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <map>

#include "parameter_window_fixture.h"
#include "parameters/mb_parameters.h"

namespace varnex {
namespace {

using test::ParameterWindowTest;
using test::RecordedBox;

// Qt sets WA_ForceDisabled on a widget that was disabled itself, whereas isEnabled() is also false
// for a child of a disabled group box. Testing the attribute lets the checks below tell a disabled
// frame from disabled controls inside it.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
// isHidden() reports the widget's own state. isVisible() also depends on the parents, so it would
// be false for a shown control in a window that is not on screen.
bool OwnVisible(const QWidget* w) { return !w->isHidden(); }

// Every register the device has gets a value of its own, valid for every type's ranges, so a
// control filled from the wrong register shows it. The interface registers stay.
void GiveDistinctValues(sim::Device& device) {
    // Register 3023 means something different per type, so its value must fit: 40 selects opt40uF
    // on type 8, 1 selects optDCmode on type 10, and 600 selects opt60Hz_10uF on types 1 and 2.
    const int type = device.Type();
    // The limits and delays carry the telling numbers; switches and choices take a few codes, so
    // those repeat. 3022 is not listed and keeps the device's own value, which the expectations
    // for types 1 and 2 need to be on.
    const std::map<int, int> values = {
        {3001, 21}, {3003, 22}, {3004, 0}, {3005, 25}, {3006, 0}, {3007, 17}, {3008, 0}, {3009, 33},
        {3010, 0},  {3011, 44}, {3012, 0}, {3013, 1},  {3014, 0}, {3018, 7},  {3019, 13}, {3020, 14},
        {3021, 1},  {3024, 0},  {3025, 1}, {3026, 1},  {3027, 0x0557}, {3028, 0x0AAA}, {3029, 3}, {3030, 15},
        {3023, type == 8 ? 40 : type == 10 ? 1 : 600},
    };
    for (const auto& [reg, value] : values)
        if (device.HasParameter(reg)) device.SetParameter(reg, static_cast<quint16>(value));
}

// The parameter is the device type. Opening the window already runs a read, so a test that wants
// particular register contents has to set them between Connect() and Open(); ConnectAndOpen() fits
// where the device's own values will do.
class MbReadTest : public ParameterWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MbReadTest, EveryControlShowsWhatTheDeviceHolds) {
    const int type = GetParam();
    Connect(type);
    GiveDistinctValues(*device);
    Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    // The same register feeds different controls depending on these two flags: 3001 is the
    // impedance warning on types 1 and 2 but the resistance warning on type 9.
    const bool z = type == 1 || type == 2;
    const bool battery = type == 9;
    const auto text = [&](const char* name) { return form->TextBox(QString::fromLatin1(name))->text(); };
    // QAbstractButton is the common base of check boxes and radio buttons, so one lookup serves
    // both.
    const auto checked = [&](const char* name) {
        return form->findChild<QAbstractButton*>(QString::fromLatin1(name))->isChecked();
    };

    // Type 9 takes its resistance limits from 3001 and 3003 (21 and 22), the other types from 3005
    // and 3007 (25 and 17). On type 9 those last two fill the battery boxes instead.
    EXPECT_EQ(text("txtRWarnung"), battery ? "21" : "25");
    EXPECT_EQ(text("txtRAlarm"), battery ? "22" : "17");
    EXPECT_EQ(text("txtZWarnung"), z ? "21" : "---");
    EXPECT_EQ(text("txtZAlarm"), z ? "22" : "---");
    // 3009 and 3011 (33 and 44) are the voltage limits except on type 9, where they land in the
    // txtCross boxes. A quantity the type lacks shows "---".
    EXPECT_EQ(text("txtUnterSpg"), battery ? "---" : "33");
    EXPECT_EQ(text("txtUeberSpg"), battery ? "---" : "44");
    EXPECT_EQ(text("txtBattH"), battery ? "25" : "---");
    EXPECT_EQ(text("txtBattL"), battery ? "17" : "---");
    EXPECT_EQ(text("txtCrossH"), battery ? "33" : "---");
    EXPECT_EQ(text("txtCrossL"), battery ? "44" : "---");
    // 3015 was not given a new value, so this is the address the simulated device starts with.
    EXPECT_EQ(text("txtAdresse"), "5");
    EXPECT_EQ(text("txtTein"), "7");
    EXPECT_EQ(text(battery ? "txtTan1" : "txtTan"), "13");
    // Unlike the limit boxes, this one stays empty instead of showing "---" on a type without the
    // register.
    EXPECT_EQ(text("txtTan2"), battery ? "15" : "");
    EXPECT_EQ(text("txtTab"), "14");

    EXPECT_EQ(checked("chkZe"), z);
    EXPECT_FALSE(checked("chkRWarnung"));
    EXPECT_FALSE(checked("chkRAlarm"));
    EXPECT_FALSE(checked("chkUnterspg"));
    EXPECT_FALSE(checked("chkUeberSpg"));
    EXPECT_FALSE(checked("chkMemory"));
    EXPECT_FALSE(checked("chkAnkop"));
    // 3025 is set to 1, but type 5 has no such register, so there the box stays unchecked.
    EXPECT_EQ(checked("chkCalTest"), type != 5);
    EXPECT_TRUE(checked("chkStopMod"));

    // The selected option of every group.
    QStringList selected;
    // Collecting every checked option in the form, instead of asking for the expected ones, also
    // catches an option that is selected by mistake.
    for (QRadioButton* option : form->findChildren<QRadioButton*>())
        if (option->isChecked()) selected << option->objectName();
    // 3013 = 1, 3014 = 0 and 3021 = 1 select optR1nc, optR2no and optSelfTest1h. Baud rate and
    // parity come from the untouched interface registers.
    QStringList expected = {"optR1nc", "optR2no", "optBaud9600", "optEven", "optSelfTest1h"};
    if (z) expected << "opt60Hz_10uF";
    if (type == 8) expected << "opt40uF";
    if (type == 9) expected << "opt_2s";
    if (type == 10) expected << "optDCmode";
    // findChildren() returns the options in the order of the object tree, so both lists are sorted
    // before they are compared.
    selected.sort();
    expected.sort();
    EXPECT_EQ(selected, expected);

    // 3027 = bits 0, 1, 2, 4, 6, 8, 10 (bit 0 has no box); 3028 = bits 1, 3, 5, 7, 9, 11.
    for (int bit = 1; bit <= 11; ++bit) {
        EXPECT_EQ(form->AlarmBit(1, bit)->isChecked(), bit == 1 || bit % 2 == 0) << "K1 " << bit;
        // Apart from bit 1, which both words have set, the words are opposites from bit 2 to bit
        // 11, so a window that mixed up K1 and K2 would fail here.
        EXPECT_EQ(form->AlarmBit(2, bit)->isChecked(), bit % 2 == 1) << "K2 " << bit;
    }
    EXPECT_FALSE(port->PortOpen());
}

TEST_P(MbReadTest, ReadsOneRegisterAtATimeInOrder) {
    const int type = GetParam();
    ConnectAndOpen(type);
    QList<int> expected;
    switch (type) {
    // The impedance switch 3022 comes first because its value decides whether the limits 3001 and
    // 3003 are read at all.
    case 1: expected = {3022, 3023, 3001, 3003, 3004, 3006}; break;
    case 8: expected = {3023}; break;
    case 9: expected = {3005, 3007, 3009, 3011, 3029}; break;
    case 10: expected = {3023}; break;
    default: break;
    }
    // Type 9 reads no 3008 or 3010: it has no under- and overvoltage limits for those two switches
    // to activate.
    expected << (type == 9 ? QList<int>{3001, 3003} : QList<int>{3005, 3007, 3008, 3009, 3010, 3011});
    // The interface registers 3015 to 3017 are read in numeric order here, whereas a write leaves
    // them to the end.
    expected << QList<int>{3012, 3013, 3014, 3015, 3016, 3017, 3018, 3019};
    if (type == 9) expected << 3030;
    expected << QList<int>{3020, 3021};
    if (type != 8) expected << 3024;
    if (type != 5) expected << 3025;
    expected << QList<int>{3026, 3027, 3028};
    EXPECT_EQ(Reads(), expected);
    for (const sim::Request& r : device->Log()) {
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.slave, 5);
        EXPECT_EQ(r.status, sim::RequestStatus::Answered);
    }
    // The read button reads the same again.
    device->ClearLog();
    // The log was cleared first, so the second comparison sees this read alone and not both runs.
    form->cmdReadPara->click();
    EXPECT_EQ(Reads(), expected);
}

TEST_P(MbReadTest, SetsUpTheControlsOfTheType) {
    const int type = GetParam();
    ConnectAndOpen(type);
    const bool z = type == 1 || type == 2;
    // Frame12 and its first two options serve two purposes: mains frequency on types 1 and 2,
    // leakage capacitance on type 8. Types that use neither keep the capacitance title, with the
    // frame disabled.
    EXPECT_EQ(form->Frame("Frame12")->title(), z ? QStringLiteral("Netzfrequenz für Z-Messung") : QStringLiteral("Netzableitkapazität"));
    EXPECT_EQ(form->Option("opt50Hz_1uF")->text(), type == 8 ? QStringLiteral("1 µF") : QStringLiteral("50 Hz"));
    EXPECT_EQ(form->Option("opt60Hz_10uF")->text(), type == 8 ? QStringLiteral("10 µF") : QStringLiteral("60 Hz"));
    // The list type is spelled out because the elements are pointers to different widget classes,
    // from which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{form->Option("opt20uF"), form->Option("opt30uF"), form->Option("opt40uF"), form->Option("opt50uF")})
        EXPECT_EQ(OwnVisible(w), type == 8) << w->objectName().toStdString();
    EXPECT_EQ(OwnEnabled(form->Frame("Frame12")), z || type == 8);
    EXPECT_EQ(OwnEnabled(form->Option("opt50Hz_1uF")), z || type == 8);
    EXPECT_EQ(OwnEnabled(form->Frame("Frame11")), z);
    EXPECT_EQ(OwnEnabled(form->CheckBox("chkZe")), z);
    EXPECT_EQ(OwnEnabled(form->Frame("Frame4")), z);
    for (QWidget* w : std::initializer_list<QWidget*>{form->TextBox("txtZWarnung"), form->TextBox("txtZAlarm"), form->Label("lblZWarnung"), form->Label("lblZAlarm")})
        EXPECT_EQ(OwnEnabled(w), z) << w->objectName().toStdString();
    // These two boxes are hidden rather than disabled where there is no impedance measurement,
    // unlike the voltage switches further down, which stay visible on type 9 although disabled.
    EXPECT_EQ(OwnVisible(form->CheckBox("chkRWarnung")), z);
    EXPECT_EQ(OwnVisible(form->CheckBox("chkRAlarm")), z);
    // Type 8 lacks register 3024, which feeds chkAnkop, so the box and its frame are off.
    EXPECT_EQ(OwnEnabled(form->Frame("Frame13")), type != 8);
    EXPECT_EQ(OwnEnabled(form->CheckBox("chkAnkop")), type != 8);
    for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame5"), form->CheckBox("chkUnterspg"), form->CheckBox("chkUeberSpg"),
                                                      form->TextBox("txtUnterSpg"), form->TextBox("txtUeberSpg")})
        EXPECT_EQ(OwnEnabled(w), type != 9) << w->objectName().toStdString();
    EXPECT_TRUE(OwnVisible(form->CheckBox("chkUnterspg")));
    for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame19"), form->Label("lblBattH"), form->Label("lblBattL"), form->TextBox("txtBattH"),
                                                      form->TextBox("txtBattL"), form->Frame("Frame20"), form->Label("lblCrossH"), form->Label("lblCrossL"),
                                                      form->TextBox("txtCrossH"), form->TextBox("txtCrossL"), form->Frame("Frame21"),
                                                      form->Option("optAuto_08s"), form->Option("opt_8s")})
        EXPECT_EQ(OwnEnabled(w), type == 9) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame22"), form->Option("optGENmode"), form->Option("optDCmode")})
        EXPECT_EQ(OwnEnabled(w), type == 10) << w->objectName().toStdString();
    EXPECT_EQ(OwnEnabled(form->CheckBox("chkCalTest")), type != 5);
}

// The generator names an instance by its type, such as Type10, where the default would be its
// position in the list, here 6.
INSTANTIATE_TEST_SUITE_P(ParameterSets, MbReadTest, ::testing::Values(1, 3, 5, 6, 8, 9, 10),
                         [](const ::testing::TestParamInfo<int>& info) { return "Type" + std::to_string(info.param); });

// ---- single rules ---------------------------------------------------------------------------

TEST_F(ParameterWindowTest, ImpedanceOffLeavesTheZLimitsUnreadAndFollowsTheSwitch) {
    Connect(1);
    // The switch must be off before the window opens, since the first read is what is checked.
    device->SetParameter(3022, 0);
    Open();
    EXPECT_FALSE(form->CheckBox("chkZe")->isChecked());
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame12")));
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame4")));
    EXPECT_FALSE(OwnVisible(form->CheckBox("chkRWarnung")));
    EXPECT_FALSE(OwnVisible(form->CheckBox("chkRAlarm")));
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("---"));
    EXPECT_EQ(form->TextBox("txtZAlarm")->text(), QStringLiteral("---"));
    // With impedance merely switched off, the text box keeps its own enabled state and Frame4 is
    // what gets disabled. On a type without impedance the box itself is disabled too.
    EXPECT_TRUE(OwnEnabled(form->TextBox("txtZWarnung")));
    EXPECT_FALSE(Reads().contains(3001));
    EXPECT_FALSE(Reads().contains(3003));
    // Just the two limits are skipped; the activation switch 3004 is still asked for.
    EXPECT_TRUE(Reads().contains(3004));

    // Switched on at the device and read again: the boxes come back.
    device->SetParameter(3022, 1);
    form->cmdReadPara->click();
    EXPECT_TRUE(form->CheckBox("chkZe")->isChecked());
    EXPECT_TRUE(OwnEnabled(form->Frame("Frame4")));
    EXPECT_TRUE(OwnVisible(form->CheckBox("chkRWarnung")));
    EXPECT_EQ(form->TextBox("txtZWarnung")->text(), QStringLiteral("80"));
}

TEST_F(ParameterWindowTest, AMissingRActivationRegisterHidesItsBox) {
    Connect(1);
    // Losing 3004 must affect its own box alone, so the neighbour fed by 3006 is checked as well.
    // A missing register raises no message box.
    device->RemoveParameter(3004);
    Open();
    EXPECT_FALSE(OwnVisible(form->CheckBox("chkRWarnung")));
    EXPECT_TRUE(OwnVisible(form->CheckBox("chkRAlarm")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ParameterWindowTest, AMissingImpedanceSwitchDisablesIt) {
    Connect(2);
    device->RemoveParameter(3022);
    Open();
    EXPECT_FALSE(OwnEnabled(form->CheckBox("chkZe")));
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame11")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ParameterWindowTest, AMissingSwitchRegisterDisablesItsControlsUntilTheDeviceHasItAgain) {
    struct Case {
        int type;
        int reg;
        quint16 value;  // once the device has the register again
        QList<const char*> disabled;
        const char* checked;  // then shows the value
    };
    const Case cases[] = {
        {2, 3022, 1, {"chkZe", "Frame11"}, "chkZe"},
        {1, 3023, 600, {"opt50Hz_1uF", "opt60Hz_10uF", "Frame12"}, "opt60Hz_10uF"},
        {8, 3023, 20, {"opt50Hz_1uF", "opt60Hz_10uF", "Frame12"}, "opt20uF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.reg));
        // All cases share one fixture, so boxes recorded for the previous case have to go before
        // the next window opens.
        boxes.clear();
        Connect(c.type);
        device->RemoveParameter(c.reg);
        Open();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        for (const char* name : c.disabled) EXPECT_FALSE(OwnEnabled(form->Control(QString::fromLatin1(name)))) << name;
        // The register was removed from the device, so it is put back here instead of being given
        // a new value.
        device->PutParameter(c.reg, c.value);
        form->cmdReadPara->click();
        for (const char* name : c.disabled) EXPECT_TRUE(OwnEnabled(form->Control(QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(form->findChild<QAbstractButton*>(QString::fromLatin1(c.checked))->isChecked());
        // The next case connects another device and opens a new window, which requires this one to
        // be closed; the assertion ends the test otherwise.
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(ParameterWindowTest, ValuesOutsideTheChoicesAreReportedAndLeaveTheControl) {
    ConnectAndOpen(2);
    // These states come from a valid read. Without them, the later checks that a bad value leaves
    // the control alone would prove little.
    ASSERT_TRUE(form->Option("opt50Hz_1uF")->isChecked());
    ASSERT_TRUE(form->CheckBox("chkMemory")->isChecked());
    // Each value lies outside its register's choices, for example 550 between the two mains
    // frequency codes 500 and 600.
    const std::map<int, int> bad = {{3022, 2}, {3023, 550}, {3004, 2}, {3006, 7}, {3008, 2}, {3010, 2},
                                    {3012, 2}, {3013, 2},   {3014, 3}, {3016, 9}, {3021, 3}, {3024, 2},
                                    {3025, 2}, {3026, 2}};
    for (const auto& [reg, value] : bad) device->SetParameter(reg, static_cast<quint16>(value));
    boxes.clear();
    form->cmdReadPara->click();
    const auto box = [](const char* text) { return RecordedBox{QString::fromUtf8(text), 16, QStringLiteral("Fehler")}; };
    // The boxes follow the order in which the registers are read, so 3022 and 3023 come before
    // 3004, although the map above was applied in numeric order.
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{
                                 box("Ungültiger Wert für Aktivierung Z-Mode"),
                                 box("Ungültiger Wert für Netzfrequenz"),
                                 box("Ungültiger Wert für Aktivierung R-ISO1 Warnung"),
                                 box("Ungültiger Wert für Aktivierung R-ISO2 Alarm"),
                                 box("Ungültiger Wert für Aktivierung Unterspannung"),
                                 box("Ungültiger Wert für Aktivierung Überspannung"),
                                 box("Ungültiger Wert für Fehlerspeicherung"),
                                 box("Ungültiger Wert für Arbeitsweise Relais 1"),
                                 box("Ungültiger Wert für Arbeitsweise Relais 2"),
                                 box("Ungültiger Baudrate"),
                                 box("Ungültiger Wert für Selbsttest-Intervall"),
                                 box("Ungültiger Wert für Aktivierung Netzankopplungsüberwachung"),
                                 box("Ungültiger Wert für Aktivierung Start mit Cal und Test"),
                                 box("Ungültiger Wert für Aktivierung STOP-Modus"),
                             }));
    // Each control as before.
    EXPECT_TRUE(form->CheckBox("chkZe")->isChecked());
    EXPECT_TRUE(form->Option("opt50Hz_1uF")->isChecked());
    EXPECT_TRUE(form->CheckBox("chkMemory")->isChecked());
    EXPECT_TRUE(form->Option("optR2nc")->isChecked());
    EXPECT_TRUE(form->Option("optBaud9600")->isChecked());
    EXPECT_TRUE(form->Option("optSelfTest24h")->isChecked());
    // The read went on to the end.
    EXPECT_EQ(Reads().last(), 3028);
}

TEST_F(ParameterWindowTest, ValuesOutsideTheChoicesOfTheTypeSpecificOptions) {
    struct Case {
        int type;
        int reg;
        int value;
        const char* message;
    };
    const Case cases[] = {
        {8, 3023, 5, "Ungültiger Wert für Netzableitkapazität"},
        {10, 3023, 2, "Ungültiger Wert für Rastel-Modus"},
        {9, 3029, 5, "Ungültiger Wert für Messpuls Periodendauer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        boxes.clear();
        Connect(c.type);
        // Set before the window opens, so the single expected box comes from the first read.
        device->SetParameter(c.reg, static_cast<quint16>(c.value));
        Open();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{{QString::fromUtf8(c.message), 16, QStringLiteral("Fehler")}}));
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(ParameterWindowTest, AlarmWordsUseBitsOneToElevenOnly) {
    struct Case {
        int word;
        QList<int> boxes;  // checked K1 boxes
    };
    // 6 is bits 1 and 2. 0xF001 has bits 0 and 12 to 15, none of which has a box. Going from
    // 0x0FFE to 0x0800 also shows that a read clears boxes, leaving just bit 11.
    const Case cases[] = {
        {6, {1, 2}}, {1, {}}, {0xF001, {}}, {0x0FFE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {0x0800, {11}},
    };
    ConnectAndOpen(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        device->SetParameter(3027, static_cast<quint16>(c.word));
        form->cmdReadPara->click();
        for (int bit = 1; bit <= 11; ++bit) EXPECT_EQ(form->AlarmBit(1, bit)->isChecked(), c.boxes.contains(bit)) << bit;
    }
}

TEST_F(ParameterWindowTest, PumpsEventsBetweenTheReadsWhereDue) {
    // Where the read lets events through, counted in registers read so far.
    struct Case {
        int type;
        QList<int> pumps;
    };
    QList<int> type1, type8, type9, type10;
    // Type 1 reads 27 registers, so 1 to 26 means one pause after each register but the last.
    for (int n = 1; n <= 26; ++n) type1 << n;
    for (int n = 0; n <= 20; ++n) type8 << n;  // one before 3023, none after 3028
    // Type 9 reads 23 registers. It pauses before the first, then not until the five registers up
    // to 3029 are done.
    for (int n : {0, 5}) type9 << n;
    // After 15 registers the read has just finished 3019, and 3030 follows without a pause.
    for (int n = 6; n <= 22; ++n)
        if (n != 15) type9 << n;  // none between 3019 and 3030
    for (int n = 1; n <= 21; ++n) type10 << n;
    const Case cases[] = {{1, type1}, {8, type8}, {9, type9}, {10, type10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ConnectAndOpen(c.type);
        device->ClearLog();
        QSet<int> seen;
        QTimer pump;
        // A timer with interval 0 fires whenever events are processed. The click below runs the
        // whole read before returning, so the timer can fire in between just where the read itself
        // lets events through.
        pump.setInterval(0);
        // A set, because the timer may fire more than once at the same count.
        QObject::connect(&pump, &QTimer::timeout, [&] { seen.insert(static_cast<int>(Reads().size())); });
        pump.start();
        form->cmdReadPara->click();
        pump.stop();
        QList<int> pumps = seen.values();
        std::sort(pumps.begin(), pumps.end());
        EXPECT_EQ(pumps, c.pumps);
    }
}

// ---- what the read makes of replies -----------------------------------------------------

TEST(ClassifyRegisterRead, ValuesResultCodesAndMalformedReplies) {
    struct Case {
        QByteArray result;
        const char* text;
        int value;  // -1: failed
        bool missing;
    };
    // 65535 is the largest value a register can hold, so 65536 is refused. The reply made of data
    // bytes needs its explicit length of 4: it starts with a zero byte, at which a plain string
    // would end.
    const Case cases[] = {
        {"0", "0", 0, false},
        {"65535", "65535", 65535, false},
        {"500", "500", 500, false},
        {"EXCEP_2", "EXCEP_2", -1, true},
        {"EXCEP_4", "EXCEP_4", -1, false},
        {"CRC_TIMEOUT", "CRC_TIMEOUT", -1, false},
        // Data bytes of a reply that carried more than one register, and other non-values.
        {QByteArray("\x00\x05\x00\x07", 4), "CRC_TIMEOUT", -1, false},
        {"65536", "CRC_TIMEOUT", -1, false},
        {"123456", "CRC_TIMEOUT", -1, false},
        {"", "CRC_TIMEOUT", -1, false},
        {"12a", "CRC_TIMEOUT", -1, false},
        {"EXCEP_", "CRC_TIMEOUT", -1, false},
    };
    for (const Case& c : cases) {
        // Hex keeps the trace readable for results with zero bytes; "500" appears as 353030.
        SCOPED_TRACE(c.result.toHex().toStdString());
        const RegisterRead r = ClassifyRegisterRead(c.result);
        EXPECT_EQ(r.text, QString::fromLatin1(c.text));
        EXPECT_EQ(r.value.has_value(), c.value >= 0);
        // The value may be read only when there is one, as dereferencing an empty optional is
        // undefined.
        if (c.value >= 0) {
            EXPECT_EQ(*r.value, c.value);
        }
        // Exception 2 is Modbus's illegal data address, meaning the device lacks the register.
        // Keeping it apart from other failures is what allows a control to be disabled without a
        // message.
        EXPECT_EQ(r.missing, c.missing);
    }
}

}  // namespace
}  // namespace varnex
