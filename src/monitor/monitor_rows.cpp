/*
 * Reads the measurement record of a row and turns it into the row's texts and lamp colours.
 * MbUpdateChannelRow makes the three exchanges and hands each reply to the show functions, which
 * write through MonitorRowTarget and so serve the monitor and the battery window alike. The
 * observer is asked after each exchange, before the target is touched. The label helpers set sizes
 * that grow with the text and do not shrink.
 */
#include "monitor/monitor_rows.h"

#include <QFontMetrics>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/lamp_colours.h"
#include "link/modbus_link.h"
#include "link/register_access.h"
#include "monitor/record_decoding.h"

namespace varnex {

namespace {

// The battery window's rows with special rules.
constexpr int BatteryCeRow = 3;
constexpr int BatteryCounterRow = 8;

QString Latin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

// Only the timeout counts as no reply; other result codes pass on to the show functions.
bool NoReply(const QByteArray& result) { return result == MbResultCrcTimeout; }

}  // namespace

int WidthFor(const QWidget* widget, const QString& sample) {
    return QFontMetrics(widget->font()).horizontalAdvance(sample) + 8;
}

// A fixed size sets the minimum as well as the maximum, and SetFittedText relies on that when it
// reads the minimum as the present size.
void FitLabel(QLabel* label, const QString& sample) {
    const QSize hint = label->sizeHint();
    label->setFixedSize(qMax(hint.width(), WidthFor(label, sample)), hint.height());
}

void SetFittedText(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    const QSize needed = label->sizeHint();
    // Grows each dimension on its own: a label fixed at 80 x 16 whose new text needs 95 x 14
    // becomes 95 x 16.
    if (needed.width() > label->minimumWidth() || needed.height() > label->minimumHeight())
        label->setFixedSize(label->minimumSize().expandedTo(needed));
}

QLabel* WidgetRowTarget::Label(RowColumn column, int row) const {
    const std::size_t i = Index(row);
    switch (column) {
        case RowColumn::MessName: return c_.lblMessName[i];
        case RowColumn::Range: return c_.lblRange[i];
        case RowColumn::Messwert: return c_.lblMesswert[i];
        case RowColumn::Einheit: return c_.lblEinheit[i];
    }
    // Reached only for a value outside the enum; it gives every path a label to return.
    return c_.lblMesswert[i];
}

QString MbReadRecordValue(LinkContext& link, qint16 startRegister, qint16 count) {
    return RecordValueText(MbReadRegisterBytes(link, startRegister, count));
}

QString MbReadStatusWord(LinkContext& link, qint16 startRegister, qint16 count) {
    return Latin1(MbReadRegisters(link, startRegister, count));
}

QString MbReadDescriptionCode(LinkContext& link, qint16 startRegister, qint16 count) {
    return MbReadStatusWord(link, startRegister, count);
}

void MbShowChannelValue(MonitorRowTarget& target, const QString& valueText, int row,
                        quint8 deviceTypeCode) {
    target.SetText(RowColumn::Messwert, row, FormatChannelValue(valueText, row, deviceTypeCode));
}

// The two self-test lamps belong to the window, not to a row, so the row read last decides their
// colours.
void MbShowTestLamps(MonitorRowTarget& target, const QString& statusText) {
    // Every masked value is in the table.
    const TestStateEntry* entry = FindTestState(DecodeStatusWord(statusText).testState);
    if (!entry) return;
    target.SetTestLampBackColor(TestLamp::Intern, entry->internLamp);
    target.SetTestLampBackColor(TestLamp::Extern, entry->externLamp);
}

void MbShowAlarmLamp(MonitorRowTarget& target, const QString& statusText, int row) {
    const qint32 alarm = DecodeStatusWord(statusText).alarmType;
    if (target.IsBatteryWindow()) {
        // The battery window's counter row shows its lamp only for a device fault.
        if (row == BatteryCounterRow &&
            (alarm == 0x000 || alarm == 0x100 || alarm == 0x400 || alarm == 0x500)) {
            target.SetLampVisible(row, false);
            return;
        }
        // Makes a counter lamp visible again that an earlier pass hid. Other alarm types that get
        // this far change the colour and leave the visibility as it is.
        if (alarm == 0x200) target.SetLampVisible(row, true);
    }
    const AlarmTypeEntry* entry = FindAlarmType(alarm);
    // An alarm type without an entry or a lamp colour leaves the colour of the previous pass.
    if (entry && entry->lamp) target.SetLampBackColor(row, *entry->lamp);
}

// May replace what earlier steps wrote, so it has to run after the value and the alarm lamp. Flag
// 0xC0 puts NoValueText over the value; 0x80 in row 3 of the battery window puts its own text
// there and turns the lamp red, whatever the alarm type gave.
void MbShowRangeFlag(MonitorRowTarget& target, const QString& statusText, int row) {
    const qint32 range = DecodeStatusWord(statusText).rangeFlag;
    const RangeFlagEntry* entry = FindRangeFlag(range);
    if (!entry) return;
    target.SetText(RowColumn::Range, row, QString::fromUtf8(entry->rangeLabel));
    if (range == 0xC0) {
        target.SetText(RowColumn::Messwert, row, QString::fromLatin1(NoValueText));
    } else if (range == 0x80 && target.IsBatteryWindow() && row == BatteryCeRow) {
        target.SetText(RowColumn::Messwert, row, QString::fromLatin1(BatteryCeAboveRangeText));
        target.SetLampBackColor(row, LampColour::Red);
    }
}

void MbShowUnit(MonitorRowTarget& target, const QString& statusText, int row) {
    target.SetText(RowColumn::Einheit, row, MonitorUnitText(DecodeStatusWord(statusText).unitCode));
}

void MbShowChannelDescription(MonitorRowTarget& target, const QString& codeText, int row) {
    target.SetText(RowColumn::MessName, row,
                   MonitorDescriptionText(TextToNumber(codeText), target.IsBatteryWindow()));
}

// A record starting at 1000 is read as 1000 and 1001 for the value, 1002 for the status word and
// 1003 for the description code. Without an observer all three exchanges run and the result is
// true. False means the run has ended, with the rest of the row left as it was.
bool MbUpdateChannelRow(LinkContext& link, MonitorRowTarget& target, qint16 startRegister, int row,
                        ExchangeObserver* run) {
    const QByteArray value = MbReadRegisterBytes(link, startRegister, 2);
    // Has to stand before the first use of target, which may belong to a window destroyed during
    // the exchange.
    if (run && !run->AfterExchange(NoReply(value))) return false;
    MbShowChannelValue(target, RecordValueText(value), row, link.state.DeviceTypeCode);

    const QByteArray status = MbReadRegisters(link, static_cast<qint16>(startRegister + 2), 1);
    if (run && !run->AfterExchange(NoReply(status))) return false;
    const QString statusText = Latin1(status);
    MbShowTestLamps(target, statusText);
    MbShowAlarmLamp(target, statusText, row);
    MbShowRangeFlag(target, statusText, row);
    MbShowUnit(target, statusText, row);

    const QByteArray code = MbReadRegisters(link, static_cast<qint16>(startRegister + 3), 1);
    if (run && !run->AfterExchange(NoReply(code))) return false;
    MbShowChannelDescription(target, Latin1(code), row);
    return true;
}

}  // namespace varnex
