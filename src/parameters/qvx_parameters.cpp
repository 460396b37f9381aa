#include "parameters/qvx_parameters.h"

#include <cmath>
#include <optional>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/main_window_access.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "parameters/mb_parameters.h"
#include "parameters/parameter_catalogue.h"
#include "parameters/qvx_parameter_index.h"
#include "parameters/qvx_tags.h"
#include "parameters/type_setup.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

const QString ErrorTitle = QStringLiteral("Fehler");
const QString WriteErrorTitle = QStringLiteral("Write Error");
const QString Off = QStringLiteral("off");
const QString Timeout = QString::fromLatin1(QvxTimeoutError);

// The wait after the impedance switch, before its limits are read back.
constexpr qint16 ImpedanceSettleMs = 200;

void Critical(const QString& text, const QString& title = ErrorTitle) { MsgBox(text, IconCritical, title); }
void Critical(const char* text, const QString& title = ErrorTitle) { Critical(QString::fromUtf8(text), title); }

QString Name(const char* control) { return QString::fromLatin1(control); }

// One read or write: the controls, the link, whether the device left an exchange unanswered
// and whether the read left a parameter not read.
struct QvxRun {
    QvxRun(ParameterControls& controls, AppContext& context)
        : c(controls),
          ctx(context),
          link(context.link),
          state(context.state),
          type(state.DeviceTypeCode),
          device(DeviceTypeOf(type)) {}

    // One exchange; nothing when no reply came (or none that `belongs`).
    std::optional<QString> Send(const QString& command, const QvxReplyCheck& belongs = {}) {
        QString result = QvxLinkSendCommand(link, command, belongs);
        if (result == Timeout) {
            unanswered = true;
            return std::nullopt;
        }
        return result;
    }

    // The value of a parameter's query; nothing when no reply came, or only the answer of
    // another query: one with another tag, or one right behind which the device still answers
    // (a late answer of the query before, with the same tag, say).
    std::optional<QString> Value(const QvxParameter& p) {
        const std::optional<QString> reply =
            Send(QvxQuery(p), [&p](const QString& payload) { return QvxAnswers(p, payload); });
        if (!reply) return std::nullopt;
        if (!QvxLinkAnswerStoodAlone(link)) {
            unanswered = true;
            return std::nullopt;
        }
        return QvxExtractTaggedValue(*reply);
    }

    // ":CAN n", then ":TRSH v" only once the device has taken the selection: otherwise the
    // value would land on whatever parameter was selected before. True when both answered.
    bool Set(int index, const QString& value) {
        if (!Send(QStringLiteral(":CAN %1").arg(index))) return false;
        return Send(QStringLiteral(":TRSH ") + value).has_value();
    }

    // How the type carries a parameter; nullptr where it has no QVX command for it.
    const QvxParameter* Carrier(const DeviceParameter& row) const { return row.QvxFor(device); }

    bool ZOn() const { return ImpedanceMeasurementOn(c); }

    ParameterControls& c;
    AppContext& ctx;
    LinkContext& link;
    AppState& state;
    int type;
    const DeviceType& device;
    bool unanswered = false;
    bool notRead = false;
};

// The value read as a code: its number, when that is a whole number.
std::optional<int> Code(const QString& value) {
    const double v = TextToNumber(value);
    if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    return static_cast<int>(v);
}

// The digits of a checked limit as they go out: a whole number, never the box's own text.
QString Digits(double checked) { return QString::number(RoundToInteger<qint32>(checked).value_or(0)); }

// A text box the device did not answer for: the user has been told, and it is not written.
bool NotRead(QvxRun& run, const char* box) { return run.c.Text(Name(box)) == Timeout; }

// ---- reading ----------------------------------------------------------------------------

// A check box whose parameter the device did not report: the dimmed third state, and a mark
// that keeps the write from sending it until someone sets the box.
void ShowCheckNotRead(QvxRun& run, const DeviceParameter& row) {
    run.c.ShowCheckNotRead(Name(row.FirstControl()));
    run.c.MarkNotRead(row.id);
}

