// The simulator's commands for playing a device under the live monitor: records, row alarms,
// self tests, the QVX operating-value list and the fault location.

#include <gtest/gtest.h>

#include <QStringList>

#include "sim/device.h"
#include "sim/sim_options.h"
#include "sim_tests/sim_test_util.h"

namespace varnex::sim {
namespace {

// Holds two devices of the same type and address, one speaking QVX and one left on the
// configuration's default protocol, so a command can be checked through records on one and query
// replies on the other.
class MonitorSimCommands : public ::testing::Test {
protected:
    bool Apply(const QString& line) {
        // Cleared first so that text printed by a failing assertion belongs to this command and
        // not to an earlier one.
        reply.clear();
        return ApplySimCommand(device, line, &reply);
    }
    // A QVX query's payload, sent over the wire format.
    QString Ask(Device& qvx, const char* command) {
        const std::optional<Reply> r = qvx.Receive(test::QvxFrame(qvx.Address(), command));
        // No answer becomes a marker of its own, since an empty payload is a valid reply.
        if (!r) return QStringLiteral("<silent>");
        const QByteArray bytes = r->bytes;
        // In "!;005:n= 1&" the header takes 6 characters and "&" is at index 10, so 4 characters
        // from index 6 give "n= 1".
        return QString::fromLatin1(bytes.mid(6, bytes.indexOf('&') - 6));
    }

    Device device{{.type = 1, .address = 5}};
    Device qvx{{.type = 1, .address = 5, .protocol = Protocol::Qvx}};
    QString reply;
};

TEST_F(MonitorSimCommands, RecordSetsTheFieldsGivenAndLiveGivesThemBack) {
    // Taken before the first command, so that the later checks need no fixed default for the
    // description or the status.
    const Device::Record before = device.MeasurementRecord(3);
    ASSERT_TRUE(Apply(QStringLiteral("record 3 value=0.0000015 status=0x4588"))) << reply.toStdString();
    Device::Record r = device.MeasurementRecord(3);
    EXPECT_FLOAT_EQ(r.value, 1.5e-6f);
    EXPECT_EQ(r.status, 0x4588);
    EXPECT_EQ(r.description, before.description);  // not given: unchanged
    ASSERT_TRUE(Apply(QStringLiteral("record 3 desc=77")));
    EXPECT_EQ(device.MeasurementRecord(3).description, 77);
    // The status from the first command is still there: a second command adds to the fields
    // already set instead of starting again from the live record.
    EXPECT_EQ(device.MeasurementRecord(3).status, 0x4588);
    ASSERT_TRUE(Apply(QStringLiteral("record 3 live")));
    EXPECT_EQ(device.MeasurementRecord(3).status, before.status);

    // 65536 is one more than a 16-bit status can hold, and "record 3" alone names nothing to
    // change.
    for (const char* bad : {"record", "record 9 value=1", "record 3", "record 3 value=x", "record 3 status=65536",
                            "record 3 colour=red", "record -1 live"})
        EXPECT_FALSE(Apply(QString::fromLatin1(bad))) << bad;
}

TEST_F(MonitorSimCommands, RowAlarmSetsTheRecordBitsAndTheQvxAlarmOfTheRowsNumber) {
    ASSERT_TRUE(Apply(QStringLiteral("rowalarm 0 0x500")));
    // The mask covers bits 8 to 10, and 0x500 sets bits 8 and 10 of them.
    EXPECT_EQ(device.MeasurementRecord(0).status & 0x0700, 0x500);
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("record 0 value=1234000"), &reply));
    // 1280 is 0x500 in decimal, so both notations must be read. Row 0 then appears as alarm number
    // 1, with its 1234000 shown as 1234kO.
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("rowalarm 0 1280"), &reply));
    EXPECT_EQ(Ask(qvx, ":ALMN?"), "n= 1");
    EXPECT_EQ(Ask(qvx, ":ALM? 1"), "Re< 1234kO");
    EXPECT_EQ(Ask(qvx, ":ALM? 2"), "no 0");
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("rowalarm 0 0"), &reply));
    EXPECT_EQ(Ask(qvx, ":ALMN?"), "n= 0");
    ASSERT_TRUE(Apply(QStringLiteral("rowalarm 0 0")));
    EXPECT_EQ(device.MeasurementRecord(0).status & 0x0700, 0);

    // 0x800 is bit 11, just above the permitted three, and 0x101 mixes a permitted bit with bit 0;
    // a single bit outside the mask refuses the whole command.
    for (const char* bad : {"rowalarm", "rowalarm 0", "rowalarm 15 0x100", "rowalarm 0 0x800", "rowalarm 0 0x101"})
        EXPECT_FALSE(Apply(QString::fromLatin1(bad))) << bad;
}

