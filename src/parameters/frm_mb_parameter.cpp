#include "parameters/frm_mb_parameter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "forms/plain_label.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "parameters/mb_parameters.h"
#include "parameters/qvx_parameters.h"
#include "paramfile/parameter_file.h"
#include "platform/events.h"
#include "platform/file_dialog.h"

namespace varnex {

void CommonDialog::ShowOpen() { FileName = FileDialogOpen(DialogTitle, FileName, Filter); }
void CommonDialog::ShowSave() { FileName = FileDialogSave(DialogTitle, FileName, Filter); }

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The window's file dialog as the parameter files ask for a file.
FileChooser Chooser(CommonDialog& dialog, void (CommonDialog::*show)()) {
    return [&dialog, show](const QString& title, const QString& preset, const QString& filter) {
        dialog.DialogTitle = title;
        dialog.FileName = preset;
        dialog.Filter = filter;
        (dialog.*show)();
        return dialog.FileName;
    };
}

}  // namespace

frmMbParameter::frmMbParameter(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("Parameter"));
    BuildControls();
    BuildLayout();
}

template <typename T>
T* frmMbParameter::Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    controls_.insert(name, widget);
    return widget;
}

QGroupBox* frmMbParameter::MakeFrame(const char* name, const char* caption, const char* tooltip) {
    auto* frame = Named(new QGroupBox(Utf8(caption), this), Utf8(name));
    if (tooltip) frame->setToolTip(Utf8(tooltip));
    return frame;
}

QRadioButton* frmMbParameter::MakeOption(const char* name, const char* caption, QWidget* parent,
                                         OptionGroup* group) {
    auto* option = Named(new QRadioButton(Utf8(caption), parent), Utf8(name));
    group->addButton(option);
    return option;
}

QCheckBox* frmMbParameter::MakeCheck(const char* name, const char* caption, QWidget* parent) {
    auto* box = Named(new QCheckBox(Utf8(caption), parent), Utf8(name));
    // Any change of state lifts a not-read mark: the box now shows a value someone chose.
    connect(box, &QCheckBox::stateChanged, this, [this, n = box->objectName()] { ClearNotReadMark(n); });
    return box;
}

QLineEdit* frmMbParameter::MakeText(const char* name, QWidget* parent) {
    auto* box = Named(new QLineEdit(parent), Utf8(name));
    // Wide enough for the longest text a failed read leaves in it.
    const QFontMetrics metrics = box->fontMetrics();
    box->setMinimumWidth(qMax(metrics.horizontalAdvance(QString::fromLatin1(MbResultCrcTimeout)),
                              metrics.horizontalAdvance(QString::fromLatin1(QvxTimeoutError))) +
                         16);
    return box;
}

QLabel* frmMbParameter::MakeLabel(const char* name, const char* caption, QWidget* parent) {
    const QString objectName = Utf8(name);
    return Named(NewPlainLabel(parent, objectName, Utf8(caption)), objectName);
}

