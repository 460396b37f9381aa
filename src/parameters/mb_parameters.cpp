#include "parameters/mb_parameters.h"

#include <algorithm>
#include <vector>

#include "common/conversions.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "parameters/frm_mb_parameter.h"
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

int TypeCode(frmMbParameter& w) { return w.context().state.DeviceTypeCode; }
const DeviceType& Type(frmMbParameter& w) { return DeviceTypeOf(TypeCode(w)); }
LinkContext& Link(frmMbParameter& w) { return w.context().link; }

void Critical(const QString& text, const QString& title) { MsgBox(text, vbCritical, title); }
void Critical(const char* text, const QString& title) { Critical(QString::fromUtf8(text), title); }

// ---- reading ----------------------------------------------------------------------------

RegisterRead ReadRegister(frmMbParameter& w, qint16 reg) {
    return ClassifyRegisterRead(MbReadRegisters(Link(w), reg, 1));
}

// Puts a read result into the parameter's controls. A failed read leaves a visible "not
// read" state that no write sends: the text box shows the result text, a choice is left
// with no option, a switch or alarm word keeps its state and is marked.
void ApplyRead(frmMbParameter& w, const DeviceParameter& row, const RegisterRead& r) {
    const QString first = QString::fromLatin1(row.FirstControl());
    switch (row.kind) {
    case ParamKind::Limit:
        w.TextBox(first)->setText(r.text);
        return;
    case ParamKind::Switch: {
        if (r.Failed()) {
            w.MarkNotRead(row.id);
            return;
        }
        QCheckBox* box = w.CheckBox(first);
        if (*r.value == 0 || *r.value == 1) {
            box->setCheckState(*r.value == 1 ? Qt::Checked : Qt::Unchecked);
            w.MarkRead(row.id);
        } else if (row.readError) {
            Critical(row.readError, ErrorTitle);
        }
        return;
    }
    case ParamKind::Choice: {
        QRadioButton* any = w.Option(first);
        if (r.Failed()) {
            w.GroupOf(any)->Clear();
            return;
        }
        if (const ParamControl* option = row.ControlForCode(*r.value)) {
            w.GroupOf(any)->Select(w.Option(QString::fromLatin1(option->name)));
        } else if (row.readError) {
            Critical(row.readError, ErrorTitle);
        }
        return;
    }
    case ParamKind::AlarmWord: {
        if (r.Failed()) {
            w.MarkNotRead(row.id);
            return;
        }
        for (const ParamControl& c : row.controls) {
            const bool set = (*r.value >> c.code) & 1;
            w.CheckBox(QString::fromLatin1(c.name))->setCheckState(set ? Qt::Checked : Qt::Unchecked);
        }
        w.MarkRead(row.id);
        return;
    }
    }
}