void SetCheck(QvxRun& run, const DeviceParameter& row, bool on) {
    run.c.SetCheckState(Name(row.FirstControl()), on ? 1 : 0);
    run.c.MarkRead(row.id);
}

// A parameter the device gave no value for keeps none that a write could send: a text box
// shows the time-out, a check box the third state, an option group no option, the impedance
// switch is disabled; all but the text boxes are marked until someone sets them.
void ShowNotRead(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    run.notRead = true;
    const QString control = Name(row.FirstControl());
    switch (p.coding) {
    case QvxCoding::Text:
    case QvxCoding::TextOrOff: run.c.SetText(control, Timeout); return;
    case QvxCoding::Switch:
    case QvxCoding::ActiveFlag:
    case QvxCoding::OffFlag: ShowCheckNotRead(run, row); return;
    case QvxCoding::Options: run.c.ClearOptions(Name(p.options.front().control)); break;
    case QvxCoding::ZMode: run.c.SetEnabled(control, false); break;
    }
    run.c.MarkNotRead(row.id);
}

// Whether a reply's value is one for the parameter: a number, or "off" where off is a value.
// A tag with nothing after it, or with no number, is no value: it is never read as 0.
bool HoldsValue(const QvxParameter& p, const QString& value) {
    if (value == Off)
        return p.coding != QvxCoding::Text && p.coding != QvxCoding::Switch && p.coding != QvxCoding::Options;
    return LeadingNumber(value).has_value();
}

// A code that fits none of the parameter's choices: its message, and the control keeps what
// it showed; that is not what the device holds, so the write leaves it until someone sets it.
void ShowInvalid(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    Critical(p.invalid);
    run.c.MarkNotRead(row.id);
}

void ApplyValue(QvxRun& run, const DeviceParameter& row, const QvxParameter& p, const QString& value) {
    if (!HoldsValue(p, value)) {
        ShowNotRead(run, row, p);
        return;
    }
    const std::optional<int> code = Code(value);
    switch (p.coding) {
    case QvxCoding::Text:
    case QvxCoding::TextOrOff: run.c.SetText(Name(row.FirstControl()), value); return;
    case QvxCoding::Switch:
        if (code == 0 || code == 1)
            SetCheck(run, row, code == 1);
        else
            ShowInvalid(run, row, p);
        return;
    case QvxCoding::ActiveFlag: SetCheck(run, row, value != Off && TextToNumber(value) != 0); return;
    case QvxCoding::OffFlag: SetCheck(run, row, value != Off); return;
    case QvxCoding::Options: {
        const char* option = code ? QvxOptionFor(p, *code) : nullptr;
        if (option)
            run.c.SetOptionSelected(Name(option), true);
        else
            ShowInvalid(run, row, p);
        return;
    }
    case QvxCoding::ZMode: return;
    }
}

// Queries one parameter into its controls; nothing when the type has no QVX command for it.
void ReadInto(QvxRun& run, const DeviceParameter& row) {
    const QvxParameter* p = run.Carrier(row);
    if (!p) return;
    if (const std::optional<QString> value = run.Value(*p))
        ApplyValue(run, row, *p, *value);
    else
        ShowNotRead(run, row, *p);
}

