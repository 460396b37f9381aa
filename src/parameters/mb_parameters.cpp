#include "parameters/mb_parameters.h"

#include <algorithm>
#include <vector>

#include "common/conversions.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "parameters/parameter_catalogue.h"
#include "parameters/type_setup.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

const QString ErrorTitle = QStringLiteral("Fehler");
const QString WriteErrorTitle = QStringLiteral("Write Error");
const QString& Dashes = NoParameterText;

void Critical(const QString& text, const QString& title) { MsgBox(text, IconCritical, title); }
void Critical(const char* text, const QString& title) { Critical(QString::fromUtf8(text), title); }

QString Name(const char* control) { return QString::fromLatin1(control); }

// One read or write: the controls, the program's context and the connected type.
struct MbRun {
    MbRun(ParameterControls& controls, AppContext& context)
        : c(controls), ctx(context), code(context.state.DeviceTypeCode), type(DeviceTypeOf(code)) {}

    LinkContext& link() { return ctx.link; }
    AppState& state() { return ctx.state; }
    bool ZOn() const { return ImpedanceMeasurementOn(c); }

    ParameterControls& c;
    AppContext& ctx;
    int code;
    const DeviceType& type;
};

// ---- reading ----------------------------------------------------------------------------

RegisterRead ReadRegister(MbRun& run, qint16 reg) { return ClassifyRegisterRead(MbReadRegisters(run.link(), reg, 1)); }

// Puts a read result into the parameter's controls. A failed read leaves a visible "not
// read" state that no write sends: the text box shows the result text, a choice is left
// with no option, a switch or alarm word keeps its state and is marked.
void ApplyRead(MbRun& run, const DeviceParameter& row, const RegisterRead& r) {
    ParameterControls& c = run.c;
    const QString first = Name(row.FirstControl());
    switch (row.kind) {
    case ParamKind::Limit:
        c.SetText(first, r.text);
        return;
    case ParamKind::Switch: {
        if (r.Failed()) {
            c.MarkNotRead(row.id);
            return;
        }
        if (*r.value == 0 || *r.value == 1) {
            c.SetCheckState(first, *r.value);
            c.MarkRead(row.id);
        } else if (row.readError) {
            Critical(row.readError, ErrorTitle);
        }
        return;
    }
    case ParamKind::Choice: {
        if (r.Failed()) {
            c.ClearOptions(first);
            return;
        }
        if (const ParamControl* option = row.ControlForCode(*r.value)) {
            c.SetOptionSelected(Name(option->name), true);
        } else if (row.readError) {
            Critical(row.readError, ErrorTitle);
        }
        return;
    }
    case ParamKind::AlarmWord: {
        if (r.Failed()) {
            c.MarkNotRead(row.id);
            return;
        }
        for (const ParamControl& bit : row.controls) c.SetCheckState(Name(bit.name), (*r.value >> bit.code) & 1);
        c.MarkRead(row.id);
        return;
    }
    }
}

void ReadInto(MbRun& run, const DeviceParameter& row) { ApplyRead(run, row, ReadRegister(run, row.RegisterFor(run.code))); }

// Columns: impedance, capacitance, battery, generator, plain.
const std::vector<SetupRow>& SetupTable() {
    static const std::vector<SetupRow> table = {
        {{"opt20uF", "opt30uF", "opt40uF", "opt50uF"}, {Hide, Show, Hide, Hide, Hide}},
        {{"Frame12", "opt50Hz_1uF", "opt60Hz_10uF"}, {Keep, Enable, Disable, Disable, Disable}},
        {{"Frame11", "chkZe"}, {Keep, Disable, Disable, Disable, Disable}},
        {{"Frame4"}, {Enable, Disable, Disable, Disable, Disable}},
        {{"txtZWarnung", "txtZAlarm", "lblZWarnung", "lblZAlarm"},
         {Keep, Disable | Dash, Disable | Dash, Disable | Dash, Disable | Dash}},
        {{"chkRWarnung", "chkRAlarm"}, {Keep, Hide, Hide, Hide, Hide}},
        ByFeature({"Frame13", "chkAnkop"}, MainsMonitoring, Enable, Disable),
        {{"Frame5"}, {Enable, Enable, Disable, Enable, Enable}},
        {{"chkUnterspg", "chkUeberSpg"}, {Enable | Show, Enable | Show, Disable, Enable | Show, Enable | Show}},
        {{"txtUnterSpg", "txtUeberSpg"}, {Dash | Enable, Dash | Enable, Disable | Dash, Dash | Enable, Dash | Enable}},
        {{"Frame19", "lblBattH", "lblBattL", "txtBattH", "txtBattL"},
         {Disable | Dash, Disable | Dash, Enable, Disable | Dash, Disable | Dash}},
        {{"Frame20", "lblCrossH", "lblCrossL", "txtCrossH", "txtCrossL"},
         {Disable | Dash, Disable | Dash, Enable, Disable | Dash, Disable | Dash}},
        {{"Frame21", "optAuto_08s", "optAuto_2s", "opt_08s", "opt_2s", "opt_8s"},
         {Disable, Disable, Enable, Disable, Disable}},
        {{"Frame22", "optGENmode", "optDCmode"}, {Disable, Disable, Disable, Enable, Disable}},
        // One response delay for both relays, or one each with its caption.
        {{"txtTan"}, {Show, Show, Hide, Show, Show}},
        {{"txtTan1", "Label1", "txtTan2", "Label2"}, {Hide, Hide, Show, Hide, Hide}},
    };
    return table;
}

