/*
 * Shows nine measurement rows with a fault-location scale, runs the monitor loop of the selected
 * protocol and sends device commands. Runs and commands both go through Busy, which marks the form
 * as occupied, survives its destruction and carries out a close that was asked for meanwhile.
 * After a pass AfterPass takes the location and the resistance from the row captions, has
 * ComputeFaultLocation work out the display and writes it to the labels and slider. The main
 * window is locked on load and unlocked on unload.
 */
#include "monitor/frm_mb_monitor.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/device_types.h"
#include "common/main_window_access.h"
#include "forms/plain_label.h"
#include "link/terminal_log.h"
#include "monitor/fault_location.h"
#include "monitor/qvx_monitor.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

// Under Modbus a battery type shows the lamps of rows 0, 2 and 3 only, as its own window does.
constexpr int BatteryHiddenLamps[] = {1, 4, 5, 6, 7, 8};

// The two protocols deliver the location in different rows, and AfterPass picks the index by the
// protocol of the run. A changed row order in the legends has to be matched here.
constexpr int ModbusLocationRow = 6;
constexpr int QvxLocationRow = 8;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const char* tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(tip));
    // Inside a dialog, an auto-default button can be pressed by the Enter key. With this off,
    // Enter does not start a run or send a command that way.
    button->setAutoDefault(false);
    return button;
}

void SetTextColour(QWidget* widget, Qt::GlobalColor colour) {
    // Works on a copy of the palette and replaces one role, so the widget's other colours stay as
    // they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

frmMbMonitor::frmMbMonitor(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("ModBus RTU - Monitor"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildRowControls(this, false, QStringLiteral("Legende")));
    layout->addWidget(BuildFaultLocation());
    layout->addWidget(BuildButtons());
}

QWidget* frmMbMonitor::BuildFaultLocation() {
    auto* frame = new QGroupBox(QStringLiteral("Fehlerortanzeige in %"), this);
    frame->setToolTip(QStringLiteral("Fehlerortanzeige in %"));
    auto* grid = new QGridLayout(frame);

    // The scale runs from the negative side on the left to the positive side on the right;
    // each fault resistance stands under its end of the scale, in its colour.
    constexpr int NegativeSide = 0;
    constexpr int Middle = 1;
    constexpr int PositiveSide = 2;
    constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
    constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

    auto* minus = NewPlainLabel(frame, QString(), QStringLiteral("-100"));
    SetTextColour(minus, Qt::blue);
    auto* middle = NewPlainLabel(frame, QString(), QStringLiteral("0"));
    auto* plus = NewPlainLabel(frame, QString(), QStringLiteral("+100"));
    SetTextColour(plus, Qt::red);
    grid->addWidget(minus, 0, NegativeSide, Left);
    grid->addWidget(middle, 0, Middle, Qt::AlignCenter);
    grid->addWidget(plus, 0, PositiveSide, Right);

    Slider1 = new QSlider(Qt::Horizontal, frame);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setToolTip(QStringLiteral("Fehlerortanzeige in %"));
    // These are the same constants ComputeFaultLocation clamps to, so the slider never has to cut
    // a value itself: a location of 250 arrives as 100.
    Slider1->setRange(FaultSliderMin, FaultSliderMax);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(10);
    Slider1->setMinimumWidth(300);
    grid->addWidget(Slider1, 1, NegativeSide, 1, 3);

    auto* rfMinus = NewPlainLabel(frame, QString(), QStringLiteral("Rf -"));
    SetTextColour(rfMinus, Qt::blue);
    auto* rfPlus = NewPlainLabel(frame, QString(), QStringLiteral("Rf +"));
    SetTextColour(rfPlus, Qt::red);
    lblReNeg = NewPlainLabel(frame, QStringLiteral("lblReNeg"));
    lblReNeg->setToolTip(QStringLiteral("Isolationsfehler an -"));
    lblReNeg->setAlignment(Left);
    SetTextColour(lblReNeg, Qt::blue);
    lblRePos = NewPlainLabel(frame, QStringLiteral("lblRePos"));
    lblRePos->setToolTip(QStringLiteral("Isolationsfehler an +"));
    lblRePos->setAlignment(Right);
    SetTextColour(lblRePos, Qt::red);
    // Sized once for a limit text with four digits, the longest kind expected here, so that
    // changing values have room from the start.
    for (QLabel* label : {lblRePos, lblReNeg}) FitLabel(label, QStringLiteral("> 5000 "));

    auto* side = new QHBoxLayout;
    side->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("Fehler")));
    lblFehlerVorzeichen = NewPlainLabel(frame, QStringLiteral("lblFehlerVorzeichen"), QStringLiteral("-"));
    FitLabel(lblFehlerVorzeichen, QStringLiteral("~"));
    side->addWidget(lblFehlerVorzeichen);

    grid->addWidget(rfMinus, 2, NegativeSide, Left);
    grid->addLayout(side, 2, Middle, Qt::AlignCenter);
    grid->addWidget(rfPlus, 2, PositiveSide, Right);
    grid->addWidget(lblReNeg, 3, NegativeSide, Left);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("kOhm")), 3, Middle, Qt::AlignCenter);
    grid->addWidget(lblRePos, 3, PositiveSide, Right);

    // Both sides as wide as each other, so the middle column stands under the slider's middle.
    grid->setColumnStretch(NegativeSide, 1);
    grid->setColumnStretch(PositiveSide, 1);
    // Taken from lblRePos after its FitLabel call above, and used for both columns, because equal
    // stretch alone would not keep unequal contents symmetric.
    const int sideWidth = lblRePos->minimumWidth();
    grid->setColumnMinimumWidth(NegativeSide, sideWidth);
    grid->setColumnMinimumWidth(PositiveSide, sideWidth);
    return frame;
}

