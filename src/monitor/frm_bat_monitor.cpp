/*
 * Shows the measurement rows of a battery device next to the battery settings and a block of
 * computed results. Loading fills the settings from the configuration file and locks the main
 * window; unloading unlocks it and writes the settings back. The start button runs the Modbus
 * monitor loop inside its click handler, and AfterPass turns the captions and lamp colours on
 * display into the result block. The flags running_ and closeRequested_ keep the window from
 * closing under its own running handler.
 */
#include "monitor/frm_bat_monitor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/device_types.h"
#include "common/lamp_colours.h"
#include "common/main_window_access.h"
#include "config/ini.h"
#include "forms/plain_label.h"
#include "link/link_context.h"
#include "link/terminal_log.h"

namespace varnex {

namespace {

// Legend and alarm lamp of each row of the battery window under Modbus.
struct BatteryRow {
    // Hiding a lamp only takes it off the display: the evaluation still reads the colour of lamp
    // 4, which is hidden here.
    const char* legend;
    bool lampShown;
};
// The position in this table is the row index used for LED, Label7 and lblMesswert.
// BatteryEvaluation picks rows 0, 2, 4 and 5 by number, so moving a legend without its row would
// mislabel a value.
constexpr std::array<BatteryRow, frmBatMonitor::RowCount> kBatteryRows{{
    {"Re Voralarm/Alarm", true},
    {"", false},
    {"Netzspannung", true},
    {"> Ce", true},
    {"Udc L+ -> PE", false},
    {"Udc L- -> PE", false},
    {"Fehlerort in %", false},
    {"", false},
    {"Aktualisierungszähler", false},
}};

// The stored settings: key and text box (none: the check box chkRoffset).
struct BatterySetting {
    const char* key;
    QLineEdit* frmBatMonitor::*box;
};
// A null member pointer marks the one setting kept in the check box. Loading and unloading both
// branch on it, so a further entry without a text box would also end up in chkRoffset.
constexpr std::array<BatterySetting, 5> kSettings{{
    {"U_MODUL", &frmBatMonitor::txtBatVoltage},
    {"ON_ROFF", nullptr},
    {"ROFF_VAL", &frmBatMonitor::txtRoffVal},
    {"ANZ_MODULE", &frmBatMonitor::txtAnzBatModul},
    {"MODUL_BER", &frmBatMonitor::txtModBer},
}};
// Opening reads them in table order; closing writes them in this order.
constexpr std::array<std::size_t, 5> kWriteOrder{3, 0, 4, 2, 1};

// Only the starting caption of Label25; an evaluation that returns a text for that label replaces
// it.
constexpr const char* Label25Designed = "Von L  Anz. Module bis Rf";

// The width is measured for ten digits in the box's own font, and longer input is still accepted
// because no maximum length is set.
QLineEdit* MakeTextBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(WidthFor(box, QStringLiteral("0000000000")));
    return box;
}

}  // namespace

// The row controls come first, since their layout is needed for the top of the window. The layouts
// are nested at the end, when the widgets they hold exist.
frmBatMonitor::frmBatMonitor(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("MODBUS RTU / QVX - Monitor"));
    QHBoxLayout* top = BuildRowControls(this, true, QStringLiteral("Legende"), QStringLiteral("Alarm - Meldungen"));

    cmdRunMonitor = new QPushButton(QStringLiteral("Start Monitor"), this);
    cmdRunMonitor->setObjectName(QStringLiteral("cmdRunMonitor"));
    cmdRunMonitor->setToolTip(QStringLiteral("Messwert-Abfrage starten"));
    connect(cmdRunMonitor, &QPushButton::clicked, this, [this] { cmdRunMonitor_Click(); });
    cmdStop = new QPushButton(QStringLiteral("Stop Monitor"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setToolTip(QStringLiteral("Messwertabfrage anhalten"));
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    cmdClose = new QPushButton(QStringLiteral("Schließen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRunMonitor);
    buttons->addWidget(cmdStop);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BuildSettings());
    bottom->addWidget(BuildResults(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->addLayout(buttons);
}

QWidget* frmBatMonitor::BuildSettings() {
    auto* frame = new QGroupBox(QStringLiteral("Eingabe Batterie-Parameter"), this);
    auto* grid = new QGridLayout(frame);
    txtBatVoltage = MakeTextBox(frame, "txtBatVoltage");
    chkRoffset = new QCheckBox(QStringLiteral("R-Offsetkorrektur"), frame);
    chkRoffset->setObjectName(QStringLiteral("chkRoffset"));
    // The dimmed state is only ever set from the stored value; a click leaves it for good.
    connect(chkRoffset, &QCheckBox::stateChanged, this, [this](int state) {
        // While the box has three states, a click on the dimmed state leads to checked. Dropping
        // the third state here makes later clicks switch between checked and unchecked only, so
        // the user cannot return to the stored value 2.
        if (state != Qt::PartiallyChecked) chkRoffset->setTristate(false);
    });
    txtRoffVal = MakeTextBox(frame, "txtRoffVal");
    txtAnzBatModul = MakeTextBox(frame, "txtAnzBatModul");
    txtModBer = MakeTextBox(frame, "txtModBer");

    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("Batterie Modulspannung")), 0, 0);
    grid->addWidget(txtBatVoltage, 0, 1);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("V")), 0, 2);
    grid->addWidget(chkRoffset, 1, 0);
    grid->addWidget(txtRoffVal, 1, 1);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("kOhm")), 1, 2);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("Anzahl Batterie-Module")), 2, 0);
    grid->addWidget(txtAnzBatModul, 2, 1);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("Modulberechnung bis Rf")), 3, 0);
    grid->addWidget(txtModBer, 3, 1);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("kOhm")), 3, 2);
    return frame;
}

