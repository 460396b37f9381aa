#include "parameters/qvx_parameters.h"

#include <cmath>
#include <optional>

#include "common/conversions.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "parameters/frm_mb_parameter.h"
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

void Critical(const QString& text, const QString& title = ErrorTitle) { MsgBox(text, vbCritical, title); }
void Critical(const char* text, const QString& title = ErrorTitle) { Critical(QString::fromUtf8(text), title); }

// One read or write: the window, the link and whether the device left an exchange unanswered.
struct QvxRun {
    explicit QvxRun(frmMbParameter& window)
        : w(window),
          link(window.context().link),
          state(window.context().state),
          type(state.DeviceTypeCode),
          device(DeviceTypeOf(type)) {}

    // One exchange; nothing when no reply came.
    std::optional<QString> Send(const QString& command) {
        QString result = QvxLinkSendCommand(link, command);
        if (result == Timeout) {
            unanswered = true;
            return std::nullopt;
        }
        return result;
    }

    // A query's value; nothing when no reply came.
    std::optional<QString> Value(const QString& command) {
        const std::optional<QString> reply = Send(command);
        if (!reply) return std::nullopt;
        return QvxExtractTaggedValue(*reply);
    }

    // ":CAN n", then ":TRSH v" only once the device has taken the selection: otherwise the
    // value would land on whatever parameter was selected before. True when both answered.
    bool Set(int index, const QString& value) {
        if (!Send(QStringLiteral(":CAN %1").arg(index))) return false;
        return Send(QStringLiteral(":TRSH ") + value).has_value();
    }

    const QvxParameter* Row(const char* control) const { return QvxParameterFor(type, QString::fromLatin1(control)); }
    // The catalogue row of a control for this type (for its id, ranges and messages).
    const DeviceParameter* Catalogue(const char* control) const {
        return FindParameter(QString::fromLatin1(control), type);
    }

    frmMbParameter& w;
    LinkContext& link;
    AppState& state;
    int type;
    const DeviceType& device;
    bool unanswered = false;
};

// The value read as a code: its number, when that is a whole number.
std::optional<int> Code(const QString& value) {
    const double v = TextToNumber(value);
    if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    return static_cast<int>(v);
}

// The digits of a checked limit as they go out: a whole number, never the box's own text.
QString Digits(double checked) { return QString::number(RoundToInteger<qint32>(checked).value_or(0)); }

bool ZOn(frmMbParameter& w) { return w.chkZe->checkState() == Qt::Checked; }

// A text box the device did not answer for: the user has been told, and it is not written.
bool NotRead(const QLineEdit* box) { return box->text() == Timeout; }

// ---- reading ----------------------------------------------------------------------------

// A check box whose parameter the device did not report: the dimmed third state, and a mark
// that keeps the write from sending it until someone sets the box.
void ShowCheckNotRead(QvxRun& run, const char* control) {
    QCheckBox* box = run.w.CheckBox(QString::fromLatin1(control));
    if (box->checkState() != Qt::PartiallyChecked) {
        box->setCheckState(Qt::PartiallyChecked);
        // Once set again, the box is a plain two-state box.
        QObject::connect(box, &QCheckBox::stateChanged, box, [box] { box->setTristate(false); },
                         Qt::SingleShotConnection);
    }
    if (const DeviceParameter* row = run.Catalogue(control)) run.w.MarkNotRead(row->id);
}

void SetCheck(QvxRun& run, const char* control, bool on) {
    run.w.CheckBox(QString::fromLatin1(control))->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    if (const DeviceParameter* row = run.Catalogue(control)) run.w.MarkRead(row->id);
}

QRadioButton* FirstOption(QvxRun& run, const QvxParameter& p) {
    return run.w.Option(QString::fromLatin1(p.options.front().control));
}

// A parameter the device did not answer for keeps no value that a write could send: a text
// box shows the time-out, a check box the third state, an option group no option.
void ShowNotRead(QvxRun& run, const QvxParameter& p) {
    switch (p.coding) {
    case QvxCoding::Text: run.w.TextBox(QString::fromLatin1(p.control))->setText(Timeout); return;
    case QvxCoding::Switch:
    case QvxCoding::ActiveFlag:
    case QvxCoding::OffFlag: ShowCheckNotRead(run, p.control); return;
    case QvxCoding::Options: run.w.GroupOf(FirstOption(run, p))->Clear(); return;
    case QvxCoding::ZMode: return;  // the impedance step handles it
    }
}