// Columns: impedance, capacitance, battery, generator, plain.
const std::vector<SetupRow>& SetupTable() {
    constexpr unsigned Absent = Disable | Dash;  // the type has no such parameter
    static const std::vector<SetupRow> table = {
        {{"opt20uF", "opt30uF", "opt40uF", "opt50uF"}, {Hide, Show, Hide, Hide, Hide}},
        {{"Frame12", "opt50Hz_1uF", "opt60Hz_10uF"}, {Keep, Enable, Disable, Disable, Disable}},
        {{"chkZe"}, {Enable, Disable, Disable, Disable, Disable}},
        {{"Frame11"}, {Keep, Disable, Disable, Disable, Disable}},
        {{"Frame4"}, {Enable, Keep, Disable, Disable, Disable}},
        {{"txtZWarnung", "txtZAlarm", "lblZWarnung", "lblZAlarm"}, {Keep, Absent, Absent, Absent, Absent}},
        {{"chkRWarnung", "chkRAlarm"}, {Keep, Hide, Hide, Hide, Hide}},
        ByFeature({"Frame13", "chkAnkop"}, MainsMonitoring, Enable, Disable),
        {{"Frame19", "lblBattH", "lblBattL", "txtBattH", "txtBattL"}, {Absent, Absent, Enable, Disable, Absent}},
        {{"Frame20", "lblCrossH", "lblCrossL", "txtCrossH", "txtCrossL"}, {Absent, Absent, Enable, Disable, Absent}},
        {{"Frame21", "optAuto_08s", "optAuto_2s", "opt_08s", "opt_2s", "opt_8s"},
         {Disable, Disable, Enable, Disable, Disable}},
        {{"Frame5", "chkUnterspg", "chkUeberSpg", "txtUnterSpg", "txtUeberSpg"},
         {Enable, Enable, Absent, Enable, Enable}},
        {{"Frame6", "chkMemory"}, {Enable, Keep, Keep, Keep, Keep}},
        {{"Frame22", "optGENmode", "optDCmode"}, {Disable, Disable, Disable, Enable, Disable}},
        {{"txtTan"}, {Show, Show, Hide, Show, Show}},
        {{"txtTan1", "Label1"}, {Hide, Hide, Show, Hide, Hide}},
        {{"txtTan2", "Label2"}, {Hide, Hide, Hide, Hide, Hide}},
        // No baud index: the device keeps its baud rate under QVX.
        ByFeature({"Frame8", "optBaud0", "optBaud1200", "optBaud2400", "optBaud4800", "optBaud9600", "optBaud19200",
                   "optBaud38400", "optBaud57600", "optBaud115200"},
                  QvxBaudRate, Keep, Disable),
    };
    return table;
}

void SetUpForType(QvxRun& run) {
    SetFrame12Captions(run.c, run.device);
    ApplySetupTable(run.c, SetupTable(), run.device);
}

// A Z limit while the measurement is on; "off" otherwise.
void ReadZLimit(QvxRun& run, const DeviceParameter& row) {
    const char* box = row.FirstControl();
    SetEnabled(run.c, {box, row.label.name}, true);
    if (!run.ZOn()) {
        run.c.SetText(Name(box), Off);
        return;
    }
    ReadInto(run, row);
}

// The impedance switch and its frequency from one value.
void ReadImpedanceSwitch(QvxRun& run, const DeviceParameter& row, const QvxParameter& mode) {
    ParameterControls& c = run.c;
    const QString chkZe = Name(row.FirstControl());
    const std::optional<QString> value = run.Value(mode);
    if (!value || !HoldsValue(mode, *value)) {
        // Not read: its state stays, disabled and marked, so no write switches it.
        ShowNotRead(run, row, mode);
        return;
    }
    const QvxOption* frequency = nullptr;
    for (const QvxOption& option : mode.options)
        if (*value == QString::number(option.code)) frequency = &option;
    if (*value == Off) {
        c.SetCheckState(chkZe, 0);
        c.MarkRead(row.id);
        SetVisible(c, {"chkRWarnung", "chkRAlarm"}, false);
    } else if (frequency) {
        c.SetCheckState(chkZe, 1);
        c.MarkRead(row.id);
        c.SetOptionSelected(Name(frequency->control), true);
    } else {
        // Neither off nor a frequency: disabled, and its state (which then decides whether the
        // limits are asked for) is not the device's, so no write switches it either.
        c.SetEnabled(chkZe, false);
        c.MarkNotRead(row.id);
    }
}

// An R flag: queried always; with the measurement off the reply is not used.
void ReadFlag(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    const std::optional<QString> value = run.Value(p);
    if (!run.ZOn()) return;
    run.c.SetVisible(Name(row.FirstControl()), true);
    if (value)
        ApplyValue(run, row, p, *value);
    else
        ShowNotRead(run, row, p);
}

