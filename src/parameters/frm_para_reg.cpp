/*
 * Shows raw device registers in a table and writes a single one, each click being one exchange
 * over the Modbus link. The constructor builds three boxes (read inputs, write inputs, result
 * table) and ties both buttons and Enter in the input boxes to the click handlers. A handler gives
 * RunClick two steps, an input check and an exchange, and RunClick decides whether the second one
 * runs. Inside the exchange the reply goes through ReportFailure first, and just a reply that it
 * lets pass reaches the table or the success message. Dialogs run event loops, so running_ blocks
 * a nested exchange and QPointer guards tell whether the window still exists afterwards.
 */
#include "parameters/frm_para_reg.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/main_window_access.h"
#include "forms/plain_label.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

// Serves both as a box that holds controls and, with HLine or VLine, as a separator line. The
// parent owns the frame, so nothing here deletes it.
QFrame* MakeShape(QWidget* parent, const char* name, QFrame::Shape shape) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

}  // namespace

frmParaReg::frmParaReg(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("Parameter - Register"));

    // Controls of a box are created as its children, not as children of the window, because the
    // layout set on the box arranges them there.
    Shape1 = MakeShape(this, "Shape1", QFrame::Box);
    Label1[0] = NewPlainLabel(Shape1, QStringLiteral("Label1_0"), QStringLiteral("Register Nr.:"));
    txtParaReg = new QLineEdit(Shape1);
    txtParaReg->setObjectName(QStringLiteral("txtParaReg"));
    txtParaReg->setToolTip(QStringLiteral("Güliges Parameterregister eingeben"));
    Label2 = NewPlainLabel(Shape1, QStringLiteral("Label2"), QStringLiteral("Anzahl Register :"));
    cmbRegAnz = new QComboBox(Shape1);
    cmbRegAnz->setObjectName(QStringLiteral("cmbRegAnz"));
    cmbRegAnz->setToolTip(QStringLiteral("Anzahle der zu lesenden Register auswählen"));
    // Has to come before the completer is set and before lineEdit() is used for the Enter
    // connection: a combo box that is not editable has no line edit.
    cmbRegAnz->setEditable(true);
    // Typed counts are taken as typed: no completion, no new list entries.
    cmbRegAnz->setCompleter(nullptr);
    cmbRegAnz->setInsertPolicy(QComboBox::NoInsert);
    cmdRead = new QPushButton(QStringLiteral("Read"), Shape1);
    cmdRead->setObjectName(QStringLiteral("cmdRead"));
    cmdRead->setToolTip(QStringLiteral("Auslesen der Register starten"));

    auto* readRow = new QHBoxLayout(Shape1);
    readRow->addWidget(Label1[0]);
    readRow->addWidget(txtParaReg);
    readRow->addSpacing(12);
    readRow->addWidget(Label2);
    readRow->addWidget(cmbRegAnz);
    readRow->addSpacing(12);
    readRow->addWidget(cmdRead);

    Shape2 = MakeShape(this, "Shape2", QFrame::Box);
    // The text points the user to the register number box at the top, which the write shares with
    // the read.
    Label9 = NewPlainLabel(Shape2, QStringLiteral("Label9"),
                       QStringLiteral("Es kann nur ein Register mit einem INTEGER-Wert beschrieben werden:") +
                           QString(12, QLatin1Char(' ')) + QStringLiteral("==>") +
                           QString(10, QLatin1Char(' ')) + QStringLiteral("\"Register Nr.:\""));
    Label8 = NewPlainLabel(Shape2, QStringLiteral("Label8"), QStringLiteral("Register-Wert"));
    txtRegVal = new QLineEdit(Shape2);
    txtRegVal->setObjectName(QStringLiteral("txtRegVal"));
    txtRegVal->setToolTip(QStringLiteral("Eingabe des zu schreibenden Registerwertes"));
    cmdWrite = new QPushButton(QStringLiteral("Write"), Shape2);
    cmdWrite->setObjectName(QStringLiteral("cmdWrite"));
    cmdWrite->setToolTip(QStringLiteral("Register mit neuem Registerwert beschreiben"));

    auto* writeBox = new QVBoxLayout(Shape2);
    writeBox->addWidget(Label9);
    // Created without a parent because Shape2 already has writeBox as its layout; addLayout below
    // hands over the ownership.
    auto* writeRow = new QHBoxLayout;
    writeRow->addWidget(Label8);
    writeRow->addWidget(txtRegVal);
    writeRow->addSpacing(12);
    writeRow->addWidget(cmdWrite);
    writeRow->addStretch(1);
    writeBox->addLayout(writeRow);

    Shape3 = MakeShape(this, "Shape3", QFrame::Box);
    Label5 = NewPlainLabel(Shape3, QStringLiteral("Label5"), QStringLiteral("Register"));
    Label7 = NewPlainLabel(Shape3, QStringLiteral("Label7"), QStringLiteral("Nr."));
    Label3 = NewPlainLabel(Shape3, QStringLiteral("Label3"), QStringLiteral("Hex"));
    Dezimal = NewPlainLabel(Shape3, QStringLiteral("Dezimal"), QStringLiteral("Dezimal"));
    Label4 = NewPlainLabel(Shape3, QStringLiteral("Label4"), QStringLiteral("ASCII"));
    Shape5 = MakeShape(Shape3, "Shape5", QFrame::HLine);
    Shape6 = MakeShape(Shape3, "Shape6", QFrame::VLine);

    // Grid rows: 0 is the heading, 1 the captions, 2 the horizontal line, and value row i sits at
    // i + 3. The last one is therefore at ParaRegRows + 2, and the vertical line, starting at row
    // 1, needs a span of ParaRegRows + 2 to reach it.
    auto* table = new QGridLayout(Shape3);
    table->setHorizontalSpacing(16);
    table->addWidget(Label5, 0, 0, 1, 5);
    table->addWidget(Label7, 1, 0);
    table->addWidget(Shape6, 1, 1, ParaRegRows + 2, 1);
    table->addWidget(Label3, 1, 2);
    table->addWidget(Dezimal, 1, 3);
    table->addWidget(Label4, 1, 4);
    table->addWidget(Shape5, 2, 0, 1, 5);
    // Wide enough for the longest value of each column, so the table does not jump when filled.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Measured with the same font that the value labels get below; another font would make the
    // minimum widths wrong.
    const QFontMetrics metrics(fixed);
    for (int i = 0; i < ParaRegRows; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // The caption counts table rows from 1 and is fixed here; it does not follow the register
        // number typed.
        Label6[n] = NewPlainLabel(Shape3, IndexedName("Label6", i), QString::number(i + 1));
        lblHexVal[n] = NewPlainLabel(Shape3, IndexedName("lblHexVal", i));
        lblDezVal[n] = NewPlainLabel(Shape3, IndexedName("lblDezVal", i));
        lblChr[n] = NewPlainLabel(Shape3, IndexedName("lblChr", i));
        for (QLabel* value : {lblHexVal[n], lblDezVal[n], lblChr[n]}) value->setFont(fixed);
        lblHexVal[n]->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("FFFF")));
        lblDezVal[n]->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral(" 65535")));
        lblChr[n]->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("WW")));
        table->addWidget(Label6[n], i + 3, 0);
        table->addWidget(lblHexVal[n], i + 3, 2);
        table->addWidget(lblDezVal[n], i + 3, 3);
        table->addWidget(lblChr[n], i + 3, 4);
    }
    // Column 5 holds no widget and takes the spare width, which keeps the used columns together on
    // the left.
    table->setColumnStretch(5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Shape1);
    layout->addWidget(Shape2);
    layout->addWidget(Shape3);

    connect(cmdRead, &QPushButton::clicked, this, [this] { cmdRead_Click(); });
    connect(cmdWrite, &QPushButton::clicked, this, [this] { cmdWrite_Click(); });
    // Enter runs the button of the box it is typed in.
    connect(txtParaReg, &QLineEdit::returnPressed, this, [this] { cmdRead_Click(); });
    connect(cmbRegAnz->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmdRead_Click(); });
    connect(txtRegVal, &QLineEdit::returnPressed, this, [this] { cmdWrite_Click(); });
}