void frmMbParameter::BuildControls() {
    // Relays.
    Frame1 = MakeFrame("Frame1", "Relais 1", "Arbeitsweise von Relais K1 einstellen");
    auto* relay1 = new OptionGroup(this);
    optR1no = MakeOption("optR1no", "Arbeitsstrom (n.o.)", Frame1, relay1);
    optR1nc = MakeOption("optR1nc", "Ruhestrom (n.c.)", Frame1, relay1);
    Frame2 = MakeFrame("Frame2", "Relais 2", "Arbeitsweise von Relais K2 einstellen");
    auto* relay2 = new OptionGroup(this);
    optR2no = MakeOption("optR2no", "Arbeitsstrom (n.o.)", Frame2, relay2);
    optR2nc = MakeOption("optR2nc", "Ruhestrom (n.c.)", Frame2, relay2);

    // Insulation resistance: the two activation boxes sit beside the text boxes, uncaptioned.
    Frame3 = MakeFrame("Frame3", "Ansprechwert R-Iso",
                       "Aktivieren und festlegen der Ansprechwerte für Isolationsmessung ");
    lblRWarnung = MakeLabel("lblRWarnung", "Vorwarnung", Frame3);
    txtRWarnung = MakeText("txtRWarnung", Frame3);
    chkRWarnung = MakeCheck("chkRWarnung", "", Frame3);
    chkRWarnung->setAccessibleName(QStringLiteral("R-ISO1 Warnung"));
    lblRAlarm = MakeLabel("lblRAlarm", "Alarm", Frame3);
    txtRAlarm = MakeText("txtRAlarm", Frame3);
    chkRAlarm = MakeCheck("chkRAlarm", "", Frame3);
    chkRAlarm->setAccessibleName(QStringLiteral("R-ISO2 Alarm"));

    Frame4 = MakeFrame("Frame4", "Ansprechwert Impedanz", "Festlegen der Ansprechwerte für Impedanz - Messung");
    lblZWarnung = MakeLabel("lblZWarnung", "Vorwarnung", Frame4);
    txtZWarnung = MakeText("txtZWarnung", Frame4);
    lblZAlarm = MakeLabel("lblZAlarm", "Alarm", Frame4);
    txtZAlarm = MakeText("txtZAlarm", Frame4);

    Frame5 = MakeFrame("Frame5", "Ansprechwert Unter-/Überspannung",
                       "Aktivieren und festlegen der Ansprechwerte für Über-bzw. Unterspannung");
    chkUnterspg = MakeCheck("chkUnterspg", "Unterspannung", Frame5);
    txtUnterSpg = MakeText("txtUnterSpg", Frame5);
    chkUeberSpg = MakeCheck("chkUeberSpg", "Überspannung", Frame5);
    txtUeberSpg = MakeText("txtUeberSpg", Frame5);

    Frame6 = MakeFrame("Frame6", "Fehlerspeicher", "Fehlerspeicher aktivieren");
    chkMemory = MakeCheck("chkMemory", "Ein / Aus", Frame6);

    Frame7 = MakeFrame("Frame7", "Geräte-Busadresse", "Busadresse des Gerätes einstellen");
    lblAdresse = MakeLabel("lblAdresse", "Adresse    [0, 3...90]", Frame7);
    txtAdresse = MakeText("txtAdresse", Frame7);

    Frame8 = MakeFrame("Frame8", "Baudrate",
                       "Baudrate des Gerätes einstellen. Für QVX-Bus ist eine Baudrate von 9600 festgelegt.");
    auto* baud = new OptionGroup(this);
    optBaud0 = MakeOption("optBaud0", "QVX      -> 9600 bit/s", Frame8, baud);
    optBaud1200 = MakeOption("optBaud1200", "Modbus -> 1200 bit/s", Frame8, baud);
    optBaud2400 = MakeOption("optBaud2400", "Modbus -> 2400 bit/s", Frame8, baud);
    optBaud4800 = MakeOption("optBaud4800", "Modbus -> 4800 bit/s", Frame8, baud);
    optBaud9600 = MakeOption("optBaud9600", "Modbus -> 9600 bit/s", Frame8, baud);
    optBaud19200 = MakeOption("optBaud19200", "Modbus -> 19200 bit/s", Frame8, baud);
    optBaud38400 = MakeOption("optBaud38400", "Modbus -> 38400 bit/s", Frame8, baud);
    optBaud57600 = MakeOption("optBaud57600", "Modbus -> 57600 bit/s", Frame8, baud);
    optBaud115200 = MakeOption("optBaud115200", "Modbus -> 115200 bit/s", Frame8, baud);

    Frame9 = MakeFrame("Frame9", "Parität", "Parität für MODBUS RTU einstellen");
    auto* parity = new OptionGroup(this);
    optNo = MakeOption("optNo", "8, N, 1", Frame9, parity);
    optOdd = MakeOption("optOdd", "8, O, 1", Frame9, parity);
    optEven = MakeOption("optEven", "8, E, 1", Frame9, parity);

    Frame10 = MakeFrame("Frame10", "Einschalt/Ansprech/Abfallverzögerung",
                        "Zeiten für Einschalt-, Ansprech- und Abfallverzögerung eingeben");
    lblTein = MakeLabel("lblTein", "Einschaltverzögerung [0...10 s]", Frame10);
    txtTein = MakeText("txtTein", Frame10);
    lblTan = MakeLabel("lblTan", "Ansprechverzögerung [0...99 s]", Frame10);
    txtTan = MakeText("txtTan", Frame10);
    Label1 = MakeLabel("Label1", "K1", Frame10);
    txtTan1 = MakeText("txtTan1", Frame10);
    Label2 = MakeLabel("Label2", "K2", Frame10);
    txtTan2 = MakeText("txtTan2", Frame10);
    lblTab = MakeLabel("lblTab", "Abfallverzögerung      [0...99 s]", Frame10);
    txtTab = MakeText("txtTab", Frame10);

    Frame11 = MakeFrame("Frame11", "Impedanzmessung", "Impedanz-Messung aktivieren");
    chkZe = MakeCheck("chkZe", "Ein / Aus", Frame11);
    connect(chkZe, &QCheckBox::stateChanged, this, [this] { chkZe_Click(); });

    Frame12 = MakeFrame("Frame12", "Netzfrequenz für Z-Messung", "Netzfrequenz für Impedanz - Messung auswählen");
    auto* frequency = new OptionGroup(this);
    opt50Hz_1uF = MakeOption("opt50Hz_1uF", "50 Hz", Frame12, frequency);
    opt60Hz_10uF = MakeOption("opt60Hz_10uF", "60 Hz", Frame12, frequency);
    opt20uF = MakeOption("opt20uF", "20 µF", Frame12, frequency);
    opt30uF = MakeOption("opt30uF", "30 µF", Frame12, frequency);
    opt40uF = MakeOption("opt40uF", "40 µF", Frame12, frequency);
    opt50uF = MakeOption("opt50uF", "50 µF", Frame12, frequency);

    Frame13 = MakeFrame("Frame13", "Netzanschluss Überwachung", "Netzanschlussüberwachung aktivieren");
    chkAnkop = MakeCheck("chkAnkop", "Ein / Aus", Frame13);
    chkAnkop->setToolTip(QStringLiteral("Netzanschlussüberwachung EIn/AUS - schalten"));

    Frame14 = MakeFrame("Frame14", "Start mit CAL + TEST", "Gerätestart mit Netzanpassung und Selbsttest aktivieren");
    chkCalTest = MakeCheck("chkCalTest", "Ein / Aus", Frame14);

    Frame15 = MakeFrame("Frame15", "Stop-Modus über Bus", "Gerät über BUS-Befehl anhalten");
    chkStopMod = MakeCheck("chkStopMod", "Gerät aktiviert / deaktiviert", Frame15);

    Frame16 = MakeFrame("Frame16", "Alarmzuordnung Relais 1", "Alarmzuordnung von Relais K1 festlegen");
    Frame17 = MakeFrame("Frame17", "Alarmzuordnung Relais 2", "Alarmzuordnung von Relais K2 festlegen");
    for (int relay = 1; relay <= 2; ++relay) {
        auto& boxes = relay == 1 ? chkR1_Bit : chkR2_Bit;
        for (int bit = 1; bit <= AlarmBitCount; ++bit) {
            const QByteArray name = AlarmBitControlName(relay, bit).toLatin1();
            QCheckBox* box = MakeCheck(name.constData(), UnusedAlarmBitCaption, relay == 1 ? Frame16 : Frame17);
            box->setToolTip(AlarmBitTooltip(relay, bit));
            boxes[bit - 1] = box;
        }
    }

    Frame18 = MakeFrame("Frame18", "Selbsttest Intervall", "Einstellung Selbsttest Intervall");
    auto* selfTest = new OptionGroup(this);
    optSelfTestOff = MakeOption("optSelfTestOff", "Aus", Frame18, selfTest);
    optSelfTest1h = MakeOption("optSelfTest1h", "1h", Frame18, selfTest);
    optSelfTest24h = MakeOption("optSelfTest24h", "24h", Frame18, selfTest);

    Frame19 = MakeFrame("Frame19", "Batteriesollwert", "Grenzwerte für die Batteriespannung eingeben");
    lblBattH = MakeLabel("lblBattH", "Obere Grenze  [UBattL...500 V]", Frame19);
    txtBattH = MakeText("txtBattH", Frame19);
    lblBattL = MakeLabel("lblBattL", "Untere Grenze [3 V...UBattH]", Frame19);
    txtBattL = MakeText("txtBattL", Frame19);

    Frame20 = MakeFrame("Frame20", "Crossfault", "Grenzwerte für die CrossFault-Erkennung eingeben");
    lblCrossH = MakeLabel("lblCrossH", "Obere Grenze [UCrossL...500 V]", Frame20);
    txtCrossH = MakeText("txtCrossH", Frame20);
    lblCrossL = MakeLabel("lblCrossL", "Untere Grenze [3 V...UCrossH]", Frame20);
    txtCrossL = MakeText("txtCrossL", Frame20);

    Frame21 = MakeFrame("Frame21", "Messpuls Periodendauer", nullptr);
    auto* pulse = new OptionGroup(this);
    optAuto_08s = MakeOption("optAuto_08s", "auto 0,8 s", Frame21, pulse);
    optAuto_2s = MakeOption("optAuto_2s", "auto 2,0 s", Frame21, pulse);
    opt_08s = MakeOption("opt_08s", "0,8 s", Frame21, pulse);
    opt_2s = MakeOption("opt_2s", "2,0 s", Frame21, pulse);
    opt_8s = MakeOption("opt_8s", "8,0 s", Frame21, pulse);

    Frame22 = MakeFrame("Frame22", "Rastel - Modus", nullptr);
    auto* generator = new OptionGroup(this);
    optGENmode = MakeOption("optGENmode", "GEN", Frame22, generator);
    optDCmode = MakeOption("optDCmode", "DC", Frame22, generator);

    const auto button = [this](const char* name, const char* caption, const char* tooltip) {
        auto* b = Named(new QPushButton(Utf8(caption), this), Utf8(name));
        if (tooltip) b->setToolTip(Utf8(tooltip));
        return b;
    };
    cmdReadPara = button("cmdReadPara", "Parameter auslesen", "Alle Geräteparameter auslesen");
    cmdWritePara = button("cmdWritePara", "Parameter setzen", "Geräteparameter neu setzen");
    cmd_Para_File_open = button("cmd_Para_File_open", "Parameter-Datei einlesen", nullptr);
    cmd_Para_File_Save = button("cmd_Para_File_Save", "Parameter in Datei speichern", nullptr);
    cmdClose = button("cmdClose", "Schließen", nullptr);
    connect(cmdReadPara, &QPushButton::clicked, this, [this] { cmdReadPara_Click(); });
    connect(cmdWritePara, &QPushButton::clicked, this, [this] { cmdWritePara_Click(); });
    connect(cmd_Para_File_open, &QPushButton::clicked, this, [this] { cmd_Para_File_open_Click(); });
    connect(cmd_Para_File_Save, &QPushButton::clicked, this, [this] { cmd_Para_File_Save_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

void frmMbParameter::BuildLayout() {
    const auto column = [](QGridLayout* grid, int row, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        grid->addWidget(a, row, 0);
        if (b) grid->addWidget(b, row, 1);
        if (c) grid->addWidget(c, row, 2);
    };
    const auto vertical = [](QGroupBox* frame, std::initializer_list<QWidget*> widgets) {
        auto* layout = new QVBoxLayout(frame);
        for (QWidget* w : widgets) layout->addWidget(w);
    };

    vertical(Frame1, {optR1no, optR1nc});
    vertical(Frame2, {optR2no, optR2nc});
    auto* r = new QGridLayout(Frame3);
    column(r, 0, lblRWarnung, txtRWarnung, chkRWarnung);
    column(r, 1, lblRAlarm, txtRAlarm, chkRAlarm);
    auto* z = new QGridLayout(Frame4);
    column(z, 0, lblZWarnung, txtZWarnung);
    column(z, 1, lblZAlarm, txtZAlarm);
    auto* u = new QGridLayout(Frame5);
    column(u, 0, chkUnterspg, txtUnterSpg);
    column(u, 1, chkUeberSpg, txtUeberSpg);
    vertical(Frame6, {chkMemory});
    auto* a = new QGridLayout(Frame7);
    column(a, 0, lblAdresse, txtAdresse);
    vertical(Frame8, {optBaud0, optBaud1200, optBaud2400, optBaud4800, optBaud9600, optBaud19200, optBaud38400,
                      optBaud57600, optBaud115200});
    vertical(Frame9, {optNo, optOdd, optEven});
    // The two K1/K2 boxes stand in the place of the common response delay, captioned above,
    // on a line of their own so that no box covers another where all three show. The label
    // spans both lines and so stands beside whichever shows.
    auto* d = new QGridLayout(Frame10);
    d->addWidget(lblTein, 0, 0);
    d->addWidget(txtTein, 0, 1, 1, 2);
    d->addWidget(Label1, 1, 1);
    d->addWidget(Label2, 1, 2);
    d->addWidget(lblTan, 2, 0, 2, 1);
    d->addWidget(txtTan, 2, 1, 1, 2);
    d->addWidget(txtTan1, 3, 1);
    d->addWidget(txtTan2, 3, 2);
    d->addWidget(lblTab, 4, 0);
    d->addWidget(txtTab, 4, 1, 1, 2);
    vertical(Frame11, {chkZe});
    auto* f = new QGridLayout(Frame12);
    column(f, 0, opt50Hz_1uF, opt20uF, opt40uF);
    column(f, 1, opt60Hz_10uF, opt30uF, opt50uF);
    vertical(Frame13, {chkAnkop});
    vertical(Frame14, {chkCalTest});
    vertical(Frame15, {chkStopMod});
    for (int relay = 1; relay <= 2; ++relay) {
        auto* layout = new QVBoxLayout(relay == 1 ? Frame16 : Frame17);
        for (QCheckBox* box : relay == 1 ? chkR1_Bit : chkR2_Bit) layout->addWidget(box);
    }
    auto* s = new QHBoxLayout(Frame18);
    s->addWidget(optSelfTestOff);
    s->addWidget(optSelfTest1h);
    s->addWidget(optSelfTest24h);
    auto* b = new QGridLayout(Frame19);
    column(b, 0, lblBattH, txtBattH);
    column(b, 1, lblBattL, txtBattL);
    auto* c = new QGridLayout(Frame20);
    column(c, 0, lblCrossH, txtCrossH);
    column(c, 1, lblCrossL, txtCrossL);
    vertical(Frame21, {optAuto_08s, optAuto_2s, opt_08s, opt_2s, opt_8s});
    auto* g = new QHBoxLayout(Frame22);
    g->addWidget(optGENmode);
    g->addWidget(optDCmode);

    // Three columns of frames on grey panels (frames side by side where they are small), the
    // buttons on a fourth panel below them between two thin rules.
    for (int i = 0; i < 7; ++i) {
        Shape[i] = Named(new QFrame(this), QStringLiteral("Shape%1").arg(i + 1));
        Shape[i]->setAutoFillBackground(true);
        QPalette palette = Shape[i]->palette();
        palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        Shape[i]->setPalette(palette);
    }
    using Row = std::initializer_list<QGroupBox*>;
    const auto panel = [](QFrame* shape, std::initializer_list<Row> rows) {
        auto* layout = new QVBoxLayout(shape);
        for (const Row& row : rows) {
            auto* line = new QHBoxLayout;
            for (QGroupBox* frame : row) line->addWidget(frame, 0, Qt::AlignTop);
            layout->addLayout(line);
        }
        layout->addStretch();
    };
    panel(Shape[0], {{Frame3}, {Frame4}, {Frame5}, {Frame19}, {Frame20}, {Frame10}});
    panel(Shape[1], {{Frame1, Frame2}, {Frame6, Frame11}, {Frame13, Frame14}, {Frame15}, {Frame12, Frame18}, {Frame7},
                     {Frame9, Frame22}});
    panel(Shape[2], {{Frame16, Frame17}, {Frame8, Frame21}});
    auto* buttons = new QHBoxLayout(Shape[3]);
    buttons->addWidget(cmdReadPara);
    buttons->addWidget(cmdWritePara);
    buttons->addStretch();
    buttons->addWidget(cmd_Para_File_open);
    buttons->addWidget(cmd_Para_File_Save);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    for (QFrame* rule : {Shape[4], Shape[5]}) rule->setFixedHeight(3);
    Shape[6]->setFixedWidth(3);  // between the first column and the others

    auto* columns = new QHBoxLayout;
    columns->addWidget(Shape[0]);
    columns->addWidget(Shape[6]);
    columns->addWidget(Shape[1]);
    columns->addWidget(Shape[2]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(Shape[4]);
    layout->addWidget(Shape[3]);
    layout->addWidget(Shape[5]);
}

// ---- controls by name ---------------------------------------------------------------------

QWidget* frmMbParameter::Control(const QString& name) const { return controls_.value(name); }
QLineEdit* frmMbParameter::TextBox(const QString& name) const { return qobject_cast<QLineEdit*>(Control(name)); }
QCheckBox* frmMbParameter::CheckBox(const QString& name) const { return qobject_cast<QCheckBox*>(Control(name)); }
QRadioButton* frmMbParameter::Option(const QString& name) const {
    return qobject_cast<QRadioButton*>(Control(name));
}
OptionGroup* frmMbParameter::GroupOf(const QRadioButton* option) const {
    return option ? static_cast<OptionGroup*>(option->group()) : nullptr;
}
QCheckBox* frmMbParameter::AlarmBit(int relay, int bit) const {
    if (bit < 1 || bit > AlarmBitCount) return nullptr;
    if (relay == 1) return chkR1_Bit[bit - 1];
    if (relay == 2) return chkR2_Bit[bit - 1];
    return nullptr;
}

namespace {

// The state numbers of ParameterControls (0 not ticked, 1 ticked, 2 dimmed) and Qt's states,
// whose numbers differ.
constexpr Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};

}  // namespace

QString frmMbParameter::Text(const QString& control) const {
    const QLineEdit* box = TextBox(control);
    return box ? box->text() : QString();
}

void frmMbParameter::SetText(const QString& control, const QString& text) {
    QLineEdit* box = TextBox(control);
    if (!box) return;
    box->setText(text);
    ClearNotReadMark(control);
}

int frmMbParameter::CheckState(const QString& control) const {
    const QCheckBox* box = CheckBox(control);
    if (!box) return 0;
    for (int state = 0; state < 3; ++state)
        if (box->checkState() == kStates[state]) return state;
    return 0;
}

void frmMbParameter::SetCheckState(const QString& control, int state) {
    QCheckBox* box = CheckBox(control);
    if (!box || state < 0 || state > 2) return;
    // The dimmed state turns the box into a three-state box. A change runs the click reaction.
    box->setCheckState(kStates[state]);
    ClearNotReadMark(control);
}

void frmMbParameter::ShowCheckNotRead(const QString& control) {
    QCheckBox* box = CheckBox(control);
    if (!box || box->checkState() == Qt::PartiallyChecked) return;
    box->setCheckState(Qt::PartiallyChecked);
    // Once set again, the box is a plain two-state box.
    connect(box, &QCheckBox::stateChanged, box, [box] { box->setTristate(false); }, Qt::SingleShotConnection);
}

bool frmMbParameter::OptionSelected(const QString& control) const {
    const QRadioButton* option = Option(control);
    return option && option->isChecked();
}

void frmMbParameter::SetOptionSelected(const QString& control, bool selected) {
    QRadioButton* option = Option(control);
    OptionGroup* group = GroupOf(option);
    if (!group) return;
    if (selected)
        group->Select(option);
    else if (option->isChecked())
        group->Clear();  // the others are clear already
    ClearNotReadMark(control);
}

void frmMbParameter::ClearOptions(const QString& option) {
    if (OptionGroup* group = GroupOf(Option(option))) group->Clear();
}

void frmMbParameter::SetEnabled(const QString& control, bool enabled) {
    if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
}

void frmMbParameter::SetVisible(const QString& control, bool visible) {
    if (QWidget* widget = Control(control)) widget->setVisible(visible);
}

bool frmMbParameter::IsHidden(const QString& control) const {
    const QWidget* widget = Control(control);
    return !widget || widget->isHidden();
}

void frmMbParameter::SetCaption(const QString& control, const QString& caption) {
    QWidget* widget = Control(control);
    if (auto* frame = qobject_cast<QGroupBox*>(widget))
        frame->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
}

void frmMbParameter::ClearNotReadMark(const QString& controlName) {
    if (!notRead_.isEmpty()) LiftNotReadMark(*this, controlName, ctx_.state.DeviceTypeCode);
}

// ---- runs -----------------------------------------------------------------------------------

bool frmMbParameter::PumpEvents() {
    DoEvents();
    return !stopRequested_;
}

bool frmMbParameter::MayCloseNow() {
    if (RunActive() && !closing_) {
        // Held back until the run has stopped (see RunActive).
        stopRequested_ = true;
        closeAfterRun_ = true;
        return false;
    }
    return true;
}

template <typename Run>
void frmMbParameter::GuardedRun(Run run) {
    ++runDepth_;
    run();
    --runDepth_;
}

template <typename Run>
void frmMbParameter::ButtonRun(Run run) {
    cmdReadPara->setEnabled(false);
    cmdWritePara->setEnabled(false);
    ctx_.link.terminal.Refresh();
    GuardedRun(run);
    cmdReadPara->setEnabled(true);
    cmdWritePara->setEnabled(true);
    if (closeAfterRun_ && !RunActive()) {
        closeAfterRun_ = false;
        stopRequested_ = false;
        CloseForm();
    }
}

void frmMbParameter::CloseForProtocolSwitch() {
    closing_ = true;
    CloseForm();
}

// ---- handlers -------------------------------------------------------------------------------

void frmMbParameter::Form_Load() {
    // The log is only repainted: the traffic of earlier runs stays readable.
    ctx_.link.terminal.Refresh();
    const int code = ctx_.state.DeviceTypeCode;
    if (!ctx_.state.IsQvx()) {
        ApplyRelayBitCaptions(code);
        ApplyResponseDelayBoxes(code);
        for (QWidget* w : std::initializer_list<QWidget*>{Frame14, chkCalTest, Frame8, optBaud0, Frame9, optNo,
                                                          optEven, optOdd, cmd_Para_File_open, cmd_Para_File_Save})
            w->setEnabled(true);
        GuardedRun([this] { MbReadParameters(*this, ctx_); });
    } else {
        // The QVX protocol has no alarm assignment, parity or start-with-CAL-and-TEST setting.
        Frame16->setEnabled(false);
        for (QCheckBox* box : chkR1_Bit) box->setEnabled(false);
        Frame17->setEnabled(false);
        for (QCheckBox* box : chkR2_Bit) box->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{Frame14, chkCalTest, Frame9, optNo, optEven, optOdd})
            w->setEnabled(false);
        GuardedRun([this] { QvxReadParameters(*this, ctx_); });
    }
    ApplyRangeCaptions(ctx_.state.DeviceTypeCode);
    ctx_.main.LockMainWindow();
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        stopRequested_ = false;
        CloseForm();
    }
}

void frmMbParameter::ApplyRelayBitCaptions(int typeCode) {
    const RelayBitCaptions* captions = RelayBitCaptionsFor(typeCode);
    if (!captions) return;
    Frame16->setEnabled(true);
    Frame17->setEnabled(true);
    for (int bit = 1; bit <= AlarmBitCount; ++bit) {
        for (int relay = 1; relay <= 2; ++relay) {
            const QString caption = Utf8(relay == 1 ? captions->k1[bit - 1] : captions->k2[bit - 1]);
            QCheckBox* box = AlarmBit(relay, bit);
            box->setText(caption);
            box->setEnabled(caption != QLatin1StringView(UnusedAlarmBitCaption));
        }
    }
}

void frmMbParameter::ApplyResponseDelayBoxes(int typeCode) {
    const DelayBoxes boxes = DeviceTypeOf(typeCode).delayBoxes;
    if (boxes == DelayBoxes::Untouched) return;
    const bool split = boxes == DelayBoxes::Split;
    txtTan1->setVisible(split);
    txtTan2->setVisible(split);
    txtTan->setVisible(!split);
}

void frmMbParameter::ApplyRangeCaptions(int typeCode) {
    const RangeCaptions& captions = RangeCaptionsFor(typeCode);
    lblRWarnung->setText(Utf8(captions.lblRWarnung));
    lblRAlarm->setText(Utf8(captions.lblRAlarm));
    chkUnterspg->setText(Utf8(captions.chkUnterspg));
    chkUeberSpg->setText(Utf8(captions.chkUeberSpg));
    if (captions.lblZWarnung) lblZWarnung->setText(Utf8(captions.lblZWarnung));
    if (captions.lblZAlarm) lblZAlarm->setText(Utf8(captions.lblZAlarm));
}

void frmMbParameter::cmdReadPara_Click() {
    ButtonRun([this] {
        if (ctx_.state.IsQvx())
            QvxReadParameters(*this, ctx_);
        else
            MbReadParameters(*this, ctx_);
    });
}

void frmMbParameter::cmdWritePara_Click() {
    ButtonRun([this] {
        if (ctx_.state.IsQvx())
            QvxWriteParameters(*this, ctx_);
        else
            MbWriteParameters(*this, ctx_);
    });
}

// The parameter-file buttons. Not while a read is under way: a file saved then would mix
// fresh and stale values, and a load would be overwritten by the rest of the read.
void frmMbParameter::cmd_Para_File_open_Click() {
    if (RunActive()) return;
    LoadParameterFile(ctx_.state, *this, ParameterFileKeysFor(DeviceTypeOf(ctx_.state.DeviceTypeCode)),
                      Chooser(CommonDialog1, &CommonDialog::ShowOpen));
}

void frmMbParameter::cmd_Para_File_Save_Click() {
    if (RunActive()) return;
    SaveParameterFile(ctx_.state, *this, ParameterFileKeysFor(DeviceTypeOf(ctx_.state.DeviceTypeCode)),
                      Chooser(CommonDialog1, &CommonDialog::ShowSave));
}

void frmMbParameter::chkZe_Click() {
    const bool on = chkZe->checkState() != Qt::Unchecked;
    Frame12->setEnabled(on);
    chkRWarnung->setVisible(on);
    chkRAlarm->setVisible(on);
    Frame4->setEnabled(on);
}

void frmMbParameter::cmdClose_Click() {
    ctx_.main.UnlockMainWindow();
    CloseForm();
}

void frmMbParameter::Form_Unload() { ctx_.main.UnlockMainWindow(); }

}  // namespace varnex