// One step of the read; false when the run must stop.
bool RunReadStep(QvxRun& run, const DeviceParameter& row) {
    const QvxParameter* p = run.Carrier(row);
    if (!p) return true;
    const ReadStep<QvxRead>& step = row.qvxRead;
    if ((step.pumps & PumpBefore) && !run.c.PumpEvents()) return false;
    switch (step.rule) {
    case QvxRead::Value: ReadInto(run, row); break;
    case QvxRead::ImpedanceSwitch: ReadImpedanceSwitch(run, row, *p); break;
    case QvxRead::WhileImpedanceOn: ReadZLimit(run, row); break;
    case QvxRead::FlagWhileImpedanceOn: ReadFlag(run, row, *p); break;
    }
    return !(step.pumps & PumpAfter) || run.c.PumpEvents();
}

bool ReadStage(QvxRun& run, Stage stage) {
    for (const DeviceParameter* row : QvxReadOrder())
        if (row->qvxRead.stage == stage && !RunReadStep(run, *row)) return false;
    return true;
}

bool ReadAll(QvxRun& run) {
    ParameterControls& c = run.c;
    SetUpForType(run);
    // The impedance step starts at once; the other families' own queries after a pump.
    if (!run.device.Is(DeviceFamily::Impedance) && !c.PumpEvents()) return false;
    if (!ReadStage(run, Stage::Family)) return false;
    // Parameter files are not offered under QVX.
    SetVisible(c, {"cmd_Para_File_open", "cmd_Para_File_Save"}, false);
    return ReadStage(run, Stage::Common);
}

// ---- writing ----------------------------------------------------------------------------

// The option selected in a row's group, or nullptr.
const QvxOption* Selected(QvxRun& run, const QvxParameter& p) {
    for (const QvxOption& option : p.options)
        if (run.c.OptionSelected(Name(option.control))) return &option;
    return nullptr;
}

// A limit in a text box: its number checked against the range; the whole number goes out.
void WriteLimit(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    const char* box = row.FirstControl();
    if (NotRead(run, box)) return;
    const std::optional<WriteRange> range = QvxWriteRange(row.id, run.type);
    const std::optional<double> v = TypedTextToNumber(run.c.Text(Name(box)));
    if (!v || !range->Contains(*v)) {
        Critical(range->message);
        return;
    }
    run.Set(p.index, Digits(*v));
}

// A check box by index or by its own commands; a box that was not read sends nothing.
void WriteSwitch(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    const int state = run.c.CheckState(Name(row.FirstControl()));
    if (run.c.IsNotRead(row.id) || state == 2) return;
    const int code = state == 0 ? 0 : 1;
    if (p.index)
        run.Set(p.index, QString::number(code));
    else
        run.Send(QString::fromLatin1(p.sets[code]));
}

// An option group by index or by its own commands; false when no option is selected.
bool WriteOptions(QvxRun& run, const QvxParameter& p) {
    const QvxOption* option = Selected(run, p);
    if (!option) return false;
    if (p.index)
        run.Set(p.index, QString::number(option->code));
    else
        run.Send(QString::fromLatin1(p.sets[option->code]));
    return true;
}

// The impedance switch with the frequency; limits that were off come back from the device
// before they are checked.
void WriteImpedanceSwitch(QvxRun& run, const DeviceParameter& row, const QvxParameter& mode) {
    ParameterControls& c = run.c;
    // A switch the device did not report is left alone, and so is everything that hangs on it.
    if (c.IsNotRead(row.id)) return;
    if (c.CheckState(Name(row.FirstControl())) == 0) {
        run.Set(mode.index, QStringLiteral("0"));
        SetVisible(c, {"chkRWarnung", "chkRAlarm"}, false);
        MbLinkWait(run.link, ImpedanceSettleMs);
        return;
    }
    run.Set(mode.index, QStringLiteral("1"));
    if (!c.OptionSelected(QStringLiteral("opt60Hz_10uF")) || c.OptionSelected(QStringLiteral("opt50Hz_1uF"))) {
        run.Set(mode.index, QStringLiteral("500"));
        c.SetOptionSelected(QStringLiteral("opt50Hz_1uF"), true);
    } else {
        run.Set(mode.index, QStringLiteral("600"));
    }
    MbLinkWait(run.link, ImpedanceSettleMs);
    for (ParamId id : {ParamId::ZWarnung, ParamId::ZAlarm}) {
        const DeviceParameter& limit = Parameter(id);
        if (c.Text(Name(limit.FirstControl())) != Off) continue;
        SetEnabled(c, {limit.FirstControl(), limit.label.name}, true);
        ReadInto(run, limit);
    }
    if (c.IsHidden(QStringLiteral("chkRAlarm")) && c.IsHidden(QStringLiteral("chkRWarnung"))) {
        SetVisible(c, {"chkRWarnung", "chkRAlarm"}, true);
        ReadInto(run, Parameter(ParamId::RWarnung));
        c.SetCheckState(QStringLiteral("chkRWarnung"), 0);
        ReadInto(run, Parameter(ParamId::RAlarm));
        c.SetCheckState(QStringLiteral("chkRAlarm"), 0);
    }
}

