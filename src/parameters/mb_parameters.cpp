#include "parameters/mb_parameters.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/main_window_access.h"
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

using Rows = std::vector<const DeviceParameter*>;

// One read or write: the controls, the program's context and the connected type, and what
// became of the parameters.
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
    // The read: what could not be read. The write: what it left out because its read had
    // failed.
    Rows notRead;
    // The write: what the device confirmed, what it did not set, and the request it left
    // unanswered, after which the write stops (also after an unanswered read within it).
    Rows written;
    Rows notWritten;
    const DeviceParameter* unanswered = nullptr;
    bool stopped = false;
};

// "a, b, c"; "keine" for none.
QString Titles(const Rows& rows) {
    if (rows.empty()) return QStringLiteral("keine");
    QStringList titles;
    for (const DeviceParameter* row : rows) titles << QString::fromUtf8(row->title);
    return titles.join(QStringLiteral(", "));
}

// ---- reading ----------------------------------------------------------------------------

RegisterRead ReadRegister(MbRun& run, qint16 reg) { return ClassifyRegisterRead(MbReadRegisters(run.link(), reg, 1)); }

// A parameter that could not be read shows so, and no write sends what its controls show:
// a text box shows the result text (which is the mark: no write takes it), a check box the
// dimmed state, an option group no option; the others are marked.
void ShowNotRead(MbRun& run, const DeviceParameter& row, const RegisterRead& r) {
    ParameterControls& c = run.c;
    const QString first = Name(row.FirstControl());
    switch (row.kind) {
    case ParamKind::Limit: c.SetText(first, r.text); break;
    case ParamKind::Switch: c.ShowCheckNotRead(first); break;
    case ParamKind::Choice: c.ClearOptions(first); break;
    case ParamKind::AlarmWord:
        for (const ParamControl& bit : row.controls) c.ShowCheckNotRead(Name(bit.name));
        break;
    }
    // After showing it: setting a control lifts a mark.
    if (row.kind != ParamKind::Limit) c.MarkNotRead(row.id);
    run.notRead.push_back(&row);
}

// A value that fits none of the control's choices: the parameter's message, and the control
// keeps what it showed. That is not what the device holds, so the write leaves it out until
// someone sets it.
void ShowInvalid(MbRun& run, const DeviceParameter& row) {
    if (row.readError) Critical(row.readError, ErrorTitle);
    run.c.MarkNotRead(row.id);
}

