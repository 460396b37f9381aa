// The parameter reads and writes on plain maps instead of the window, against the in-process
// simulator: what they show and send, and that they do exactly what they do on the window.

#include <gtest/gtest.h>

#include <QStringList>

#include "parameter_window_fixture.h"
#include "parameters/mb_parameters.h"
#include "parameters/qvx_parameters.h"
#include "support/catalogue_controls.h"
#include "support/plain_parameter_controls.h"

namespace varnex::test {
namespace {

// Distinct, valid values in the registers the device has, so a control filled from the
// wrong one shows it.
void GiveDistinctValues(sim::Device& device) {
    const int type = device.Type();
    const std::map<int, int> values = {
        {3001, 21}, {3003, 22}, {3004, 1},  {3005, 25}, {3006, 0},      {3007, 17},     {3008, 1},
        {3009, 33}, {3010, 0},  {3011, 44}, {3012, 1},  {3013, 1},      {3014, 0},      {3018, 7},
        {3019, 13}, {3020, 14}, {3021, 1},  {3024, 1},  {3025, 1},      {3026, 0},      {3027, 0x0556},
        {3028, 0x0AAA}, {3029, 3}, {3030, 15}, {3022, 1}, {3023, type == 8 ? 40 : type == 10 ? 1 : 600},
    };
    for (const auto& [reg, value] : values)
        if (device.HasParameter(reg)) device.SetParameter(reg, static_cast<quint16>(value));
}

// The frames a device received, as they came over the line.
QList<QByteArray> Frames(const sim::Device& device) {
    QList<QByteArray> frames;
    for (const sim::Request& r : device.Log()) frames << r.raw;
    return frames;
}

// Every value control of the catalogue as "name=value", for comparing two sets of controls.
QStringList Values(const ParameterControls& controls) {
    QStringList values;
    for (const auto& [name, kind] : EachCatalogueControl()) {
        switch (kind) {
        case ParamKind::Limit: values << name + '=' + controls.Text(name); break;
        case ParamKind::Switch:
        case ParamKind::AlarmWord: values << name + '=' + QString::number(controls.CheckState(name)); break;
        case ParamKind::Choice: values << name + '=' + (controls.OptionSelected(name) ? "on" : "off"); break;
        }
    }
    return values;
}

// The same user edits on either set of controls: new limits, a switch turned, another
// option, alarm bits changed.
void Edit(ParameterControls& controls, const DeviceType& type) {
    controls.SetText(QStringLiteral("txtTein"), QStringLiteral("3"));
    controls.SetText(QStringLiteral("txtTab"), QStringLiteral("42"));
    controls.SetText(QStringLiteral("txtRAlarm"), QStringLiteral("30"));
    controls.SetCheckState(QStringLiteral("chkMemory"), controls.CheckState(QStringLiteral("chkMemory")) ? 0 : 1);
    controls.SetOptionSelected(QStringLiteral("optR2nc"), true);
    controls.SetOptionSelected(QStringLiteral("optSelfTest24h"), true);
    controls.SetCheckState(QStringLiteral("chkR1_Bit_03"), 0);
    controls.SetCheckState(QStringLiteral("chkR2_Bit_05"), 1);
    if (type.Is(DeviceFamily::Impedance)) controls.SetText(QStringLiteral("txtZAlarm"), QStringLiteral("55"));
}

struct Case {
    int type;
    sim::Protocol protocol;
    bool failedReads;  // a switch, a choice, a limit, an alarm word and the impedance switch
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return (info.param.protocol == sim::Protocol::Qvx ? "Qvx" : "Modbus") + std::to_string(info.param.type) +
           (info.param.failedReads ? "FailedReads" : "");
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (bool failedReads : {false, true})
        for (sim::Protocol protocol : {sim::Protocol::Modbus, sim::Protocol::Qvx})
            for (int type = 1; type <= 10; ++type) cases.push_back({type, protocol, failedReads});
    return cases;
}

// The first request for each of these goes unanswered.
void FailSomeReads(sim::Device& device, sim::Protocol protocol) {
    const QStringList faults =
        protocol == sim::Protocol::Qvx
            ? QStringList{"cmd=:MEM?", "cmd=:REL? 1", "cmd=:TRSH? 9", "cmd=:TRSH? 13", "cmd=:TRSH? 8", "cmd=:TRSH? 1"}
            : QStringList{"reg=3012", "reg=3014", "reg=3018", "reg=3027", "reg=3022", "reg=3004"};
    for (const QString& fault : faults) device.AddFault(QStringLiteral("noreply,%1,times=1").arg(fault));
}

class PlainControlsTest : public ParameterWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    void ConnectBoth(const Case& c) {
        const sim::DeviceConfig config{.type = c.type, .address = 5, .protocol = c.protocol};
        Connect(c.type, config);
        plainLine.Connect(c.type, config);
        for (sim::Device* d : {device.get(), plainLine.device.get()}) {
            GiveDistinctValues(*d);
            if (c.failedReads) FailSomeReads(*d, c.protocol);
        }
    }
    bool Qvx() const { return GetParam().protocol == sim::Protocol::Qvx; }
    void Read(ParameterControls& controls, AppContext& ctx) {
        Qvx() ? QvxReadParameters(controls, ctx) : MbReadParameters(controls, ctx);
    }
    void Write(ParameterControls& controls, AppContext& ctx) {
        Qvx() ? QvxWriteParameters(controls, ctx) : MbWriteParameters(controls, ctx);
    }

