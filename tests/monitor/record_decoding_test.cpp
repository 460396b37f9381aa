/*
 * Checks how raw Modbus register contents become the texts and lamp colours of a row. The first
 * half covers pure functions: splitting the status word into fields, the text tables, four bytes
 * to a number text, and the number format of each row. The second half applies them to an
 * in-memory row target. Both halves follow a failed read: its text arrives where a number was
 * expected, and must decode to defaults without passing for a measurement. Battery windows have
 * rules of their own for a few rows, tested beside the normal ones.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <set>

#include "common/lamp_colours.h"
#include "monitor/monitor_rows.h"
#include "monitor/record_decoding.h"
#include "support/locale_scope.h"
#include "support/memory_row_target.h"

namespace varnex {
namespace {

using test::MemoryRowTarget;

// Only the tests of formatted channel values need this, since grouping and decimal signs follow
// the locale: "1.234,5" in German.
class GermanLocale : public ::testing::Test {
    test::LocaleScope locale_{"de_DE"};
};

// Spells out a single's bit pattern with the high byte first, the order the record decoder
// expects: 0x42F70000 becomes 42 F7 00 00. The cast keeps just the low eight bits of each shifted
// value.
QByteArray Single(quint32 pattern) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>(pattern >> shift));
    return bytes;
}

// Fields keep their place in the word, so they compare directly with constants such as 0x500.
// Taking 17792 = 0x4580 apart gives test state 0x4000, alarm 0x500, range 0x80 and unit 0. Text
// that is no number counts as 0, and a fraction is dropped.
TEST(StatusWord, FieldsAreMaskedNotShifted) {
    struct Case {
        const char* text;
        qint32 test, alarm, range, unit;
    };
    const Case cases[] = {
        {"0", 0, 0, 0, 0},
        {"65535", 0xC000, 0x700, 0xC0, 0x1F},
        {"17792", 0x4000, 0x500, 0x80, 0},  // 0x4580
        {"33348", 0x8000, 0x200, 0x40, 4},  // 0x8244
        {"14368", 0, 0x000, 0, 0},          // 0x3820: only the bits nobody reads
        {"CRC_TIMEOUT", 0, 0, 0, 0},
        {"EXCEP_4", 0, 0, 0, 0},
        {" 1280.4", 0, 0x500, 0, 0},
        {"99999999999", 0, 0, 0, 0},  // beyond 32 bits: no field
    };
    for (const Case& c : cases) {
        const StatusFields f = DecodeStatusWord(QString::fromLatin1(c.text));
        EXPECT_EQ(f.testState, c.test) << c.text;
        EXPECT_EQ(f.alarmType, c.alarm) << c.text;
        EXPECT_EQ(f.rangeFlag, c.range) << c.text;
        EXPECT_EQ(f.unitCode, c.unit) << c.text;
    }
}

TEST(FieldTexts, EveryTableValueAndTheDefaults) {
    EXPECT_EQ(MbTestStateText(0), "-");
    EXPECT_EQ(MbTestStateText(16384), "Test intern");
    EXPECT_EQ(MbTestStateText(32768), "Test extern");
    // Both test bits at once are a state of their own, neither internal nor external, and fall to
    // the default "x".
    EXPECT_EQ(MbTestStateText(0xC000), "x");
    EXPECT_EQ(MbTestStateText(1), "x");

    const std::pair<int, const char*> alarms[] = {
        {0, "-"},   {256, "Vorwarnung"}, {512, "Gerätefehler"}, {768, "x"}, {1024, "Warnung"},
        {1280, "Alarm"}, {1536, "x"},    {1792, "x"},           {5, "x"},
    };
    for (const auto& [bits, text] : alarms)
        EXPECT_EQ(MbAlarmTypeText(static_cast<qint16>(bits)), QString::fromUtf8(text)) << bits;

    // 192 is 0xC0, both range bits set. -64 is the same byte read as signed, and must not be taken
    // for it.
    const std::pair<int, const char*> ranges[] = {
        {0, "gültig"}, {64, "kleiner"}, {128, "größer"}, {192, "ungültig"}, {1, "x"}, {-64, "x"},
    };
    for (const auto& [bits, text] : ranges)
        EXPECT_EQ(MbRangeText(static_cast<qint16>(bits)), QString::fromUtf8(text)) << bits;
}

// The monitor shows resistances divided by 1000, so code 2 has to read kOhm there, while the raw
// text names the unit of the undivided value. The unit field spans 0 to 31; 17 and up are blank,
// and so are 32 and -1, which lie outside it.
TEST(Units, MonitorAndRawTextsDifferOnlyForOhms) {
    const struct {
        int code;
        const char* monitor;
        const char* raw;
    } cases[] = {
        {0, " ", " "},   {1, "-", "-"},   {2, "kOhm", "Ohm"}, {3, "A", "A"},   {4, "V", "V"},
        {5, "%", "%"},   {6, "Hz", "Hz"}, {7, "Baud", "Baud"}, {8, "µF", "µF"}, {9, "H", "H"},
        {10, "°C", "°C"}, {11, "°F", "°F"}, {12, "s", "s"},  {13, "m", "m"},   {14, "h", "h"},
        {15, "dd", "dd"}, {16, "mm", "mm"}, {17, " ", " "},  {31, " ", " "},   {32, " ", " "},
        {-1, " ", " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MonitorUnitText(c.code), QString::fromUtf8(c.monitor)) << c.code;
        EXPECT_EQ(MbUnitText(static_cast<qint16>(c.code)), QString::fromUtf8(c.raw)) << c.code;
    }
}

TEST(Descriptions, TheListHas109CodesUpTo218) {
    const auto table = DescriptionTable();
    EXPECT_EQ(table.size(), 109u);
    std::set<int> codes;
    for (const DescriptionEntry& e : table) {
        // insert() reports false for a code already in the set, so an entry listed twice is named
        // in the failure.
        EXPECT_TRUE(codes.insert(e.code).second) << "twice: " << e.code;
        EXPECT_GE(e.code, 0);
        EXPECT_LE(e.code, 218);
    }
}

TEST(Descriptions, EdgesGapsAndSharedTexts) {
    // Codes 0 and 7 give a blank, while a code missing from the list, such as 16, or past its end
    // at 218, gives "-". The code is a double and has to match exactly: 71.5 is not taken for 71.
    // Some texts belong to two codes, such as 2 and 84.
    const std::pair<double, const char*> cases[] = {
        {0, " "}, {7, " "}, {1, "Isolationsfehler"}, {15, "Ausfall CO2"}, {16, "-"},
        {71, "Isolationsfehler Re"}, {77, "Unterspannung"}, {78, "Überspannung"}, {80, "-"},
        {2, "Überlast"}, {84, "Überlast"}, {115, "Gerätefehler"}, {129, "Gerätefehler"},
        {116, "Handbetrieb"}, {207, "Handbetrieb"}, {145, "Eigene Adresse"}, {218, "Ein"},
        {219, "-"}, {32768, "-"}, {65535, "-"}, {-1, "-"}, {71.5, "-"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(MbDescriptionText(code), QString::fromUtf8(text)) << code;
}

// Only 77 and 78 change with the battery flag; 71 reads the same in both windows.
TEST(Descriptions, TheBatteryWindowNamesBothVoltageLimitsSpannung) {
    EXPECT_EQ(MonitorDescriptionText(77, false), "Unterspannung");
    EXPECT_EQ(MonitorDescriptionText(78, false), "Überspannung");
    EXPECT_EQ(MonitorDescriptionText(77, true), "Spannung");
    EXPECT_EQ(MonitorDescriptionText(78, true), "Spannung");
    EXPECT_EQ(MonitorDescriptionText(71, true), "Isolationsfehler Re");
}

TEST(RecordValue, FourDataBytesAreASingleAnythingElseIsNoValue) {
    // 0x42F70000 has exponent 133 - 127 = 6 and mantissa 247/128, which gives 64 * 1.9296875 =
    // 123.5. A blank stands in for the plus sign, a leading zero is left out as in "-.5", and the
    // decimal sign is a point whatever the locale.
    EXPECT_EQ(RecordValueText(Single(0x42F70000)), " 123.5");
    EXPECT_EQ(RecordValueText(Single(0xBF000000)), "-.5");
    EXPECT_EQ(RecordValueText(Single(0x4B371B00)), " 1.2E+07");
    // Four zero bytes are a real reading of 0, unlike the inputs below. Those have the wrong
    // length, or four bytes that hold a NaN or an infinity. The arrays with zero bytes pass their
    // length, because a zero would otherwise end the string early.
    EXPECT_EQ(RecordValueText(Single(0x00000000)), " 0");
    // "CRC_" as a single would be 210.26: a failure text is never a value.
    for (const QByteArray& failed :
         {QByteArray("CRC_TIMEOUT"), QByteArray("EXCEP_2"), QByteArray("EXCEP_4"),
          QByteArray("\x42\xF7\x00", 3), QByteArray(), QByteArray("\x42\xF7\x00\x00\x00", 5),
          Single(0x7FC00000), Single(0x7F800000), Single(0xFF800000)})
        EXPECT_EQ(RecordValueText(failed), "---") << failed.toHex().constData();
}

class RowFormat : public GermanLocale {};

TEST_F(RowFormat, EachRowByDeviceType) {
    // Row 0 divides by 1000 and rounds a half away from zero, so 1500 shows 2 and 2500 shows 3. An
    // exact 0 shows "---", but 300 still rounds to " 0". Rows 1 and 7 do the same, except for type
    // 8, which keeps the value undivided with one decimal: 110.64 becomes 110,6.
    struct Case {
        const char* value;
        int row;
        int type;
        const char* shown;
    };
    // Rows 2, 4 and 5 show whole numbers for type 1 and one decimal for types 8 and 9. Row 3
    // multiplies by a million and shows three decimals, so 1.2345E-03 becomes 1.234,500. Row 6
    // cuts the fraction off towards zero, so 12.7 gives 12 and -12.7 gives -12. From row 8 on the
    // text passes through as it came.
    const Case cases[] = {
        {" 0", 0, 1, "---"},
        {" 700", 0, 1, " 1"},
        {" 300", 0, 1, " 0"},
        {" 1500", 0, 1, " 2"},
        {" 2500", 0, 9, " 3"},  // a half away from zero
        {"-700", 0, 1, "-1"},
        {"-300", 0, 1, " 0"},
        {" 1234567", 0, 8, " 1235"},  // no grouping
        {" 0", 1, 1, "---"},
        {" 0", 1, 8, "0,0"},
        {" 110.64", 1, 8, "110,6"},
        {" 850000", 1, 2, " 850"},
        {" 0", 7, 3, "---"},
        {" 0", 1, 9, "---"},  // only type 8 shows rows 1 and 7 with a decimal
        {" 850000", 7, 9, " 850"},
        {" 2100000", 7, 1, " 2100"},
        {" 1234.5", 7, 8, "1.234,5"},
        {" 230.46", 2, 1, "230"},
        {" 230.46", 2, 8, "230,5"},
        {" 230.46", 2, 9, "230,5"},
        {" 1234.46", 4, 1, "1.234"},
        {"-193.25", 5, 9, "-193,3"},  // a half away from zero
        {" 0", 5, 1, "0"},
        {" 1.5E-06", 3, 1, "1,500"},
        {" 1.2345E-03", 3, 1, "1.234,500"},
        {" 0", 3, 8, "0,000"},
        {" 13", 6, 1, "13"},
        {" 12.7", 6, 1, "12"},
        {"-12.7", 6, 1, "-12"},
        {" .3", 6, 1, "0"},
        {" 0", 6, 1, "0"},
        {" 4321.9", 6, 1, "4.321"},
        // Within a hair of zero: truncation gives 0, never an exact half rounded away.
        {"-8.3E-17", 6, 1, "0"},
        {" 9.7E-17", 6, 1, "0"},
        {" 1.401298E-45", 6, 1, "0"},
        {"-1.401298E-45", 6, 1, "0"},
        {" .9999999", 6, 1, "0"},
        {"-.9999999", 6, 1, "0"},
        {" 99.99999", 6, 1, "99"},
        {"-99.99999", 6, 1, "-99"},
        {" 47", 8, 1, " 47"},  // unchanged, leading blank included
        {"-.5", 8, 8, "-.5"},
        {" 47", 9, 1, " 47"},
        {" 47", 15, 1, " 47"},
        // A failed read shows no number in any row.
        {"---", 0, 1, "---"},
        {"---", 2, 1, "---"},
        {"---", 3, 8, "---"},
        {"---", 6, 1, "---"},
        {"---", 8, 1, "---"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChannelValue(QString::fromLatin1(c.value), c.row, static_cast<quint8>(c.type)),
                  QString::fromUtf8(c.shown))
            << "value " << c.value << " row " << c.row << " type " << c.type;
}

TEST_F(RowFormat, HugeSinglesAreShownWithoutOverflow) {
    // The largest single, divided by 1000, is still far too big for an integer type, so it stays
    // in exponent form.
    EXPECT_EQ(FormatChannelValue(QStringLiteral(" 3.402823E+38"), 0, 1), " 3.402823E+35");
    EXPECT_EQ(FormatChannelValue(QStringLiteral("-3.402823E+38"), 6, 1).left(8), "-340.282");
    // Times a million this exceeds the range of a single, so the product has to be held in a wider
    // type to end in ",000" rather than as infinity.
    EXPECT_EQ(FormatChannelValue(QStringLiteral(" 3.402823E+38"), 3, 1).right(4), ",000");
}

// ---- The show operations on a row target --------------------------------------------------

TEST(ShowOperations, TestLampsFollowTheTestState) {
    // Both lamps are written each time, so a finished test goes back to green by itself. 49152 is
    // 0xC000, both bits at once, which counts as neither test.
    const struct {
        const char* status;
        quint32 intern, external;
    } cases[] = {
        {"0", LampColour::Green, LampColour::Green},
        {"16384", LampColour::Red, LampColour::Green},
        {"32768", LampColour::Green, LampColour::Red},
        {"49152", LampColour::Green, LampColour::Green},
        {"CRC_TIMEOUT", LampColour::Green, LampColour::Green},
    };
    for (const auto& c : cases) {
        MemoryRowTarget target;
        MbShowTestLamps(target, QString::fromLatin1(c.status));
        EXPECT_EQ(target.testIntern, c.intern) << c.status;
        EXPECT_EQ(target.testExtern, c.external) << c.status;
    }
}

TEST(ShowOperations, AlarmLampColoursAndTheUndefinedValuesThatKeepIt) {
    // White is the preset, not a colour the function writes: for 0x300, 0x600 and 0x700 it only
    // shows that the lamp was left alone.
    const struct {
        int status;
        quint32 lamp;
    } cases[] = {
        {0x000, LampColour::Green}, {0x100, LampColour::Yellow}, {0x200, LampColour::Magenta},
        {0x300, LampColour::White}, {0x400, LampColour::Cyan},   {0x500, LampColour::Red},
        {0x600, LampColour::White}, {0x700, LampColour::White},
    };
    for (const auto& c : cases) {
        // Row 8 is included because it is special in a battery window; here it must behave like
        // the others.
        for (int row : {0, 8, 15}) {
            MemoryRowTarget target;
            target[row].lamp = LampColour::White;  // what an earlier write left
            MbShowAlarmLamp(target, QString::number(c.status), row);
            EXPECT_EQ(target[row].lamp, c.lamp) << c.status << " row " << row;
            EXPECT_TRUE(target[row].lampVisible);
        }
    }
}

TEST(ShowOperations, BatteryCounterLampIsShownOnlyForADeviceFault) {
    // Nine rows, with the battery flag set.
    MemoryRowTarget battery(9, true);
    battery[8].lamp = LampColour::Cyan;
    MbShowAlarmLamp(battery, QStringLiteral("0"), 8);
    EXPECT_FALSE(battery[8].lampVisible);
    EXPECT_EQ(battery[8].lamp, LampColour::Cyan);  // hidden, colour unchanged
    MbShowAlarmLamp(battery, QStringLiteral("512"), 8);
    EXPECT_TRUE(battery[8].lampVisible);
    EXPECT_EQ(battery[8].lamp, LampColour::Magenta);
    for (const char* hiding : {"256", "1024", "1280", "0"}) {
        // Shows the lamp again before each status, so that the hiding seen afterwards comes from
        // that status and not from the round before.
        MbShowAlarmLamp(battery, QStringLiteral("512"), 8);
        MbShowAlarmLamp(battery, QString::fromLatin1(hiding), 8);
        EXPECT_FALSE(battery[8].lampVisible) << hiding;
        EXPECT_EQ(battery[8].lamp, LampColour::Magenta) << hiding;
    }
    // 0x300 keeps both the colour and the hidden state.
    MbShowAlarmLamp(battery, QStringLiteral("768"), 8);
    EXPECT_FALSE(battery[8].lampVisible);

    // Other rows: a device fault shows a hidden lamp; the rest colours without showing.
    battery[4].lampVisible = false;
    MbShowAlarmLamp(battery, QStringLiteral("1280"), 4);
    // 1280 is 0x500, an alarm: it colours the lamp red but leaves it hidden.
    EXPECT_FALSE(battery[4].lampVisible);
    EXPECT_EQ(battery[4].lamp, LampColour::Red);
    MbShowAlarmLamp(battery, QStringLiteral("512"), 4);
    EXPECT_TRUE(battery[4].lampVisible);
    EXPECT_EQ(battery[4].lamp, LampColour::Magenta);

    // The monitor window never hides row 8.
    MemoryRowTarget monitor;
    MbShowAlarmLamp(monitor, QStringLiteral("0"), 8);
    EXPECT_TRUE(monitor[8].lampVisible);
    EXPECT_EQ(monitor[8].lamp, LampColour::Green);
}

TEST(ShowOperations, RangeFlagAndItsEffectOnTheValue) {
    // Both range bits mean the reading is invalid, and "---" takes the place of the value. The
    // value therefore has to be in the row before the flag is shown; written afterwards, it would
    // cover the dashes.
    const struct {
        int status;
        const char* range;
        const char* value;
    } cases[] = {
        {0x00, " ", " 1234"}, {0x40, "<", " 1234"}, {0x80, ">", " 1234"}, {0xC0, "-", "---"},
    };
    for (const auto& c : cases) {
        for (int row : {0, 3, 8}) {
            MemoryRowTarget target;
            target[row].messwert = QStringLiteral(" 1234");
            target[row].lamp = LampColour::Yellow;
            MbShowRangeFlag(target, QString::number(c.status), row);
            EXPECT_EQ(target[row].range, QString::fromLatin1(c.range));
            EXPECT_EQ(target[row].messwert, QString::fromLatin1(c.value));
            EXPECT_EQ(target[row].lamp, LampColour::Yellow);
        }
    }
}

TEST(ShowOperations, BatteryRow3AboveRangeShowsTheFixedTextOnRed) {
    // 128 is 0x80, above range. Rows 2 and 4 are tried as neighbours, to show that the fixed text
    // and the red lamp belong to row 3 alone and only in a battery window.
    for (int row : {2, 3, 4}) {
        MemoryRowTarget battery(9, true);
        battery[row].messwert = QStringLiteral("1,234");
        battery[row].lamp = LampColour::Green;
        MbShowRangeFlag(battery, QStringLiteral("128"), row);
        EXPECT_EQ(battery[row].range, ">");
        EXPECT_EQ(battery[row].messwert, row == 3 ? "1,600" : "1,234") << row;
        EXPECT_EQ(battery[row].lamp, row == 3 ? LampColour::Red : LampColour::Green) << row;
    }
}

TEST(ShowOperations, UnitAndDescription) {
    MemoryRowTarget target;
    // Takes the whole status word as text and uses the monitor's unit names, hence kOhm and not
    // Ohm.
    MbShowUnit(target, QStringLiteral("2"), 0);
    EXPECT_EQ(target[0].einheit, "kOhm");
    MbShowUnit(target, QStringLiteral("17"), 1);
    EXPECT_EQ(target[1].einheit, " ");
    MbShowUnit(target, QStringLiteral("17800"), 2);  // 0x4588: unit 8 among other bits
    EXPECT_EQ(target[2].einheit, "µF");

    MbShowChannelDescription(target, QStringLiteral("77"), 0);
    EXPECT_EQ(target[0].messName, "Unterspannung");
    MbShowChannelDescription(target, QStringLiteral("7"), 1);
    EXPECT_EQ(target[1].messName, " ");
    // A failure text counts as code 0, whose description is a blank; 65535 is a number that the
    // list does not hold, and gives "-".
    MbShowChannelDescription(target, QStringLiteral("CRC_TIMEOUT"), 2);
    EXPECT_EQ(target[2].messName, " ");
    MbShowChannelDescription(target, QStringLiteral("65535"), 3);
    EXPECT_EQ(target[3].messName, "-");

    MemoryRowTarget battery(9, true);
    // The target's own battery flag chooses the wording, so the caller does not pass it.
    MbShowChannelDescription(battery, QStringLiteral("78"), 5);
    EXPECT_EQ(battery[5].messName, "Spannung");
}

TEST(ShowOperations, AFailureTextAsStatusGivesGreenLampsAndBlankTexts) {
    MemoryRowTarget target;
    // Decodes as status word 0: no test, no alarm, no range flag and unit 0. The lamps alone
    // therefore do not reveal a failed read; the "---" in the value column does.
    const QString failed = QStringLiteral("CRC_TIMEOUT");
    MbShowTestLamps(target, failed);
    MbShowAlarmLamp(target, failed, 4);
    MbShowRangeFlag(target, failed, 4);
    MbShowUnit(target, failed, 4);
    EXPECT_EQ(target.testIntern, LampColour::Green);
    EXPECT_EQ(target.testExtern, LampColour::Green);
    EXPECT_EQ(target[4].lamp, LampColour::Green);
    EXPECT_EQ(target[4].range, " ");
    EXPECT_EQ(target[4].einheit, " ");

    MemoryRowTarget battery(9, true);
    MbShowAlarmLamp(battery, failed, 8);
    // Status 0 is no device fault, so the battery window hides this lamp after a failed read as
    // well.
    EXPECT_FALSE(battery[8].lampVisible);
}

}  // namespace
}  // namespace varnex