// The impedance switch as the write leaves it: on, and reported by the device.
bool ImpedanceOnAndRead(QvxRun& run) { return run.ZOn() && !run.c.IsNotRead(ParamId::ZMode); }

// An R limit. "off" switches it off; with impedance measurement on, 0 does too, and the
// narrower Z-mode range holds. Any other value outside the range gets the message and
// nothing goes out: the alarm is never switched off because a value did not fit.
void WriteRLimit(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    ParameterControls& c = run.c;
    const QString box = Name(row.FirstControl());
    if (NotRead(run, row.FirstControl())) return;
    const QString text = c.Text(box);
    const bool z = run.device.Is(DeviceFamily::Impedance) && ImpedanceOnAndRead(run);
    const std::optional<double> v = TypedTextToNumber(text);
    if (text == Off || (z && v == 0.0)) {
        if (z) c.SetCheckState(Name(row.qvxWrite.flag), 0);
        c.SetText(box, Off);
        run.Set(p.index, QStringLiteral("0"));
        return;
    }
    const std::optional<WriteRange> range = QvxWriteRange(row.id, run.type, z);
    if (v && range->Contains(*v))
        run.Set(p.index, Digits(*v));
    else
        Critical(range->message);
}

// Under- or overvoltage. A number up to the row's `flagAbove` ("off" and 0 included) switches
// the alarm off: the flag clears, the box shows "off" and 0 goes out. A number above it within
// the range goes out with the flag ticked. Anything else, a number outside the range or a text
// without one, gets the range message and changes nothing: the box keeps the user's text, the
// flag its state, and nothing goes out (so the next write does not switch the alarm off either).
void WriteVoltage(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    ParameterControls& c = run.c;
    if (NotRead(run, row.FirstControl())) return;
    const QString box = Name(row.FirstControl());
    const QString flag = Name(row.qvxWrite.flag);
    const std::optional<WriteRange> range = QvxWriteRange(row.id, run.type);
    const std::optional<double> v = c.Text(box) == Off ? std::optional<double>(0) : TypedTextToNumber(c.Text(box));
    if (v && *v <= row.qvxWrite.flagAbove) {
        c.SetCheckState(flag, 0);
        c.SetText(box, Off);
        run.Set(p.index, QStringLiteral("0"));
    } else if (v && range->Contains(*v)) {
        c.SetCheckState(flag, 1);
        run.Set(p.index, Digits(*v));
    } else {
        Critical(range->message);
    }
}

// Whether the device answers the parameter's query where the run's prefix and port point.
bool Answers(QvxRun& run, const QvxParameter& p) { return run.Value(p).has_value(); }

// From now on the program talks to the device at `address`.
void MoveTo(QvxRun& run, const QString& address) {
    QvxLinkClosePort(run.link);
    QvxLinkSetAddress(run.state, address);
    QvxLinkOpenPort(run.link);
}

// Whether the device answers at `address`, to which the program moves to ask.
bool AnswersAt(QvxRun& run, const QString& address, const QvxParameter& p) {
    MoveTo(run, address);
    return Answers(run, p);
}

