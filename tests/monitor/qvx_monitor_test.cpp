/*
 * Checks how one table row is filled over the QVX protocol, with a scripted device in place of a
 * port. A poll asks for the alarm summary first, then for the row's own alarm if the summary
 * reports alarms or a self-test, and for the operating value only if the row has no alarm. Each
 * test sets the replies, polls a row, and compares both the commands asked and what was written to
 * an in-memory target. The later tests skip the poll and hand single replies straight to the
 * functions that show them.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>
#include <QStringList>

#include "common/lamp_colours.h"
#include "monitor/qvx_monitor.h"
#include "support/locale_scope.h"
#include "support/memory_row_target.h"

namespace varnex {
namespace {

using test::MemoryRowTarget;

// A device that answers from a table; what it was asked is kept.
struct ScriptedDevice {
    // A command with no entry here gets the time-out text, so leaving one out is how a test makes
    // the device silent for it.
    QMap<QString, QString> replies;
    QStringList asked;
    QString endAfter;  // the run ends after this command's exchange

    // The returned function holds a pointer to this device and looks replies up at each call, so a
    // test may change the table between polls. A command is noted before the end check, so the one
    // that ends the run still appears in the asked list.
    QvxExchange Exchange() {
        return [this](const QString& command) -> std::optional<QString> {
            asked << command;
            if (command == endAfter) return std::nullopt;
            return replies.value(command, QStringLiteral("#TIMEOUT_ERROR#"));
        };
    }
};

class QvxRowPoll : public ::testing::Test {
protected:
    QvxRowResult Poll(int row) { return QvxPollRow(target, row, device.Exchange()); }

    MemoryRowTarget target;
    ScriptedDevice device;
    // Values are shown with a decimal comma under this locale, as in "230,5"; the expected texts
    // depend on it.
    test::LocaleScope locale{"de_DE"};
};

// Row 0 asks for value number 1, since the device counts from 1. The summary "n= 0" rules out
// alarms, so no ":ALM? " is sent, and it also shows that no self-test runs, which turns both test
// lamps white.
TEST_F(QvxRowPoll, NoAlarmShowsTheOperatingValueOnGreenAndWhiteTestLamps) {
    device.replies = {{":ALMN?", "n= 0"}, {":BTRN?", "n= 9"}, {":BTR? 1", "Re= 1234kO"}};
    EXPECT_EQ(Poll(0), QvxRowResult::Shown);
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":BTRN?", ":BTR? 1"}));
    EXPECT_EQ(target[0].lamp, LampColour::Green);
    EXPECT_EQ(target[0].messName, "Isolationswiderstand");
    EXPECT_EQ(target[0].einheit, "kOhm");
    EXPECT_EQ(target[0].messwert, "1234");
    EXPECT_EQ(target[0].range, "");
    EXPECT_EQ(target.testIntern, LampColour::White);
    EXPECT_EQ(target.testExtern, LampColour::White);
}

TEST_F(QvxRowPoll, PendingAlarmsAskTheAlarmOfTheRowsNumber) {
    // The summary only says how many alarms are pending, not which rows they belong to. Row 0
    // therefore asks for alarm 1, gets "no 0", and goes on to its operating value.
    device.replies = {{":ALMN?", "n= 2"}, {":ALM? 1", "no 0"}, {":ALM? 2", "Re< 42kO"},
                      {":BTRN?", "n= 9"}, {":BTR? 1", "Re= 1234kO"}};
    EXPECT_EQ(Poll(0), QvxRowResult::Shown);
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":ALM? 1", ":BTRN?", ":BTR? 1"}));
    EXPECT_EQ(target[0].lamp, LampColour::Green);
    EXPECT_EQ(target[0].messwert, "1234");

    device.asked.clear();
    EXPECT_EQ(Poll(1), QvxRowResult::Shown);
    // The alarm reply already carries the value: "Re< 42kO" gives 42, the range sign "<" and kOhm.
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":ALM? 2"}));  // no ":BTRN?" for an alarmed row
    EXPECT_EQ(target[1].lamp, LampColour::Red);
    EXPECT_EQ(target[1].messwert, "42");
    EXPECT_EQ(target[1].range, "<");
    EXPECT_EQ(target[1].einheit, "kOhm");
}

TEST_F(QvxRowPoll, ARunningSelfTestTurnsItsLampRedAndAsksTheAlarm) {
    // White differs from the grey a fresh target starts with, so the check below can tell a lamp
    // left alone from one reset.
    target.testExtern = LampColour::White;
    // The summary carries no count here, yet the alarm is still asked, because a running self-test
    // is treated like pending alarms. Row 2 asks for number 3.
    device.replies = {{":ALMN?", "n=/TI"}, {":ALM? 3", "no 0"}, {":BTRN?", "n= 9"}, {":BTR? 3", "U/dV 2304"}};
    EXPECT_EQ(Poll(2), QvxRowResult::Shown);
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":ALM? 3", ":BTRN?", ":BTR? 3"}));
    EXPECT_EQ(target.testIntern, LampColour::Red);
    EXPECT_EQ(target.testExtern, LampColour::White);  // the other lamp stays

    device.replies[":ALMN?"] = "n=/TE";
    // Green is written by neither case, so finding it again proves the internal lamp was not
    // touched.
    target.testIntern = LampColour::Green;
    Poll(2);
    EXPECT_EQ(target.testIntern, LampColour::Green);
    EXPECT_EQ(target.testExtern, LampColour::Red);

    // Both named: the internal test is the one shown.
    device.replies[":ALMN?"] = "n=/TITE";
    target.testIntern = LampColour::Green;
    target.testExtern = LampColour::White;
    Poll(2);
    EXPECT_EQ(target.testIntern, LampColour::Red);
    EXPECT_EQ(target.testExtern, LampColour::White);
}

TEST_F(QvxRowPoll, APeakOperatingValueTurnsTheGreenLampRed) {
    // The summary reports no alarm, so the red comes from the "peak" reply itself and not from the
    // alarm check.
    device.replies = {{":ALMN?", "n= 0"}, {":BTRN?", "n= 9"}, {":BTR? 4", "peak 0"}};
    EXPECT_EQ(Poll(3), QvxRowResult::Shown);
    EXPECT_EQ(target[3].lamp, LampColour::Red);
    EXPECT_EQ(target[3].range, ">");
}

TEST_F(QvxRowPoll, TheEndOfTheListShowsNothing) {
    // The query for number 4 is sent although the count is 3; the "stop" reply, not the count,
    // ends the list.
    device.replies = {{":ALMN?", "n= 0"}, {":BTRN?", "n= 3"}, {":BTR? 4", "stop 0"}};
    target[3].messwert = QStringLiteral("before");
    // Taken as a difference, so writes made before the poll do not matter. Exactly two more means
    // that not even the row's lamp was written before the end was known.
    const int writes = target.writes;
    EXPECT_EQ(Poll(3), QvxRowResult::EndOfList);
    EXPECT_EQ(target[3].messwert, "before");
    EXPECT_EQ(target.writes, writes + 2);  // the two test lamps only
}

TEST_F(QvxRowPoll, ASilentDeviceFillsTheRowFromTheTimeOutText) {
    // The time-out text names no unit, so this one must survive the poll.
    target[5].einheit = QStringLiteral("V");
    EXPECT_EQ(Poll(5), QvxRowResult::Shown);
    // No summary: the test lamps stay; the count reads as 0, so no ":BTR? " query.
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":BTRN?"}));
    EXPECT_EQ(target.testIntern, LampColour::Grey);
    EXPECT_EQ(target[5].lamp, LampColour::Green);
    // The name comes from the time-out text itself, read like a normal reply: the U in "TIMEOUT"
    // is the tag for Spannung.
    EXPECT_EQ(target[5].messName, "Spannung");
    EXPECT_EQ(target[5].einheit, "V");
    EXPECT_EQ(target[5].messwert, "");
    EXPECT_EQ(target[5].range, "");

    // A timed-out alarm query counts as an alarm.
    device.replies = {{":ALMN?", "n= 1"}};
    // Row 6 asks ":ALM? 7", which has no entry and so times out. Only a "no" reply would have
    // cleared the row.
    EXPECT_EQ(Poll(6), QvxRowResult::Shown);
    EXPECT_EQ(target[6].lamp, LampColour::Red);
}

// Only "n= " gives a count: without the blank the summary is neither a count nor a test.
TEST_F(QvxRowPoll, ASummaryWithoutItsBlankIsNoCount) {
    // Read as a count of 2, this summary would have led to ":ALM? 1"; the asked list shows that it
    // did not.
    device.replies = {{":ALMN?", "n=2"}, {":BTRN?", "n= 9"}, {":BTR? 1", "Re= 1234kO"}};
    EXPECT_EQ(Poll(0), QvxRowResult::Shown);
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":BTRN?", ":BTR? 1"}));
    EXPECT_EQ(target.testIntern, LampColour::Grey);
    EXPECT_EQ(target.testExtern, LampColour::Grey);
    EXPECT_EQ(target[0].lamp, LampColour::Green);
}

TEST_F(QvxRowPoll, AnEndedRunStopsThePollAtOnce) {
    device.replies = {{":ALMN?", "n= 0"}, {":BTRN?", "n= 9"}, {":BTR? 1", "Re= 1234kO"}};
    // The exchange returns nothing for this command, so ":BTR? 1" is never sent and the row's
    // value stays empty.
    device.endAfter = ":BTRN?";
    target.writes = 0;
    EXPECT_EQ(Poll(0), QvxRowResult::RunEnded);
    EXPECT_EQ(device.asked, (QStringList{":ALMN?", ":BTRN?"}));
    EXPECT_EQ(target[0].messwert, "");
}

// ---- Reading one reply -----------------------------------------------------------------------

TEST_F(QvxRowPoll, RepliesReadIntoNameUnitValueAndRange) {
    // Digits are collected across the whole reply and other characters dropped: "31ANZ 101" gives
    // 31101 and "12.5kO" gives 125. A "/dV" reply counts in tenths, so 2305 becomes 230,5 and 7
    // becomes 0,7. "FL-" turns the number negative and shows " 0" if no digits follow. The range
    // has no unchanged case, because it is written for each reply, if only as empty.
    const struct {
        const char* reply;
        const char* name;   // nullptr: unchanged
        const char* unit;   // nullptr: unchanged
        const char* value;  // nullptr: unchanged
        const char* range;
    } cases[] = {
        {"Uu/dV 2305", "Unterspannung", "V", "230,5", ""},
        {"Uo/dV< 2305", "Überspannung", "V", "230,5", "<"},
        {"Uo/dV 12345", "Überspannung", "V", "1234,5", ""},  // never grouped
        // Two name tags: the first in table order decides, not the first in the reply.
        {"Uo Uu/dV 2305", "Unterspannung", "V", "230,5", ""},
        {"Ze Re= 120kO", "Isolationswiderstand", "kOhm", "120", ""},
        {"U/dV 7", "Spannung", "V", "0,7", ""},
        {"FL- 45%", "Fehlerort", "%", "-45", ""},
        {"FL= 45%", "Fehlerort", "%", "45", ""},
        {"FL-", "Fehlerort", nullptr, " 0", ""},
        {"peak 0", "Netzableitkapazität", nullptr, nullptr, ">"},
        {"35FDE 129", "Interner Gerätefehler", "", "-", ""},
        {"no 0", "", "", "-", ""},
        {"31ANZ 101", "Anschlußfehler Netz", "", "31101", ""},
        {"31AER 102", "Anschlußfehler Erde", "", "31102", ""},
        {"Re= 12.5kO", "Isolationswiderstand", "kOhm", "125", ""},
        {"Re> 10000kO", "Isolationswiderstand", "kOhm", "10000", ">"},
        {"Ze= 850kO", "Impedanz", "kOhm", "850", ""},
        {"Ze/FL <>85kOv", "Impedanz", "kOhm", "85", ">"},  // the first tag of each table decides
        {"Ce= 1500nF", "Netzableitkapazität", "nF", "1500", ""},
        {"Ce= 1uF", "Netzableitkapazität", "µF", "1", ""},
        {"dig 17", "Aktualisierungszähler", "", "17", ""},
        {"n=/TE", nullptr, nullptr, "", ""},
        {"n=/TI U", nullptr, nullptr, "", ""},  // a test report names nothing, "U" or not
        {"abc", nullptr, nullptr, "", ""},
        {"value 12", "Spannung", "V", "12", ""},   // lower-case "u" and "v" count
        {"pre 5", "Isolationswiderstand", nullptr, "5", ""},
        {"#TIMEOUT_ERROR#", "Spannung", nullptr, "", ""},
    };
    for (const auto& c : cases) {
        MemoryRowTarget row(16);
        // Each column starts with a marker text, so one that was left alone can be told from one
        // written as empty.
        row[8] = {QStringLiteral("name"), QStringLiteral("range"), QStringLiteral("value"), QStringLiteral("unit"),
                  LampColour::Green, true};
        const QString reply = QString::fromUtf8(c.reply);
        QvxShowNameAndUnit(row, reply, 8);
        QvxShowValue(row, reply, 8);
        EXPECT_EQ(row[8].messName, c.name ? QString::fromUtf8(c.name) : QStringLiteral("name")) << c.reply;
        EXPECT_EQ(row[8].einheit, c.unit ? QString::fromUtf8(c.unit) : QStringLiteral("unit")) << c.reply;
        EXPECT_EQ(row[8].messwert, c.value ? QString::fromUtf8(c.value) : QStringLiteral("value")) << c.reply;
        EXPECT_EQ(row[8].range, QString::fromLatin1(c.range)) << c.reply;
        // "peak 0" is the only reply in the table that changes the lamp.
        EXPECT_EQ(row[8].lamp, reply == "peak 0" ? LampColour::Red : LampColour::Green) << c.reply;
    }
}

TEST_F(QvxRowPoll, AlarmStateColours) {
    // The state comes before the row: 0 is green, 1 red and 2 white, all on row 2.
    QvxShowAlarmColour(target, 0, 2);
    EXPECT_EQ(target[2].lamp, LampColour::Green);
    QvxShowAlarmColour(target, 1, 2);
    EXPECT_EQ(target[2].lamp, LampColour::Red);
    QvxShowAlarmColour(target, 2, 2);
    EXPECT_EQ(target[2].lamp, LampColour::White);
}

TEST_F(QvxRowPoll, HugeDigitRunsDoNotOverflow) {
    // 400 nines are far beyond the range of a double. Readings that need arithmetic, tenths and
    // the negative sign, show "-" instead, while the plain reading passes the digits through as
    // text.
    const QString digits(400, QLatin1Char('9'));
    QvxShowValue(target, QStringLiteral("U/dV ") + digits, 0);
    QvxShowValue(target, QStringLiteral("FL- ") + digits, 1);
    QvxShowValue(target, QStringLiteral("Re= ") + digits, 2);
    EXPECT_EQ(target[2].messwert, digits);  // the bare digits, as they came
    EXPECT_EQ(target[0].messwert, "-");
    EXPECT_EQ(target[1].messwert, "-");
}

}  // namespace
}  // namespace varnex