void SetUpForType(MbRun& run) {
    SetFrame12Captions(run.c, run.type);
    ApplySetupTable(run.c, SetupTable(), run.type);
}

// The impedance switch as read: 0 switches it off, 1 on, with the frames that follow it.
void ReadImpedanceSwitch(MbRun& run, const DeviceParameter& row) {
    ParameterControls& c = run.c;
    const RegisterRead r = ReadRegister(run, row.reg);
    if (r.missing) {
        SetEnabled(c, {row.FirstControl(), "Frame11"}, false);
        return;
    }
    SetEnabled(c, {row.FirstControl(), "Frame11"}, true);
    if (r.Failed()) {
        c.MarkNotRead(row.id);
    } else if (*r.value == 0 || *r.value == 1) {
        c.SetCheckState(Name(row.FirstControl()), *r.value);
        c.MarkRead(row.id);
        c.ImpedanceSwitched();  // also when the state did not change
    } else {
        Critical(row.readError, ErrorTitle);
    }
}

// 3023 into the frequency or capacitance options; a device without the register disables
// them.
void ReadFrameTwelve(MbRun& run, const DeviceParameter& row, bool enabling) {
    const char* first = row.controls[0].name;
    const char* second = row.controls[1].name;
    const RegisterRead r = ReadRegister(run, row.reg);
    if (r.missing) {
        SetEnabled(run.c, {first, second, "Frame12"}, false);
        return;
    }
    if (enabling) SetEnabled(run.c, {first, second}, true);
    ApplyRead(run, row, r);
}

// A Z limit: read while impedance measurement is on, otherwise "---".
void ReadZLimit(MbRun& run, const DeviceParameter& row) {
    const char* box = row.FirstControl();
    if (run.ZOn()) {
        const RegisterRead r = ReadRegister(run, row.reg);
        SetEnabled(run.c, {box, row.label.name}, true);
        run.c.SetText(Name(box), r.text);
    } else {
        run.c.SetText(Name(box), Dashes);
        SetEnabled(run.c, {box, row.label.name}, true);
    }
}

// An R activation box: shown only while impedance measurement is on.
void ReadRActivation(MbRun& run, const DeviceParameter& row) {
    const QString box = Name(row.FirstControl());
    const RegisterRead r = ReadRegister(run, row.reg);
    if (r.missing) {
        run.c.SetVisible(box, false);
        return;
    }
    run.c.SetVisible(box, run.ZOn());
    ApplyRead(run, row, r);
}

// One step of the read; false when the run must stop.
bool RunReadStep(MbRun& run, const DeviceParameter& row) {
    const ReadStep<MbRead>& step = row.mbRead;
    const bool held = row.types.Matches(run.type);
    if (step.rule == MbRead::EnabledWhereHeld) run.c.SetEnabled(Name(row.FirstControl()), held);
    if (!held) return true;
    if ((step.pumps & PumpBefore) && !run.c.PumpEvents()) return false;
    switch (step.rule) {
    case MbRead::Value:
    case MbRead::EnabledWhereHeld: ReadInto(run, row); break;
    case MbRead::ImpedanceSwitch: ReadImpedanceSwitch(run, row); break;
    case MbRead::Frame12: ReadFrameTwelve(run, row, false); break;
    case MbRead::Frame12Enabling: ReadFrameTwelve(run, row, true); break;
    case MbRead::WhileImpedanceOn: ReadZLimit(run, row); break;
    case MbRead::ShownWhileImpedanceOn: ReadRActivation(run, row); break;
    }
    return !(step.pumps & PumpAfter) || run.c.PumpEvents();
}

bool ReadStage(MbRun& run, Stage stage) {
    for (const DeviceParameter* row : MbReadOrder())
        if (row->mbRead.stage == stage && !RunReadStep(run, *row)) return false;
    return true;
}

// ---- writing ----------------------------------------------------------------------------