QWidget* frmBatMonitor::BuildResults() {
    auto* frame = new QGroupBox(QStringLiteral("Batterie - Messwerte"), this);
    auto* grid = new QGridLayout(frame);
    Label3 = NewPlainLabel(frame, QStringLiteral("Label3"), QStringLiteral("Zellenspannung"));
    Label4 = NewPlainLabel(frame, QStringLiteral("Label4"), QStringLiteral("Modul-Nummer"));
    Label25 = NewPlainLabel(frame, QStringLiteral("Label25"), QString::fromLatin1(Label25Designed));
    // Reserves room for the CountFromPlus caption, so the grid need not shift when the evaluation
    // swaps the text.
    Label25->setMinimumWidth(WidthFor(Label25, QString::fromLatin1(CountFromPlus)));
    Label27 = NewPlainLabel(frame, QStringLiteral("Label27"), QStringLiteral("Spannungsüberwachung"));
    Label38 = NewPlainLabel(frame, QStringLiteral("Label38"), QStringLiteral("V"));
    const int valueWidth = WidthFor(frame, QStringLiteral("-1.234.567,8"));
    Label33 = NewPlainLabel(frame, QStringLiteral("Label33"));
    Label34 = NewPlainLabel(frame, QStringLiteral("Label34"));
    Label35 = NewPlainLabel(frame, QStringLiteral("Label35"));
    for (QLabel* value : {Label33, Label34, Label35}) {
        value->setMinimumWidth(valueWidth);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Label28 = NewPlainLabel(frame, QStringLiteral("Label28"));
    Label28->setAutoFillBackground(true);
    Label28->setAlignment(Qt::AlignCenter);
    Label28->setMinimumWidth(WidthFor(Label28, QStringLiteral("unrelevanter Crossfault")));
    SetLabel28BackColor(LampColour::Grey);

    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Label33, 0, 1);
    grid->addWidget(Label38, 0, 2);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Label34, 1, 1);
    grid->addWidget(Label25, 2, 0);
    grid->addWidget(Label35, 2, 1);
    grid->addWidget(Label27, 3, 0);
    grid->addWidget(Label28, 3, 1, 1, 2);
    return frame;
}

void frmBatMonitor::SetLabel28BackColor(quint32 colour) {
    // Only the low 24 bits are kept, so 0x80123456 becomes 0x123456. Label28BackColor returns this
    // masked number, not the argument as passed.
    label28Colour_ = colour & 0xFFFFFF;
    QPalette palette = Label28->palette();
    palette.setColor(QPalette::Window, ColourValueToQColor(label28Colour_));
    Label28->setPalette(palette);
}

// The numbers are the stored form of the check box and also go to the evaluation as its correction
// input. They differ from Qt's own enum, where 1 is partially checked and 2 is checked, so a cast
// would swap the two.
int frmBatMonitor::RoffsetValue() const {
    switch (chkRoffset->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    }
    return 0;
}

void frmBatMonitor::SetRoffsetValue(int value) {
    if (value == 2) {
        // The third state is allowed before it is set. The stateChanged handler leaves it on,
        // because it reacts only to the other two states.
        chkRoffset->setTristate(true);
        chkRoffset->setCheckState(Qt::PartiallyChecked);
    } else {
        chkRoffset->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
    }
}