void ApplyValue(QvxRun& run, const QvxParameter& p, const QString& value) {
    const std::optional<int> code = Code(value);
    switch (p.coding) {
    case QvxCoding::Text: run.w.TextBox(QString::fromLatin1(p.control))->setText(value); return;
    case QvxCoding::Switch:
        if (code == 0 || code == 1)
            SetCheck(run, p.control, code == 1);
        else
            Critical(p.invalid);
        return;
    case QvxCoding::ActiveFlag: SetCheck(run, p.control, TextToNumber(value) != 0); return;
    case QvxCoding::OffFlag: SetCheck(run, p.control, value != Off); return;
    case QvxCoding::Options: {
        const char* option = code ? QvxOptionFor(p, *code) : nullptr;
        if (option)
            run.w.GroupOf(FirstOption(run, p))->Select(run.w.Option(QString::fromLatin1(option)));
        else
            Critical(p.invalid);
        return;
    }
    case QvxCoding::ZMode: return;
    }
}

// Queries one parameter into its controls; nothing when the type has no QVX command for it.
void ReadInto(QvxRun& run, const char* control) {
    const QvxParameter* p = run.Row(control);
    if (!p) return;
    if (const std::optional<QString> value = run.Value(QvxQuery(*p)))
        ApplyValue(run, *p, *value);
    else
        ShowNotRead(run, *p);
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
        {{"txtTan1"}, {Hide, Hide, Show, Hide, Hide}},
        {{"txtTan2"}, {Hide, Hide, Hide, Hide, Hide}},
        // No baud index: the device keeps its baud rate under QVX.
        ByFeature({"Frame8", "optBaud0", "optBaud1200", "optBaud2400", "optBaud4800", "optBaud9600", "optBaud19200",
                   "optBaud38400", "optBaud57600", "optBaud115200"},
                  QvxBaudRate, Keep, Disable),
    };
    return table;
}

void SetUpForType(frmMbParameter& w, const DeviceType& type) {
    SetFrame12Captions(w, type);
    ApplySetupTable(w, SetupTable(), type);
}

// A Z limit while the measurement is on; "off" otherwise.
void ReadZLimit(QvxRun& run, const char* control, QLineEdit* box, QLabel* label) {
    box->setEnabled(true);
    label->setEnabled(true);
    if (!ZOn(run.w)) {
        box->setText(Off);
        return;
    }
    ReadInto(run, control);
}

// The impedance family: impedance measurement with its frequency, its limits and the R flags.
bool ReadImpedance(QvxRun& run) {
    frmMbParameter& w = run.w;
    const QvxParameter& mode = *run.Row("chkZe");
    const DeviceParameter& modeRow = Parameter(ParamId::ZMode);
    if (const std::optional<QString> value = run.Value(QvxQuery(mode))) {
        const QvxOption* frequency = nullptr;
        for (const QvxOption& option : mode.options)
            if (*value == QString::number(option.code)) frequency = &option;
        if (*value == Off) {
            w.chkZe->setCheckState(Qt::Unchecked);
            w.MarkRead(modeRow.id);
            w.chkRWarnung->setVisible(false);
            w.chkRAlarm->setVisible(false);
        } else if (frequency) {
            w.chkZe->setCheckState(Qt::Checked);
            w.MarkRead(modeRow.id);
            w.GroupOf(w.opt50Hz_1uF)->Select(w.Option(QString::fromLatin1(frequency->control)));
        } else {
            w.chkZe->setEnabled(false);
        }
    } else {
        // Not read: its state stays, disabled and marked, so no write switches it.
        w.chkZe->setEnabled(false);
        w.MarkNotRead(modeRow.id);
    }

    if (!w.PumpEvents()) return false;
    ReadZLimit(run, "txtZWarnung", w.txtZWarnung, w.lblZWarnung);
    if (!w.PumpEvents()) return false;
    ReadZLimit(run, "txtZAlarm", w.txtZAlarm, w.lblZAlarm);
    for (const char* flag : {"chkRWarnung", "chkRAlarm"}) {
        if (!w.PumpEvents()) return false;
        const QvxParameter& p = *run.Row(flag);
        const std::optional<QString> value = run.Value(QvxQuery(p));
        // With the measurement off the flag is not used: the reply is ignored.
        if (!ZOn(w)) continue;
        w.CheckBox(QString::fromLatin1(flag))->setVisible(true);
        if (value)
            ApplyValue(run, p, *value);
        else
            ShowNotRead(run, p);
    }
    return true;
}

// The queries only some types have, each only where the type has the parameter.
constexpr const char* TypeReads[] = {"opt50Hz_1uF", "txtBattH", "txtBattL",  "txtCrossH",
                                     "txtCrossL",   "optAuto_08s", "optGENmode"};