// Puts a read result into the parameter's controls.
void ApplyRead(MbRun& run, const DeviceParameter& row, const RegisterRead& r) {
    if (r.Failed()) {
        ShowNotRead(run, row, r);
        return;
    }
    ParameterControls& c = run.c;
    const QString first = Name(row.FirstControl());
    switch (row.kind) {
    case ParamKind::Limit:
        c.SetText(first, r.text);
        return;
    case ParamKind::Switch:
        if (*r.value == 0 || *r.value == 1) {
            c.SetCheckState(first, *r.value);
            c.MarkRead(row.id);
        } else {
            ShowInvalid(run, row);
        }
        return;
    case ParamKind::Choice:
        if (const ParamControl* option = row.ControlForCode(*r.value)) {
            c.SetOptionSelected(Name(option->name), true);
            c.MarkRead(row.id);
        } else {
            ShowInvalid(run, row);
        }
        return;
    case ParamKind::AlarmWord:
        for (const ParamControl& bit : row.controls) c.SetCheckState(Name(bit.name), (*r.value >> bit.code) & 1);
        c.MarkRead(row.id);
        return;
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
        ShowNotRead(run, row, r);
    } else if (*r.value == 0 || *r.value == 1) {
        c.SetCheckState(Name(row.FirstControl()), *r.value);
        c.MarkRead(row.id);
        c.ImpedanceSwitched();  // also when the state did not change
    } else {
        ShowInvalid(run, row);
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
        if (r.Failed())
            ShowNotRead(run, row, r);
        else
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

// What one step of the write did.
enum class Step {
    NotDue,      // nothing to set: an interface setting as it is, a limit of a measurement that is off
    Written,     // the device confirmed it
    NotWritten,  // refused by its check, no choice made, or refused by the device (after its boxes)
    NotRead,     // left out: its read failed
    Unanswered,  // no answer: the device is gone, the write stops
};

// One register, one request. A refusal by the device gets the parameter's "Write Error" box
// after the link's own dialog; no answer gets the CRC prompt only, the box after the stop
// says the rest.
Step WriteValue(MbRun& run, qint16 reg, qint16 value, const char* failure) {
    switch (MbWriteRegistersOutcome(run.link(), reg, 1, 2, MbLinkIntegerToBytes(value))) {
    case MbWriteOutcome::Written: return Step::Written;
    case MbWriteOutcome::Refused:
        if (failure) Critical(failure, WriteErrorTitle);
        return Step::NotWritten;
    case MbWriteOutcome::Unanswered: return Step::Unanswered;
    }
    return Step::NotWritten;
}

Step WriteValue(MbRun& run, const DeviceParameter& row, qint16 value, const char* failure = nullptr) {
    return WriteValue(run, row.RegisterFor(run.code), value, failure ? failure : row.writeError);
}

// A text box that shows what a failed read returned ("CRC_TIMEOUT", "EXCEP_4").
bool ShowsFailedRead(const QString& text) { return MbIsResultCode(text.toLatin1()); }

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

Step WriteLimit(MbRun& run, const DeviceParameter& row) {
    const std::optional<WriteRange> range = ModbusWriteRange(row.id, run.code);
    if (!range) return Step::NotDue;
    const QString text = run.c.Text(Name(row.FirstControl()));
    if (ShowsFailedRead(text)) return Step::NotRead;
    const std::optional<qint16> value = CheckedLimit(text, *range);
    return value ? WriteValue(run, row, *value) : Step::NotWritten;
}

Step WriteSwitch(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return Step::NotRead;
    const bool on = run.c.CheckState(Name(row.FirstControl())) != 0;
    return WriteValue(run, row, on ? 1 : 0);
}

// The selected option of a choice row; nullptr when none is selected.
const ParamControl* SelectedOption(MbRun& run, const DeviceParameter& row) {
    for (const ParamControl& option : row.controls)
        if (run.c.OptionSelected(Name(option.name))) return &option;
    return nullptr;
}

Step WriteChoice(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return Step::NotRead;
    const ParamControl* option = SelectedOption(run, row);
    if (!option) {
        if (row.noChoiceMessage) Critical(row.noChoiceMessage, QString::fromUtf8(row.noChoiceTitle));
        return Step::NotWritten;
    }
    return WriteValue(run, row, static_cast<qint16>(option->code), option->writeError);
}

Step WriteAlarmWord(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return Step::NotRead;
    quint16 word = 0;
    for (const ParamControl& bit : row.controls)
        if (run.c.CheckState(Name(bit.name)) == 1) word |= quint16(1u << bit.code);
    return WriteValue(run, row, static_cast<qint16>(word));
}

Step WriteParameter(MbRun& run, const DeviceParameter& row) {
    switch (row.kind) {
    case ParamKind::Limit: return WriteLimit(run, row);
    case ParamKind::Switch: return WriteSwitch(run, row);
    case ParamKind::Choice: return WriteChoice(run, row);
    case ParamKind::AlarmWord: return WriteAlarmWord(run, row);
    }
    return Step::NotDue;
}

// A Z limit box that shows "---" gets the device's stored limit once the measurement is on;
// false when the device left the read unanswered.
bool RereadZLimit(MbRun& run, const DeviceParameter& limit) {
    const char* box = limit.FirstControl();
    if (run.c.Text(Name(box)) != Dashes) return true;
    const RegisterRead r = ReadRegister(run, limit.reg);
    SetEnabled(run.c, {box, limit.label.name}, true);
    run.c.SetText(Name(box), r.text);
    return !r.unanswered;
}

// The impedance switch; the Z limits then show what the device holds.
Step WriteImpedanceSwitch(MbRun& run, const DeviceParameter& mode) {
    ParameterControls& c = run.c;
    if (c.IsNotRead(mode.id)) return Step::NotRead;
    const bool on = c.CheckState(Name(mode.FirstControl())) != 0;
    const Step step = WriteValue(run, mode, on ? 1 : 0);
    if (step != Step::Written) return step;
    for (ParamId id : {ParamId::ZWarnung, ParamId::ZAlarm}) {
        const DeviceParameter& limit = Parameter(id);
        if (!on) {
            c.SetText(Name(limit.FirstControl()), Dashes);
        } else if (!RereadZLimit(run, limit)) {
            run.stopped = true;
            break;
        }
    }
    return step;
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

// Whether the address box asks for another address than the device's.
bool AddressAsked(MbRun& run, const DeviceParameter& row) {
    const std::optional<double> v = TypedTextToNumber(run.c.Text(Name(row.FirstControl())));
    return !v || RoundToInteger<qint16>(*v) != qint16(run.state().DeviceAddress);
}

Step ChangeAddress(MbRun& run, const DeviceParameter& row) {
    const QString text = run.c.Text(Name(row.FirstControl()));
    if (ShowsFailedRead(text)) return Step::NotRead;
    const WriteRange range = *ModbusWriteRange(row.id, run.code);
    const std::optional<double> v = TypedTextToNumber(text);
    if (!v || !range.Contains(*v)) {
        Critical(range.message, ErrorTitle);
        return Step::NotWritten;
    }
    if (!AddressAsked(run, row)) return Step::NotDue;
    // The number that goes out is the one the program then talks to.
    const qint16 address = *RoundToInteger<qint16>(*v);
    const Step step = WriteValue(run, row.reg, address, row.writeError);
    if (step != Step::Written) return step;
    ReopenPort(run, [address](AppState& state) { MbLinkSetDeviceAddress(state, QString::number(address)); });
    run.ctx.main.SetAddressPanel(QStringLiteral("ModBus-Geräteadresse = ") + NumberToText(run.state().DeviceAddress));
    return step;
}

// The port's frame format of parity code 0, 1 or 2 (none, odd, even).
QString ModbusFrameFormat(int parityCode) {
    static const char* const frames[] = {",n,8,1", ",o,8,1", ",e,8,1"};
    return QString::fromLatin1(frames[parityCode]);
}

// The parity option selected, when it differs from the port's frame format.
const ParamControl* ParityAsked(MbRun& run, const DeviceParameter& row) {
    const ParamControl* option = SelectedOption(run, row);
    return option && run.state().FrameFormat != ModbusFrameFormat(option->code) ? option : nullptr;
}

Step ChangeParity(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return Step::NotRead;
    const ParamControl* option = ParityAsked(run, row);
    if (!option) return Step::NotDue;
    const QString frame = ModbusFrameFormat(option->code);
    WriteValue(run, row.reg, static_cast<qint16>(option->code), nullptr);
    ReopenPort(run, [&frame](AppState& state) { state.FrameFormat = frame; });
    ShowPortPanel(run);
    return Step::Written;
}

// The baud option selected, when it asks for another rate or for the QVX protocol.
const ParamControl* BaudAsked(MbRun& run, const DeviceParameter& row) {
    const ParamControl* option = SelectedOption(run, row);
    if (!option) return nullptr;
    const qint32 rate = BaudRateOfCode(option->code);  // 0 for QVX
    return run.state().BaudRate != rate ? option : nullptr;
}

Step ChangeBaudRate(MbRun& run, const DeviceParameter& row) {
    if (run.c.IsNotRead(row.id)) return Step::NotRead;
    const ParamControl* option = BaudAsked(run, row);
    if (!option) return Step::NotDue;
    WriteValue(run, row.reg, static_cast<qint16>(option->code), nullptr);
    if (option->code != 0) {
        const qint32 rate = BaudRateOfCode(option->code);
        ReopenPort(run, [rate](AppState& state) { state.BaudRate = rate; });
        ShowPortPanel(run);
        return Step::Written;
    }
    MsgBox(QStringLiteral("Es wurde auf das QVX-Protokoll umgeschaltet, daher wird die Anwendung geschlossen"),
           IconInformation, QStringLiteral("Hinweis"));
    // The device now speaks QVX: the program ends, and the user starts it again with the QVX
    // interface. The configuration file keeps the Modbus settings.
    MbLinkClosePort(run.link());
    run.c.CloseForProtocolSwitch();
    MbLinkUnloadAllForms();
    return Step::Written;
}

Step RunWriteStep(MbRun& run, const DeviceParameter& row) {
    switch (row.mbWrite.rule) {
    case MbWrite::Value: return WriteParameter(run, row);
    case MbWrite::ImpedanceSwitch: return WriteImpedanceSwitch(run, row);
    case MbWrite::WhileImpedanceOn: return run.ZOn() ? WriteParameter(run, row) : Step::NotDue;
    case MbWrite::Address: return ChangeAddress(run, row);
    case MbWrite::Parity: return ChangeParity(run, row);
    case MbWrite::Baud: return ChangeBaudRate(run, row);
    }
    return Step::NotDue;
}

// After a stop: whether the step would have had something to set.
bool WasDue(MbRun& run, const DeviceParameter& row) {
    switch (row.mbWrite.rule) {
    case MbWrite::Value:
    case MbWrite::ImpedanceSwitch: return true;
    case MbWrite::WhileImpedanceOn: return run.ZOn();
    case MbWrite::Address: return AddressAsked(run, row);
    case MbWrite::Parity: return ParityAsked(run, row) != nullptr;
    case MbWrite::Baud: return BaudAsked(run, row) != nullptr;
    }
    return true;
}

void Record(MbRun& run, const DeviceParameter& row, Step step) {
    switch (step) {
    case Step::NotDue: return;
    case Step::Written: run.written.push_back(&row); return;
    case Step::NotRead:
        run.notRead.push_back(&row);
        run.notWritten.push_back(&row);
        return;
    case Step::NotWritten: run.notWritten.push_back(&row); return;
    case Step::Unanswered:
        run.unanswered = &row;
        run.stopped = true;
        return;
    }
}

QString DeviceLostText(const MbRun& run) {
    QString text = QStringLiteral("Das Gerät antwortet nicht mehr, das Schreiben wurde abgebrochen.\r\n\r\nGesetzt: ") +
                   Titles(run.written) + QLatin1Char('.');
    if (run.unanswered)
        text += QStringLiteral("\r\nOhne Antwort, vielleicht gesetzt: ") + QString::fromUtf8(run.unanswered->title) +
                QLatin1Char('.');
    return text + QStringLiteral("\r\nNicht gesetzt: ") + Titles(run.notWritten) + QLatin1Char('.');
}

}  // namespace

RegisterRead ClassifyRegisterRead(const QByteArray& result) {
    RegisterRead r;
    if (MbIsResultCode(result)) {
        r.text = QString::fromLatin1(result);
        r.missing = result == "EXCEP_2";
        r.unanswered = result == MbResultCrcTimeout;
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
    const bool complete = ReadStage(run, Stage::Family) && controls.PumpEvents() && ReadStage(run, Stage::Common);
    MbLinkClosePort(run.link());
    if (complete && !run.notRead.empty())
        Critical(QStringLiteral("Diese Parameter konnten nicht gelesen werden: ") + Titles(run.notRead) +
                     QStringLiteral(". Sie sind markiert (Fehlertext im Feld, grauer Haken oder keine Auswahl) und "
                                    "werden nicht geschrieben, solange sie nicht neu eingegeben werden."),
                 ErrorTitle);
}

void MbWriteParameters(ParameterControls& controls, AppContext& ctx) {
    MbRun run(controls, ctx);
    MbLinkOpenPort(run.link());
    for (const DeviceParameter* row : MbWriteOrder()) {
        if (!row->types.Matches(run.type)) continue;
        if (!run.stopped)
            Record(run, *row, RunWriteStep(run, *row));
        else if (WasDue(run, *row))
            run.notWritten.push_back(row);  // nothing goes to a device that is gone
    }
    MbLinkClosePort(run.link());
    if (run.stopped)
        Critical(DeviceLostText(run), WriteErrorTitle);
    else if (!run.notRead.empty())
        MsgBox(QStringLiteral("Diese Parameter wurden nicht gelesen und daher nicht geschrieben: ") +
                   Titles(run.notRead) + QLatin1Char('.'),
               IconInformation, QStringLiteral("Hinweis"));
}

}  // namespace varnex
