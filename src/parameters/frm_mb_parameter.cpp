/*
 * The window that shows, edits, reads and writes the parameters of a device over Modbus or QVX,
 * and loads or saves them as a file. The controls are built from the frame table and the parameter
 * catalogue and registered by name; the read, write and file routines reach them through the
 * accessors by name. Reads and writes run under GuardedRun and let events through with PumpEvents,
 * so the user can ask to close in the middle of one. MayCloseNow then only records the wish, and
 * ButtonRun or Form_Load closes the window once the run is over.
 */
#include "parameters/frm_mb_parameter.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/main_window_access.h"
#include "forms/column_flow_layout.h"
#include "forms/plain_label.h"
#include "forms/window_fit.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "link/terminal_log.h"
#include "parameters/mb_parameters.h"
#include "parameters/qvx_parameters.h"
#include "paramfile/parameter_file.h"
#include "platform/events.h"
#include "platform/file_dialog.h"

namespace varnex {

// FileName goes in as the preset and is overwritten with the dialog's answer, so title, preset and
// filter have to be set before each call.
void CommonDialog::ShowOpen() { FileName = FileDialogOpen(DialogTitle, FileName, Filter); }
void CommonDialog::ShowSave() { FileName = FileDialogSave(DialogTitle, FileName, Filter); }

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The window's file dialog as the parameter files ask for a file.
FileChooser Chooser(CommonDialog& dialog, void (CommonDialog::*show)()) {
    // The chooser keeps a reference to the dialog, so the dialog must outlive it; the callers pass
    // the form's own member. The member pointer decides between opening and saving.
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
    // The order matters: BuildLayout looks the frames up by name and places the buttons that
    // BuildControls creates.
    BuildControls();
    BuildLayout();
}

// Registers the widget under its name, the key for every later access. Names must be unique across
// frames, controls and buttons, since a second insert under the same name would replace the first.
template <typename T>
T* frmMbParameter::Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    controls_.insert(name, widget);
    return widget;
}