// The queries every type makes, in order, each only where the type has the parameter.
constexpr const char* CommonReads[] = {
    "txtRWarnung", "txtRAlarm", "chkUnterspg", "txtUnterSpg", "chkUeberSpg",    "txtUeberSpg",
    "chkMemory",   "optR1no",   "optR2no",     "txtAdresse",  "optBaud0",       "txtTein",
    "txtTan",      "txtTan1",   "txtTab",      "optSelfTestOff", "chkAnkop",    "chkStopMod",
};

bool ReadAll(QvxRun& run) {
    frmMbParameter& w = run.w;
    SetUpForType(w, run.device);
    if (run.device.Is(DeviceFamily::Impedance)) {
        if (!ReadImpedance(run)) return false;
    } else {
        if (!w.PumpEvents()) return false;
        for (const char* control : TypeReads) ReadInto(run, control);
    }
    // Parameter files are not offered under QVX.
    w.cmd_Para_File_open->setVisible(false);
    w.cmd_Para_File_Save->setVisible(false);
    for (const char* control : CommonReads) {
        if (!run.Row(control)) continue;
        if (!w.PumpEvents()) return false;
        ReadInto(run, control);
    }
    return true;
}

// ---- writing ----------------------------------------------------------------------------

// The option selected in a row's group, or nullptr.
const QvxOption* Selected(QvxRun& run, const QvxParameter& p) {
    for (const QvxOption& option : p.options)
        if (run.w.Option(QString::fromLatin1(option.control))->isChecked()) return &option;
    return nullptr;
}

// A limit in a text box: its number checked against the range; the whole number goes out.
void WriteLimit(QvxRun& run, const char* control) {
    const QvxParameter* p = run.Row(control);
    if (!p) return;
    const QLineEdit* box = run.w.TextBox(QString::fromLatin1(control));
    if (NotRead(box)) return;
    const std::optional<WriteRange> range = QvxWriteRange(run.Catalogue(control)->id, run.type);
    const std::optional<double> v = LimitTextValue(box->text());
    if (!v || !range->Contains(*v)) {
        Critical(range->message);
        return;
    }
    run.Set(p->index, Digits(*v));
}

// A check box by index or by its own commands; a box that was not read sends nothing.
void WriteSwitch(QvxRun& run, const char* control) {
    const QvxParameter* p = run.Row(control);
    if (!p) return;
    const QCheckBox* box = run.w.CheckBox(QString::fromLatin1(control));
    if (run.w.IsNotRead(run.Catalogue(control)->id) || box->checkState() == Qt::PartiallyChecked) return;
    const int code = box->checkState() == Qt::Unchecked ? 0 : 1;
    if (p->index)
        run.Set(p->index, QString::number(code));
    else
        run.Send(QString::fromLatin1(p->sets[code]));
}

// An option group by index or by its own commands; false when no option is selected.
bool WriteOptions(QvxRun& run, const char* control) {
    const QvxParameter* p = run.Row(control);
    if (!p) return true;
    const QvxOption* option = Selected(run, *p);
    if (!option) return false;
    if (p->index)
        run.Set(p->index, QString::number(option->code));
    else
        run.Send(QString::fromLatin1(p->sets[option->code]));
    return true;
}

// The impedance family, before the limits: switch and frequency, then the Z limits while it is on.
void WriteImpedance(QvxRun& run) {
    frmMbParameter& w = run.w;
    const int index = run.Row("chkZe")->index;
    // A switch the device did not report is left alone, and so is everything that hangs on it.
    if (w.IsNotRead(ParamId::ZMode)) return;
    if (w.chkZe->checkState() == Qt::Unchecked) {
        run.Set(index, QStringLiteral("0"));
        w.chkRWarnung->setVisible(false);
        w.chkRAlarm->setVisible(false);
        MbLinkWait(run.link, ImpedanceSettleMs);
    } else {
        run.Set(index, QStringLiteral("1"));
        if (!w.opt60Hz_10uF->isChecked() || w.opt50Hz_1uF->isChecked()) {
            run.Set(index, QStringLiteral("500"));
            w.GroupOf(w.opt50Hz_1uF)->Select(w.opt50Hz_1uF);
        } else {
            run.Set(index, QStringLiteral("600"));
        }
        MbLinkWait(run.link, ImpedanceSettleMs);
        // Limits that were off come back from the device before they are checked.
        if (w.txtZWarnung->text() == Off) {
            w.txtZWarnung->setEnabled(true);
            w.lblZWarnung->setEnabled(true);
            ReadInto(run, "txtZWarnung");
        }
        if (w.txtZAlarm->text() == Off) {
            w.txtZAlarm->setEnabled(true);
            w.lblZAlarm->setEnabled(true);
            ReadInto(run, "txtZAlarm");
        }
        if (w.chkRAlarm->isHidden() && w.chkRWarnung->isHidden()) {
            w.chkRWarnung->setVisible(true);
            w.chkRAlarm->setVisible(true);
            ReadInto(run, "txtRWarnung");
            w.chkRWarnung->setCheckState(Qt::Unchecked);
            ReadInto(run, "txtRAlarm");
            w.chkRAlarm->setCheckState(Qt::Unchecked);
        }
    }
    if (!ZOn(w)) return;
    WriteLimit(run, "txtZWarnung");
    WriteLimit(run, "txtZAlarm");
}