QWidget* frmMbMonitor::BuildButtons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    cmdRunMonitor = MakeButton(bar, "cmdRunMonitor", QStringLiteral("Start Monitor"), "Messwert-Abfrage starten");
    cmdStop = MakeButton(bar, "cmdStop", QStringLiteral("Stop Monitor"), "Messwertabfrage anhalten");

    auto* commands = new QGroupBox(QStringLiteral("Befehle"), bar);
    auto* commandRow = new QHBoxLayout(commands);
    cmdCLR = MakeButton(commands, "cmdCLR", QStringLiteral("CLEAR"), "Fehlerspeicher des Gerätes zurücksetzen");
    cmdFACT = MakeButton(commands, "cmdFACT", QStringLiteral("FACT"),
                         "Gerät auf Werkseinstellung zurücksetzen (ohne Schnittstelle)");
    cmdFACTall = MakeButton(commands, "cmdFACTall", QStringLiteral("FACT All"),
                            "Gerät auf Werkseinstellung zurücksetzen (mit Schittstelle)");
    cmdTest = MakeButton(commands, "cmdTest", QStringLiteral("TEST"), "Selbsttest starten");
    cmdCal = MakeButton(commands, "cmdCal", QStringLiteral("CAL"),
                        "Kalibrierung des Gerätes starten (ACHTUNG: Kalibrierung muss anschließend "
                        "durchgeführt werden)");
    // These five share the group box, while start, stop and close sit outside it in the bar.
    for (QPushButton* button : {cmdCLR, cmdFACT, cmdFACTall, cmdTest, cmdCal}) commandRow->addWidget(button);

    cmdClose = MakeButton(bar, "cmdClose", QStringLiteral("Schließen"), "");

    row->addWidget(cmdRunMonitor);
    row->addWidget(cmdStop);
    row->addWidget(commands, 1);
    row->addWidget(cmdClose);

    // The buttons must exist by now, since connect needs valid senders. Passing this as context
    // ends the connections along with the form.
    connect(cmdRunMonitor, &QPushButton::clicked, this, [this] { cmdRunMonitor_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdCLR, &QPushButton::clicked, this, [this] { cmdCLR_Click(); });
    connect(cmdFACT, &QPushButton::clicked, this, [this] { cmdFACT_Click(); });
    connect(cmdFACTall, &QPushButton::clicked, this, [this] { cmdFACTall_Click(); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
    connect(cmdCal, &QPushButton::clicked, this, [this] { cmdCal_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    return bar;
}

void frmMbMonitor::Form_Load() {
    ColourLegend(Shape);
    ctx_.main.LockMainWindow();

    const AppState& state = ctx_.state;
    if (state.IsQvx()) {
        SetCaption(QStringLiteral("QVX - Monitor"));
        // The QVX set is a pointer that may be null for a device type; the legends are then
        // emptied rather than left with old text.
        const LegendSet* set = QvxLegendSet(state.DeviceTypeCode);
        for (int row = 0; row < RowCount; ++row)
            Label7[static_cast<std::size_t>(row)]->setText(set ? QString::fromUtf8(set->rows[static_cast<std::size_t>(row)]) : QString());
        // The lamp hiding and the CAL setting below belong to loading under Modbus only.
        return;
    }
    SetCaption(QStringLiteral("ModBus RTU - Monitor"));
    const LegendSet& set = ModbusLegendSet(state.DeviceTypeCode);
    for (int row = 0; row < RowCount; ++row)
        Label7[static_cast<std::size_t>(row)]->setText(QString::fromUtf8(set.rows[static_cast<std::size_t>(row)]));
    // The flag is passed straight to setHidden, so another device type gets these lamps shown
    // again instead of keeping an earlier state.
    const bool battery = DeviceTypeOf(state.DeviceTypeCode).monitor == MonitorKind::Battery;
    for (int row : BatteryHiddenLamps) LED[static_cast<std::size_t>(row)]->setHidden(battery);
    SetCalEnabledByType();
}

void frmMbMonitor::Form_Unload() { ctx_.main.UnlockMainWindow(); }

bool frmMbMonitor::MayCloseNow() {
    // Closing while a run or a command goes on: the run ends after its current exchange, and
    // the window closes once the handler has finished with it.
    if (busy_) {
        closeRequested_ = true;
        // Clears the flag the stop button also clears, so a monitor run ends. A command has no
        // such flag to stop it and simply finishes first.
        ctx_.state.MonitorRunning = false;
        return false;
    }
    return true;
}

template <typename Work>
bool frmMbMonitor::Busy(Work work) {
    // Returns true only if the form still exists and stays open. After false the caller must not
    // touch a member, because the form may be gone or closing.
    busy_ = true;
    const QPointer<frmMbMonitor> self(this);
    work();
    // Tests the local guarded pointer, not a member: if the work led to the form's destruction,
    // even resetting busy_ would write to freed memory.
    if (!self) return false;
    // Has to come before CloseForm, or MayCloseNow would see the form as busy and refuse again.
    busy_ = false;
    if (closeRequested_) {
        CloseForm();
        return false;
    }
    return true;
}

void frmMbMonitor::cmdClose_Click() {
    // The close button is disabled during a monitor run, so this covers a click while a command is
    // under way. Busy closes the form once the command is done.
    if (busy_) {
        closeRequested_ = true;
        return;
    }
    ctx_.main.UnlockMainWindow();
    CloseForm();
}

// Kept apart from the other buttons because CAL depends on the device type, not just on whether a
// run is going on.
void frmMbMonitor::SetCalEnabledByType() { cmdCal->setEnabled(DeviceTypeOf(ctx_.state.DeviceTypeCode).Has(Calibration)); }

void frmMbMonitor::cmdRunMonitor_Click() {
    if (busy_) return;
    for (QPushButton* button : {cmdCal, cmdFACT, cmdFACTall, cmdTest, cmdRunMonitor, cmdCLR, cmdClose})
        button->setEnabled(false);
    ctx_.link.terminal.Refresh();
    // Remembered for the whole run, so AfterPass reads the row that fits the loop even if the
    // selected protocol changes meanwhile.
    runningQvx_ = ctx_.state.IsQvx();
    // False means the form is gone or closing, so the buttons are not touched any more.
    if (!Busy([this] { runningQvx_ ? QvxRunMonitor() : MbRunMonitor(); })) return;
    SetCalEnabledByType();
    // cmdCal is left out on purpose of this list: enabling it here would override the choice by
    // device type made just before.
    for (QPushButton* button : {cmdFACT, cmdFACTall, cmdTest, cmdRunMonitor, cmdCLR, cmdClose})
        button->setEnabled(true);
}

void frmMbMonitor::cmdStop_Click() { ctx_.state.MonitorRunning = false; }

void frmMbMonitor::MbRunMonitor() { RunModbusMonitorLoop(ctx_.link, *this); }

void frmMbMonitor::QvxRunMonitor() { RunQvxMonitorLoop(ctx_.link, *this); }

// Relies on runningQvx_ having been set before the loop started.
void frmMbMonitor::AfterPass() {
    if (runningQvx_) {
        ShowFaultLocation(lblMesswert[QvxLocationRow]->text(), QvxNoLocationTexts());
    } else {
        // The Modbus location row is an integer text that the locale groups from four digits
        // on ("4.321"); read as it stands it would be a location of 4 %.
        QString location = lblMesswert[ModbusLocationRow]->text();
        // With a point as separator "4.321" becomes "4321". That lies beyond 100, so the slider
        // goes to its right end, the sign is "+" and both resistances show "---".
        location.remove(QLocale().groupSeparator());
        ShowFaultLocation(location, ModbusNoLocationTexts());
    }
}

void frmMbMonitor::ShowFaultLocation(const QString& location, std::span<const char* const> noLocationTexts) {
    // With location 50 and resistance 100 the sign is "+" and the slider stands at 50. Rf- is 100
    // x 200 / (100 - 50) = 400 and Rf+ is 100 x 200 / (100 + 50), rounded to 133, as long as both
    // stay below the limit of the device type.
    const FaultLocationView view =
        ComputeFaultLocation(location, lblMesswert[0]->text(), ctx_.state.DeviceTypeCode, noLocationTexts);
    SetFittedText(lblFehlerVorzeichen, view.sign);
    Slider1->setValue(view.slider);
    SetFittedText(lblReNeg, view.reNeg);
    SetFittedText(lblRePos, view.rePos);
}

void frmMbMonitor::Command(DeviceCommandId id) {
    if (busy_) return;
    // The result of Busy can be ignored, since nothing here touches the form afterwards. The id is
    // captured by value and the table row is looked up when the work runs.
    Busy([this, id] { RunDeviceCommand(ctx_.link, DeviceCommandFor(id)); });
}

void frmMbMonitor::cmdCLR_Click() { Command(DeviceCommandId::Clear); }
void frmMbMonitor::cmdFACT_Click() { Command(DeviceCommandId::Factory); }
void frmMbMonitor::cmdFACTall_Click() { Command(DeviceCommandId::FactoryAll); }
void frmMbMonitor::cmdTest_Click() { Command(DeviceCommandId::Test); }

void frmMbMonitor::cmdCal_Click() {
    // Tested before the question, so it does not appear during a run; Command tests again after
    // the answer.
    if (busy_) return;
    // Any answer other than OK counts as a cancel and sends nothing, neither the unlock word nor
    // the command.
    if (MsgBox(QString::fromUtf8(CalibrationQuestion), ButtonsOkCancel, QString::fromUtf8(CalibrationQuestionTitle)) !=
        AnswerOk) {
        MsgBox(QString::fromUtf8(CalibrationCancelled), IconInformation, QString::fromUtf8(CalibrationCancelledTitle));
        return;
    }
    Command(DeviceCommandId::Calibration);
}

}  // namespace varnex
