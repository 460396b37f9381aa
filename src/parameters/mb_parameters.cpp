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

constexpr qint16 AddressRegister = 3015;
constexpr qint16 BaudRegister = 3016;
constexpr qint16 ParityRegister = 3017;

void Critical(const QString& text, const QString& title) { MsgBox(text, vbCritical, title); }
void Critical(const char* text, const QString& title) { Critical(QString::fromUtf8(text), title); }

QString Name(const char* control) { return QString::fromLatin1(control); }

// One read or write: the controls, the program's context and the connected type.
struct MbRun {
    MbRun(ParameterControls& controls, AppContext& context)
        : c(controls), ctx(context), code(context.state.DeviceTypeCode), type(DeviceTypeOf(code)) {}

    LinkContext& link() { return ctx.link; }
    AppState& state() { return ctx.state; }
    bool ZOn() const { return c.CheckState(QStringLiteral("chkZe")) == 1; }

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

RegisterRead ReadInto(MbRun& run, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    const RegisterRead r = ReadRegister(run, row.RegisterFor(run.code));
    ApplyRead(run, row, r);
    return r;
}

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
    };
    return table;
}

void SetUpForType(MbRun& run) {
    SetFrame12Captions(run.c, run.type);
    ApplySetupTable(run.c, SetupTable(), run.type);
}

void SetEnabled(ParameterControls& c, std::initializer_list<const char*> controls, bool enabled) {
    for (const char* control : controls) c.SetEnabled(Name(control), enabled);
}

// The impedance switch as read: 0 switches it off, 1 on, with the frames that follow it.
void ApplyImpedanceRead(MbRun& run, const RegisterRead& r) {
    ParameterControls& c = run.c;
    const DeviceParameter& row = Parameter(ParamId::ZMode);
    if (r.missing) {
        SetEnabled(c, {"chkZe", "Frame11"}, false);
        return;
    }
    SetEnabled(c, {"chkZe", "Frame11"}, true);
    if (r.Failed()) {
        c.MarkNotRead(row.id);
    } else if (*r.value == 0 || *r.value == 1) {
        c.SetCheckState(QStringLiteral("chkZe"), *r.value);
        c.MarkRead(row.id);
        c.ImpedanceSwitched();  // also when the state did not change
    } else {
        Critical(row.readError, ErrorTitle);
    }
}

// 3023 into the frequency or capacitance options; a device without the register disables
// them.
void ReadFrameTwelve(MbRun& run, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    const RegisterRead r = ReadRegister(run, row.reg);
    if (r.missing) {
        SetEnabled(run.c, {"opt50Hz_1uF", "opt60Hz_10uF", "Frame12"}, false);
        return;
    }
    if (id == ParamId::Frequency) SetEnabled(run.c, {"opt50Hz_1uF", "opt60Hz_10uF"}, true);
    ApplyRead(run, row, r);
}

// A Z limit: read while impedance measurement is on, otherwise "---".
void ReadZLimit(MbRun& run, ParamId id, const char* box, const char* label) {
    if (run.ZOn()) {
        const RegisterRead r = ReadRegister(run, Parameter(id).reg);
        SetEnabled(run.c, {box, label}, true);
        run.c.SetText(Name(box), r.text);
    } else {
        run.c.SetText(Name(box), Dashes);
        SetEnabled(run.c, {box, label}, true);
    }
}

// An R activation box: shown only while impedance measurement is on.
void ReadRActivation(MbRun& run, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    const QString box = Name(row.FirstControl());
    const RegisterRead r = ReadRegister(run, row.reg);
    if (r.missing) {
        run.c.SetVisible(box, false);
        return;
    }
    run.c.SetVisible(box, run.ZOn());
    ApplyRead(run, row, r);
}

// The impedance family; false when the run must stop.
bool ReadImpedanceDevice(MbRun& run) {
    ParameterControls& c = run.c;
    ApplyImpedanceRead(run, ReadRegister(run, Parameter(ParamId::ZMode).reg));
    if (!c.PumpEvents()) return false;
    ReadFrameTwelve(run, ParamId::Frequency);
    if (!c.PumpEvents()) return false;
    ReadZLimit(run, ParamId::ZWarnung, "txtZWarnung", "lblZWarnung");
    if (!c.PumpEvents()) return false;
    ReadZLimit(run, ParamId::ZAlarm, "txtZAlarm", "lblZAlarm");
    if (!c.PumpEvents()) return false;
    ReadRActivation(run, ParamId::RWarnungOn);
    if (!c.PumpEvents()) return false;
    ReadRActivation(run, ParamId::RAlarmOn);
    return c.PumpEvents();
}