namespace {

// How a frame arranges its controls: one below the other, side by side, or in a grid.
enum class Arrange { Column, Row, Grid };

// A control of a frame (in the order the window builds them, which is the keyboard's order),
// and for a grid its cell.
struct Cell {
    const char* control;
    // Row, column and spans are used only by Arrange::Grid; columns and rows place their cells in
    // list order.
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// A frame of the window: its caption, its tooltip and what stands in it. The options of a
// frame form one exclusive group.
struct FrameLayout {
    const char* name;
    const char* caption;
    // Null for a frame without a tooltip.
    const char* tooltip;
    Arrange arrange;
    std::vector<Cell> cells;
};

// Takes one cell per bit from the relay's alarm word in the catalogue. The cells keep the
// catalogue's name pointers, not copies of the text. Relay 1 means K1, any other number K2.
std::vector<Cell> AlarmBitCells(int relay) {
    std::vector<Cell> cells;
    for (const ParamControl& control : Parameter(relay == 1 ? ParamId::AlarmK1 : ParamId::AlarmK2).controls)
        cells.push_back({control.name});
    return cells;
}

const std::vector<FrameLayout>& Frames() {
    using A = Arrange;
    // Built once, at the first call, and not at program start, so AlarmBitCells does not depend on
    // the order in which static data is initialised.
    static const std::vector<FrameLayout> frames = {
        {"Frame1", "Relais 1", "Arbeitsweise von Relais K1 einstellen", A::Column, {{"optR1no"}, {"optR1nc"}}},
        {"Frame2", "Relais 2", "Arbeitsweise von Relais K2 einstellen", A::Column, {{"optR2no"}, {"optR2nc"}}},
        // The two activation boxes sit beside the text boxes, uncaptioned.
        {"Frame3", "Ansprechwert R-Iso", "Aktivieren und festlegen der Ansprechwerte für Isolationsmessung ", A::Grid,
         {{"lblRWarnung", 0, 0}, {"txtRWarnung", 0, 1}, {"chkRWarnung", 0, 2},
          {"lblRAlarm", 1, 0}, {"txtRAlarm", 1, 1}, {"chkRAlarm", 1, 2}}},
        {"Frame4", "Ansprechwert Impedanz", "Festlegen der Ansprechwerte für Impedanz - Messung", A::Grid,
         {{"lblZWarnung", 0, 0}, {"txtZWarnung", 0, 1}, {"lblZAlarm", 1, 0}, {"txtZAlarm", 1, 1}}},
        {"Frame5", "Ansprechwert Unter-/Überspannung",
         "Aktivieren und festlegen der Ansprechwerte für Über-bzw. Unterspannung", A::Grid,
         {{"chkUnterspg", 0, 0}, {"txtUnterSpg", 0, 1}, {"chkUeberSpg", 1, 0}, {"txtUeberSpg", 1, 1}}},
        {"Frame6", "Fehlerspeicher", "Fehlerspeicher aktivieren", A::Column, {{"chkMemory"}}},
        {"Frame7", "Geräte-Busadresse", "Busadresse des Gerätes einstellen", A::Grid,
         {{"lblAdresse", 0, 0}, {"txtAdresse", 0, 1}}},
        {"Frame8", "Baudrate", "Baudrate des Gerätes einstellen. Für QVX-Bus ist eine Baudrate von 9600 festgelegt.",
         A::Column,
         {{"optBaud0"}, {"optBaud1200"}, {"optBaud2400"}, {"optBaud4800"}, {"optBaud9600"}, {"optBaud19200"},
          {"optBaud38400"}, {"optBaud57600"}, {"optBaud115200"}}},
        {"Frame9", "Parität", "Parität für MODBUS RTU einstellen", A::Column, {{"optNo"}, {"optOdd"}, {"optEven"}}},
        // The two K1/K2 boxes stand in the place of the common response delay, captioned above,
        // on a line of their own so that no box covers another where all three show. The label
        // spans both lines and so stands beside whichever shows.
        {"Frame10", "Einschalt/Ansprech/Abfallverzögerung",
         "Zeiten für Einschalt-, Ansprech- und Abfallverzögerung eingeben", A::Grid,
         {{"lblTein", 0, 0}, {"txtTein", 0, 1, 1, 2}, {"lblTan", 2, 0, 2, 1}, {"txtTan", 2, 1, 1, 2},
          {"Label1", 1, 1}, {"txtTan1", 3, 1}, {"Label2", 1, 2}, {"txtTan2", 3, 2},
          {"lblTab", 4, 0}, {"txtTab", 4, 1, 1, 2}}},
        {"Frame11", "Impedanzmessung", "Impedanz-Messung aktivieren", A::Column, {{"chkZe"}}},
        {"Frame12", "Netzfrequenz für Z-Messung", "Netzfrequenz für Impedanz - Messung auswählen", A::Grid,
         {{"opt50Hz_1uF", 0, 0}, {"opt60Hz_10uF", 1, 0}, {"opt20uF", 0, 1}, {"opt30uF", 1, 1},
          {"opt40uF", 0, 2}, {"opt50uF", 1, 2}}},
        {"Frame13", "Netzanschluss Überwachung", "Netzanschlussüberwachung aktivieren", A::Column, {{"chkAnkop"}}},
        {"Frame14", "Start mit CAL + TEST", "Gerätestart mit Netzanpassung und Selbsttest aktivieren", A::Column,
         {{"chkCalTest"}}},
        {"Frame15", "Stop-Modus über Bus", "Gerät über BUS-Befehl anhalten", A::Column, {{"chkStopMod"}}},
        {"Frame16", "Alarmzuordnung Relais 1", "Alarmzuordnung von Relais K1 festlegen", A::Column, AlarmBitCells(1)},
        {"Frame17", "Alarmzuordnung Relais 2", "Alarmzuordnung von Relais K2 festlegen", A::Column, AlarmBitCells(2)},
        {"Frame18", "Selbsttest Intervall", "Einstellung Selbsttest Intervall", A::Row,
         {{"optSelfTestOff"}, {"optSelfTest1h"}, {"optSelfTest24h"}}},
        {"Frame19", "Batteriesollwert", "Grenzwerte für die Batteriespannung eingeben", A::Grid,
         {{"lblBattH", 0, 0}, {"txtBattH", 0, 1}, {"lblBattL", 1, 0}, {"txtBattL", 1, 1}}},
        {"Frame20", "Crossfault", "Grenzwerte für die CrossFault-Erkennung eingeben", A::Grid,
         {{"lblCrossH", 0, 0}, {"txtCrossH", 0, 1}, {"lblCrossL", 1, 0}, {"txtCrossL", 1, 1}}},
        {"Frame21", "Messpuls Periodendauer", nullptr, A::Column,
         {{"optAuto_08s"}, {"optAuto_2s"}, {"opt_08s"}, {"opt_2s"}, {"opt_8s"}}},
        {"Frame22", "Rastel - Modus", nullptr, A::Row, {{"optGENmode"}, {"optDCmode"}}},
    };
    return frames;
}

// The rows of frames (frames side by side where they are small) in their reading order, in
// three groups: response values and delays; relay modes, switches and the bus; alarm
// assignment, baud rate and measuring pulse. Where the window is wide enough, each group
// stands in a column of its own.
using PanelRow = std::vector<const char*>;
// Each of the 22 frames of Frames() stands here exactly once. A frame added there needs a place
// here too, or no layout would position it.
const std::vector<PanelRow> Panels[3] = {
    {{"Frame3"}, {"Frame4"}, {"Frame5"}, {"Frame19"}, {"Frame20"}, {"Frame10"}},
    {{"Frame1", "Frame2"}, {"Frame6", "Frame11"}, {"Frame13", "Frame14"}, {"Frame15"}, {"Frame12", "Frame18"},
     {"Frame7"}, {"Frame9", "Frame22"}},
    {{"Frame16", "Frame17"}, {"Frame8", "Frame21"}},
};

}  // namespace

// The catalogue decides the widget: a label for a label name, otherwise a text box, check box or
// radio button by the kind of the parameter. The group is the caller's pointer for the current
// frame; the first radio button creates the group and the following ones join it.
QWidget* frmMbParameter::MakeControl(const QString& name, QGroupBox* frame, OptionGroup*& group) {
    if (const DeviceParameter* row = ParameterOfLabel(name))
        return Named(NewPlainLabel(frame, name, Utf8(row->label.caption)), name);
    const DeviceParameter* row = ParameterOfControl(name);
    const ParamControl* control = CatalogueControl(name);
    // Each cell name in Frames() must be known to the catalogue, either as a label, handled above,
    // or as a control.
    Q_ASSERT(row && control);
    switch (row->kind) {
    case ParamKind::Limit: {
        auto* box = Named(new QLineEdit(frame), name);
        // Wide enough for the longest text a failed read leaves in it.
        const QFontMetrics metrics = box->fontMetrics();
        box->setMinimumWidth(qMax(metrics.horizontalAdvance(QString::fromLatin1(MbResultCrcTimeout)),
                                  metrics.horizontalAdvance(QString::fromLatin1(QvxTimeoutError))) +
                             16);
        return box;
    }
    case ParamKind::Switch:
    case ParamKind::AlarmWord: {
        auto* box = Named(new QCheckBox(Utf8(control->caption), frame), name);
        if (control->tooltip) box->setToolTip(Utf8(control->tooltip));
        if (control->accessibleName) box->setAccessibleName(Utf8(control->accessibleName));
        // Any change of state lifts a not-read mark: the box now shows a value someone chose.
        connect(box, &QCheckBox::stateChanged, this, [this, name] { ClearNotReadMark(name); });
        // Connected after the not-read handler and therefore run after it. The signal also comes
        // when a read or a file load changes the box, so the dependent controls follow without a
        // click. It does not come when the state stays the same.
        if (row->id == ParamId::ZMode) connect(box, &QCheckBox::stateChanged, this, [this] { chkZe_Click(); });
        return box;
    }
    case ParamKind::Choice: {
        auto* option = Named(new QRadioButton(Utf8(control->caption), frame), name);
        if (!group) group = new OptionGroup(this);
        group->addButton(option);
        // An option chosen lifts its group's not-read mark, as a box set does.
        connect(option, &QRadioButton::toggled, this, [this, name](bool on) {
            // The signal also comes from the option that goes off. Ignoring that keeps clearing a
            // group from lifting the mark.
            if (on) ClearNotReadMark(name);
        });
        return option;
    }
    }
    return nullptr;
}

void frmMbParameter::BuildControls() {
    for (const FrameLayout& spec : Frames()) {
        auto* frame = Named(new QGroupBox(Utf8(spec.caption), this), Utf8(spec.name));
        if (spec.tooltip) frame->setToolTip(Utf8(spec.tooltip));
        // Starts empty for each frame, so options exclude each other only within their own frame.
        OptionGroup* group = nullptr;
        // Exactly one of line and grid is set, according to the arrangement; the loop below relies
        // on this when it falls back to line.
        QBoxLayout* line = spec.arrange == Arrange::Column ? static_cast<QBoxLayout*>(new QVBoxLayout(frame))
                           : spec.arrange == Arrange::Row  ? new QHBoxLayout(frame)
                                                           : nullptr;
        QGridLayout* grid = spec.arrange == Arrange::Grid ? new QGridLayout(frame) : nullptr;
        for (const Cell& cell : spec.cells) {
            QWidget* control = MakeControl(QString::fromLatin1(cell.control), frame, group);
            if (grid)
                grid->addWidget(control, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
            else
                line->addWidget(control);
        }
    }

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

// Needs all frames and buttons to exist already.
void frmMbParameter::BuildLayout() {
    // The frames in up to three columns on grey panels, rearranged to the window's width and
    // scrolled up and down where the window is too low for them; the buttons below, always in
    // sight, on a panel between two thin rules (a third above the frames).
    auto* frames = new QWidget;
    // The index is one less than the number in the name. Shape[0] to Shape[2] are the column
    // panels inside the scrolled area, Shape[3] carries the buttons, Shape[4] and Shape[5] are the
    // rules above and below it, and Shape[6] is the rule above the frames.
    for (int i = 0; i < 7; ++i) {
        Shape[i] = Named(new QFrame(i < 3 ? frames : this), QStringLiteral("Shape%1").arg(i + 1));
        // Without this a child widget does not paint its background, and the grey set in the
        // palette would not show.
        Shape[i]->setAutoFillBackground(true);
        QPalette palette = Shape[i]->palette();
        palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        Shape[i]->setPalette(palette);
    }
    auto* flow = new ColumnFlowLayout(frames, 3);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const std::vector<PanelRow>& group : Panels) {
        for (const PanelRow& row : group) {
            auto* line = new QHBoxLayout;
            // Aligned to the top so that the smaller frame of a pair keeps its own height instead
            // of being stretched to that of its neighbour.
            for (const char* frame : row) line->addWidget(Frame(QString::fromLatin1(frame)), 0, Qt::AlignTop);
            flow->AddLayout(line);
        }
    }
    flow->SetColumnPanels({Shape[0], Shape[1], Shape[2]}, style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    auto* scroll = new ContentsScrollArea(this);
    scroll->setObjectName(QStringLiteral("FrameArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(frames);

    auto* buttons = new QHBoxLayout(Shape[3]);
    buttons->addWidget(cmdReadPara);
    buttons->addWidget(cmdWritePara);
    // The two stretches split the row into three blocks: device buttons at the left, file buttons
    // in the middle, closing at the right.
    buttons->addStretch();
    buttons->addWidget(cmd_Para_File_open);
    buttons->addWidget(cmd_Para_File_Save);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    for (QFrame* rule : {Shape[4], Shape[5], Shape[6]}) rule->setFixedHeight(3);

    // Only the frame area scrolls; the rules and the button panel are placed outside it and keep
    // their position.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Shape[6]);
    layout->addWidget(scroll);
    layout->addWidget(Shape[4]);
    layout->addWidget(Shape[3]);
    layout->addWidget(Shape[5]);
}

// ---- controls by name ---------------------------------------------------------------------

QWidget* frmMbParameter::Control(const QString& name) const { return controls_.value(name); }
// The typed accessors give null both for an unknown name and for a control of another kind,
// because qobject_cast accepts null. The setters below rely on this and ignore such names
// silently.
QLineEdit* frmMbParameter::TextBox(const QString& name) const { return qobject_cast<QLineEdit*>(Control(name)); }
QCheckBox* frmMbParameter::CheckBox(const QString& name) const { return qobject_cast<QCheckBox*>(Control(name)); }
QRadioButton* frmMbParameter::Option(const QString& name) const {
    return qobject_cast<QRadioButton*>(Control(name));
}
OptionGroup* frmMbParameter::GroupOf(const QRadioButton* option) const {
    // The static cast holds because MakeControl puts radio buttons into an OptionGroup and nothing
    // else.
    return option ? static_cast<OptionGroup*>(option->group()) : nullptr;
}
QLabel* frmMbParameter::Label(const QString& name) const { return qobject_cast<QLabel*>(Control(name)); }
QGroupBox* frmMbParameter::Frame(const QString& name) const { return qobject_cast<QGroupBox*>(Control(name)); }
// Relay and bit both count from 1. Numbers outside 1..2 and 1..AlarmBitCount give null.
QCheckBox* frmMbParameter::AlarmBit(int relay, int bit) const {
    if (relay < 1 || relay > 2 || bit < 1 || bit > AlarmBitCount) return nullptr;
    return CheckBox(AlarmBitControlName(relay, bit));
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
    // MakeControl connects no change signal for text boxes, so the mark is lifted here directly.
    ClearNotReadMark(control);
}

// Translates back through kStates: a ticked box gives 1, although Qt::Checked has the value 2. An
// unknown name reads as not ticked.
int frmMbParameter::CheckState(const QString& control) const {
    const QCheckBox* box = CheckBox(control);
    if (!box) return 0;
    for (int state = 0; state < 3; ++state)
        if (box->checkState() == kStates[state]) return state;
    return 0;
}

void frmMbParameter::SetCheckState(const QString& control, int state) {
    QCheckBox* box = CheckBox(control);
    // The state is used as an index into kStates, so anything outside 0..2 must stop here.
    if (!box || state < 0 || state > 2) return;
    // The dimmed state turns the box into a three-state box. A change runs the click reaction.
    box->setCheckState(kStates[state]);
    // Needed besides the signal handler: setting the state the box already has emits no signal.
    ClearNotReadMark(control);
}

void frmMbParameter::ShowCheckNotRead(const QString& control) {
    QCheckBox* box = CheckBox(control);
    // A box that is dimmed already is left alone; otherwise each failed read would connect one
    // more handler below.
    if (!box || box->checkState() == Qt::PartiallyChecked) return;
    // Comes before the connection below, so that the dimming itself does not use up the single
    // shot. It does emit the change signal, which runs ClearNotReadMark and, for chkZe, the click
    // reaction.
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
    // Deselecting goes through the group, because a checked button of an exclusive group cannot
    // simply be unchecked. Deselecting an option that is not chosen leaves the others as they are.
    if (selected)
        group->Select(option);
    else if (option->isChecked())
        group->Clear();  // the others are clear already
    // Lifts the mark also when an option was deselected, a case the toggled handler skips.
    ClearNotReadMark(control);
}

// Any option of the group serves as its handle. Unlike SetOptionSelected, this leaves the not-read
// mark untouched.
void frmMbParameter::ClearOptions(const QString& option) {
    if (OptionGroup* group = GroupOf(Option(option))) group->Clear();
}

void frmMbParameter::SetEnabled(const QString& control, bool enabled) {
    if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
}

void frmMbParameter::SetVisible(const QString& control, bool visible) {
    if (QWidget* widget = Control(control)) widget->setVisible(visible);
}

bool frmMbParameter::IsEnabled(const QString& control) const {
    const QWidget* widget = Control(control);
    // Tests whether the control itself was disabled, not whether it can be used at the moment. If
    // only Frame12 is disabled, its option opt50Hz_1uF still counts as enabled.
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled);
}

bool frmMbParameter::IsHidden(const QString& control) const {
    const QWidget* widget = Control(control);
    // Tells whether the control itself is hidden, which stays false while merely the window is not
    // on screen yet. An unknown name counts as hidden.
    return !widget || widget->isHidden();
}

// Handles frames, buttons of all kinds including check boxes and options, and labels. A text box
// is left unchanged.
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
    // Without marks there is nothing to lift, which spares the lookup for the many changes a read
    // or file load makes.
    if (!notRead_.isEmpty()) LiftNotReadMark(*this, controlName, ctx_.state.DeviceTypeCode);
}

// ---- runs -----------------------------------------------------------------------------------

bool frmMbParameter::PumpEvents() {
    // Clicks and close requests are handled inside this call, so the stop flag is tested only
    // afterwards. False tells the running sequence to stop.
    DoEvents();
    return !stopRequested_;
}

bool frmMbParameter::MayCloseNow() {
    // A close for a protocol switch is let through even during a run, because closing_ is set by
    // then.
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
    // A counter, not a flag, because a run can start while another one is letting events through.
    // The outer run still counts as active when the inner one ends.
    ++runDepth_;
    run();
    --runDepth_;
}

void frmMbParameter::ButtonRun(Sequence qvx, Sequence modbus) {
    // The run lets events through, so without this a second click could start another read or
    // write in the middle of it.
    cmdReadPara->setEnabled(false);
    cmdWritePara->setEnabled(false);
    ctx_.link.terminal.Refresh();
    // The protocol is taken from the state at the moment of the click.
    GuardedRun([&] { (ctx_.state.IsQvx() ? qvx : modbus)(*this, ctx_); });
    cmdReadPara->setEnabled(true);
    cmdWritePara->setEnabled(true);
    // With nested runs only the outermost one closes the window: an inner run ends while RunActive
    // still holds and leaves the flag for the outer one. The flags are reset before the close, and
    // nothing here touches the form after it.
    if (closeAfterRun_ && !RunActive()) {
        closeAfterRun_ = false;
        stopRequested_ = false;
        CloseForm();
    }
}

void frmMbParameter::CloseForProtocolSwitch() {
    // Must be set before the close, or MayCloseNow would hold the window back during a run.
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
        // The qualification is needed because the member function SetEnabled hides the free
        // function of the same name that takes a list.
        varnex::SetEnabled(*this,
                           {"Frame14", "chkCalTest", "Frame8", "optBaud0", "Frame9", "optNo", "optEven", "optOdd",
                            "cmd_Para_File_open", "cmd_Para_File_Save"},
                           true);
        GuardedRun([this] { MbReadParameters(*this, ctx_); });
    } else {
        // The QVX protocol has no alarm assignment, parity or start-with-CAL-and-TEST setting.
        for (int relay = 1; relay <= 2; ++relay) {
            // 15 + relay gives Frame16 for K1 and Frame17 for K2.
            SetEnabled(QStringLiteral("Frame%1").arg(15 + relay), false);
            // The boxes are disabled one by one besides their frame, because IsEnabled looks only
            // at a control's own setting. The list below names frames and controls for the same
            // reason.
            for (int bit = 1; bit <= AlarmBitCount; ++bit) AlarmBit(relay, bit)->setEnabled(false);
        }
        varnex::SetEnabled(*this, {"Frame14", "chkCalTest", "Frame9", "optNo", "optEven", "optOdd"}, false);
        GuardedRun([this] { QvxReadParameters(*this, ctx_); });
    }
    // Asks the state again instead of using the code fetched above, so a type code changed during
    // the read is taken into account.
    ApplyRangeCaptions(ctx_.state.DeviceTypeCode);
    ctx_.main.LockMainWindow();
    // A close asked for during the first read is carried out here, since that run does not go
    // through ButtonRun. The main window is locked before this, so the unlocking on unload has its
    // counterpart.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        stopRequested_ = false;
        CloseForm();
    }
}

void frmMbParameter::ApplyRelayBitCaptions(int typeCode) {
    const RelayBitCaptions* captions = RelayBitCaptionsFor(typeCode);
    // Without captions for the type, the boxes keep their present texts and states.
    if (!captions) return;
    SetEnabled(QStringLiteral("Frame16"), true);
    SetEnabled(QStringLiteral("Frame17"), true);
    for (int bit = 1; bit <= AlarmBitCount; ++bit) {
        for (int relay = 1; relay <= 2; ++relay) {
            // Bit 1 is element 0 of the caption arrays.
            const QString caption = Utf8(relay == 1 ? captions->k1[bit - 1] : captions->k2[bit - 1]);
            QCheckBox* box = AlarmBit(relay, bit);
            box->setText(caption);
            // A bit the device does not use keeps its place and shows the placeholder caption, but
            // cannot be changed.
            box->setEnabled(caption != QLatin1StringView(UnusedAlarmBitCaption));
        }
    }
}

void frmMbParameter::ApplyRangeCaptions(int typeCode) {
    const RangeCaptions captions = RangeCaptionsFor(typeCode);
    SetCaption(QStringLiteral("lblRWarnung"), Utf8(captions.lblRWarnung));
    SetCaption(QStringLiteral("lblRAlarm"), Utf8(captions.lblRAlarm));
    SetCaption(QStringLiteral("chkUnterspg"), Utf8(captions.chkUnterspg));
    SetCaption(QStringLiteral("chkUeberSpg"), Utf8(captions.chkUeberSpg));
    // Only the two impedance captions may be null, which leaves the present text standing.
    if (captions.lblZWarnung) SetCaption(QStringLiteral("lblZWarnung"), Utf8(captions.lblZWarnung));
    if (captions.lblZAlarm) SetCaption(QStringLiteral("lblZAlarm"), Utf8(captions.lblZAlarm));
}

// QVX comes first, Modbus second. Both parameters have the same type, so the compiler would not
// notice a swap.
void frmMbParameter::cmdReadPara_Click() { ButtonRun(QvxReadParameters, MbReadParameters); }

void frmMbParameter::cmdWritePara_Click() { ButtonRun(QvxWriteParameters, MbWriteParameters); }

// The parameter-file buttons. Not while a read is under way: a file saved then would mix
// fresh and stale values, and a load would be overwritten by the rest of the read.
void frmMbParameter::cmd_Para_File_open_Click() {
    if (RunActive()) return;
    // The device type at the time of the click decides which keys are loaded; saving uses the same
    // set.
    LoadParameterFile(ctx_.state, *this, ParameterFileKeysFor(DeviceTypeOf(ctx_.state.DeviceTypeCode)),
                      Chooser(CommonDialog1, &CommonDialog::ShowOpen));
}

void frmMbParameter::cmd_Para_File_Save_Click() {
    if (RunActive()) return;
    SaveParameterFile(ctx_.state, *this, ParameterFileKeysFor(DeviceTypeOf(ctx_.state.DeviceTypeCode)),
                      Chooser(CommonDialog1, &CommonDialog::ShowSave));
}

void frmMbParameter::chkZe_Click() {
    // The dimmed state counts as on, so a failed read of chkZe leaves the impedance settings
    // within reach.
    const bool on = CheckState(QStringLiteral("chkZe")) != 0;
    SetEnabled(QStringLiteral("Frame12"), on);
    // These two boxes stand in Frame3, which stays enabled in either case, so they are switched
    // separately from Frame4.
    SetVisible(QStringLiteral("chkRWarnung"), on);
    SetVisible(QStringLiteral("chkRAlarm"), on);
    SetEnabled(QStringLiteral("Frame4"), on);
}

void frmMbParameter::cmdClose_Click() {
    ctx_.main.UnlockMainWindow();
    CloseForm();
}

// Covers closings that do not come from the close button, such as a protocol switch. After that
// button the main window is unlocked a second time, so unlocking has to tolerate being repeated.
void frmMbParameter::Form_Unload() { ctx_.main.UnlockMainWindow(); }

}  // namespace varnex
