/*
 * Reads one measurement record from a typed register number and shows its fields as raw numbers
 * beside their texts. A click or the Return key checks the entry, opens the port, makes three
 * exchanges in turn (value, status word, description code) and closes the port. Each reply goes
 * into its labels as soon as its exchange returns, and a failed one does not stop the next.
 * running_ allows one read at a time, and a QPointer keeps the code off the labels if the window
 * is destroyed during an exchange. The main window stays locked from load to unload.
 */
#include "monitor/frm_mess_reg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "common/conversions.h"
#include "common/main_window_access.h"
#include "forms/plain_label.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "monitor/monitor_rows.h"
#include "monitor/record_decoding.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

constexpr qint32 MessRegFirstRegister = MeasurementFirstRegister;
// Keeps n + 2 and n + 3 within qint16 where the read casts them: a record of four registers may
// start at 32764 at most, its last register then being 32767.
constexpr qint32 MessRegLastRegister = std::numeric_limits<qint16>::max() - (MeasurementRecordSize - 1);

// The link's readers return a failure in the same string as data, so a text has to pass this test
// before it is decoded.
bool IsFailure(const QString& result) { return MbIsResultCode(result.toLatin1()); }

}  // namespace

// The lower limit is tested on the number as typed and the upper one after rounding. So 999.6 is
// refused although it would round to 1000, while 1000.5 is accepted and becomes 1000. A number
// that RoundToInteger cannot deliver is refused before start is dereferenced.
std::optional<qint16> MessRegStartRegister(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const double x = TextToNumber(text);
    if (x < MessRegFirstRegister) return std::nullopt;
    const std::optional<qint16> start = RoundToInteger<qint16>(x);
    if (!start || *start > MessRegLastRegister) return std::nullopt;
    return start;
}

frmMessReg::frmMessReg(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("Messwerte - Register"));

    Label1 = NewPlainLabel(this, QStringLiteral("Label1"), QStringLiteral("Messwert - Register"));
    txtMessRegNr = new QLineEdit(this);
    txtMessRegNr->setObjectName(QStringLiteral("txtMessRegNr"));
    txtMessRegNr->setToolTip(
        QStringLiteral("Messwert - Registernummer eingeben, welches ausgelesen werden soll."));
    cmdMessRegRead = new QPushButton(QStringLiteral("Register lesen"), this);
    cmdMessRegRead->setObjectName(QStringLiteral("cmdMessRegRead"));
    cmdMessRegRead->setToolTip(QStringLiteral("Messwertregister auslesn starten"));

    Label2 = NewPlainLabel(this, QStringLiteral("Label2"), QStringLiteral("Beschreibung"));
    Label3 = NewPlainLabel(this, QStringLiteral("Label3"), QStringLiteral("Range"));
    Label4 = NewPlainLabel(this, QStringLiteral("Label4"), QStringLiteral("Messwert"));
    Label5 = NewPlainLabel(this, QStringLiteral("Label5"), QStringLiteral("Einheit"));
    Label6 = NewPlainLabel(this, QStringLiteral("Label6"), QStringLiteral("Alarm"));
    Label7 = NewPlainLabel(this, QStringLiteral("Label7"), QStringLiteral("Test"));
    lblMessVal = NewPlainLabel(this, QStringLiteral("lblMessVal"));
    lblMessTest = NewPlainLabel(this, QStringLiteral("lblMessTest"));
    lblTestTxt = NewPlainLabel(this, QStringLiteral("lblTestTxt"));
    lblMessAlarm = NewPlainLabel(this, QStringLiteral("lblMessAlarm"));
    lblAlarmTxt = NewPlainLabel(this, QStringLiteral("lblAlarmTxt"));
    lblMessRange = NewPlainLabel(this, QStringLiteral("lblMessRange"));
    lblRangeTxt = NewPlainLabel(this, QStringLiteral("lblRangeTxt"));
    lblMessEinheit = NewPlainLabel(this, QStringLiteral("lblMessEinheit"));
    lblEinheitTxt = NewPlainLabel(this, QStringLiteral("lblEinheitTxt"));
    lblMessBeschreibung = NewPlainLabel(this, QStringLiteral("lblMessBeschreibung"));
    lblBezTxt = NewPlainLabel(this, QStringLiteral("lblBezTxt"));

    auto* entry = new QHBoxLayout;
    entry->addWidget(Label1);
    entry->addWidget(txtMessRegNr);
    entry->addWidget(cmdMessRegRead);
    entry->addStretch(1);

    // Six columns, each its heading, the number and (but for the value) the number's text.
    struct Column {
        QLabel* heading;
        QLabel* number;
        QLabel* text;
    };
    const Column columns[] = {
        {Label2, lblMessBeschreibung, lblBezTxt}, {Label3, lblMessRange, lblRangeTxt},
        {Label4, lblMessVal, nullptr},            {Label5, lblMessEinheit, lblEinheitTxt},
        {Label6, lblMessAlarm, lblAlarmTxt},      {Label7, lblMessTest, lblTestTxt},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    const QFontMetrics metrics(font());
    // Grid row 0 takes the headings, row 1 the numbers and row 2 the texts. The bound 6 has to
    // match the entries in columns.
    for (int c = 0; c < 6; ++c) {
        const Column& column = columns[c];
        grid->addWidget(column.heading, 0, c);
        grid->addWidget(column.number, 1, c);
        if (column.text) grid->addWidget(column.text, 2, c);
        // Room for the widest result ("CRC_TIMEOUT", "Isolationsfehler QRN") without the
        // window growing on the first read.
        column.number->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("CRC_TIMEOUT")));
    }
    lblBezTxt->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Rückschaltsperre aktiv")));
    // Replaces the minimum the loop gave this label as the number of its column, so it has to stay
    // after the loop.
    lblMessVal->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-1.234567E-38")));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch(1);

    // Button and Return key take the same path, so the running_ check covers both. With this as
    // context object, Qt drops the connections when the window is destroyed.
    connect(cmdMessRegRead, &QPushButton::clicked, this, [this] { cmdMessRegRead_Click(); });
    connect(txtMessRegNr, &QLineEdit::returnPressed, this, [this] { cmdMessRegRead_Click(); });
}