bool ReadTypeSpecific(MbRun& run) {
    switch (run.type.family) {
    case DeviceFamily::Impedance: return ReadImpedanceDevice(run);
    case DeviceFamily::Capacitance:
        if (!run.c.PumpEvents()) return false;
        ReadFrameTwelve(run, ParamId::Capacitance);
        return true;
    case DeviceFamily::Battery:
        if (!run.c.PumpEvents()) return false;
        for (ParamId id : {ParamId::BattH, ParamId::BattL, ParamId::CrossH, ParamId::CrossL, ParamId::PulsePeriod})
            ReadInto(run, id);
        return true;
    case DeviceFamily::Generator: ReadInto(run, ParamId::GenMode); return true;
    case DeviceFamily::Plain: return true;
    }
    return true;
}

// The reads every type makes, in order; each only where the type has the parameter.
struct CommonRead {
    ParamId id;
    bool pumpAfter;
};
constexpr CommonRead CommonReads[] = {
    {ParamId::RWarnung, true},  {ParamId::RAlarm, true},     {ParamId::UnterSpgOn, true},
    {ParamId::UnterSpg, true},  {ParamId::UeberSpgOn, true}, {ParamId::UeberSpg, true},
    {ParamId::Memory, true},    {ParamId::Relay1Mode, true}, {ParamId::Relay2Mode, true},
    {ParamId::Address, true},   {ParamId::Baud, true},       {ParamId::Parity, true},
    {ParamId::Tein, true},      {ParamId::Tan, true},        {ParamId::Tan1, false},
    {ParamId::Tan2, true},      {ParamId::Tab, true},        {ParamId::SelfTest, true},
    {ParamId::Ankop, true},     {ParamId::CalTest, true},    {ParamId::StopMod, true},
    {ParamId::AlarmK1, true},   {ParamId::AlarmK2, false},
};