RegisterRead ReadInto(frmMbParameter& w, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    const RegisterRead r = ReadRegister(w, row.RegisterFor(TypeCode(w)));
    ApplyRead(w, row, r);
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

void SetUpForType(frmMbParameter& w, const DeviceType& type) {
    SetFrame12Captions(w, type);
    ApplySetupTable(w, SetupTable(), type);
}

// The impedance switch as read: 0 switches it off, 1 on, with the frames that follow it.
void ApplyImpedanceRead(frmMbParameter& w, const RegisterRead& r) {
    const DeviceParameter& row = Parameter(ParamId::ZMode);
    if (r.missing) {
        w.chkZe->setEnabled(false);
        w.Frame11->setEnabled(false);
        return;
    }
    w.chkZe->setEnabled(true);
    w.Frame11->setEnabled(true);
    if (r.Failed()) {
        w.MarkNotRead(row.id);
    } else if (*r.value == 0 || *r.value == 1) {
        w.chkZe->setCheckState(*r.value == 1 ? Qt::Checked : Qt::Unchecked);
        w.MarkRead(row.id);
        w.chkZe_Click();  // also when the state did not change
    } else {
        Critical(row.readError, ErrorTitle);
    }
}

// 3023 into the frequency or capacitance options; a device without the register disables
// them.
void ReadFrameTwelve(frmMbParameter& w, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    const RegisterRead r = ReadRegister(w, row.reg);
    if (r.missing) {
        w.opt50Hz_1uF->setEnabled(false);
        w.opt60Hz_10uF->setEnabled(false);
        w.Frame12->setEnabled(false);
        return;
    }
    if (id == ParamId::Frequency) {
        w.opt50Hz_1uF->setEnabled(true);
        w.opt60Hz_10uF->setEnabled(true);
    }
    ApplyRead(w, row, r);
}

bool ZOn(frmMbParameter& w) { return w.chkZe->checkState() == Qt::Checked; }

// A Z limit: read while impedance measurement is on, otherwise "---".
void ReadZLimit(frmMbParameter& w, ParamId id, QLineEdit* box, QLabel* label) {
    if (ZOn(w)) {
        const RegisterRead r = ReadRegister(w, Parameter(id).reg);
        box->setEnabled(true);
        label->setEnabled(true);
        box->setText(r.text);
    } else {
        box->setText(Dashes);
        box->setEnabled(true);
        label->setEnabled(true);
    }
}

// An R activation box: shown only while impedance measurement is on.
void ReadRActivation(frmMbParameter& w, ParamId id, QCheckBox* box) {
    const DeviceParameter& row = Parameter(id);
    const RegisterRead r = ReadRegister(w, row.reg);
    if (r.missing) {
        box->setVisible(false);
        return;
    }
    box->setVisible(ZOn(w));
    ApplyRead(w, row, r);
}

// The impedance family; false when the run must stop.
bool ReadImpedanceDevice(frmMbParameter& w) {
    ApplyImpedanceRead(w, ReadRegister(w, Parameter(ParamId::ZMode).reg));
    if (!w.PumpEvents()) return false;
    ReadFrameTwelve(w, ParamId::Frequency);
    if (!w.PumpEvents()) return false;
    ReadZLimit(w, ParamId::ZWarnung, w.txtZWarnung, w.lblZWarnung);
    if (!w.PumpEvents()) return false;
    ReadZLimit(w, ParamId::ZAlarm, w.txtZAlarm, w.lblZAlarm);
    if (!w.PumpEvents()) return false;
    ReadRActivation(w, ParamId::RWarnungOn, w.chkRWarnung);
    if (!w.PumpEvents()) return false;
    ReadRActivation(w, ParamId::RAlarmOn, w.chkRAlarm);
    return w.PumpEvents();
}

bool ReadTypeSpecific(frmMbParameter& w) {
    switch (Type(w).family) {
    case DeviceFamily::Impedance: return ReadImpedanceDevice(w);
    case DeviceFamily::Capacitance:
        if (!w.PumpEvents()) return false;
        ReadFrameTwelve(w, ParamId::Capacitance);
        return true;
    case DeviceFamily::Battery:
        if (!w.PumpEvents()) return false;
        for (ParamId id : {ParamId::BattH, ParamId::BattL, ParamId::CrossH, ParamId::CrossL, ParamId::PulsePeriod})
            ReadInto(w, id);
        return true;
    case DeviceFamily::Generator: ReadInto(w, ParamId::GenMode); return true;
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

bool ReadCommon(frmMbParameter& w) {
    for (const CommonRead& step : CommonReads) {
        const DeviceParameter& row = Parameter(step.id);
        const bool has = row.types.Has(TypeCode(w));
        if (step.id == ParamId::CalTest) w.chkCalTest->setEnabled(has);
        if (!has) continue;
        ReadInto(w, step.id);
        if (step.pumpAfter && !w.PumpEvents()) return false;
    }
    return true;
}

// ---- writing ----------------------------------------------------------------------------

// One register, one request; a failure gets the parameter's "Write Error" box after the
// link's own dialog.
bool WriteValue(frmMbParameter& w, qint16 reg, qint16 value, const char* failure) {
    const bool ok = MbWriteRegisters(Link(w), reg, 1, 2, MbLinkIntegerToBytes(value));
    if (!ok && failure) Critical(failure, WriteErrorTitle);
    return ok;
}

bool WriteValue(frmMbParameter& w, const DeviceParameter& row, qint16 value, const char* failure = nullptr) {
    return WriteValue(w, row.RegisterFor(TypeCode(w)), value, failure ? failure : row.writeError);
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

void WriteLimit(frmMbParameter& w, const DeviceParameter& row) {
    const std::optional<WriteRange> range = ModbusWriteRange(row.id, TypeCode(w));
    if (!range) return;
    if (const std::optional<qint16> value =
            CheckedLimit(w.TextBox(QString::fromLatin1(row.FirstControl()))->text(), *range))
        WriteValue(w, row, *value);
}

void WriteSwitch(frmMbParameter& w, const DeviceParameter& row) {
    if (w.IsNotRead(row.id)) return;
    const bool on = w.CheckBox(QString::fromLatin1(row.FirstControl()))->checkState() != Qt::Unchecked;
    WriteValue(w, row, on ? 1 : 0);
}

// The selected option of a choice row; nullptr when none is selected.
const ParamControl* SelectedOption(frmMbParameter& w, const DeviceParameter& row) {
    for (const ParamControl& c : row.controls)
        if (w.Option(QString::fromLatin1(c.name))->isChecked()) return &c;
    return nullptr;
}

void WriteChoice(frmMbParameter& w, const DeviceParameter& row) {
    const ParamControl* option = SelectedOption(w, row);
    if (!option) {
        if (row.noChoiceMessage) Critical(row.noChoiceMessage, QString::fromUtf8(row.noChoiceTitle));
        return;
    }
    WriteValue(w, row, static_cast<qint16>(option->code), option->writeError);
}

void WriteAlarmWord(frmMbParameter& w, const DeviceParameter& row) {
    if (w.IsNotRead(row.id)) return;
    quint16 word = 0;
    for (const ParamControl& c : row.controls)
        if (w.CheckBox(QString::fromLatin1(c.name))->checkState() == Qt::Checked) word |= quint16(1u << c.code);
    WriteValue(w, row, static_cast<qint16>(word));
}

void WriteParameter(frmMbParameter& w, ParamId id) {
    const DeviceParameter& row = Parameter(id);
    if (!row.types.Has(TypeCode(w))) return;
    switch (row.kind) {
    case ParamKind::Limit: WriteLimit(w, row); return;
    case ParamKind::Switch: WriteSwitch(w, row); return;
    case ParamKind::Choice: WriteChoice(w, row); return;
    case ParamKind::AlarmWord: WriteAlarmWord(w, row); return;
    }
}

// A Z limit box that shows "---" gets the device's stored limit once the measurement is on.
void RereadZLimit(frmMbParameter& w, QLineEdit* box, QLabel* label, qint16 reg) {
    if (box->text() != Dashes) return;
    const RegisterRead r = ReadRegister(w, reg);
    box->setEnabled(true);
    label->setEnabled(true);
    box->setText(r.text);
}

// The impedance family: the impedance switch first, then the frequency, then the Z limits and the R
// activations while the measurement is on.
void WriteImpedance(frmMbParameter& w) {
    const DeviceParameter& mode = Parameter(ParamId::ZMode);
    if (!w.IsNotRead(mode.id)) {
        const bool on = w.chkZe->checkState() != Qt::Unchecked;
        if (WriteValue(w, mode, on ? 1 : 0)) {
            if (!on) {
                w.txtZWarnung->setText(Dashes);
                w.txtZAlarm->setText(Dashes);
            } else {
                RereadZLimit(w, w.txtZWarnung, w.lblZWarnung, Parameter(ParamId::ZWarnung).reg);
                RereadZLimit(w, w.txtZAlarm, w.lblZAlarm, Parameter(ParamId::ZAlarm).reg);
            }
        }
    }
    WriteParameter(w, ParamId::Frequency);
    if (!ZOn(w)) return;
    for (ParamId id : {ParamId::ZWarnung, ParamId::ZAlarm, ParamId::RWarnungOn, ParamId::RAlarmOn})
        WriteParameter(w, id);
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

void UpdatePortPanel(frmMbParameter& w) {
    const AppState& s = w.context().state;
    w.context().main.SetPortPanel(ModbusPortPanelText(s.ComPort, s.BaudRate, s.FrameFormat));
}

void ChangeAddress(frmMbParameter& w) {
    AppState& state = w.context().state;
    const QString text = w.txtAdresse->text();
    const WriteRange range = *ModbusWriteRange(ParamId::Address, TypeCode(w));
    const std::optional<double> v = LimitTextValue(text);
    if (!v || !range.Contains(*v)) {
        Critical(range.message, ErrorTitle);
        return;
    }
    if (*v == state.DeviceAddress) return;
    const qint16 address = *RoundToInteger<qint16>(*v);
    if (!WriteValue(w, AddressRegister, address, Parameter(ParamId::Address).writeError)) return;
    MbLinkClosePort(Link(w));
    MbLinkSetDeviceAddress(state, text);
    MbLinkOpenPort(Link(w));
    w.context().main.SetAddressPanel(QStringLiteral("ModBus-Geräteadresse = ") + NumberToText(state.DeviceAddress));
}

void ChangeParity(frmMbParameter& w) {
    static const char* const frames[] = {",n,8,1", ",o,8,1", ",e,8,1"};
    AppState& state = w.context().state;
    const ParamControl* option = SelectedOption(w, Parameter(ParamId::Parity));
    if (!option) return;
    const QString frame = QString::fromLatin1(frames[option->code]);
    if (state.FrameFormat == frame) return;
    WriteValue(w, ParityRegister, static_cast<qint16>(option->code), nullptr);
    MbLinkClosePort(Link(w));
    state.FrameFormat = frame;
    MbLinkOpenPort(Link(w));
    UpdatePortPanel(w);
}

void ChangeBaudRate(frmMbParameter& w) {
    AppState& state = w.context().state;
    const ParamControl* option = SelectedOption(w, Parameter(ParamId::Baud));
    if (!option) return;
    if (option->code != 0) {
        const qint32 rate = BaudRateOfCode(option->code);
        if (state.BaudRate == rate) return;
        WriteValue(w, BaudRegister, static_cast<qint16>(option->code), nullptr);
        MbLinkClosePort(Link(w));
        state.BaudRate = rate;
        MbLinkOpenPort(Link(w));
        UpdatePortPanel(w);
        return;
    }
    if (state.BaudRate == 0) return;
    WriteValue(w, BaudRegister, 0, nullptr);
    MsgBox(QStringLiteral("Es wurde auf das QVX-Protokoll umgeschaltet, daher wird die Anwendung geschlossen"),
           vbInformation, QStringLiteral("Hinweis"));
    // The device now speaks QVX: the program ends, and the user starts it again with the QVX
    // interface. The configuration file keeps the Modbus settings.
    MbLinkClosePort(Link(w));
    CloseAfterProtocolSwitch(w);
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

void MbReadParameters(frmMbParameter& w) {
    LinkContext& link = Link(w);
    MbLinkOpenPort(link);
    SetUpForType(w, Type(w));
    if (ReadTypeSpecific(w) && w.PumpEvents()) ReadCommon(w);
    MbLinkClosePort(link);
}

void MbWriteParameters(frmMbParameter& w) {
    LinkContext& link = Link(w);
    MbLinkOpenPort(link);
    if (Type(w).Is(DeviceFamily::Impedance)) WriteImpedance(w);
    for (ParamId id : WriteOrder) WriteParameter(w, id);
    ChangeAddress(w);
    ChangeParity(w);
    ChangeBaudRate(w);
    MbLinkClosePort(link);
}

}  // namespace varnex