void frmBatMonitor::Form_Load() {
    const QString section = QString::fromLatin1(BatterySection);
    for (const BatterySetting& setting : kSettings) {
        const QString text = IniReadString(ctx_.state, QString::fromLatin1(setting.key), section);
        if (setting.box) {
            (this->*setting.box)->setText(text);
        } else {
            // A check box holds 0, 1 or 2; any other stored number leaves it unchecked.
            const int value = RoundToInteger<qint16>(TextToNumber(text)).value_or(0);
            SetRoffsetValue(value >= 0 && value <= 2 ? value : 0);
        }
    }

    ColourLegend(Shape);
    ctx_.main.LockMainWindow();

    // Under QVX the title from the constructor and the row legends and lamps stay as they were
    // built.
    if (!ctx_.state.IsQvx()) {
        SetCaption(QStringLiteral("ModBus RTU - Monitor"));
        for (std::size_t row = 0; row < kBatteryRows.size(); ++row) {
            LED[row]->setHidden(!kBatteryRows[row].lampShown);
            Label7[row]->setText(QString::fromUtf8(kBatteryRows[row].legend));
        }
    }
}

void frmBatMonitor::Form_Unload() {
    ctx_.main.UnlockMainWindow();
    const QString section = QString::fromLatin1(BatterySection);
    // The indexes 3, 0, 4, 2, 1 write ANZ_MODULE, U_MODUL, MODUL_BER, ROFF_VAL and ON_ROFF in
    // turn. A new setting has to be added here as well as in kSettings, or it would be read but
    // never stored.
    for (std::size_t index : kWriteOrder) {
        const BatterySetting& setting = kSettings[index];
        const QString value = setting.box ? (this->*setting.box)->text() : QString::number(RoffsetValue());
        IniWriteString(ctx_.state, QString::fromLatin1(setting.key), value, section);
    }
}

bool frmBatMonitor::MayCloseNow() {
    // Closing while the loop runs: the settings are stored and the main window unlocked at
    // once (the program may be ending), the run ends after the current exchange, and the
    // window closes when the loop has returned.
    if (running_) {
        // Must be set before the return: CloseRequested reports it, and cmdRunMonitor_Click checks
        // it after the loop to close the window for real.
        closeRequested_ = true;
        RunUnload(this);
        return false;
    }
    return true;
}

void frmBatMonitor::cmdRunMonitor_Click() {
    // A second start while the loop is still on the stack would nest one run inside another, so it
    // is dropped.
    if (running_) return;
    running_ = true;
    cmdRunMonitor->setEnabled(false);
    cmdClose->setEnabled(false);
    ctx_.link.terminal.Refresh();

    // The form can be destroyed while the loop runs. The guarded pointer then turns null, and the
    // handler must leave without touching a member.
    QPointer<frmBatMonitor> self(this);
    if (!ctx_.state.IsQvx()) MbRunBatteryMonitor();
    if (!self) return;

    // Cleared before CloseForm, because MayCloseNow refuses to close as long as it is set.
    running_ = false;
    cmdRunMonitor->setEnabled(true);
    cmdClose->setEnabled(true);
    if (closeRequested_) CloseForm();
}

// Only clears the shared flag and returns at once. The buttons come back when the loop has
// returned to cmdRunMonitor_Click.
void frmBatMonitor::cmdStop_Click() { ctx_.state.MonitorRunning = false; }

void frmBatMonitor::cmdClose_Click() {
    ctx_.main.UnlockMainWindow();
    CloseForm();
}

void frmBatMonitor::MbRunBatteryMonitor() { RunModbusMonitorLoop(ctx_.link, *this); }

void frmBatMonitor::AfterPass() {
    if (DeviceTypeOf(ctx_.state.DeviceTypeCode).monitor == MonitorKind::Battery) {
        BatteryEvaluation();
        return;
    }
    // For a device type without battery monitoring the three values are emptied, while the status
    // label and the caption of Label25 keep their last content.
    Label33->clear();
    Label34->clear();
    Label35->clear();
}

void frmBatMonitor::BatteryEvaluation() {
    // The inputs are the texts on display, so a setting edited during a run counts from the next
    // pass, without being saved first.
    BatteryInputs in;
    in.resistance = lblMesswert[0]->text();
    in.stringVoltage = lblMesswert[2]->text();
    in.plusVoltage = lblMesswert[4]->text();
    in.minusVoltage = lblMesswert[5]->text();
    in.lamp2 = LED[2]->BackColor();
    in.lamp4 = LED[4]->BackColor();
    in.moduleVoltage = txtBatVoltage->text();
    in.moduleCount = txtAnzBatModul->text();
    in.correction = RoffsetValue();
    in.offsetResistance = txtRoffVal->text();
    in.moduleLimit = txtModBer->text();

    // The namespace is needed: inside the class the plain name finds this method, which takes no
    // argument, and hides the free function.
    const BatteryResult r = varnex::BatteryEvaluation(in);
    Label28->setText(r.Label28);
    SetLabel28BackColor(r.Label28Colour);
    Label33->setText(r.Label33);
    // An absent value means leave the label alone, so Label34 may still show the number of an
    // earlier pass. The same holds for Label25.
    if (r.Label34) Label34->setText(*r.Label34);
    Label35->setText(r.Label35);
    if (r.Label25) Label25->setText(*r.Label25);
}

}  // namespace varnex
