/*
 * Checks how numbers and truth values turn into text and back, and how doubles round to integers.
 * Most tests keep a table of inputs with their expected results and run it with a LocaleScope
 * alive, so that what depends on the locale and what must not are both pinned down. The readers
 * differ in strictness: some take the number a text starts with, others accept the text as a whole
 * or give an empty optional. Several tests feed a writer's output back into a reader, so a change
 * to one side has to keep the other in step.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "common/conversions.h"
#include "support/locale_scope.h"

namespace varnex {
namespace {

using test::LocaleScope;

// The two locales swap the roles of comma and point, so a conversion that wrongly follows the
// user's locale fails under at least one of them.
const char* const kLocales[] = {"de_DE", "en_US"};

// The reader skips blanks, tabs and line feeds even between digits ("1 2 3" is 123), stops at the
// first character that cannot continue the number, and gives 0 where no number was found.
TEST(TextToNumber, ReadsTheLeadingNumberTheSameInEveryLocale) {
    struct Case {
        QString text;
        double expected;
    };
    // A comma ends the number in both locales, so "10,73" is 10. An exponent without digits is
    // dropped: "2E+" is 2. Too large a value gives infinity, too small a one 0. In the long texts
    // digits and exponent must be weighed together: a 1 with 400 zeros and "e-1" is 1e399, hence
    // infinity, while the 1 at the 404th decimal with "e+50" is 1e-354, hence 0. An exponent of
    // forty nines fits no built-in integer, so it must not wrap around.
    const Case cases[] = {
        {"10,73", 10},
        {"10.73", 10.73},
        {"", 0},
        {"---", 0},
        {" 3", 3},
        {"1 2 3", 123},
        {"\t-\n5", -5},
        {"+7", 7},
        {"--5", 0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.5.5", 1.5},
        {" 1.2E+07", 12000000},
        {"1.2e-3", 0.0012},
        {"2E", 2},
        {"2E+", 2},
        {"E5", 0},
        {"12abc", 12},
        {"0x1A", 0},
        {"5 %", 5},
        {"\r5", 0},  // only blanks, tabs and line feeds are skipped
        {QStringLiteral("１２"), 0},
        {"1e-999", 0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"0e999", 0},
        // Out of range: the size of the value decides, not the sign of the exponent.
        {"0." + QString(330, u'0') + "1", 0},
        {"1" + QString(400, u'0') + "e-1", std::numeric_limits<double>::infinity()},
        {"-1" + QString(400, u'0') + "e-50", -std::numeric_limits<double>::infinity()},
        {"0.000" + QString(400, u'0') + "1e+50", 0},
        {"1e" + QString(40, u'9'), std::numeric_limits<double>::infinity()},
        {"1e-" + QString(40, u'9'), 0},
        {"0." + QString(400, u'0') + "e999", 0},
    };
    for (const char* locale : kLocales) {
        LocaleScope scope(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " [" + c.text.toStdString() + "]");
            // The comparison is exact, without a tolerance: "10.73" has to give the very double
            // that the literal 10.73 gives.
            EXPECT_EQ(TextToNumber(c.text), c.expected);
        }
    }
}

// Reads like TextToNumber but keeps "no number" apart from zero: "0" gives 0, whereas "---" and
// "E5", which TextToNumber turns into 0, give an empty optional. A sign or a point alone is not
// enough; at least one digit is needed.
TEST(LeadingNumber, TheNumberATextStartsWithOrNone) {
    const std::optional<double> none;
    const std::pair<QString, std::optional<double>> cases[] = {
        {"12abc", 12}, {" -5", -5}, {".5", 0.5}, {"-.5", -0.5}, {"1 2", 12}, {"7,9", 7}, {"0", 0},
        {"", none}, {"   ", none}, {"---", none}, {"dig ?", none}, {"+", none}, {"-.", none}, {"E5", none},
        {QStringLiteral("１２"), none}, {"#TIMEOUT_ERROR#", none},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("[" + text.toStdString() + "]");
        EXPECT_EQ(LeadingNumber(text), expected);
    }
}

// A number that is not negative gets a blank where the minus sign would stand, and the zero before
// the decimal point is left out: 0.5 becomes " .5" and -0.5 becomes "-.5".
TEST(NumberToText, WritesBasicStyleDecimalText) {
    struct FloatCase {
        float value;
        const char* expected;
    };
    // Singles carry seven significant digits. 1234567 still fits and stays plain, 10000000 needs
    // eight and switches to " 1E+07". On the small side .0001 stays plain and 0.00001 becomes "
    // 1E-05". Negative zero loses its sign.
    const FloatCase singles[] = {
        {0.5f, " .5"},
        {-0.5f, "-.5"},
        {12000000.0f, " 1.2E+07"},
        {10000000.0f, " 1E+07"},
        {1234567.0f, " 1234567"},
        {10.73f, " 10.73"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {3.0f, " 3"},
        {-2.0f, "-2"},
        {0.1f, " .1"},
        {0.0001f, " .0001"},
        {0.00001f, " 1E-05"},
        {1.0f / 3.0f, " .3333333"},
        {16777216.0f, " 1.677722E+07"},
        {-123.4567f, "-123.4567"},
    };
    struct DoubleCase {
        double value;
        const char* expected;
    };
    // Doubles carry fifteen digits, so 12000000 stays plain here though the single of the same
    // value does not, and 1e15 with its sixteen digits takes the exponent form. The cut also hides
    // binary noise: 0.1 + 0.2 is slightly above 0.3 and still prints " .3".
    const DoubleCase doubles[] = {
        {0.5, " .5"},
        {12000000.0, " 12000000"},
        {123456789012345.0, " 123456789012345"},
        {1e15, " 1E+15"},
        {1.0 / 3.0, " .333333333333333"},
        {0.1 + 0.2, " .3"},
        {-1e-5, "-1E-05"},
        {1e100, " 1E+100"},
        {655.35, " 655.35"},
    };
    for (const char* locale : kLocales) {
        LocaleScope scope(locale);
        for (const FloatCase& c : singles) {
            SCOPED_TRACE(std::string(locale) + " single " + c.expected);
            EXPECT_EQ(NumberToText(c.value), QString::fromLatin1(c.expected));
            // Seven digits hold these singles exactly, so the text reads back as the value.
            if (c.value != 1.0f / 3.0f && c.value != 16777216.0f) {
                // The two values left out lose digits on the way: 16777216 is written as "
                // 1.677722E+07", which reads back as 16777220. The cast to float matters because
                // the double nearest to 10.73 is not equal to the single 10.73f.
                EXPECT_EQ(static_cast<float>(TextToNumber(NumberToText(c.value))), c.value);
            }
        }
        for (const DoubleCase& c : doubles) {
            SCOPED_TRACE(std::string(locale) + " double " + c.expected);
            EXPECT_EQ(NumberToText(c.value), QString::fromLatin1(c.expected));
        }
        EXPECT_EQ(NumberToText(3), " 3");
        EXPECT_EQ(NumberToText(static_cast<qint16>(-2)), "-2");
        // An 8-bit value must be written as a number, although its C++ type is a character type.
        EXPECT_EQ(NumberToText(static_cast<quint8>(255)), " 255");
        // This is 2^53 + 1, which no double can hold; a detour through double would change the
        // last digit.
        EXPECT_EQ(NumberToText(static_cast<qint64>(9007199254740993LL)), " 9007199254740993");
    }
}

// The digits and exponent rules match NumberToText, the missing leading zero included; the decimal
// separator and the words for true and false come from the locale. Each block ends its LocaleScope
// before the next one begins.
TEST(NumberToLocaleText, UsesTheLocalesDecimalSeparatorWithoutTheBlank) {
    {
        LocaleScope scope("de_DE");
        EXPECT_EQ(NumberToLocaleText(10.73), "10,73");
        EXPECT_EQ(NumberToLocaleText(10.73f), "10,73");
        EXPECT_EQ(NumberToLocaleText(0.5), ",5");
        EXPECT_EQ(NumberToLocaleText(-0.5), "-,5");
        EXPECT_EQ(NumberToLocaleText(12000000.0f), "1,2E+07");
        EXPECT_EQ(NumberToLocaleText(3), "3");
        EXPECT_EQ(NumberToLocaleText(12345.0), "12345");  // no grouping
        EXPECT_EQ(BoolToLocaleText(true), "Wahr");
        EXPECT_EQ(BoolToLocaleText(false), "Falsch");
        // The short form "-,5" has to stay readable for the strict locale reader.
        EXPECT_EQ(LocaleTextToNumber(NumberToLocaleText(-0.5)), -0.5);
    }
    {
        LocaleScope scope("en_US");
        EXPECT_EQ(NumberToLocaleText(10.73), "10.73");
        EXPECT_EQ(NumberToLocaleText(-2), "-2");
        EXPECT_EQ(BoolToLocaleText(true), "True");
        EXPECT_EQ(BoolToLocaleText(false), "False");
    }
}

// The words of both languages count under either locale, so a text written on a German system
// still reads on an English one. Otherwise the text must be a number, where zero is false and
// anything else true; the rest gives an empty optional instead of a default.
TEST(TextToBoolean, ReadsTheWordsOfEitherLanguageInAnyCaseAndNumbers) {
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    // Comma and point are both accepted in either locale: "0,0" is false and "2,5" true under
    // en_US as well. "0.5" is true, so the value must not be cut to an integer before the test
    // against zero. "True1" shows that a word has to match whole.
    const Case cases[] = {
        {"True", true},     {"False", false},  {"Wahr", true},    {"Falsch", false},
        {"TRUE", true},     {"falsch", false}, {"wAhR", true},    {" False ", false},
        {"0", false},       {"1", true},       {"-1", true},      {"0,0", false},
        {"0.0", false},     {"2,5", true},     {"0.5", true},     {"1e3", true},
        {"", std::nullopt}, {" ", std::nullopt}, {"Ja", std::nullopt}, {"Tru", std::nullopt},
        {"True1", std::nullopt}, {"---", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
    };
    for (const char* locale : kLocales) {
        LocaleScope scope(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " '" + c.text + "'");
            EXPECT_EQ(TextToBoolean(QString::fromLatin1(c.text)), c.expected);
        }
        // What the writer stores reads back on the same system.
        EXPECT_EQ(TextToBoolean(BoolToLocaleText(true)), true);
        EXPECT_EQ(TextToBoolean(BoolToLocaleText(false)), false);
    }
}

// Outer blanks are allowed, but the text between them must be a valid number of the locale. Group
// separators have to stand in the right place: in German "1.234,5" is 1234.5, while "10.73" fails
// because only two digits follow the point.
TEST(LocaleTextToNumber, ReadsTheWholeTextInTheUsersLocale) {
    struct Case {
        const char* locale;
        QString text;
        std::optional<double> expected;
    };
    const std::optional<double> fails;
    const Case cases[] = {
        {"de_DE", "10,73", 10.73},
        {"de_DE", " 20.000 ", 20000},
        {"de_DE", "1.234,5", 1234.5},
        {"de_DE", "-3", -3},
        {"de_DE", ",5", 0.5},
        {"de_DE", "1,2E+07", 12000000},
        {"de_DE", "10.73", fails},
        {"de_DE", "1.2.3", fails},
        {"en_US", "10.73", 10.73},
        {"en_US", "1,234.5", 1234.5},
        {"en_US", " 3 ", 3},
        {"en_US", "10,73", fails},
        {"en_US", "1.2E+07", 12000000},
    };
    // Refused under both locales. "1e999" fails here, whereas TextToNumber gives infinity for it,
    // and "12abc" fails although it starts with a number.
    const QString neverNumbers[] = {"", "   ", "---", "12abc", "nan", "inf", "-", "1e999", "0x10"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.text.toStdString() + "]");
        LocaleScope scope(c.locale);
        EXPECT_EQ(LocaleTextToNumber(c.text), c.expected);
        // IsNumericText must say yes exactly where LocaleTextToNumber yields a value, so callers
        // can test with one and convert with the other.
        EXPECT_EQ(IsNumericText(c.text), c.expected.has_value());
    }
    for (const char* locale : kLocales) {
        LocaleScope scope(locale);
        for (const QString& text : neverNumbers) {
            SCOPED_TRACE(std::string(locale) + " [" + text.toStdString() + "]");
            EXPECT_EQ(LocaleTextToNumber(text), fails);
            EXPECT_FALSE(IsNumericText(text));
        }
    }
}

// Two attempts in a fixed order: the locale's reading first, then a reading with "." as the
// decimal point. The order decides ambiguous input: in German "1.000" is 1000, not 1, while "11.5"
// is no valid grouping and so falls through to 11.5. There is no such second chance for a comma,
// so "11,5" fails under en_US.
TEST(TypedTextToNumber, TheWholeTextInTheLocaleOrWithAPointNeverAPartOfIt) {
    struct Case {
        const char* locale;
        QString text;
        std::optional<double> expected;
    };
    const std::optional<double> fails;
    const Case cases[] = {
        // The user's locale first, grouping included.
        {"de_DE", "11,5", 11.5},
        {"de_DE", " 7,9 ", 7.9},
        {"de_DE", "1.000", 1000},
        {"de_DE", "2.505", 2505},
        {"de_DE", "1.000,5", 1000.5},
        {"de_DE", "-3", -3},
        {"en_US", "1,000", 1000},
        {"en_US", "11.5", 11.5},
        // Where the locale cannot read it, "." is the decimal point.
        {"de_DE", "11.5", 11.5},
        {"de_DE", "10.5", 10.5},
        {"de_DE", ".5", 0.5},
        {"de_DE", "1e2", 100},
        // A number in part is no number.
        {"en_US", "11,5", fails},
        {"en_US", "7,9", fails},
        {"de_DE", "7,9s", fails},
        {"de_DE", "4 2", fails},
        {"de_DE", " 4 2s", fails},
        {"de_DE", "12abc", fails},
        {"de_DE", "1,5,5", fails},
        {"de_DE", "1.5.5", fails},
        {"de_DE", "11.5,5", fails},
        {"en_US", "1,000.5.5", fails},
        {"de_DE", "1.000 V", fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.text.toStdString() + "]");
        LocaleScope scope(c.locale);
        EXPECT_EQ(TypedTextToNumber(c.text), c.expected);
    }
    // Status words and damaged numbers must give an empty optional rather than 0 or their leading
    // digits; "5&x" is not 5.
    const QString neverNumbers[] = {"", "   ", "---", "CRC_TIMEOUT", "EXCEP_2", "#TIMEOUT_ERROR#", "off",
                                    "nan", "inf", "-", "1e999", "0x10", "5&x"};
    for (const char* locale : kLocales) {
        LocaleScope scope(locale);
        for (const QString& text : neverNumbers) {
            SCOPED_TRACE(std::string(locale) + " [" + text.toStdString() + "]");
            EXPECT_EQ(TypedTextToNumber(text), fails);
        }
        // Whole numbers read the same in every locale, as TextToNumber reads them.
        for (const QString& text : {QStringLiteral("0"), QStringLiteral("250"), QStringLiteral(" 5000 "),
                                    QStringLiteral("+7"), QStringLiteral("-1")}) {
            SCOPED_TRACE(std::string(locale) + " [" + text.toStdString() + "]");
            // An empty optional never equals a number, so this also fails if the text is refused.
            EXPECT_EQ(TypedTextToNumber(text), TextToNumber(text));
        }
    }
}

// Halves are judged by the decimal digits, not the binary value: the double for 1.005 lies just
// below it, yet the result is 1.01. The grouped flag adds the locale's thousands separators:
// 1234.56 with one decimal is "1.234,6" with it and "1234,6" without.
TEST(FormatFixed, RoundsHalvesAwayFromZeroWithALeadingZero) {
    struct Case {
        double value;
        int decimals;
        bool grouped;
        const char* german;
        const char* english;
    };
    // A carry may add a digit (999.95 becomes 1000.0). 1e20 is beyond 64-bit integers, so the
    // digits cannot come from an integer conversion.
    const Case cases[] = {
        {2.5, 0, false, "3", "3"},
        {-2.5, 0, false, "-3", "-3"},
        {3.5, 0, false, "4", "4"},
        {0.5, 0, false, "1", "1"},
        {-0.5, 0, false, "-1", "-1"},
        {0.4, 0, false, "0", "0"},
        {-0.04, 1, false, "0,0", "0.0"},  // no negative zero
        {0, 1, false, "0,0", "0.0"},
        {2.675, 2, false, "2,68", "2.68"},
        {1.005, 2, false, "1,01", "1.01"},
        {0.0000015 * 1000000, 3, false, "1,500", "1.500"},
        {0.25, 2, false, "0,25", "0.25"},
        {12.7 - 0.5, 0, false, "12", "12"},
        {999.95, 1, false, "1000,0", "1000.0"},
        {655.35, 2, false, "655,35", "655.35"},
        {1234.56, 1, true, "1.234,6", "1,234.6"},
        {-12.34, 1, true, "-12,3", "-12.3"},
        {1234.56, 1, false, "1234,6", "1234.6"},
        {1234567.891, 2, true, "1.234.567,89", "1,234,567.89"},
        {123456.0, 0, true, "123.456", "123,456"},
        {1e20, 0, false, "100000000000000000000", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.german);
        {
            LocaleScope scope("de_DE");
            EXPECT_EQ(FormatFixed(c.value, c.decimals, c.grouped), QString::fromLatin1(c.german));
        }
        {
            LocaleScope scope("en_US");
            EXPECT_EQ(FormatFixed(c.value, c.decimals, c.grouped), QString::fromLatin1(c.english));
        }
    }
}

// Unlike FormatFixed, which turns 2.5 into 3, this rounds a half to the even neighbour, 2.
TEST(RoundToInteger, RoundsHalvesToEvenAndFailsOutsideTheTarget) {
    struct Case {
        double value;
        std::optional<qint64> i16;
        std::optional<qint64> i32;
        std::optional<qint64> u8;
    };
    const std::optional<qint64> no;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The range is checked after rounding: 32767.4 fits 16 bits, 32767.5 becomes 32768 and does
    // not, while -32768.5 goes to the even -32768 and fits. For the same reason -0.4 is a valid
    // unsigned 0 and -0.6 is not. NaN and infinity fit no target.
    const Case cases[] = {
        {2.5, 2, 2, 2},
        {3.5, 4, 4, 4},
        {-2.5, -2, -2, no},
        {0.5, 0, 0, 0},
        {1.5, 2, 2, 2},
        {2.4999, 2, 2, 2},
        {-0.4, 0, 0, 0},
        {-0.6, -1, -1, no},
        {255.4, 255, 255, 255},
        {255.5, 256, 256, no},
        {32767.4, 32767, 32767, no},
        {32767.5, no, 32768, no},
        {-32768.5, -32768, -32768, no},
        {-32769, no, -32769, no},
        {2147483647.5, no, no, no},
        {-2147483648.4, no, -2147483648LL, no},
        {nan, no, no, no},
        {inf, no, no, no},
    };
    // Brings the results of the three target types to one optional type for the table; every value
    // of theirs fits into 64 bits, and an empty result stays empty.
    auto widen = [](auto opt) -> std::optional<qint64> {
        if (!opt) return std::nullopt;
        return static_cast<qint64>(*opt);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(widen(RoundToInteger<qint16>(c.value)), c.i16);
        EXPECT_EQ(widen(RoundToInteger<qint32>(c.value)), c.i32);
        EXPECT_EQ(widen(RoundToInteger<quint8>(c.value)), c.u8);
    }
}

TEST(RoundToInteger, TheRangeCheckIsExactForWideTargets) {
    // 2^63 and 2^64 are doubles, their neighbours below are not: the check must not let the
    // limit through as a value.
    const double two63 = 9223372036854775808.0;
    // The largest qint64, 2^63 - 1, becomes 2^63 when converted to double, so a plain "not greater
    // than the maximum" would accept this value.
    EXPECT_EQ(RoundToInteger<qint64>(two63), std::nullopt);
    // The lower limit is itself a double and belongs to the range, so the two ends need different
    // comparisons.
    EXPECT_EQ(RoundToInteger<qint64>(-two63), std::numeric_limits<qint64>::min());
    // Doubles just below 2^63 are 1024 apart, so the largest one that fits is 2^63 - 1024; below
    // 2^64 the step is 2048.
    EXPECT_EQ(RoundToInteger<qint64>(std::nextafter(two63, 0.0)), qint64{9223372036854774784});
    EXPECT_EQ(RoundToInteger<qint64>(std::nextafter(-two63, -1e300)), std::nullopt);
    EXPECT_EQ(RoundToInteger<quint64>(2 * two63), std::nullopt);
    EXPECT_EQ(RoundToInteger<quint64>(std::nextafter(2 * two63, 0.0)), quint64{18446744073709549568u});
    EXPECT_EQ(RoundToInteger<quint64>(-0.5), quint64{0});  // rounds to -0, which is 0
    EXPECT_EQ(RoundToInteger<quint64>(-1), std::nullopt);
    EXPECT_EQ(RoundToInteger<qint32>(2147483647.4), 2147483647);
    EXPECT_EQ(RoundToInteger<qint32>(-2147483648.5), -2147483648LL);  // half to even
    EXPECT_EQ(RoundToInteger<qint32>(-2147483649.0), std::nullopt);
    // The half goes to the even 65536, one past the largest quint16.
    EXPECT_EQ(RoundToInteger<quint16>(65535.5), std::nullopt);
    EXPECT_EQ(RoundToInteger<quint16>(65535.4), 65535);
}

}  // namespace
}  // namespace varnex