    SimulatedLine plainLine;
    PlainParameterControls plain{GetParam().type};
};

TEST_P(PlainControlsTest, AReadAndAWriteDoOnPlainMapsWhatTheyDoOnTheWindow) {
    const Case c = GetParam();
    ConnectBoth(c);
    const DeviceType& type = DeviceTypeOf(c.type);

    // The read: the window's opening read against the plain map's.
    Open();
    ASSERT_NE(form, nullptr);
    const QStringList windowBoxes = boxes.texts();
    boxes.clear();
    Read(plain, plainLine.fx->ctx);
    EXPECT_EQ(boxes.texts(), windowBoxes);
    EXPECT_EQ(Frames(*plainLine.device), Frames(*device));
    EXPECT_EQ(Values(plain), Values(*form));
    // Every flag the read set stands so on the window too (the window's own flags).
    for (const auto& [name, disabled] : plain.disabled) {
        const QWidget* widget = form->Control(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        EXPECT_EQ(widget->testAttribute(Qt::WA_ForceDisabled), disabled) << name.toStdString();
    }
    for (const auto& [name, hidden] : plain.hidden) EXPECT_EQ(form->IsHidden(name), hidden) << name.toStdString();
    EXPECT_GT(plain.pumps, 0);

    // The write of the same edits.
    Edit(*form, type);
    Edit(plain, type);
    device->ClearLog();
    plainLine.device->ClearLog();
    boxes.clear();
    Write(*form, fx->ctx);
    const QStringList windowWriteBoxes = boxes.texts();
    boxes.clear();
    Write(plain, plainLine.fx->ctx);
    EXPECT_EQ(boxes.texts(), windowWriteBoxes);
    EXPECT_EQ(Frames(*plainLine.device), Frames(*device));
    EXPECT_FALSE(Frames(*plainLine.device).isEmpty());
    EXPECT_EQ(Values(plain), Values(*form));
    EXPECT_FALSE(plain.closedForSwitch);
}

INSTANTIATE_TEST_SUITE_P(EveryTypeAndProtocol, PlainControlsTest, ::testing::ValuesIn(AllCases()), Name);

// What a read and a write on plain maps show and send, written out for one type per protocol.
class PlainRunTest : public ::testing::Test {
protected:
    void Connect(int type, sim::Protocol protocol) {
        line.Connect(type, {.type = type, .address = 5, .protocol = protocol});
        GiveDistinctValues(*line.device);
        plain.typeCode = type;
    }
    AppContext& ctx() { return line.fx->ctx; }

    MsgBoxRecorder boxes;
    SimulatedLine line;
    PlainParameterControls plain{0};
};

TEST_F(PlainRunTest, ModbusReadFillsTheBatteryTypesControlsAndTheWriteSendsThem) {
    Connect(9, sim::Protocol::Modbus);
    MbReadParameters(plain, ctx());
    EXPECT_EQ(plain.Text("txtRWarnung"), "21");  // type 9 keeps it in 3001
    EXPECT_EQ(plain.Text("txtBattH"), "25");
    EXPECT_EQ(plain.Text("txtCrossL"), "44");
    EXPECT_EQ(plain.Text("txtTan2"), "15");
    EXPECT_EQ(plain.Text("txtUnterSpg"), "---");
    EXPECT_TRUE(plain.IsDisabled("Frame5"));
    EXPECT_FALSE(plain.IsDisabled("Frame19"));
    EXPECT_TRUE(plain.OptionSelected("opt_2s"));
    EXPECT_TRUE(plain.OptionSelected("optR1nc"));
    EXPECT_EQ(plain.CheckState("chkMemory"), 1);
    EXPECT_EQ(plain.CheckState("chkR1_Bit_01"), 1);  // 0x0556: bits 1, 2, 4, 6, 8, 10
    EXPECT_EQ(plain.CheckState("chkR1_Bit_03"), 0);
    EXPECT_EQ(plain.captions.at("Frame12"), "Netzableitkapazität");
    EXPECT_TRUE(boxes.boxes().isEmpty());

    line.device->ClearLog();
    plain.SetText("txtBattH", "300");
    plain.SetCheckState("chkMemory", 0);
    MbWriteParameters(plain, ctx());
    EXPECT_EQ(line.device->Parameter(3005), 300);
    EXPECT_EQ(line.device->Parameter(3012), 0);
    EXPECT_EQ(line.device->Parameter(3001), 21);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(PlainRunTest, QvxReadFillsTheImpedanceTypesControlsAndTheWriteSendsThem) {
    Connect(1, sim::Protocol::Qvx);
    QvxReadParameters(plain, ctx());
    EXPECT_EQ(plain.CheckState("chkZe"), 1);
    EXPECT_TRUE(plain.OptionSelected("opt60Hz_10uF"));
    EXPECT_EQ(plain.Text("txtZWarnung"), "21");
    EXPECT_EQ(plain.Text("txtZAlarm"), "22");
    EXPECT_FALSE(plain.IsHidden("chkRWarnung"));
    EXPECT_TRUE(plain.IsHidden("cmd_Para_File_open"));
    EXPECT_TRUE(plain.IsDisabled("Frame19"));
    EXPECT_EQ(plain.Text("txtBattH"), "---");
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();

    line.device->ClearLog();
    plain.SetText("txtTab", "42");
    QvxWriteParameters(plain, ctx());
    QStringList commands;
    for (const sim::Request& r : line.device->Log()) commands << r.command;
    EXPECT_TRUE(commands.contains(":CAN 11")) << commands.join(' ').toStdString();
    EXPECT_EQ(commands.indexOf(":TRSH 42"), commands.indexOf(":CAN 11") + 1);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
}

}  // namespace
}  // namespace varnex::test