// The lock is given back in Form_Unload, so the two calls have to stay paired.
void frmMessReg::Form_Load() { ctx_.main.LockMainWindow(); }

void frmMessReg::Form_Unload() { ctx_.main.UnlockMainWindow(); }

void frmMessReg::cmdMessRegRead_Click() {
    // A message box runs its own event loop; a second click must not start a second read.
    if (running_) return;
    const std::optional<qint16> start = MessRegStartRegister(txtMessRegNr->text());
    if (!start) {
        MsgBox(QString::fromUtf8(InvalidMessRegMessage), IconCritical, QStringLiteral("Fehler"));
        return;
    }

    // Set after the entry check, so the early return for a bad entry leaves it clear.
    running_ = true;
    QPointer<frmMessReg> self(this);
    // Link and register number are held in locals because the exchanges below go on even if the
    // window, and ctx_ with it, is gone.
    LinkContext& link = ctx_.link;
    const qint16 n = *start;
    MbLinkOpenPort(link);

    // The value read as the monitor reads it, but a failed read shows its result text here:
    // this window is for finding out what the device answers.
    const QByteArray value = MbReadRegisterBytes(link, n, 2);
    // The result code is tested on the raw bytes, before RecordValueText would decode them as a
    // number.
    if (self) lblMessVal->setText(MbIsResultCode(value) ? QString::fromLatin1(value) : RecordValueText(value));

    const QString statusText = MbReadStatusWord(link, static_cast<qint16>(n + 2), 1);
    if (self) ShowStatusWord(statusText);

    const QString codeText = MbReadDescriptionCode(link, static_cast<qint16>(n + 3), 1);
    if (self) ShowDescription(codeText);

    // Not tied to self: the port is closed even when the window was destroyed during the read.
    MbLinkClosePort(link);
    if (self) running_ = false;
}

// Spreads one status word over four pairs of labels. On a failure the result text goes into all
// four number labels and the texts are cleared, so nothing from an earlier read stays beside it.
void frmMessReg::ShowStatusWord(const QString& statusText) {
    QLabel* const numbers[] = {lblMessTest, lblMessAlarm, lblMessRange, lblMessEinheit};
    QLabel* const texts[] = {lblTestTxt, lblAlarmTxt, lblRangeTxt, lblEinheitTxt};
    if (IsFailure(statusText)) {
        // Nothing was read: no field value decoded from the failure text ("gültig" for a
        // word that never came would be a false reading).
        for (QLabel* number : numbers) number->setText(statusText);
        for (QLabel* text : texts) text->clear();
        return;
    }
    // The fields are shown in decimal and keep their bit positions in the word: an alarm type of
    // 0x200 appears as 512, a range flag of 0xC0 as 192.
    const StatusFields fields = DecodeStatusWord(statusText);
    lblMessTest->setText(QString::number(fields.testState));
    lblTestTxt->setText(MbTestStateText(fields.testState));
    lblMessAlarm->setText(QString::number(fields.alarmType));
    lblAlarmTxt->setText(MbAlarmTypeText(static_cast<qint16>(fields.alarmType)));
    lblMessRange->setText(QString::number(fields.rangeFlag));
    lblRangeTxt->setText(MbRangeText(static_cast<qint16>(fields.rangeFlag)));
    lblMessEinheit->setText(QString::number(fields.unitCode));
    lblEinheitTxt->setText(MbUnitText(static_cast<qint16>(fields.unitCode)));
}

void frmMessReg::ShowDescription(const QString& codeText) {
    // The code as read: the register's value in decimal (the link takes no reply with more
    // data than the one register asked for), or the failure's result text.
    lblMessBeschreibung->setText(codeText);
    // The failure text is already in the number label; clearing the other one keeps the
    // description of an earlier read from standing next to it.
    if (IsFailure(codeText)) {
        lblBezTxt->clear();
        return;
    }
    lblBezTxt->setText(MbDescriptionText(TextToNumber(codeText)));
}

}  // namespace varnex
