/*
 * Checks how ComputeFaultLocation turns a location in percent and a resistance text into a side
 * sign, a slider position and one resistance towards either conductor. The helpers Modbus and Qvx
 * differ in the no-location texts they pass; the rest of the path is shared. The resistances
 * follow 2R / (1 + F / 100) and 2R / (1 - F / 100), are rounded and then tested against the
 * display limit of the device type. The tests take these stages one after another: limits, missing
 * location, side and slider, resistances, and input that yields no number.
 */
#include <gtest/gtest.h>

#include "monitor/fault_location.h"

namespace varnex {
namespace {

// Takes the type as an int so that the tables can hold plain numbers; the cast narrows it to the 8
// bits the function wants, so a type must stay within 0 to 255.
FaultLocationView Modbus(const char* location, const char* resistance, int type) {
    return ComputeFaultLocation(QString::fromLatin1(location), QString::fromLatin1(resistance),
                                static_cast<quint8>(type), ModbusNoLocationTexts());
}

FaultLocationView Qvx(const char* location, const char* resistance, int type) {
    return ComputeFaultLocation(QString::fromLatin1(location), QString::fromLatin1(resistance),
                                static_cast<quint8>(type), QvxNoLocationTexts());
}

TEST(FaultLocation, LimitsPerDeviceType) {
    // nullopt means that the type has no limit. Such a type shows "---" for both resistances
    // instead of a number without a bound.
    const std::pair<int, std::optional<qint32>> limits[] = {
        {0, std::nullopt}, {1, 4000}, {2, 4000}, {3, 1000}, {4, 1000},  {5, 5000},
        {6, 4000},         {7, 4000}, {8, 1000}, {9, std::nullopt},    {10, 2000}, {11, std::nullopt},
    };
    for (const auto& [type, limit] : limits) EXPECT_EQ(RfDisplayLimit(static_cast<quint8>(type)), limit) << type;
    EXPECT_EQ(RfLimitText(4000), "> 4000");
}

TEST(FaultLocation, TheNoLocationTextsOfEachProtocol) {
    // A missing location gives the same view as a neutral side with the slider in the middle, but
    // without resistances.
    const FaultLocationView none{QStringLiteral("~"), 0, QStringLiteral("---"), QStringLiteral("---")};
    // The resistance is a good one on purpose: with a location of 0 it would give 2468, so the
    // dashes can come from the location text alone.
    EXPECT_EQ(Modbus("---", " 1234", 1), none);
    EXPECT_EQ(Qvx("", " 1234", 1), none);
    EXPECT_EQ(Qvx("-", " 1234", 1), none);
    // The other protocol's no-location texts are locations (at 0) there.
    EXPECT_EQ(Modbus("", " 1234", 1).rePos, " 2468");
    // Read as 0, the location puts both resistances at 2 x 1234 = 2468.
    EXPECT_EQ(Qvx("---", " 1234", 1).rePos, " 2468");
}

TEST(FaultLocation, SideAndSliderAtTheBoundaries) {
    // The side is neutral up to 15 on either side of the middle. The slider rounds a half to the
    // even neighbour, 44.5 to 44 and 45.5 to 46, and is held within -100 and 100, also for a
    // number too large for a double.
    const struct {
        const char* location;
        const char* sign;
        int slider;
    } cases[] = {
        {"16", "+", 16},  {"15", "~", 15},   {"15.5", "+", 16},  {"0", "~", 0},     {"-15", "~", -15},
        {"-16", "-", -16}, {"100", "+", 100}, {"-100", "-", -100}, {"44.5", "+", 44}, {"45.5", "+", 46},
        {"150", "+", 100}, {"-1E30", "-", -100}, {"1E999", "+", 100}, {"99999999999999999999", "+", 100},
    };
    for (const auto& c : cases) {
        // Resistance and type stay fixed, as they have no part in the sign or the slider.
        const FaultLocationView view = Modbus(c.location, " 1234", 1);
        EXPECT_EQ(view.sign, QString::fromLatin1(c.sign)) << c.location;
        EXPECT_EQ(view.slider, c.slider) << c.location;
    }
}

TEST(FaultLocation, ResistancesTowardsEitherSide) {
    // At 100 the divisor towards L- is zero and the result has no bound, so the limit text stands
    // there while the other side shows R itself. With -100 the two change places.
    const struct {
        const char* location;
        const char* resistance;
        int type;
        // A number that is not negative carries a leading blank; the limit text has none.
        const char* rePos;
        const char* reNeg;
    } cases[] = {
        // R = 1234, F = 45: Rf- = 4487 reaches the limit, Rf+ = 1702.
        {"45", " 1234", 1, " 1702", "> 4000"},
        {"0", " 1234", 1, " 2468", " 2468"},
        {"100", " 1234", 1, " 1234", "> 4000"},
        {"-100", " 1234", 10, "> 2000", " 1234"},
        {"-100", " 1234", 1, "> 4000", " 1234"},
        // Exactly at the limit: the limit text.
        {"0", " 500", 3, "> 1000", "> 1000"},
        {"0", " 499", 3, " 998", " 998"},
        {"0", " 2500", 5, "> 5000", "> 5000"},
        // A half rounds to the even neighbour before the limit test: 3999.5 gives 4000,
        // 3998.5 gives 3998.
        {"0", " 1999.75", 1, "> 4000", "> 4000"},
        {"0", " 1999.25", 1, " 3998", " 3998"},
        // No limit: always "---".
        {"45", " 1234", 9, "---", "---"},
        {"100", " 1234", 0, "---", "---"},
        {"0", " 1234", 11, "---", "---"},
    };
    for (const auto& c : cases) {
        const FaultLocationView view = Modbus(c.location, c.resistance, c.type);
        EXPECT_EQ(view.rePos, QString::fromLatin1(c.rePos)) << c.location << " " << c.resistance << " type " << c.type;
        EXPECT_EQ(view.reNeg, QString::fromLatin1(c.reNeg)) << c.location << " " << c.resistance << " type " << c.type;
    }
}

TEST(FaultLocation, WhatCannotBeComputedShowsNoResistance) {
    // Past 100 one of the divisors is negative, and then both sides are blanked, also the one
    // whose formula would still give a positive number.
    const struct {
        const char* location;
        const char* resistance;
        const char* rePos;
        const char* reNeg;
    } cases[] = {
        // Beyond either conductor the formulas turn negative.
        {"101", " 1234", "---", "---"},
        {"-150", " 1234", "---", "---"},
        {"1E999", " 1234", "---", "---"},
        // Row 0 without a reading (a zero value, an invalid range, a failed read, QVX "-").
        {"45", "---", "---", "---"},
        {"45", "-", "---", "---"},
        {"45", "", "---", "---"},
        // Beyond 32 bits: the limit text on the positive side, nothing on the negative one.
        {"45", " 123456789012345", "> 4000", "> 4000"},
        {"45", " 1E999", "> 4000", "> 4000"},
        {"45", "-123456789012345", "---", "---"},
        // A negative reading within 32 bits is shown as computed.
        {"0", "-5", "-10", "-10"},
    };
    for (const auto& c : cases) {
        // Type 1 has a limit of 4000, so an oversized reading shows up as the limit text and can
        // be told from a reading that is missing.
        const FaultLocationView view = Modbus(c.location, c.resistance, 1);
        EXPECT_EQ(view.rePos, QString::fromLatin1(c.rePos)) << c.location << " / " << c.resistance;
        EXPECT_EQ(view.reNeg, QString::fromLatin1(c.reNeg)) << c.location << " / " << c.resistance;
    }
}

TEST(FaultLocation, QvxNegativeLocationAndBareDigits) {
    // The mirror image of the case 45: the negative side now gets 2468 / 1.45 = 1702. The
    // resistance comes without its leading blank, yet the result has one.
    const FaultLocationView view = Qvx("-45", "1234", 1);
    EXPECT_EQ(view.sign, "-");
    EXPECT_EQ(view.slider, -45);
    EXPECT_EQ(view.reNeg, " 1702");
    EXPECT_EQ(view.rePos, "> 4000");
    // The digits are taken as one large location: the slider stops at 100, and the resistances are
    // blanked because the location lies beyond the conductor.
    const FaultLocationView digits = Qvx("31101", "1234", 2);
    EXPECT_EQ(digits.sign, "+");
    EXPECT_EQ(digits.slider, 100);
    EXPECT_EQ(digits.rePos, "---");
}

}  // namespace
}  // namespace varnex