void frmParaReg::Form_Load() {
    cmbRegAnz->clear();
    for (int count = 1; count <= ParaRegRows; ++count) cmbRegAnz->addItem(QString::number(count));
    // Adding to an empty combo box selects its first entry. Resetting the index and the text
    // undoes that, so the window opens with no count chosen instead of 1.
    cmbRegAnz->setCurrentIndex(-1);
    cmbRegAnz->setEditText(QString());
    ctx_.main.LockMainWindow();
}

// Counterpart of the lock taken at the end of Form_Load; the two must stay paired.
void frmParaReg::Form_Unload() { ctx_.main.UnlockMainWindow(); }

void frmParaReg::ClearValues() {
    for (int i = 0; i < ParaRegRows; ++i) {
        const auto n = static_cast<std::size_t>(i);
        lblChr[n]->clear();
        lblDezVal[n]->clear();
        lblHexVal[n]->clear();
    }
}

// Fills every row, whatever count was read, so the table passed in must hold suitable texts for
// the unused rows too.
void frmParaReg::ShowTable(const ParaRegTable& table) {
    for (int i = 0; i < ParaRegRows; ++i) {
        const auto n = static_cast<std::size_t>(i);
        lblHexVal[n]->setText(table[n].hex);
        lblDezVal[n]->setText(table[n].decimal);
        lblChr[n]->setText(table[n].characters);
    }
}