bool ReadCommon(MbRun& run) {
    for (const CommonRead& step : CommonReads) {
        const DeviceParameter& row = Parameter(step.id);
        const bool has = row.types.Matches(run.type);
        if (step.id == ParamId::CalTest) run.c.SetEnabled(QStringLiteral("chkCalTest"), has);
        if (!has) continue;
        ReadInto(run, step.id);
        if (step.pumpAfter && !run.c.PumpEvents()) return false;
    }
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
// when the text holds no number in the range.
std::optional<qint16> CheckedLimit(const QString& text, const WriteRange& range) {
    const std::optional<double> v = LimitTextValue(text);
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

void WriteParameter(MbRun& run, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    if (!row.types.Matches(run.type)) return;
    switch (row.kind) {
    case ParamKind::Limit: WriteLimit(run, row); return;
    case ParamKind::Switch: WriteSwitch(run, row); return;
    case ParamKind::Choice: WriteChoice(run, row); return;
    case ParamKind::AlarmWord: WriteAlarmWord(run, row); return;
    }
}

// A Z limit box that shows "---" gets the device's stored limit once the measurement is on.
void RereadZLimit(MbRun& run, const char* box, const char* label, qint16 reg) {
    if (run.c.Text(Name(box)) != Dashes) return;
    const RegisterRead r = ReadRegister(run, reg);
    SetEnabled(run.c, {box, label}, true);
    run.c.SetText(Name(box), r.text);
}

// The impedance family: the impedance switch first, then the frequency, then the Z limits
// and the R activations while the measurement is on.
void WriteImpedance(MbRun& run) {
    ParameterControls& c = run.c;
    const DeviceParameter& mode = Parameter(ParamId::ZMode);
    if (!c.IsNotRead(mode.id)) {
        const bool on = c.CheckState(QStringLiteral("chkZe")) != 0;
        if (WriteValue(run, mode, on ? 1 : 0)) {
            if (!on) {
                c.SetText(QStringLiteral("txtZWarnung"), Dashes);
                c.SetText(QStringLiteral("txtZAlarm"), Dashes);
            } else {
                RereadZLimit(run, "txtZWarnung", "lblZWarnung", Parameter(ParamId::ZWarnung).reg);
                RereadZLimit(run, "txtZAlarm", "lblZAlarm", Parameter(ParamId::ZAlarm).reg);
            }
        }
    }
    WriteParameter(run, ParamId::Frequency);
    if (!run.ZOn()) return;
    for (ParamId id : {ParamId::ZWarnung, ParamId::ZAlarm, ParamId::RWarnungOn, ParamId::RAlarmOn})
        WriteParameter(run, id);
}

// The parameters after the impedance step, in order; each only where the type has it.
constexpr ParamId WriteOrder[] = {
    ParamId::Capacitance, ParamId::GenMode,    ParamId::RWarnung,   ParamId::RAlarm,   ParamId::UnterSpgOn,
    ParamId::UnterSpg,    ParamId::UeberSpgOn, ParamId::UeberSpg,   ParamId::BattH,    ParamId::BattL,
    ParamId::CrossH,      ParamId::CrossL,     ParamId::PulsePeriod, ParamId::Memory,  ParamId::Relay1Mode,
    ParamId::Relay2Mode,  ParamId::Tein,       ParamId::Tan,        ParamId::Tan1,     ParamId::Tan2,
    ParamId::Tab,         ParamId::SelfTest,   ParamId::Ankop,      ParamId::CalTest,  ParamId::StopMod,
    ParamId::AlarmK1,     ParamId::AlarmK2,
};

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

void ChangeAddress(MbRun& run) {
    const QString text = run.c.Text(QStringLiteral("txtAdresse"));
    const WriteRange range = *ModbusWriteRange(ParamId::Address, run.code);
    const std::optional<double> v = LimitTextValue(text);
    if (!v || !range.Contains(*v)) {
        Critical(range.message, ErrorTitle);
        return;
    }
    if (*v == run.state().DeviceAddress) return;
    const qint16 address = *RoundToInteger<qint16>(*v);
    if (!WriteValue(run, AddressRegister, address, Parameter(ParamId::Address).writeError)) return;
    ReopenPort(run, [&text](AppState& state) { MbLinkSetDeviceAddress(state, text); });
    run.ctx.main.SetAddressPanel(QStringLiteral("ModBus-Geräteadresse = ") + NumberToText(run.state().DeviceAddress));
}

void ChangeParity(MbRun& run) {
    static const char* const frames[] = {",n,8,1", ",o,8,1", ",e,8,1"};
    const ParamControl* option = SelectedOption(run, Parameter(ParamId::Parity));
    if (!option) return;
    const QString frame = QString::fromLatin1(frames[option->code]);
    if (run.state().FrameFormat == frame) return;
    WriteValue(run, ParityRegister, static_cast<qint16>(option->code), nullptr);
    ReopenPort(run, [&frame](AppState& state) { state.FrameFormat = frame; });
    ShowPortPanel(run);
}

void ChangeBaudRate(MbRun& run) {
    const ParamControl* option = SelectedOption(run, Parameter(ParamId::Baud));
    if (!option) return;
    if (option->code != 0) {
        const qint32 rate = BaudRateOfCode(option->code);
        if (run.state().BaudRate == rate) return;
        WriteValue(run, BaudRegister, static_cast<qint16>(option->code), nullptr);
        ReopenPort(run, [rate](AppState& state) { state.BaudRate = rate; });
        ShowPortPanel(run);
        return;
    }
    if (run.state().BaudRate == 0) return;
    WriteValue(run, BaudRegister, 0, nullptr);
    MsgBox(QStringLiteral("Es wurde auf das QVX-Protokoll umgeschaltet, daher wird die Anwendung geschlossen"),
           vbInformation, QStringLiteral("Hinweis"));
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

std::optional<double> LimitTextValue(const QString& text) {
    // The characters TextToNumber skips anywhere in the text.
    QString compact;
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) compact.append(c);
    qsizetype i = 0;
    if (i < compact.size() && (compact[i] == QLatin1Char('+') || compact[i] == QLatin1Char('-'))) ++i;
    if (i < compact.size() && compact[i] == QLatin1Char('.')) ++i;
    if (i >= compact.size() || !compact[i].isDigit() || compact[i].unicode() > 127) return std::nullopt;
    return TextToNumber(text);
}

QString ModbusPortPanelText(qint16 comPort, qint32 baudRate, const QString& frameFormat) {
    return QStringLiteral("ModBus-Port = COM") + NumberToText(comPort).trimmed() + QStringLiteral(", ") +
           NumberToText(static_cast<qint64>(baudRate)).trimmed() + frameFormat.trimmed();
}

void MbReadParameters(ParameterControls& controls, AppContext& ctx) {
    MbRun run(controls, ctx);
    MbLinkOpenPort(run.link());
    SetUpForType(run);
    if (ReadTypeSpecific(run) && controls.PumpEvents()) ReadCommon(run);
    MbLinkClosePort(run.link());
}

void MbWriteParameters(ParameterControls& controls, AppContext& ctx) {
    MbRun run(controls, ctx);
    MbLinkOpenPort(run.link());
    if (run.type.Is(DeviceFamily::Impedance)) WriteImpedance(run);
    for (ParamId id : WriteOrder) WriteParameter(run, id);
    ChangeAddress(run);
    ChangeParity(run);
    ChangeBaudRate(run);
    MbLinkClosePort(run.link());
}

}  // namespace varnex