TEST_F(MonitorSimCommands, SelfTestsHeldUntilEnded) {
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("selftest external"), &reply));
    EXPECT_EQ(Ask(qvx, ":ALMN?"), "n=/TE");
    // Started without ending the external test: the newer kind takes its place.
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("selftest internal"), &reply));
    EXPECT_EQ(Ask(qvx, ":ALMN?"), "n=/TI");
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("selftest end"), &reply));
    EXPECT_EQ(Ask(qvx, ":ALMN?"), "n= 0");

    ASSERT_TRUE(Apply(QStringLiteral("selftest external")));
    // The two top status bits tell of a self test; the external one sets bit 15 and leaves bit 14
    // clear.
    EXPECT_EQ(device.MeasurementRecord(5).status & 0xC000, 0x8000);
    ASSERT_TRUE(Apply(QStringLiteral("selftest end")));
    EXPECT_EQ(device.MeasurementRecord(5).status & 0xC000, 0);
    ASSERT_TRUE(Apply(QStringLiteral("selftest")));
    EXPECT_TRUE(device.SelfTestRunning());
    EXPECT_FALSE(Apply(QStringLiteral("selftest sideways")));
}

TEST_F(MonitorSimCommands, TheQvxListEndsEarlyAndTheLocationFollowsBothProtocols) {
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("qvxlist 3"), &reply));
    EXPECT_EQ(Ask(qvx, ":BTRN?"), "n= 3");
    // Row 3 is the last one kept, so it must still carry a value while row 4 already gives the end
    // mark.
    EXPECT_NE(Ask(qvx, ":BTR? 3"), "stop 0");
    EXPECT_EQ(Ask(qvx, ":BTR? 4"), "stop 0");
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("qvxlist 0"), &reply));
    EXPECT_EQ(Ask(qvx, ":BTR? 1"), "stop 0");
    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("qvxlist full"), &reply));
    EXPECT_EQ(Ask(qvx, ":BTRN?"), "n= 9");
    EXPECT_EQ(Ask(qvx, ":BTR? 10"), "stop 0");
    EXPECT_FALSE(ApplySimCommand(qvx, QStringLiteral("qvxlist many"), &reply));

    ASSERT_TRUE(ApplySimCommand(qvx, QStringLiteral("location -45"), &reply));
    // The minus takes the place of the equals sign in "FL= ", so the sign is not repeated before
    // the number.
    EXPECT_EQ(Ask(qvx, ":BTR? 9"), "FL- 45%");
    ASSERT_TRUE(Apply(QStringLiteral("location 16")));
    // Row 6 of the records carries the same location that QVX gives in list row 9.
    EXPECT_FLOAT_EQ(device.MeasurementRecord(6).value, 16.f);
    EXPECT_FALSE(Apply(QStringLiteral("location")));

    const QString help = SimCommandHelp();
    for (const char* usage : {"record ROW", "rowalarm ROW BITS", "selftest [internal|external|end]", "qvxlist COUNT",
                              "location PERCENT"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(usage))) << usage;
}

}  // namespace
}  // namespace varnex::sim