bool frmParaReg::ReportFailure(const QByteArray& reply, ParaRegAccess access) {
    if (reply == MbResultCrcTimeout) {
        MbCrcPrompt(ctx_.link);  // returns only after OK
        return true;
    }
    // Tests whether a code is present, not whether it is nonzero. The access kind goes along so
    // that the text can depend on reading or writing.
    if (const std::optional<int> code = MbExceptionCode(reply)) {
        MsgBox(ParaRegExceptionText(*code, access), IconCritical, QString::fromLatin1(MbErrorTitle));
        return true;
    }
    return false;
}

void frmParaReg::RunClick(const std::function<ParaRegInput()>& check,
                          const std::function<void(const ParaRegInput&)>& exchange) {
    // A message box runs its own event loop; a second click must not start a second exchange.
    if (running_) return;
    // Done before the check, so that after refused input or a failed exchange no values of an
    // earlier read remain on show.
    ClearValues();
    const ParaRegInput input = check();
    if (!input.ok()) {
        MsgBox(input.error, IconCritical, QStringLiteral("Fehler"));
        return;
    }
    running_ = true;
    QPointer<frmParaReg> self(this);
    // Fetched before the exchange, so that closing the port afterwards needs no member of a window
    // that may be gone by then.
    LinkContext& link = ctx_.link;
    MbLinkOpenPort(link);
    // Dialogs shown by the exchange appear while the port is still open. Failures are reported in
    // there and return normally, so the close below follows them as well.
    exchange(input);
    MbLinkClosePort(link);
    if (self) running_ = false;
}

void frmParaReg::cmdRead_Click() {
    RunClick([this] { return CheckParaRegRead(txtParaReg->text(), cmbRegAnz->currentText()); },
             [this](const ParaRegInput& input) {
                 QPointer<frmParaReg> self(this);
                 LinkContext& link = ctx_.link;
                 const QByteArray reply = MbLinkReadHoldingRegisters(
                     link, link.state.DeviceAddress, input.start, input.count);
                 // Drawing needs both a reply without failure and a window that still exists. The
                 // requested count tells the rendering how many registers were asked for.
                 if (!ReportFailure(reply, ParaRegAccess::Read) && self)
                     ShowTable(ParaRegRender(ParaRegReplyData(reply), input.count));
             });
}

void frmParaReg::cmdWrite_Click() {
    RunClick(
        [this] {
            return CheckParaRegWrite(txtParaReg->text(), cmbRegAnz->currentText(), txtRegVal->text());
        },
        [this](const ParaRegInput& input) {
            LinkContext& link = ctx_.link;
            // The 1 and 2 belong together: one 16-bit register is two data bytes, whatever the
            // count box says. The cast keeps the bit pattern, so a value of 40000 would go out as
            // -25536, both hex 9C40.
            const QByteArray reply = MbLinkWriteMultipleRegisters(
                link, link.state.DeviceAddress, input.start, 1, 2,
                MbLinkIntegerToBytes(static_cast<qint16>(input.value)));
            // The register is not read back after a write, and the table stays empty because
            // RunClick has cleared it.
            if (!ReportFailure(reply, ParaRegAccess::Write))
                MsgBox(QStringLiteral("Parameter erfolgreich geschrieben!"), IconInformation,
                       QStringLiteral("Hinweis"));
        });
}

}  // namespace varnex