// An R limit. "off" switches it off; with impedance measurement on, 0 does too, and the
// narrower Z-mode range holds. Any other value outside the range gets the message and
// nothing goes out: the alarm is never switched off because a value did not fit.
void WriteRLimit(QvxRun& run, const char* control, QCheckBox* flag) {
    const QvxParameter& p = *run.Row(control);
    QLineEdit* box = run.w.TextBox(QString::fromLatin1(control));
    if (NotRead(box)) return;
    const bool z = run.device.Is(DeviceFamily::Impedance) && ZOn(run.w) && !run.w.IsNotRead(ParamId::ZMode);
    const std::optional<double> v = LimitTextValue(box->text());
    if (box->text() == Off || (z && v == 0.0)) {
        if (z) flag->setCheckState(Qt::Unchecked);
        box->setText(Off);
        run.Set(p.index, QStringLiteral("0"));
        return;
    }
    const std::optional<WriteRange> range = QvxWriteRange(run.Catalogue(control)->id, run.type, z);
    if (v && range->Contains(*v))
        run.Set(p.index, Digits(*v));
    else
        Critical(range->message);
}

// Under- or overvoltage: the active flag follows the number (above `onAbove`), and a limit
// of 0 is sent as "off". A text with no number in it is refused: it is never sent as 0.
void WriteVoltage(QvxRun& run, const char* control, QCheckBox* flag, double onAbove) {
    const QvxParameter* p = run.Row(control);
    if (!p) return;
    QLineEdit* box = run.w.TextBox(QString::fromLatin1(control));
    if (NotRead(box)) return;
    const std::optional<WriteRange> range = QvxWriteRange(run.Catalogue(control)->id, run.type);
    const std::optional<double> v = box->text() == Off ? std::optional<double>(0) : LimitTextValue(box->text());
    if (!v) {
        Critical(range->message);
        return;
    }
    if (*v > onAbove) {
        flag->setCheckState(Qt::Checked);
    } else {
        flag->setCheckState(Qt::Unchecked);
        box->setText(Off);
    }
    if (range->Contains(*v)) {
        run.Set(p->index, Digits(*v));
    } else if (box->text() == Off) {
        run.Set(p->index, QStringLiteral("0"));
    } else {
        Critical(range->message);
        box->setText(Off);
    }
}

// A coded setting whose group may be left with no option: then the selection goes out alone.
void WriteChoiceOrSelection(QvxRun& run, const char* control) {
    if (!WriteOptions(run, control)) run.Send(QStringLiteral(":CAN %1").arg(run.Row(control)->index));
}

// The settings only some types have.
void WriteTypeSettings(QvxRun& run) {
    switch (run.device.family) {
    case DeviceFamily::Capacitance:
        if (!WriteOptions(run, "opt50Hz_1uF")) {
            const DeviceParameter& row = Parameter(ParamId::Capacitance);
            Critical(row.noChoiceMessage, QString::fromUtf8(row.noChoiceTitle));
        }
        return;
    case DeviceFamily::Battery:
        for (const char* control : {"txtBattH", "txtBattL", "txtCrossH", "txtCrossL"}) WriteLimit(run, control);
        WriteChoiceOrSelection(run, "optAuto_08s");
        return;
    case DeviceFamily::Generator: WriteChoiceOrSelection(run, "optGENmode"); return;
    case DeviceFamily::Impedance:
    case DeviceFamily::Plain: return;
    }
}