void ChangeAddress(QvxRun& run, const DeviceParameter& row, const QvxParameter& p) {
    const char* box = row.FirstControl();
    if (NotRead(run, box)) return;
    const WriteRange range = *QvxWriteRange(row.id, run.type);
    const std::optional<double> v = TypedTextToNumber(run.c.Text(Name(box)));
    if (!v || *v != std::floor(*v) || !range.Contains(*v)) {
        Critical(range.message);
        return;
    }
    if (*v == run.state.DeviceAddress) return;
    const QString address = Digits(*v);
    const QString old = QString::number(run.state.DeviceAddress);
    // Without the selection the address did not go out: the device keeps its own.
    if (!run.Send(QStringLiteral(":CAN %1").arg(p.index))) {
        Critical(row.writeError, WriteErrorTitle);
        return;
    }
    // A change without an answer may still have been made (its reply lost): the device decides,
    // asked at the new address and then at the old one.
    if (run.Send(QStringLiteral(":TRSH ") + address)) {
        MoveTo(run, address);
    } else if (!AnswersAt(run, address, p)) {
        if (AnswersAt(run, old, p)) {
            Critical(row.writeError, WriteErrorTitle);
        } else {
            Critical(QStringLiteral("Das Gerät antwortet weder unter der neuen Adresse %1 noch unter der alten "
                                    "Adresse %2. Ob es die neue Adresse übernommen hat, ist nicht bekannt; das "
                                    "Programm bleibt bei der Adresse %2.")
                         .arg(address, old),
                     WriteErrorTitle);
        }
        return;
    }
    run.ctx.main.SetAddressPanel(QStringLiteral("QVX-Geräteadresse = ") + QString::number(run.state.DeviceAddress));
}

QString SwitchNotice(qint32 rate) {
    return QStringLiteral("Es wurde auf das ModBus-Protokoll mit %1Baud (Parität = E,8,1)umgeschaltet, "
                          "anschließend wird die Parameter-Eingabe beendet. Es muss sichergestellt sein, "
                          "dass die Parität am SENTROVA dementsprechend eingestellt ist!")
        .arg(rate);
}

// Whether the device answers Modbus at `rate`: a read of its baud register. Without an answer
// the program's settings and the port are back at QVX.
bool AnswersModbus(QvxRun& run, qint32 rate) {
    AppState& state = run.state;
    const qint32 qvxRate = state.BaudRate;
    const QString qvxFormat = state.FrameFormat;
    QvxLinkClosePort(run.link);
    state.BaudRate = rate;
    state.FrameFormat = QStringLiteral(",e,8,1");
    MbLinkOpenPort(run.link);
    const QByteArray reply = MbLinkReadHoldingRegisters(run.link, state.DeviceAddress, Parameter(ParamId::Baud).reg, 1);
    if (reply != MbResultCrcTimeout) return true;
    MbLinkClosePort(run.link);
    state.BaudRate = qvxRate;
    state.FrameFormat = qvxFormat;
    QvxLinkOpenPort(run.link);
    return false;
}

// A Modbus baud option switches the device over and ends the program; returns when it did not.
void SwitchToModbus(QvxRun& run, const QvxParameter& p) {
    const QvxOption* option = Selected(run, p);
    if (!option || option->code == 0) return;
    const qint32 rate = BaudRateOfCode(option->code);
    const QString stayed = QStringLiteral(
        "Das Gerät hat die Umschaltung auf das ModBus-Protokoll nicht bestätigt. Es bleibt beim QVX-Protokoll.");
    // Without the selection the switch did not go out.
    if (!run.Send(QStringLiteral(":CAN %1").arg(p.index))) {
        Critical(stayed, WriteErrorTitle);
        return;
    }
    // A switch without an answer may still have been made: the device decides, asked under QVX
    // at the old settings and then under Modbus at the new rate.
    if (!run.Send(QStringLiteral(":TRSH %1").arg(option->code))) {
        if (Answers(run, p)) {
            Critical(stayed, WriteErrorTitle);
            return;
        }
        if (!AnswersModbus(run, rate)) {
            Critical(QStringLiteral("Das Gerät antwortet weder über das QVX-Protokoll noch über das ModBus-Protokoll "
                                    "mit %1 Baud. Ob es auf das ModBus-Protokoll umgeschaltet hat, ist nicht bekannt; "
                                    "das Programm bleibt beim QVX-Protokoll.")
                         .arg(rate),
                     WriteErrorTitle);
            return;
        }
    }
    AppState& state = run.state;
    state.BaudRate = rate;
    state.FrameFormat = QStringLiteral(",e,8,1");
    MsgBox(SwitchNotice(state.BaudRate), IconInformation, QStringLiteral("Hinweis"));
    run.ctx.main.SetPortPanel(ModbusPortPanelText(state.ComPort, state.BaudRate, state.FrameFormat));
    // The device now speaks Modbus: the program ends, and the configuration file keeps the
    // QVX settings for the next start.
    MbLinkClosePort(run.link);
    run.c.CloseForProtocolSwitch();
    MbLinkUnloadAllForms();
}