// One register, one request; a failure gets the parameter's "Write Error" box after the
// link's own dialog.
bool WriteValue(MbRun& run, qint16 reg, qint16 value, const char* failure) {
    const bool ok = MbWriteRegisters(run.link(), reg, 1, 2, MbLinkIntegerToBytes(value));
    if (!ok && failure) Critical(failure, WriteErrorTitle);
    return ok;
}

bool WriteValue(MbRun& run, const DeviceParameter& row, qint16 value, const char* failure = nullptr) {
    return WriteValue(run, row.RegisterFor(run.code), value, failure ? failure : row.writeError);
}

// The checked number of a limit, rounded as it goes out; nothing (after the range message)
// when the text is no number in the range.
std::optional<qint16> CheckedLimit(const QString& text, const WriteRange& range) {
    const std::optional<double> v = TypedTextToNumber(text);
    if (!v || !range.Contains(*v)) {
        Critical(range.message, ErrorTitle);
        return std::nullopt;
    }
    return RoundToInteger<qint16>(*v);
}

void WriteLimit(MbRun& run, const DeviceParameter& row) {
    const std::optional<WriteRange> range = ModbusWriteRange(row.id, run.code);
    if (!range) return;
    if (const std::optional<qint16> value = CheckedLimit(run.c.Text(Name(row.FirstControl())), *range))
        WriteValue(run, row, *value);
}

void WriteSwitch(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return;
    const bool on = run.c.CheckState(Name(row.FirstControl())) != 0;
    WriteValue(run, row, on ? 1 : 0);
}

// The selected option of a choice row; nullptr when none is selected.
const ParamControl* SelectedOption(MbRun& run, const DeviceParameter& row) {
    for (const ParamControl& option : row.controls)
        if (run.c.OptionSelected(Name(option.name))) return &option;
    return nullptr;
}

void WriteChoice(MbRun& run, const DeviceParameter& row) {
    const ParamControl* option = SelectedOption(run, row);
    if (!option) {
        if (row.noChoiceMessage) Critical(row.noChoiceMessage, QString::fromUtf8(row.noChoiceTitle));
        return;
    }
    WriteValue(run, row, static_cast<qint16>(option->code), option->writeError);
}

void WriteAlarmWord(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return;
    quint16 word = 0;
    for (const ParamControl& bit : row.controls)
        if (run.c.CheckState(Name(bit.name)) == 1) word |= quint16(1u << bit.code);
    WriteValue(run, row, static_cast<qint16>(word));
}

void WriteParameter(MbRun& run, const DeviceParameter& row) {
    switch (row.kind) {
    case ParamKind::Limit: WriteLimit(run, row); return;
    case ParamKind::Switch: WriteSwitch(run, row); return;
    case ParamKind::Choice: WriteChoice(run, row); return;
    case ParamKind::AlarmWord: WriteAlarmWord(run, row); return;
    }
}

// A Z limit box that shows "---" gets the device's stored limit once the measurement is on.
void RereadZLimit(MbRun& run, const DeviceParameter& limit) {
    const char* box = limit.FirstControl();
    if (run.c.Text(Name(box)) != Dashes) return;
    const RegisterRead r = ReadRegister(run, limit.reg);
    SetEnabled(run.c, {box, limit.label.name}, true);
    run.c.SetText(Name(box), r.text);
}

// The impedance switch; the Z limits then show what the device holds.
void WriteImpedanceSwitch(MbRun& run, const DeviceParameter& mode) {
    ParameterControls& c = run.c;
    if (c.IsNotRead(mode.id)) return;
    const bool on = c.CheckState(Name(mode.FirstControl())) != 0;
    if (!WriteValue(run, mode, on ? 1 : 0)) return;
    for (ParamId id : {ParamId::ZWarnung, ParamId::ZAlarm}) {
        const DeviceParameter& limit = Parameter(id);
        if (!on)
            c.SetText(Name(limit.FirstControl()), Dashes);
        else
            RereadZLimit(run, limit);
    }
}

// The device takes a new address, parity or baud rate at once: the port is opened again with
// the setting `apply` makes.
template <typename Apply>
void ReopenPort(MbRun& run, Apply apply) {
    MbLinkClosePort(run.link());
    apply(run.state());
    MbLinkOpenPort(run.link());
}

void ShowPortPanel(MbRun& run) {
    const AppState& s = run.state();
    run.ctx.main.SetPortPanel(ModbusPortPanelText(s.ComPort, s.BaudRate, s.FrameFormat));
}