void ChangeAddress(QvxRun& run) {
    const DeviceParameter& row = Parameter(ParamId::Address);
    if (NotRead(run.w.txtAdresse)) return;
    const WriteRange range = *QvxWriteRange(row.id, run.type);
    const std::optional<double> v = LimitTextValue(run.w.txtAdresse->text());
    if (!v || *v != std::floor(*v) || !range.Contains(*v)) {
        Critical(range.message);
        return;
    }
    if (*v == run.state.DeviceAddress) return;
    const QString address = Digits(*v);
    // Without an answer the device may still listen at the old address: keep it.
    if (!run.Set(run.Row("txtAdresse")->index, address)) {
        Critical(row.writeError, WriteErrorTitle);
        return;
    }
    QvxLinkClosePort(run.link);
    QvxLinkSetAddress(run.state, address);
    QvxLinkOpenPort(run.link);
    run.w.context().main.SetAddressPanel(QStringLiteral("QVX-Geräteadresse = ") +
                                         QString::number(run.state.DeviceAddress));
}

QString SwitchNotice(qint32 rate) {
    return QStringLiteral("Es wurde auf das ModBus-Protokoll mit %1Baud (Parität = E,8,1)umgeschaltet, "
                          "anschließend wird die Parameter-Eingabe beendet. Es muss sichergestellt sein, "
                          "dass die Parität am SENTROVA dementsprechend eingestellt ist!")
        .arg(rate);
}

// A Modbus baud option switches the device over and ends the program; returns when it did not.
void SwitchToModbus(QvxRun& run) {
    const QvxParameter* p = run.Row("optBaud0");
    if (!p) return;
    const QvxOption* option = Selected(run, *p);
    if (!option || option->code == 0) return;
    if (!run.Set(p->index, QString::number(option->code))) {
        Critical(QStringLiteral("Das Gerät hat die Umschaltung auf das ModBus-Protokoll nicht bestätigt. "
                                "Es bleibt beim QVX-Protokoll."),
                 WriteErrorTitle);
        return;
    }
    AppState& state = run.state;
    state.BaudRate = BaudRateOfCode(option->code);
    state.FrameFormat = QStringLiteral(",e,8,1");
    MsgBox(SwitchNotice(state.BaudRate), vbInformation, QStringLiteral("Hinweis"));
    run.w.context().main.SetPortPanel(ModbusPortPanelText(state.ComPort, state.BaudRate, state.FrameFormat));
    // The device now speaks Modbus: the program ends, and the configuration file keeps the
    // QVX settings for the next start.
    MbLinkClosePort(run.link);
    CloseAfterProtocolSwitch(run.w);
    MbLinkUnloadAllForms();
}

void WriteAll(QvxRun& run) {
    frmMbParameter& w = run.w;
    if (run.device.Is(DeviceFamily::Impedance)) WriteImpedance(run);
    WriteTypeSettings(run);
    WriteRLimit(run, "txtRWarnung", w.chkRWarnung);
    WriteRLimit(run, "txtRAlarm", w.chkRAlarm);
    WriteVoltage(run, "txtUnterSpg", w.chkUnterspg, 0);
    WriteVoltage(run, "txtUeberSpg", w.chkUeberSpg, 1);
    WriteSwitch(run, "chkMemory");
    WriteOptions(run, "optR1no");
    WriteOptions(run, "optR2no");
    for (const char* control : {"txtTein", "txtTan", "txtTan1", "txtTab"}) WriteLimit(run, control);
    WriteOptions(run, "optSelfTestOff");
    WriteSwitch(run, "chkAnkop");
    WriteSwitch(run, "chkStopMod");
}

const QString SilentReadMessage = QStringLiteral(
    "Das Gerät hat auf eine oder mehrere Abfragen nicht geantwortet. Die nicht gelesenen Parameter sind "
    "markiert (#TIMEOUT_ERROR#, grauer Haken oder keine Auswahl) und werden nicht geschrieben, solange "
    "sie nicht neu eingegeben werden.");
const QString SilentWriteMessage = QStringLiteral(
    "Das Gerät hat auf einen oder mehrere Befehle nicht geantwortet. Diese Parameter wurden "
    "möglicherweise nicht gesetzt.");

}  // namespace

void QvxReadParameters(frmMbParameter& window) {
    QvxRun run(window);
    QvxLinkOpenPort(run.link);
    const bool complete = ReadAll(run);
    QvxLinkClosePort(run.link);
    if (complete && run.unanswered) Critical(SilentReadMessage);
}

void QvxWriteParameters(frmMbParameter& window) {
    QvxRun run(window);
    QvxLinkOpenPort(run.link);
    WriteAll(run);
    // Each of the interface steps reports its own failure.
    const bool silent = run.unanswered;
    ChangeAddress(run);
    SwitchToModbus(run);
    QvxLinkClosePort(run.link);
    if (silent) Critical(SilentWriteMessage, WriteErrorTitle);
}

}  // namespace varnex