bool IsInterfaceChange(QvxWrite rule) { return rule == QvxWrite::Address || rule == QvxWrite::ModbusSwitch; }

// The values, in order; the interface changes (`interface`) come after all of them.
void WriteSteps(QvxRun& run, bool interface) {
    for (const DeviceParameter* row : QvxWriteOrder()) {
        const QvxWrite rule = row->qvxWrite.rule;
        const QvxParameter* p = run.Carrier(*row);
        if (!p || IsInterfaceChange(rule) != interface) continue;
        // A parameter marked not read shows no value of the device's: nothing goes out for it
        // (a text box not read shows the time-out, which its step leaves alone).
        if (run.c.IsNotRead(row->id)) continue;
        switch (rule) {
        case QvxWrite::Limit: WriteLimit(run, *row, *p); break;
        case QvxWrite::RLimit: WriteRLimit(run, *row, *p); break;
        case QvxWrite::Voltage: WriteVoltage(run, *row, *p); break;
        case QvxWrite::Switch: WriteSwitch(run, *row, *p); break;
        case QvxWrite::Options: WriteOptions(run, *p); break;
        case QvxWrite::OptionsOrSelection:
            if (!WriteOptions(run, *p)) run.Send(QStringLiteral(":CAN %1").arg(p->index));
            break;
        case QvxWrite::OptionsOrMessage:
            if (!WriteOptions(run, *p)) Critical(row->noChoiceMessage, QString::fromUtf8(row->noChoiceTitle));
            break;
        case QvxWrite::ImpedanceSwitch: WriteImpedanceSwitch(run, *row, *p); break;
        case QvxWrite::WhileImpedanceOn:
            if (ImpedanceOnAndRead(run)) WriteLimit(run, *row, *p);
            break;
        case QvxWrite::Address: ChangeAddress(run, *row, *p); break;
        case QvxWrite::ModbusSwitch: SwitchToModbus(run, *p); break;
        }
    }
}

const QString SilentReadMessage = QStringLiteral(
    "Das Gerät hat auf eine oder mehrere Abfragen nicht oder ohne Wert geantwortet. Die nicht gelesenen "
    "Parameter sind markiert (#TIMEOUT_ERROR#, grauer Haken oder keine Auswahl) und werden nicht "
    "geschrieben, solange sie nicht neu eingegeben werden.");
const QString SilentWriteMessage = QStringLiteral(
    "Das Gerät hat auf einen oder mehrere Befehle nicht geantwortet. Diese Parameter wurden "
    "möglicherweise nicht gesetzt.");

}  // namespace

void QvxReadParameters(ParameterControls& controls, AppContext& ctx) {
    QvxRun run(controls, ctx);
    QvxLinkOpenPort(run.link);
    const bool complete = ReadAll(run);
    QvxLinkClosePort(run.link);
    if (complete && run.notRead) Critical(SilentReadMessage);
}

void QvxWriteParameters(ParameterControls& controls, AppContext& ctx) {
    QvxRun run(controls, ctx);
    QvxLinkOpenPort(run.link);
    WriteSteps(run, false);
    // Each of the interface steps reports its own failure.
    const bool silent = run.unanswered;
    WriteSteps(run, true);
    QvxLinkClosePort(run.link);
    if (silent) Critical(SilentWriteMessage, WriteErrorTitle);
}

}  // namespace varnex
