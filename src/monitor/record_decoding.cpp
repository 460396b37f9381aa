/*
 * Turns the raw fields of a measurement record into the texts and lamp colours of a display row.
 * DecodeStatusWord splits the status word into masked fields, the Find functions look each field
 * up in a constant table, and the text functions add a fallback for values without an entry. The
 * measured value travels as text: RecordValueText makes it from the reply bytes, and
 * FormatChannelValue turns it back into a number to scale and round it by row and device type. No
 * state is kept between calls.
 */
#include "monitor/record_decoding.h"

#include <QByteArray>
#include <QLocale>
#include <array>
#include <cmath>

#include "common/conversions.h"
#include "common/device_types.h"
#include "common/lamp_colours.h"
#include "link/modbus_link.h"
#include "link/register_access.h"

namespace varnex {

namespace {

// The keys are the masked bits in their original position. All four combinations of the two bits
// in TestStateMask are listed, so a masked value always finds an entry.
constexpr std::array<TestStateEntry, 4> TestStates{{
    {0x0000, LampColour::Green, LampColour::Green, "-"},
    {0x4000, LampColour::Red, LampColour::Green, "Test intern"},
    {0x8000, LampColour::Green, LampColour::Red, "Test extern"},
    // Both bits: no defined state.
    {0xC000, LampColour::Green, LampColour::Green, "x"},
}};

// Complete for the three bits of AlarmTypeMask. The undefined values 0x300, 0x600 and 0x700 still
// have entries, so a lookup succeeds and the missing lamp colour, not a null pointer, marks them.
constexpr std::array<AlarmTypeEntry, 8> AlarmTypes{{
    {0x000, LampColour::Green, "-"},
    {0x100, LampColour::Yellow, "Vorwarnung"},
    {0x200, LampColour::Magenta, "Gerätefehler"},
    {0x300, std::nullopt, "x"},
    {0x400, LampColour::Cyan, "Warnung"},
    {0x500, LampColour::Red, "Alarm"},
    {0x600, std::nullopt, "x"},
    {0x700, std::nullopt, "x"},
}};

constexpr std::array<RangeFlagEntry, 4> RangeFlags{{
    {0x00, " ", "gültig"},
    {0x40, "<", "kleiner"},
    {0x80, ">", "größer"},
    {0xC0, "-", "ungültig"},
}};

// Codes 17..31 have no unit: a blank.
constexpr std::array<UnitEntry, 17> Units{{
    {0, " ", " "},
    {1, "-", "-"},
    {2, "kOhm", "Ohm"},
    {3, "A", "A"},
    {4, "V", "V"},
    {5, "%", "%"},
    {6, "Hz", "Hz"},
    {7, "Baud", "Baud"},
    {8, "µF", "µF"},
    {9, "H", "H"},
    {10, "°C", "°C"},
    {11, "°F", "°F"},
    {12, "s", "s"},
    {13, "m", "m"},
    {14, "h", "h"},
    {15, "dd", "dd"},
    {16, "mm", "mm"},
}};

constexpr const char* NoUnitText = " ";

// The channel names shared by the devices of the series (and by some QVX alarm texts).
constexpr std::array<DescriptionEntry, 109> Descriptions{{
    {0, " "},
    {1, "Isolationsfehler"},
    {2, "Überlast"},
    {3, "Übertemperatur"},
    {4, "Ausfall Leitung 1"},
    {5, "Ausfall Leitung 2"},
    {6, "Isol. OP-Leuchte"},
    {7, " "},
    {8, "Ausfall Verteiler"},
    {9, "Ausfall Sauerstoff"},
    {10, "Ausfall Vakuum"},
    {11, "Narkosegas"},
    {12, "Druckluft 5 bar"},
    {13, "Druckluft 10 bar"},
    {14, "Ausfall Stickstoff"},
    {15, "Ausfall CO2"},
    {17, "Überlast ZSV"},
    {18, "Umrichter ZSV"},
    {19, "Störung ZSV"},
    {20, "ZSV Notbetrieb"},
    {21, "ZSV Probebetrieb"},
    {22, "Ausfall Klima"},
    {23, "Batt.Betrieb OP-L"},
    {24, "Batt.Betrieb OP-S"},
    {25, "Ausfall Ltg. AV"},
    {26, "Ausfall Ltg. SV"},
    {27, "Ausfall Ltg. ZSV"},
    {28, "Isolation SV"},
    {29, "Ausfall N-Leiter"},
    {30, "Kurz. Verteiler"},
    {35, "Standby-Funktion"},
    {38, "Batt.Betrieb ZSV"},
    {39, "Drehfeld links"},
    {40, "Ausfall Ltg.BSV"},
    {67, "Funktionstest bis:"},
    {68, "Service bis:"},
    {69, "ISO Fehlersuche"},
    {70, "peak"},
    {71, "Isolationsfehler Re"},
    {72, "Strom"},
    {73, "Unterstrom"},
    {74, "Überstrom"},
    {75, "Differenzstrom"},
    {76, "Spannung"},
    {77, "Unterspannung"},
    {78, "Überspannung"},
    {79, "Frequenz"},
    {81, "Asymmetrie"},
    {82, "Kapazität Ce"},
    {83, "Temperatur"},
    {84, "Überlast"},
    {85, "Digitaleingang"},
    {86, "Isolationsfehler Ze"},
    {87, "Isolationsfehler QRN"},
    {88, "Last"},
    {89, "Total Hazard Current"},
    {90, "Induktivität"},
    {97, "Servicecode"},
    {101, "Anschlussfehler Netz"},
    {102, "Anschlussfehler Erde"},
    {103, "Kurzschluss Wandler"},
    {104, "Anschlussfehler Wandler"},
    {105, "Kurzschluss Temp."},
    {106, "Anschluss Temp."},
    {107, "Störung K1"},
    {108, "Störung K2"},
    {111, "Ausfall Adresse"},
    {113, "Ausfall K1/Q1"},
    {114, "Ausfall K2/Q2"},
    {115, "Gerätefehler"},
    {116, "Handbetrieb"},
    {117, "Drahtbruch K1 on"},
    {118, "Drahtbruch K1 off"},
    {119, "Drahtbruch K2 on"},
    {120, "Drahtbruch K2 off"},
    {121, "Störung K/Q1 on"},
    {122, "Störung K/Q1 off"},
    {123, "Störung K/Q2 on"},
    {124, "Störung K/Q2 off"},
    {125, "Ausfall K3"},
    {126, "Störung Q1"},
    {127, "Störung Q2"},
    {128, "Kein Master"},
    {129, "Gerätefehler"},
    {131, "Störung RS485"},
    {137, "Kurzschluss Q1"},
    {138, "Kurzschluss Q2"},
    {139, "Störung QT710"},
    {140, "Störung PL8xx"},
    {141, "Gleiche Adresse"},
    {142, "Ungültige Adresse"},
    {143, "Mehrere Master"},
    {144, "kein Menüzugriff"},
    {145, "Eigene Adresse"},
    {201, "Leitung 1 Betrieb"},
    {202, "Leitung 2 Betrieb"},
    {203, "Schaltglied 1 ein"},
    {204, "Schaltglied 2 ein"},
    {206, "Automatik Betrieb"},
    {207, "Handbetrieb"},
    {210, "Leit.AB Betrieb"},
    {211, "Leit.SV Betrieb"},
    {212, "Leit.ZSV Betrieb"},
    {213, "Kanal abgeschaltet"},
    {214, "Rückschaltsperre aktiv"},
    {215, "Drehfeld rechts"},
    {216, "Schaltglied Pos.0"},
    {217, "Leit.BSV Betrieb"},
    {218, "Ein"},
}};

// Differs from the blank text of codes 0 and 7: a code in a gap of the table, such as 16, gives
// "-", while code 7 gives " ".
constexpr const char* NoDescriptionText = "-";
constexpr const char* UndefinedFieldText = "x";

// The battery window has one name for both voltage limits.
constexpr int UnderVoltageCode = 77;
constexpr int OverVoltageCode = 78;
constexpr const char* BatteryVoltageName = "Spannung";

// Linear search that returns the first match as a pointer into the constant table, so the result
// stays valid for the whole program. Callers name Entry explicitly because it cannot be deduced
// from a std::array passed as a span.
template <typename Entry, typename Key>
const Entry* Find(std::span<const Entry> table, Key key, Key Entry::*field) {
    for (const Entry& entry : table)
        if (entry.*field == key) return &entry;
    return nullptr;
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// v / 1000 rounded as FormatFixed rounds (a half away from zero, on the decimal digits), then
// written by NumberToText.
QString KiloOhmText(double v) {
    QString rounded = FormatFixed(v / 1000.0, 0);
    // FormatFixed writes for the locale, and some locales use a minus sign other than the ASCII
    // hyphen. It is replaced so that TextToNumber can read the rounded text back. Example: 2500
    // becomes 2.5, then 3.
    rounded.replace(QLocale().negativeSign(), QStringLiteral("-"));
    return NumberToText(TextToNumber(rounded));
}

// Tests the unscaled value, so only an exact zero shows dashes. A reading of 400 is not zero here;
// it is rounded to 0 afterwards and written as a number.
QString RowZeroFormat(double v) {
    if (v == 0) return QString::fromLatin1(NoValueText);
    return KiloOhmText(v);
}

// The value truncated toward zero, written as FormatFixed writes an integer. Truncated here,
// not by rounding v - 0.5: FormatFixed works on 15 significant digits, so a value within a
// hair of zero (a denormal single, -8.3E-17) would become an exact half and round to 1 or -1.
QString TruncatedFormat(double v) {
    if (v == 0) return QStringLiteral("0");
    return FormatFixed(std::trunc(v), 0, true);
}

}  // namespace

StatusFields DecodeStatusWord(const QString& statusText) {
    // A number that does not convert to 32 bits counts as word 0. Example: 17667 is 0x4503, which
    // gives test state 0x4000, alarm type 0x500, range flag 0 and unit code 3. A negative text
    // works too, since the masks use only the low 16 bits: -32765 gives 0x8000 and unit 3.
    const qint32 word = RoundToInteger<qint32>(TextToNumber(statusText)).value_or(0);
    return StatusFields{word & TestStateMask, word & AlarmTypeMask, word & RangeFlagMask,
                        word & UnitCodeMask};
}

std::span<const DescriptionEntry> DescriptionTable() { return Descriptions; }

const TestStateEntry* FindTestState(qint32 value) {
    return Find<TestStateEntry>(TestStates, value, &TestStateEntry::value);
}
const AlarmTypeEntry* FindAlarmType(qint32 value) {
    return Find<AlarmTypeEntry>(AlarmTypes, value, &AlarmTypeEntry::value);
}
const RangeFlagEntry* FindRangeFlag(qint32 value) {
    return Find<RangeFlagEntry>(RangeFlags, value, &RangeFlagEntry::value);
}
const UnitEntry* FindUnit(qint32 code) { return Find<UnitEntry>(Units, static_cast<int>(code), &UnitEntry::code); }

const DescriptionEntry* FindDescription(double code) {
    // Written as !(code >= 0) so that NaN is refused along with negative numbers. The range test
    // must come before the cast below, because converting a double that does not fit an int is
    // undefined. 77.5 fails the floor comparison.
    if (!(code >= 0) || code > 65535 || code != std::floor(code)) return nullptr;
    return Find<DescriptionEntry>(Descriptions, static_cast<int>(code), &DescriptionEntry::code);
}

// Takes 32 bits, unlike the alarm and range functions: 0x8000 and 0xC000 would turn negative in a
// qint16 and match no entry.
QString MbTestStateText(qint32 testBits) {
    const TestStateEntry* entry = FindTestState(testBits);
    return Utf8(entry ? entry->text : UndefinedFieldText);
}

QString MbAlarmTypeText(qint16 alarmBits) {
    // The "x" can come from two places: from the table for undefined values such as 0x300, or from
    // the fallback for a value with bits outside the mask.
    const AlarmTypeEntry* entry = FindAlarmType(alarmBits);
    return Utf8(entry ? entry->text : UndefinedFieldText);
}

QString MbRangeText(qint16 rangeBits) {
    const RangeFlagEntry* entry = FindRangeFlag(rangeBits);
    return Utf8(entry ? entry->text : UndefinedFieldText);
}

QString MbUnitText(qint16 unitCode) {
    const UnitEntry* entry = FindUnit(unitCode);
    return Utf8(entry ? entry->registerText : NoUnitText);
}

QString MbDescriptionText(double code) {
    const DescriptionEntry* entry = FindDescription(code);
    return Utf8(entry ? entry->text : NoDescriptionText);
}

// Differs from MbUnitText only for code 2, where the row shows the value divided by 1000 and
// therefore needs "kOhm" instead of "Ohm".
QString MonitorUnitText(qint32 unitCode) {
    const UnitEntry* entry = FindUnit(unitCode);
    return Utf8(entry ? entry->monitorText : NoUnitText);
}

QString MonitorDescriptionText(double code, bool batteryWindow) {
    // Only the battery window merges the two limit codes; elsewhere 77 stays "Unterspannung" and
    // 78 "Überspannung".
    if (batteryWindow && (code == UnderVoltageCode || code == OverVoltageCode))
        return Utf8(BatteryVoltageName);
    return MbDescriptionText(code);
}

QString RecordValueText(const QByteArray& readResult) {
    // A result code is no value: "CRC_" read as a single would be 210.26, an invented
    // measurement. Neither is a short reply, nor a pattern that is not a finite number.
    if (MbIsResultCode(readResult) || readResult.size() != 4) return QString::fromLatin1(NoValueText);
    const float value = MbLinkBytesToSingle(readResult);
    if (!std::isfinite(value)) return QString::fromLatin1(NoValueText);
    return NumberToText(value);
}

QString FormatChannelValue(const QString& valueText, int row, quint8 deviceTypeCode) {
    // The dashes are passed through before the conversion, so a missing value is never treated as
    // a number.
    if (valueText == QLatin1StringView(NoValueText)) return valueText;
    const double v = TextToNumber(valueText);
    const RowFormats formats = DeviceTypeOf(deviceTypeCode).rowFormats;
    // Every format other than Ac counts as DC here, including DcWithRms.
    const bool dcType = formats != RowFormats::Ac;
    switch (row) {
        case 0:
            return RowZeroFormat(v);
        case 1:
        case 7:
            // Rows 1 and 7 hold an unscaled value with one decimal for DcWithRms types; for the
            // other types they are treated like row 0, divided by 1000 and with dashes for zero.
            if (formats == RowFormats::DcWithRms) return FormatFixed(v, 1, true);
            return RowZeroFormat(v);
        case 2:
        case 4:
        case 5:
            // One decimal for DC types, none for Ac: 230.4 keeps its decimal on a DC type and
            // becomes 230 on an Ac type.
            return FormatFixed(v, dcType ? 1 : 0, true);
        case 3:
            // Scaled to millionths with three decimals: 0.0000022 is shown as 2.2 with two
            // trailing zeros.
            return FormatFixed(v * 1000000.0, 3, true);
        case 6:
            return TruncatedFormat(v);
        default:
            // Row 8, the last record, has no format of its own and shows the value text as
            // RecordValueText made it.
            return valueText;
    }
}

}  // namespace varnex
