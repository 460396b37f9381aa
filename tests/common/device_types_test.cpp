// The device-type table as data: the rules that the code asking it relies on.

#include "common/device_types.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace varnex {
namespace {

TEST(DeviceTypes, CodesAscendAndEveryIdentityNamesOneType) {
    // The identity lookup takes the first row that names a text: that is only the same as
    // "the row" while no text stands in two rows.
    QSet<QString> identities;
    // Starting at 0 makes the first code at least 1, so 0 stays free as a code without a row,
    // which the tests below rely on.
    int previous = 0;
    for (const DeviceType& type : DeviceTypes()) {
        SCOPED_TRACE(type.code);
        EXPECT_GT(type.code, previous);
        previous = type.code;
        EXPECT_FALSE(type.modbusIdentities.empty());
        EXPECT_FALSE(type.qvxIdentities.empty());
        // Both lists go into the one set, so a text standing in the Modbus and the QVX list of the
        // same row fails as well.
        for (const auto* names : {&type.modbusIdentities, &type.qvxIdentities}) {
            for (const char* name : *names) {
                EXPECT_FALSE(identities.contains(QString::fromLatin1(name))) << name;
                identities.insert(QString::fromLatin1(name));
            }
        }
        // Addresses are compared, not contents: both lookups have to hand out the row inside the
        // table, not a copy of it.
        EXPECT_EQ(FindDeviceType(type.code), &type);
        EXPECT_EQ(&DeviceTypeOf(type.code), &type);
    }
    EXPECT_EQ(DeviceTypes().size(), 10u);
}

TEST(DeviceTypes, AnyOtherCodeIsAPlainTypeWithEveryFeatureAndNothingOfItsOwn) {
    // The fallback object is taken once by address. Since the loop shows that the other codes
    // yield this same object, the field checks below hold for all four.
    const DeviceType& other = DeviceTypeOf(0);
    // 0 and 11 lie just outside the table, 255 and -1 far above and below it. FindDeviceType
    // answers null for them, DeviceTypeOf the shared fallback.
    for (int code : {0, 11, 255, -1}) {
        EXPECT_EQ(FindDeviceType(code), nullptr) << code;
        EXPECT_EQ(&DeviceTypeOf(code), &other) << code;
    }
    EXPECT_TRUE(other.Is(DeviceFamily::Plain));
    for (DeviceFeature feature : {MainsMonitoring, StartWithCalTest, QvxBaudRate, Calibration})
        EXPECT_TRUE(other.Has(feature)) << feature;
    EXPECT_EQ(other.monitor, MonitorKind::Standard);
    EXPECT_EQ(other.qvxLegends, QvxLegends::None);
    EXPECT_EQ(other.rfDisplayLimit, 0);
    EXPECT_EQ(other.ranges, RangeSet::Other);
    EXPECT_EQ(other.relayAlarms, RelayAlarms::None);
    EXPECT_FALSE(other.parameterFile);
    EXPECT_EQ(other.model, nullptr);
}

TEST(DeviceTypes, ATypeWithAParameterFileHasTheModelWordItsMessagesName) {
    for (const DeviceType& type : DeviceTypes()) {
        // A type without a parameter file may leave its model null, as the fallback type does.
        if (type.parameterFile) {
            EXPECT_NE(type.model, nullptr) << int(type.code);
        }
    }
}

TEST(TypeFilter, PicksTypesByFamilyAndFeature) {
    // Joins the accepted codes into one text, so a failure prints the whole selection, such as "1
    // 2" for the impedance types.
    const auto codes = [](const TypeFilter& filter) {
        QStringList list;
        for (int code = 0; code <= 11; ++code)
            if (filter.Has(code)) list << QString::number(code);
        return list.join(QLatin1Char(' '));
    };
    // Codes 0 and 11 are any other code: a plain type with every feature.
    EXPECT_EQ(codes(TypeFilter::Every()), "0 1 2 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(codes(TypeFilter::Only(DeviceFamily::Impedance)), "1 2");
    EXPECT_EQ(codes(TypeFilter::Only(DeviceFamily::Capacitance)), "8");
    EXPECT_EQ(codes(TypeFilter::Only(DeviceFamily::Battery)), "9");
    EXPECT_EQ(codes(TypeFilter::Only(DeviceFamily::Generator)), "10");
    EXPECT_EQ(codes(TypeFilter::Only(DeviceFamily::Plain)), "0 3 4 5 6 7 11");
    EXPECT_EQ(codes(TypeFilter::AllBut(DeviceFamily::Battery)), "0 1 2 3 4 5 6 7 8 10 11");
    // Each of the four features is missing from exactly one code: 8, 5, 6 and 9 in this order. The
    // last list thus equals the one for AllBut(Battery), though it is picked by feature.
    EXPECT_EQ(codes(TypeFilter::With(MainsMonitoring)), "0 1 2 3 4 5 6 7 9 10 11");
    EXPECT_EQ(codes(TypeFilter::With(StartWithCalTest)), "0 1 2 3 4 6 7 8 9 10 11");
    EXPECT_EQ(codes(TypeFilter::With(QvxBaudRate)), "0 1 2 3 4 5 7 8 9 10 11");
    EXPECT_EQ(codes(TypeFilter::With(Calibration)), "0 1 2 3 4 5 6 7 8 10 11");
}

}  // namespace
}  // namespace varnex
