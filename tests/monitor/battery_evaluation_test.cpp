/*
 * Runs BatteryEvaluation over a table of window texts and compares the result block field by
 * field, once under a German and once under an English locale. A case holds German texts; InLocale
 * swaps their separators for the English run, in the inputs as well as in the expected numbers.
 * The lamps of rows 2 and 4 choose the path: pole evaluation, balance evaluation or a status
 * alone. The LocaleScope has to stand before the evaluation is called, since the inputs carry no
 * locale. A second test passes the module voltage unswapped, to pin down what its comma means in
 * either locale.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "common/lamp_colours.h"
#include "monitor/battery_evaluation.h"
#include "support/locale_scope.h"

namespace varnex {
namespace {

constexpr quint32 Green = LampColour::Green;
constexpr quint32 Red = LampColour::Red;
constexpr quint32 Grey = LampColour::Grey;
constexpr const char* Plus = CountFromPlus;
constexpr const char* Minus = CountFromMinus;
constexpr const char* Kept = nullptr;  // the label is left as it was

// One evaluation: the window's texts as a German locale shows them (the English run swaps
// "," and "."), and the result block expected.
struct Case {
    // The cases name their fields with designated initializers, which must follow the order of
    // declaration, so moving a field here breaks the table. A field left out keeps the default
    // given here.
    const char* name;
    // Green/green leads to the balance evaluation, green/red to the pole evaluation, and red/red
    // to a voltage fault without numbers. Red/green goes on to the pole evaluation if |U4| > U2,
    // |U5| > R and R < 100 hold together, else it stays a cross fault. Another colour on either
    // lamp gives "---" on grey.
    quint32 lamp2 = Green;
    quint32 lamp4 = Green;
    // The leading blank is part of the text the window shows for a number that is not negative.
    // With U4 = 100 and R = 50 the pole voltage is 100 x (50 / 120 + 1) = 141.7.
    const char* r = " 50";
    const char* u2 = "100,0";
    const char* u4 = "50,0";
    // Takes the place of U4 in the pole voltage once L- is picked: -60 x (50 / 120 + 1) = -85.0.
    const char* u5 = "-50,0";
    // Read in two ways: the voltage limit takes the 10 before the comma, while the module counts
    // divide by the 10.73 the locale reads. That is why "10.73" under the German locale still
    // gives a pole voltage but no counts.
    const char* moduleVoltage = "10,73";
    // The limit accepts "36 Module" as 36, but the module number needs a text that is a number
    // throughout. So that case keeps its pole voltage and the distance 13,2 and loses the module
    // number.
    const char* moduleCount = "36";
    // 1 asks for the offset correction R x Roff / (Roff - R): 10000 with an offset of 20000
    // becomes 20000. The dimmed state 2 counts as no correction, and so does an offset of 0. If R
    // equals the offset the divisor is zero, and no number is shown.
    int correction = 0;
    // The two evaluations read a grouped "20.000" differently. The pole evaluation takes 20, so R
    // = 10 becomes 10 x 20 / 10 = 20 and U4 = 100 gives 116.7; the balance evaluation takes 20000,
    // which leaves R = 10 nearly unchanged.
    const char* offset = "20000";
    // Applies to the balance evaluation: 5000 still gives numbers, 5001 does not. The pole
    // evaluation is not bound by it, as the offset case with R = 10000 shows.
    const char* moduleLimit = "5000";
    // expected
    const char* status = "";
    // Goes with the status: red for the two faults, grey for "---", green for the rest.
    quint32 colour = Green;
    // The pole voltage. A value equal to the limit is still shown: 216 x (120 / 120 + 1) = 432
    // against 10 x 36 x 1.2 = 432. The balance evaluation leaves "---" here.
    const char* l33 = "---";
    // On L+ this is the module count less the distance in l35: 36 - 15.8 = 20.2. On L- it is the
    // distance itself. Kept marks the cases in which the evaluation hands back no text, such as L-
    // with a pole voltage that is not negative.
    const char* l34 = "---";
    // Pole evaluation divides the pole voltage as shown, already rounded, by the module voltage:
    // 141.7 / 2 = 70.85 gives 70,9, where the unrounded 141.667 would give 70,8. On L- the sign is
    // turned, so a positive 141.7 at 10.73 gives -13,2.
    const char* l35 = "---";
    // In the pole evaluation the sign of U4 picks the side, from 0.5 V upwards in size; 0.3 V lies
    // in the dead band and leaves the label alone. The side can be set although no number follows,
    // as when the pole voltage is above the limit.
    const char* l25 = Kept;
};

// Near pairs of cases hold the boundaries: a value on the limit next to one just past it, or the
// same input with and without correction. The resistance 1073741823 fits because its double,
// 2147483646, is still within 32 signed bits; one more is not. The correction that gives 12.5 must
// round to the even 12: 120 x (12 / 120 + 1) = 132,0, where 13 would give 133,0.
const Case kCases[] = {
    // Status by the lamps of rows 2 and 4.
    {.name = "red/green, cross fault irrelevant: pole evaluation", .lamp2 = Red, .u4 = "120,0", .u5 = "-60,0",
     .status = "unrelevanter Crossfault", .l33 = "170,0", .l34 = "20,2", .l35 = "15,8", .l25 = Plus},
    {.name = "red/green, |U5| not above R", .lamp2 = Red, .u4 = "120,0", .u5 = "-40,0",
     .status = "CrossFault", .colour = Red},
    {.name = "red/green, |U4| equal to U2", .lamp2 = Red, .u4 = "100,0", .u5 = "-60,0",
     .status = "CrossFault", .colour = Red},
    {.name = "red/green, R not below 100", .lamp2 = Red, .r = " 100", .u4 = "120,0", .u5 = "-120,0",
     .status = "CrossFault", .colour = Red},
    {.name = "red/green, negative U4 counts by its size and picks L-", .lamp2 = Red, .u4 = "-120,0",
     .u5 = "-60,0", .status = "unrelevanter Crossfault", .l33 = "-85,0", .l34 = "7,9", .l35 = "7,9",
     .l25 = Minus},
    {.name = "red/green, resistance reading ---", .lamp2 = Red, .r = "---", .u4 = "120,0", .u5 = "-60,0",
     .status = "CrossFault", .colour = Red},
    {.name = "red/green, string voltage ---", .lamp2 = Red, .u2 = "---", .u4 = "120,0", .u5 = "-60,0",
     .status = "CrossFault", .colour = Red},
    {.name = "green/red: open string on green", .lamp4 = Red, .u4 = "100,0",
     .status = "Strang offen", .l33 = "141,7", .l34 = "22,8", .l35 = "13,2", .l25 = Plus},
    {.name = "red/red", .lamp2 = Red, .lamp4 = Red, .status = "Spannungsfehler", .colour = Red},
    {.name = "yellow/green", .lamp2 = LampColour::Yellow, .status = "---", .colour = Grey},
    {.name = "green/cyan", .lamp4 = LampColour::Cyan, .status = "---", .colour = Grey},
    {.name = "lamps never coloured", .lamp2 = Grey, .lamp4 = Grey, .status = "---", .colour = Grey},
    {.name = "green/green: balance evaluation", .r = " 100", .u4 = "60,0", .u5 = "-40,0",
     .status = "Batteriespannung OK", .l34 = "11,4", .l35 = "11,4", .l25 = Minus},

    // Pole evaluation.
    {.name = "pole voltage above the limit", .lamp4 = Red, .r = " 120", .u4 = "250,0",
     .status = "Strang offen", .l25 = Plus},
    {.name = "pole voltage equal to the limit", .lamp4 = Red, .r = " 120", .u4 = "216,0",
     .status = "Strang offen", .l33 = "432,0", .l34 = "-4,3", .l35 = "40,3", .l25 = Plus},
    {.name = "U4 inside the dead band", .lamp4 = Red, .u4 = "0,3", .status = "Strang offen"},
    {.name = "U4 0.5 picks L+", .lamp4 = Red, .u4 = "0,5",
     .status = "Strang offen", .l33 = "0,7", .l34 = "35,9", .l35 = "0,1", .l25 = Plus},
    {.name = "U4 -0.5 picks L-", .lamp4 = Red, .u4 = "-0,5",
     .status = "Strang offen", .l33 = "-70,8", .l34 = "6,6", .l35 = "6,6", .l25 = Minus},
    {.name = "L- with a positive pole voltage keeps the module number", .lamp4 = Red, .u4 = "-100,0",
     .u5 = "100,0", .status = "Strang offen", .l33 = "141,7", .l34 = Kept, .l35 = "-13,2", .l25 = Minus},
    {.name = "L- with a pole voltage of zero keeps the module number", .lamp4 = Red, .u4 = "-100,0",
     .u5 = "0,0", .status = "Strang offen", .l33 = "0,0", .l34 = Kept, .l35 = "0,0", .l25 = Minus},
    {.name = "L+ with modules rounded to zero keeps the module number", .lamp4 = Red, .r = " 0",
     .u4 = "0,5", .status = "Strang offen", .l33 = "0,5", .l34 = Kept, .l35 = "0,0", .l25 = Plus},
    {.name = "grouped pole voltage reads back", .lamp4 = Red, .r = " 1080", .u4 = "123,5",
     .moduleCount = "360", .status = "Strang offen", .l33 = "1.235,0", .l34 = "244,9", .l35 = "115,1",
     .l25 = Plus},
    {.name = "offset correction", .lamp4 = Red, .r = " 10000", .u4 = "1,0", .correction = 1,
     .status = "Strang offen", .l33 = "167,7", .l34 = "20,4", .l35 = "15,6", .l25 = Plus},
    {.name = "grouped offset reads as 20 here", .lamp4 = Red, .r = " 10", .u4 = "100,0", .correction = 1,
     .offset = "20.000", .status = "Strang offen", .l33 = "116,7", .l34 = "25,1", .l35 = "10,9", .l25 = Plus},
    {.name = "correction with offset 0 is none", .lamp4 = Red, .u4 = "100,0", .correction = 1,
     .offset = "0", .status = "Strang offen", .l33 = "141,7", .l34 = "22,8", .l35 = "13,2", .l25 = Plus},
    {.name = "check box dimmed is no correction", .lamp4 = Red, .u4 = "100,0", .correction = 2,
     .offset = "100", .status = "Strang offen", .l33 = "141,7", .l34 = "22,8", .l35 = "13,2", .l25 = Plus},
    {.name = "module voltage not a number here", .lamp4 = Red, .u4 = "100,0", .moduleVoltage = "10.73",
     .status = "Strang offen", .l33 = "141,7", .l25 = Plus},
    {.name = "module voltage 0", .lamp4 = Red, .r = "-120", .u4 = "100,0", .moduleVoltage = "0",
     .status = "Strang offen", .l33 = "0,0", .l25 = Plus},
    {.name = "module voltage empty", .lamp4 = Red, .u4 = "100,0", .moduleVoltage = "",
     .status = "Strang offen", .l25 = Plus},
    {.name = "limit not a number", .lamp4 = Red, .u4 = "100,0", .moduleVoltage = "1e999", .moduleCount = "0",
     .status = "Strang offen", .l25 = Plus},
    {.name = "module count not a number", .lamp4 = Red, .u4 = "100,0", .moduleCount = "36 Module",
     .status = "Strang offen", .l33 = "141,7", .l35 = "13,2", .l25 = Plus},
    {.name = "pole: resistance ---", .lamp4 = Red, .r = "---", .u4 = "100,0", .status = "Strang offen"},
    {.name = "pole: U4 ---", .lamp4 = Red, .u4 = "---", .status = "Strang offen"},
    {.name = "L- pole voltage beyond the limit by its size", .lamp4 = Red, .u4 = "-100,0", .u5 = "-400,0",
     .status = "Strang offen", .l25 = Minus},
    {.name = "module counts rest on the pole voltage and the modules as shown", .lamp4 = Red, .u4 = "100,0",
     .moduleVoltage = "2", .moduleCount = "200", .status = "Strang offen", .l33 = "141,7", .l34 = "129,1",
     .l35 = "70,9", .l25 = Plus},
    {.name = "corrected resistance 12.5 rounds to the even 12", .lamp4 = Red, .r = " 10", .u4 = "120,0",
     .correction = 1, .offset = "50", .status = "Strang offen", .l33 = "132,0", .l34 = "23,7", .l35 = "12,3",
     .l25 = Plus},
    {.name = "fractional voltages in the cross-fault test and on L+", .lamp2 = Red, .u4 = "100,4",
     .u5 = "-60,0", .status = "unrelevanter Crossfault", .l33 = "142,2", .l34 = "22,7", .l35 = "13,3",
     .l25 = Plus},
    {.name = "fractional L- voltage", .lamp4 = Red, .u4 = "-100,0", .u5 = "-60,6", .status = "Strang offen",
     .l33 = "-85,9", .l34 = "8,0", .l35 = "8,0", .l25 = Minus},
    {.name = "pole: U5 --- on L-", .lamp4 = Red, .u4 = "-100,0", .u5 = "---", .status = "Strang offen",
     .l25 = Minus},
    {.name = "pole: resistance equal to the offset", .lamp4 = Red, .u4 = "100,0", .correction = 1,
     .offset = "50", .status = "Strang offen"},
    {.name = "pole: resistance 0 with correction", .lamp4 = Red, .r = " 0", .u4 = "100,0", .correction = 1,
     .status = "Strang offen"},
    {.name = "pole: resistance beyond 32 bits", .lamp4 = Red, .r = " 3000000000", .u4 = "100,0",
     .status = "Strang offen"},

    // Balance evaluation.
    {.name = "module number beyond the string", .r = " 200", .u4 = "30,0", .u5 = "-70,0",
     .status = "Batteriespannung OK", .l34 = "36,0", .l35 = "0,0", .l25 = Plus},
    {.name = "negative balance resistance", .r = " 100", .u4 = "90,0", .u5 = "-10,0",
     .status = "Batteriespannung OK", .l34 = "-8,5", .l35 = "-8,5", .l25 = Minus},
    {.name = "resistance at the module limit", .r = " 5000", .u4 = "40,0", .u5 = "-60,0",
     .status = "Batteriespannung OK", .l34 = "36,0", .l35 = "0,0", .l25 = Plus},
    {.name = "resistance one past the module limit", .r = " 5001", .u4 = "40,0", .u5 = "-60,0",
     .status = "Batteriespannung OK"},
    {.name = "grouped offset reads as 20000 here", .r = " 10", .u4 = "60,0", .u5 = "-40,0", .correction = 1,
     .offset = "20.000", .status = "Batteriespannung OK", .l34 = "14,1", .l35 = "14,1", .l25 = Minus},
    {.name = "correction asked for, offset not a number", .r = " 100", .u4 = "60,0", .u5 = "-40,0",
     .correction = 1, .offset = "abc", .status = "Batteriespannung OK"},
    {.name = "balance: correction with offset 0 is none", .r = " 100", .u4 = "60,0", .u5 = "-40,0",
     .correction = 1, .offset = "0", .status = "Batteriespannung OK", .l34 = "11,4", .l35 = "11,4",
     .l25 = Minus},
    {.name = "balance: resistance equal to the offset", .r = " 100", .correction = 1, .offset = "100",
     .status = "Batteriespannung OK"},
    {.name = "string voltage 0", .u2 = "0,0", .status = "Batteriespannung OK"},
    {.name = "balance: string voltage ---", .u2 = "---", .status = "Batteriespannung OK"},
    {.name = "balance: U5 ---", .u5 = "---", .status = "Batteriespannung OK"},
    {.name = "balance: resistance ---", .r = "---", .status = "Batteriespannung OK"},
    {.name = "zero denominator", .r = " 198", .u4 = "50,0", .u5 = "-12,5", .status = "Batteriespannung OK"},
    {.name = "resistance 0", .r = " 0", .status = "Batteriespannung OK"},
    {.name = "fractional voltages in the balance", .r = " 100", .u4 = "60,4", .u5 = "-40,0",
     .status = "Batteriespannung OK", .l34 = "11,2", .l35 = "11,2", .l25 = Minus},
    {.name = "balance: module count not a number", .r = " 100", .u4 = "60,0", .u5 = "-40,0",
     .moduleCount = "36 Module", .status = "Batteriespannung OK", .l25 = Minus},
    {.name = "module count 0", .r = " 100", .u4 = "60,0", .u5 = "-40,0", .moduleCount = "0",
     .status = "Batteriespannung OK", .l25 = Minus},
    {.name = "module count empty", .r = " 100", .u4 = "60,0", .u5 = "-40,0", .moduleCount = "",
     .status = "Batteriespannung OK", .l25 = Minus},
    {.name = "largest resistance whose double fits", .r = " 1073741823", .u4 = "40,0", .u5 = "-60,0",
     .moduleLimit = "2000000000", .status = "Batteriespannung OK", .l34 = "36,0", .l35 = "0,0", .l25 = Plus},
    {.name = "resistance whose double does not fit", .r = " 1073741824", .u4 = "40,0", .u5 = "-60,0",
     .moduleLimit = "2000000000", .status = "Batteriespannung OK"},
};

// The same text as an English locale shows it: decimal and group separators swapped.
QString InLocale(const char* german, bool english) {
    QString text = QString::fromUtf8(german);
    if (!english) return text;
    for (QChar& c : text) {
        // The else matters: a comma just turned into a point must not be turned back. "1.235,0"
        // becomes "1,235.0"; "---" and "1e999" hold neither sign and pass through.
        if (c == u',') c = u'.';
        else if (c == u'.') c = u',';
    }
    return text;
}

// Gives an absent label a text of its own, so that "not touched" and "set to empty" compare as
// different and a failure prints which of them came.
std::string Shown(const std::optional<QString>& label) {
    return label ? label->toStdString() : std::string("<kept>");
}

class BatteryEvaluationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BatteryEvaluationTest, EveryBranch) {
    test::LocaleScope locale(GetParam());
    // Decides the form of the texts by the language prefix alone; a locale that does not begin
    // with "en" gets the German form.
    const bool english = QString::fromLatin1(GetParam()).startsWith(u"en");
    for (const Case& c : kCases) {
        // The whole table runs inside one test per locale, so the case name has to be attached to
        // a failure here. The checks below are EXPECTs, which lets the remaining cases run after
        // one has failed.
        SCOPED_TRACE(c.name);
        BatteryInputs in;
        in.resistance = InLocale(c.r, english);
        in.stringVoltage = InLocale(c.u2, english);
        in.plusVoltage = InLocale(c.u4, english);
        in.minusVoltage = InLocale(c.u5, english);
        in.lamp2 = c.lamp2;
        in.lamp4 = c.lamp4;
        in.moduleVoltage = InLocale(c.moduleVoltage, english);
        in.moduleCount = InLocale(c.moduleCount, english);
        // The check state is a number and the lamps are colours, so these inputs skip the
        // separator swap.
        in.correction = c.correction;
        in.offsetResistance = InLocale(c.offset, english);
        in.moduleLimit = InLocale(c.moduleLimit, english);

        const BatteryResult r = BatteryEvaluation(in);
        // Compared without InLocale: the status is a fixed German wording under both locales.
        EXPECT_EQ(r.Label28.toStdString(), c.status);
        EXPECT_EQ(r.Label28Colour, c.colour);
        EXPECT_EQ(r.Label33.toStdString(), InLocale(c.l33, english).toStdString());
        // Kept is a null pointer and must be sorted out before InLocale sees it, for it would come
        // back as an empty text and match a label that was cleared.
        EXPECT_EQ(Shown(r.Label34), c.l34 ? InLocale(c.l34, english).toStdString() : "<kept>");
        EXPECT_EQ(r.Label35.toStdString(), InLocale(c.l35, english).toStdString());
        EXPECT_EQ(Shown(r.Label25), c.l25 ? std::string(c.l25) : "<kept>");
    }
}

// A locale added here must use the comma and the point as one of these two does, or the texts of
// the table will not read as numbers in it.
INSTANTIATE_TEST_SUITE_P(Locales, BatteryEvaluationTest, ::testing::Values("de_DE", "en_US"));

// The stored default "10,73" counts as 10 in the limit (10 x 36 x 1.2 = 432 V) in every locale,
// also where the locale reads it as 10.73; where the locale does not read it, the module values
// cannot be counted, and no number is made up for them.
TEST(BatteryEvaluation, TheDefaultModuleVoltageInEitherLocale) {
    // Hides the Case of the table above within this test; its texts are already in the form of the
    // locale named beside them.
    struct Case {
        const char* locale;
        const char* u4;
        const char* l33;
        const char* l34;
        const char* l35;
    };
    // 310 V is chosen to tell the readings of "10,73" apart: a limit from 10.73 would be 463.5 V
    // and would let 439.2 V through, while the limit from 10 holds it back.
    const Case cases[] = {
        {"de_DE", "310,0", "---", "---", "---"},  // V = 310 x (50 / 120 + 1) = 439.2, above 432
        {"en_US", "310.0", "---", "---", "---"},
        {"en_US", "216.0", "306.0", "---", "---"},  // V = 216 x (50 / 120 + 1) = 306, below 432
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.u4);
        test::LocaleScope locale(c.locale);
        BatteryInputs in;
        in.resistance = QStringLiteral(" 50");
        // Written without a decimal separator, so that both locales read the same number and the
        // module voltage is the one text that depends on the locale.
        in.stringVoltage = QStringLiteral("100");
        in.plusVoltage = QString::fromLatin1(c.u4);
        in.minusVoltage = QStringLiteral("-50");
        in.lamp2 = Green;
        // Green on row 2 and red on row 4 lead to the pole evaluation, where the limit is applied.
        in.lamp4 = Red;
        // Not passed through InLocale on purpose: the text stays with its comma under the English
        // locale too.
        in.moduleVoltage = QStringLiteral("10,73");
        in.moduleCount = QStringLiteral("36");
        const BatteryResult r = BatteryEvaluation(in);
        EXPECT_EQ(r.Label33.toStdString(), c.l33);
        EXPECT_EQ(Shown(r.Label34), c.l34);
        EXPECT_EQ(r.Label35.toStdString(), c.l35);
        // The side follows from U4 alone, so L+ is expected even in the rows where the limit
        // suppresses the pole voltage.
        EXPECT_EQ(Shown(r.Label25), Plus);
    }
}

}  // namespace
}  // namespace varnex