void ChangeAddress(MbRun& run, const DeviceParameter& row) {
    const QString text = run.c.Text(Name(row.FirstControl()));
    const WriteRange range = *ModbusWriteRange(row.id, run.code);
    const std::optional<double> v = TypedTextToNumber(text);
    if (!v || !range.Contains(*v)) {
        Critical(range.message, ErrorTitle);
        return;
    }
    // The number that goes out is the one the program then talks to.
    const qint16 address = *RoundToInteger<qint16>(*v);
    if (address == run.state().DeviceAddress) return;
    if (!WriteValue(run, row.reg, address, row.writeError)) return;
    ReopenPort(run, [address](AppState& state) { MbLinkSetDeviceAddress(state, QString::number(address)); });
    run.ctx.main.SetAddressPanel(QStringLiteral("ModBus-Geräteadresse = ") + NumberToText(run.state().DeviceAddress));
}

void ChangeParity(MbRun& run, const DeviceParameter& row) {
    static const char* const frames[] = {",n,8,1", ",o,8,1", ",e,8,1"};
    const ParamControl* option = SelectedOption(run, row);
    if (!option) return;
    const QString frame = QString::fromLatin1(frames[option->code]);
    if (run.state().FrameFormat == frame) return;
    WriteValue(run, row.reg, static_cast<qint16>(option->code), nullptr);
    ReopenPort(run, [&frame](AppState& state) { state.FrameFormat = frame; });
    ShowPortPanel(run);
}

void ChangeBaudRate(MbRun& run, const DeviceParameter& row) {
    const ParamControl* option = SelectedOption(run, row);
    if (!option) return;
    if (option->code != 0) {
        const qint32 rate = BaudRateOfCode(option->code);
        if (run.state().BaudRate == rate) return;
        WriteValue(run, row.reg, static_cast<qint16>(option->code), nullptr);
        ReopenPort(run, [rate](AppState& state) { state.BaudRate = rate; });
        ShowPortPanel(run);
        return;
    }
    if (run.state().BaudRate == 0) return;
    WriteValue(run, row.reg, 0, nullptr);
    MsgBox(QStringLiteral("Es wurde auf das QVX-Protokoll umgeschaltet, daher wird die Anwendung geschlossen"),
           IconInformation, QStringLiteral("Hinweis"));
    // The device now speaks QVX: the program ends, and the user starts it again with the QVX
    // interface. The configuration file keeps the Modbus settings.
    MbLinkClosePort(run.link());
    run.c.CloseForProtocolSwitch();
    MbLinkUnloadAllForms();
}

}  // namespace

RegisterRead ClassifyRegisterRead(const QByteArray& result) {
    RegisterRead r;
    if (MbIsResultCode(result)) {
        r.text = QString::fromLatin1(result);
        r.missing = result == "EXCEP_2";
        return r;
    }
    bool ok = false;
    const bool digits = !result.isEmpty() && result.size() <= 5 &&
                        std::all_of(result.begin(), result.end(), [](char c) { return c >= '0' && c <= '9'; });
    const uint value = digits ? result.toUInt(&ok) : 0;
    if (!ok || value > 65535) {
        r.text = QString::fromLatin1(MbResultCrcTimeout);
        return r;
    }
    r.text = QString::fromLatin1(result);
    r.value = static_cast<quint16>(value);
    return r;
}

QString ModbusPortPanelText(qint16 comPort, qint32 baudRate, const QString& frameFormat) {
    return QStringLiteral("ModBus-Port = COM") + NumberToText(comPort).trimmed() + QStringLiteral(", ") +
           NumberToText(static_cast<qint64>(baudRate)).trimmed() + frameFormat.trimmed();
}

void MbReadParameters(ParameterControls& controls, AppContext& ctx) {
    MbRun run(controls, ctx);
    MbLinkOpenPort(run.link());
    SetUpForType(run);
    if (ReadStage(run, Stage::Family) && controls.PumpEvents()) ReadStage(run, Stage::Common);
    MbLinkClosePort(run.link());
}

void MbWriteParameters(ParameterControls& controls, AppContext& ctx) {
    MbRun run(controls, ctx);
    MbLinkOpenPort(run.link());
    for (const DeviceParameter* row : MbWriteOrder()) {
        if (!row->types.Matches(run.type)) continue;
        switch (row->mbWrite.rule) {
        case MbWrite::Value: WriteParameter(run, *row); break;
        case MbWrite::ImpedanceSwitch: WriteImpedanceSwitch(run, *row); break;
        case MbWrite::WhileImpedanceOn:
            if (run.ZOn()) WriteParameter(run, *row);
            break;
        case MbWrite::Address: ChangeAddress(run, *row); break;
        case MbWrite::Parity: ChangeParity(run, *row); break;
        case MbWrite::Baud: ChangeBaudRate(run, *row); break;
        }
    }
    MbLinkClosePort(run.link());
}

}  // namespace varnex
