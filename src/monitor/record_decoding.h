#pragma once

// The measurement records of the device (registers 1000..1035, nine records of value, status
// word and description code) and how their fields turn into the texts and colours of a
// monitor row. Pure functions of the register contents, the row and the device type.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace varnex {

inline constexpr qint16 MeasurementFirstRegister = 1000;
inline constexpr int MeasurementRecordCount = 9;  // rows 0..8
inline constexpr int MeasurementRecordSize = 4;   // registers per record

// The register a row's record starts at: 1000 + 4 * row.
constexpr qint16 MeasurementRecordRegister(int row) {
    return static_cast<qint16>(MeasurementFirstRegister + MeasurementRecordSize * row);
}

// The text a row shows where it has no value: a zero reading, an invalid range, a failed read.
inline constexpr const char* NoValueText = "---";

// Field masks of the status word. Field values are the masked values, not shifted down.
inline constexpr qint32 TestStateMask = 0xC000;
inline constexpr qint32 AlarmTypeMask = 0x0700;
inline constexpr qint32 RangeFlagMask = 0x00C0;
inline constexpr qint32 UnitCodeMask = 0x001F;

struct StatusFields {
    qint32 testState = 0;
    qint32 alarmType = 0;
    qint32 rangeFlag = 0;
    qint32 unitCode = 0;
};

// The status text as read (decimal text, or a failure text that reads as 0), converted to a
// 32-bit integer and masked.
StatusFields DecodeStatusWord(const QString& statusText);

// One entry of each field's table.
struct TestStateEntry {
    qint32 value;
    quint32 internLamp;
    quint32 externLamp;
    const char* text;
};
struct AlarmTypeEntry {
    qint32 value;
    std::optional<quint32> lamp;  // nothing: the lamp keeps its colour
    const char* text;
};
struct RangeFlagEntry {
    qint32 value;
    const char* rangeLabel;  // what lblRange shows
    const char* text;
};
struct UnitEntry {
    int code;
    const char* monitorText;   // the unit of the shown, scaled value
    const char* registerText;  // the unit of the raw value
};
struct DescriptionEntry {
    int code;
    const char* text;
};

std::span<const DescriptionEntry> DescriptionTable();

// Table lookups; nullptr when the value is not in the table.
const TestStateEntry* FindTestState(qint32 value);
const AlarmTypeEntry* FindAlarmType(qint32 value);
const RangeFlagEntry* FindRangeFlag(qint32 value);
const UnitEntry* FindUnit(qint32 code);
// An exact match of the number (a value with a fraction matches no code).
const DescriptionEntry* FindDescription(double code);

// The texts of the fields, for a window that shows the raw record. Values outside the table
// give the table's default.
QString MbTestStateText(qint32 testBits);    // "-", "Test intern", "Test extern"; "x"
QString MbAlarmTypeText(qint16 alarmBits);   // "-", "Vorwarnung", ...; "x"
QString MbRangeText(qint16 rangeBits);       // "gültig", "kleiner", "größer", "ungültig"; "x"
QString MbUnitText(qint16 unitCode);         // raw units ("Ohm" for 2); " "
QString MbDescriptionText(double code);      // channel names; "-"

// The unit a monitor row shows for a unit code ("kOhm" for 2, the shown value being scaled).
QString MonitorUnitText(qint32 unitCode);
// The channel name a monitor row shows. The battery window names codes 77 and 78 both
// "Spannung".
QString MonitorDescriptionText(double code, bool batteryWindow);

// The value text of a record as it travels from reading to formatting: NumberToText of the
// single ("  123.5", "-.5", " 1.2E+07"), or NoValueText when the four data bytes are not
// there (a failure result, a short reply) or hold no finite number.
QString RecordValueText(const QByteArray& readResult);

// The text a row's value label shows for a value text, by row and device type. The locale
// decides decimal and group separators.
QString FormatChannelValue(const QString& valueText, int row, quint8 deviceTypeCode);

// The fixed text battery row 3 shows above its range.
inline constexpr const char* BatteryCeAboveRangeText = "1,600";

}  // namespace varnex
