#include <gtest/gtest.h>

#include "sim/device.h"

namespace varnex::sim::test {
namespace {

quint16 AlarmOf(const Device& device, int row) { return device.MeasurementRecord(row).status & 0x0700; }

// The battery variant's string-voltage lamp follows its own limits UBattL (3007) and UBattH
// (3005), so changing the simulated voltage changes what the monitor shows.
TEST(BatteryDevice, StringVoltageAlarmFollowsTheLimits) {
    Device device({.type = 9});
    ASSERT_EQ(device.Parameter(3005), 450);
    ASSERT_EQ(device.Parameter(3007), 300);
    EXPECT_EQ(AlarmOf(device, 2), 0);  // live string voltage about 386 V

    struct Case {
        float volts;
        quint16 alarm;
    };
    for (const Case c : {Case{450.0f, 0}, Case{450.5f, 0x500}, Case{300.0f, 0}, Case{299.9f, 0x500}}) {
        SCOPED_TRACE(c.volts);
        device.OverrideRecord(2, c.volts);
        EXPECT_EQ(device.MeasurementRecord(2).value, c.volts);
        EXPECT_EQ(AlarmOf(device, 2), c.alarm);
        EXPECT_EQ(device.MeasurementRecord(2).status & 0x001F, 4);  // still volts
    }

    device.ClearOverrides();
    ASSERT_TRUE(device.SetParameter(3005, 350));
    EXPECT_EQ(AlarmOf(device, 2), 0x500);

    // An alarm set for the row wins over the limits; clearing it hands the row back.
    device.SetRecordAlarm(2, 0x100);
    EXPECT_EQ(AlarmOf(device, 2), 0x100);
    device.SetRecordAlarm(2, 0);
    EXPECT_EQ(AlarmOf(device, 2), 0x500);
    EXPECT_EQ(AlarmOf(device, 4), 0);

    // Other types have no such limits on row 2.
    Device other({.type = 1});
    other.OverrideRecord(2, 1000.0f);
    EXPECT_EQ(AlarmOf(other, 2), 0);
}

}  // namespace
}  // namespace varnex::sim::test
