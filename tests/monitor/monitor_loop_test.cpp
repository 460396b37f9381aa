/*
 * Runs the Modbus monitor loop in process against a simulated device and an in-memory window, then
 * compares the register reads, row texts, lamps and message boxes with what is expected. The loop
 * blocks the test until it ends, so whatever ends it is set up beforehand: hooks called during the
 * run after a pass, on a row write or when a box appears. They clear MonitorRunning, request a
 * close or destroy the window. The expected reads are put together from small list helpers. A last
 * test swaps the simulated port for a silent one with its own clock to measure waiting times.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimer>
#include <utility>
#include <vector>

#include "common/lamp_colours.h"
#include "link/modbus_link.h"
#include "monitor/monitor_loop.h"
#include "monitor/monitor_rows.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_serial_port.h"
#include "support/link_fixture.h"
#include "support/locale_scope.h"
#include "support/memory_row_target.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using Reads = std::vector<std::pair<int, int>>;  // start register, count

// Compared as a whole string, so the blanks and line breaks count.
const QString CrcPrompt = QStringLiteral(
    "CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\nAbbrechen  ->  Programm beenden");

Reads IdentityReads() { return {{9820, 1}, {9821, 1}, {9822, 1}, {9823, 1}, {9824, 1}, {9825, 1}}; }

// The reads of the first rows of a pass, three for each row. Row 3, for example, gives {1012, 2},
// {1014, 1}, {1015, 1}. A smaller count describes a pass that was broken off after complete rows.
Reads PassReads(int rows = 9) {
    Reads reads;
    for (int row = 0; row < rows; ++row) {
        const int start = 1000 + 4 * row;
        reads.insert(reads.end(), {{start, 2}, {start + 2, 1}, {start + 3, 1}});
    }
    return reads;
}

// Takes the first list by value and appends to that copy, so calls can be nested.
Reads Join(Reads a, const Reads& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Declaration order matters here: device is built before port, and port before fx, because each is
// handed to the next. The settings in the constructor match the address, speed and parity of the
// device.
class ModbusLoopTest : public ::testing::Test {
protected:
    ModbusLoopTest() : port(device), fx(port) {
        port.SetInstant(true);
        AppState& s = fx.state;
        s.ComPort = 1;
        s.BaudRate = 9600;
        s.FrameFormat = QStringLiteral(",e,8,1");
        s.DeviceAddress = 5;
        s.DeviceTypeCode = 1;
        s.DeviceTypeString = QStringLiteral("Dorvan-T8X-1");
    }

    // Ends the run after `passes` passes, as a Stop click during the last one would.
    void StopAfterPasses(int passes) {
        // The window has already counted the pass when this hook runs, so StopAfterPasses(1) ends
        // after the first one. The counter is compared with >=, so a test that runs the loop again
        // has to reset it.
        window.onAfterPass = [this, passes] {
            if (window.passes >= passes) fx.state.MonitorRunning = false;
        };
    }
    void Run() { RunModbusMonitorLoop(fx.link, window); }

    // Keeps only function 3, the register reads. Requests with no answer are logged as well, which
    // lets the tests see where a run broke off.
    Reads Logged() const {
        Reads reads;
        for (const sim::Request& r : device.Log())
            if (r.function == 3) reads.emplace_back(r.start, r.count);
        return reads;
    }
    int CrcPrompts() const {
        int n = 0;
        for (const auto& box : boxes.boxes()) n += box.text == CrcPrompt;
        return n;
    }

    sim::Device device{{.type = 1, .address = 5, .protocol = sim::Protocol::Modbus, .baud = 9600, .parity = 'e'}};
    sim::SimSerialPort port;
    test::LinkFixture fx;
    test::MsgBoxRecorder boxes;
    test::MemoryMonitorWindow window;
    // A German locale is active in every test of this fixture, yet numbers are expected with a
    // decimal point, as in "-.5" and "V2.04".
    test::LocaleScope locale{"de_DE"};
};

TEST_F(ModbusLoopTest, IdentityOnceThenTwentySevenReadsAPassInOrder) {
    StopAfterPasses(2);
    Run();
    // Six identity reads and twice 27 record reads, 60 in all. The identity is not read again for
    // the second pass.
    EXPECT_EQ(Logged(), Join(Join(IdentityReads(), PassReads()), PassReads()));
    EXPECT_EQ(window.passes, 2);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(fx.state.MonitorRunning);

    using L = IdentityLabel;
    const std::map<L, QString> identity{{L::DevName, QStringLiteral("Dorvan-T8X-1")},
                                        {L::SwRegNr, QStringLiteral("D4701")},
                                        {L::SwVer, QStringLiteral("V2.04")},
                                        {L::SwDate, QStringLiteral("17.3.2023")},
                                        {L::SwMb, QStringLiteral("V1.10")}};
    // Comparing the whole map also catches a label that was set without being expected.
    EXPECT_EQ(window.identity, identity);
}

TEST_F(ModbusLoopTest, APassShowsEachRecordAsItsRow) {
    // Resistance is scaled for display: 1234567 ohms become 1234.567 kOhm and are shown as 1235.
    device.OverrideRecord(0, 1234567.f, 0x0102, 71);  // prewarning, kOhm
    device.OverrideRecord(2, 230.46f, 0x4004, 76);    // internal test running, V
    // 0x00C8 is 0x00C0, both range bits set, plus unit 8. With that range the row shows dashes
    // instead of the number.
    device.OverrideRecord(3, 1.5e-6f, 0x00C8, 82);    // invalid range
    device.OverrideRecord(8, 47.f, 0x0301, 0);        // alarm type without meaning
    StopAfterPasses(1);
    test::MemoryRowTarget& rows = window.rows;
    // Set before the run to a colour that would survive only if the loop leaves the lamp alone, as
    // it must for the alarm bits 0x0300 of this row.
    rows[8].lamp = LampColour::Cyan;
    Run();

    EXPECT_EQ(rows[0].messwert, " 1235");
    EXPECT_EQ(rows[0].messName, "Isolationsfehler Re");
    EXPECT_EQ(rows[0].einheit, "kOhm");
    EXPECT_EQ(rows[0].range, " ");
    EXPECT_EQ(rows[0].lamp, LampColour::Yellow);
    EXPECT_EQ(rows[2].messwert, "230");
    EXPECT_EQ(rows[2].einheit, "V");
    EXPECT_EQ(rows[3].messwert, "---");
    EXPECT_EQ(rows[3].range, "-");
    EXPECT_EQ(rows[3].einheit, "µF");
    EXPECT_EQ(rows[8].messwert, " 47");
    EXPECT_EQ(rows[8].einheit, "-");
    EXPECT_EQ(rows[8].messName, " ");
    EXPECT_EQ(rows[8].lamp, LampColour::Cyan);
    // Rows 9..15 are not the Modbus loop's.
    for (int row = 9; row < 16; ++row) EXPECT_EQ(rows[row].messwert, QString()) << row;
    // The test lamps show the state of the row read last.
    EXPECT_EQ(rows.testIntern, LampColour::Green);
    // Row 2 reported a running internal test with 0x4004, but row 8 is read later and its 0x0301
    // has no test bits, so both lamps end up green.
    EXPECT_EQ(rows.testExtern, LampColour::Green);
}

TEST_F(ModbusLoopTest, AddressesOutside3To90AreRefusedWithoutTraffic) {
    // 2 and 91 lie directly beside the accepted range, whose two ends are tried further down. No
    // stop is needed here, as a refused address returns before the loop starts.
    for (int address : {0, 2, 91, 247}) {
        fx.state.DeviceAddress = static_cast<quint8>(address);
        boxes.clear();
        Run();
        ASSERT_EQ(boxes.boxes().size(), 1) << address;
        EXPECT_EQ(boxes.boxes()[0], (test::RecordedBox{QStringLiteral("Keine gültige ModBus-Adresse vorhanden"), 16,
                                                       QStringLiteral("Fehler")}));
        EXPECT_EQ(port.OpenCount(), 0);
        EXPECT_FALSE(fx.state.MonitorRunning);
    }
    EXPECT_TRUE(device.Log().isEmpty());
    EXPECT_TRUE(window.identity.empty());
    for (int address : {3, 90}) {
        // The simulated device has to move to the same address, otherwise it would not answer.
        device.SetInterface(address, sim::Protocol::Modbus, 9600, 'e');
        fx.state.DeviceAddress = static_cast<quint8>(address);
        device.ClearLog();
        // Without the reset the second address would start with the count of the first.
        window.passes = 0;
        StopAfterPasses(1);
        Run();
        EXPECT_EQ(Logged().size(), 33u) << address;
        EXPECT_EQ(window.passes, 1);
    }
}

TEST_F(ModbusLoopTest, APortThatDoesNotOpenStartsNoRun) {
    // Port 1 is the one chosen in the fixture, so opening it fails and the run ends before any
    // request, identity label or row write.
    port.SetUnavailablePorts({1});
    StopAfterPasses(1);
    Run();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "Schnittstelle nicht vorhanden");
    EXPECT_TRUE(device.Log().isEmpty());
    EXPECT_TRUE(window.identity.empty());
    EXPECT_EQ(window.passes, 0);
    EXPECT_EQ(window.rows.writes, 0);
    EXPECT_FALSE(fx.state.MonitorRunning);
}

TEST_F(ModbusLoopTest, StopDuringRow3FinishesThePass) {
    // While the device answers, a stop takes effect at the end of the pass: rows 3 to 8 are still
    // read completely. The tests with a silent device below show the quicker way out.
    window.rows.onWrite = [this](RowColumn column, int row) {
        if (column == RowColumn::Messwert && row == 3) fx.state.MonitorRunning = false;
    };
    Run();
    EXPECT_EQ(Logged(), Join(IdentityReads(), PassReads()));
    EXPECT_EQ(window.passes, 1);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(ModbusLoopTest, AFailedValueReadShowsNoNumberAndThePassGoesOn) {
    device.OverrideRecord(2, 230.46f, 4, 76);
    // 1008 is the value of row 2 and 1000 that of row 0. The boxes follow the reading order, not
    // the order in which the faults are added, so the CRC question comes first.
    device.AddFault(QStringLiteral("exception,reg=1008,code=4,times=1"));
    device.AddFault(QStringLiteral("noreply,reg=1000,times=1"));
    StopAfterPasses(1);
    // An old text in the row shows that a failed read overwrites it and does not leave a stale
    // number standing.
    window.rows[0].messwert = QStringLiteral("earlier");
    Run();
    EXPECT_EQ(window.rows[0].messwert, "---");
    EXPECT_EQ(window.rows[2].messwert, "---");
    EXPECT_EQ(window.rows[2].einheit, "V");  // the status read after it worked
    EXPECT_EQ(boxes.texts(), (QStringList{CrcPrompt, QStringLiteral("Interner Fehler")}));
    // The same list as for a pass without faults: a failed read is neither repeated nor does it
    // skip the reads after it.
    EXPECT_EQ(Logged(), Join(IdentityReads(), PassReads()));
}

// ---- Stopping a run with a silent device ----------------------------------------------------

TEST_F(ModbusLoopTest, ASilentDeviceStopsAtTheFirstStopClickAfterTheQuestion) {
    // With neither a register nor a number of times given, the fault holds for every read.
    device.AddFault(QStringLiteral("noreply"));
    // The user answers the question and then clicks Stop.
    boxes.onShow = [this](const test::RecordedBox&) {
        // A zero timer fires when the event loop next runs, so the flag is cleared after the box
        // has been answered. The monitor loop must therefore handle events after a failed read,
        // before it sends the next one.
        QTimer::singleShot(0, [this] { fx.state.MonitorRunning = false; });
    };
    Run();
    EXPECT_EQ(CrcPrompts(), 1);
    EXPECT_EQ(Logged(), (Reads{{9820, 1}}));
    EXPECT_EQ(window.passes, 0);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(fx.state.MonitorRunning);
}

TEST_F(ModbusLoopTest, ADeviceThatFallsSilentMidPassStopsAtOnce) {
    device.AddFault(QStringLiteral("noreply,reg=1012"));  // row 3 on
    boxes.onShow = [this](const test::RecordedBox&) {
        QTimer::singleShot(0, [this] { fx.state.MonitorRunning = false; });
    };
    Run();
    EXPECT_EQ(CrcPrompts(), 1);
    // Rows 0 to 2 are complete, then the unanswered value read of row 3 is the last request. The
    // broken pass is not counted.
    EXPECT_EQ(Logged(), Join(IdentityReads(), Join(PassReads(3), Reads{{1012, 2}})));
    EXPECT_EQ(window.passes, 0);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(ModbusLoopTest, AStopClickedBeforeTheDeviceFellSilentEndsAtTheFirstUnansweredRead) {
    window.rows.onWrite = [this](RowColumn column, int row) {
        // The value of row 2 has been read when this runs. The stop alone would let the pass
        // finish, but the status read of 1010 then gets no answer, so the run ends there and 1011
        // is not requested.
        if (column == RowColumn::Messwert && row == 2) {
            fx.state.MonitorRunning = false;
            device.AddFault(QStringLiteral("noreply"));
        }
    };
    Run();
    EXPECT_EQ(CrcPrompts(), 1);
    EXPECT_EQ(Logged(), Join(IdentityReads(), Join(PassReads(2), Reads{{1008, 2}, {1010, 1}})));
    EXPECT_EQ(window.passes, 0);
}

TEST_F(ModbusLoopTest, WithoutAStopTheRunGoesOnAfterTheQuestion) {
    // One missed answer and no stop during the wait that follows: the run carries on with 1006,
    // and just the value of row 1 is lost.
    device.AddFault(QStringLiteral("noreply,reg=1004,times=1"));
    StopAfterPasses(1);
    Run();
    EXPECT_EQ(CrcPrompts(), 1);
    EXPECT_EQ(Logged(), Join(IdentityReads(), PassReads()));
    EXPECT_EQ(window.rows[1].messwert, "---");
    EXPECT_EQ(window.passes, 1);
}

// ---- Closing the window during a run ------------------------------------------------------

TEST_F(ModbusLoopTest, ACloseRequestEndsTheRunAfterTheCurrentExchange) {
    window.rows.onWrite = [this](RowColumn column, int row) {
        // Set while the value of row 1 is being shown. The status read of 1006 still goes out,
        // then the run ends without the description read. Unlike a stop, a close request does not
        // wait for the end of the pass.
        if (column == RowColumn::Messwert && row == 1) window.closeRequested = true;
    };
    Run();
    EXPECT_EQ(Logged(), Join(IdentityReads(), Join(PassReads(1), Reads{{1004, 2}, {1006, 1}})));
    EXPECT_EQ(window.passes, 0);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(fx.state.MonitorRunning);
}

TEST_F(ModbusLoopTest, ADestroyedWindowIsNeverTouchedAgain) {
    int writesAtDestruction = -1;
    window.rows.onWrite = [&](RowColumn column, int row) {
        // The sign check makes the destruction happen once.
        if (column == RowColumn::Messwert && row == 2 && writesAtDestruction < 0) {
            window.DestroyWidget();
            // The count already includes the write in progress, so a single further write would
            // make the comparison after the run fail. The window object itself outlives its
            // widget, which keeps the counter readable.
            writesAtDestruction = window.rows.writes;
        }
    };
    Run();
    EXPECT_EQ(window.rows.writes, writesAtDestruction);
    EXPECT_EQ(window.passes, 0);
    EXPECT_FALSE(port.PortOpen());
}

// ---- One row on its own ----------------------------------------------------------------------

TEST_F(ModbusLoopTest, OneRowIsThreeReadsInOrder) {
    device.OverrideRecord(6, 45.f, 5, 69);
    fx.state.DeviceTypeCode = 8;
    test::MemoryRowTarget rows;
    // The loop opens the port itself; a row read on its own needs it opened first.
    MbLinkOpenPort(fx.link);
    // The start register and the row index are separate arguments. Here they match: 1000 + 4 * 6 =
    // 1024.
    EXPECT_TRUE(MbUpdateChannelRow(fx.link, rows, 1024, 6));
    EXPECT_EQ(Logged(), (Reads{{1024, 2}, {1026, 1}, {1027, 1}}));
    EXPECT_EQ(rows[6].messwert, "45");
    EXPECT_EQ(rows[6].einheit, "%");
    EXPECT_EQ(rows[6].messName, "ISO Fehlersuche");
    EXPECT_EQ(rows[6].lamp, LampColour::Green);
}

TEST_F(ModbusLoopTest, TheRecordReaders) {
    device.OverrideRecord(1, -0.5f, 0xFFFF, 218);
    MbLinkOpenPort(fx.link);
    EXPECT_EQ(MbReadRecordValue(fx.link, 1004, 2), "-.5");
    // All sixteen bits set read as 65535, so the word is treated as unsigned.
    EXPECT_EQ(MbReadStatusWord(fx.link, 1006, 1), "65535");
    EXPECT_EQ(MbReadDescriptionCode(fx.link, 1007, 1), "218");
    // A failed value read gives dashes, while the status reader passes on the result text of the
    // link, as the next line shows.
    EXPECT_EQ(MbReadRecordValue(fx.link, 2000, 2), "---");  // exception 2, no dialog
    EXPECT_EQ(MbReadStatusWord(fx.link, 2000, 1), "EXCEP_2");
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // One register in reply to the value's two: no value, not the digits of "4660" taken for
    // four data bytes.
    device.AddFault(QStringLiteral("garbage,reg=1004,times=1,hex=050302123444F3"));
    EXPECT_EQ(MbReadRecordValue(fx.link, 1004, 2), "---");
}

}  // namespace
}  // namespace varnex

namespace varnex {
namespace {

// A silent device on a port with a clock of its own: the grace wait runs on that clock and
// sleeps between events.
TEST(ModbusLoopSilentDevice, TheGraceTimeRunsOnThePortsClockAndSleeps) {
    test::FakeSerialPort port;  // answers nothing
    test::LinkFixture fx(port);
    fx.state.ComPort = 1;
    fx.state.BaudRate = 9600;
    fx.state.FrameFormat = QStringLiteral(",e,8,1");
    fx.state.DeviceAddress = 5;
    test::MsgBoxRecorder boxes;
    test::MemoryMonitorWindow window;
    QList<LinkClock::Micros> shownAt;
    int wakeUpsAtFirst = 0;
    boxes.onShow = [&](const test::RecordedBox&) {
        shownAt << port.clock.Now();
        // Remembers the wake-ups so far, so that the check at the end covers just the two gaps
        // between the three questions.
        if (shownAt.size() == 1) wakeUpsAtFirst = port.clock.wakeUps;
        // The device stays silent, so this stop is what ends the run, during the wait after the
        // third question.
        if (shownAt.size() == 3) QTimer::singleShot(0, [&] { fx.state.MonitorRunning = false; });
    };
    RunModbusMonitorLoop(fx.link, window);

    ASSERT_EQ(shownAt.size(), 3);
    // One request for each question, so an unanswered read is not sent again.
    EXPECT_EQ(port.sent.size(), 3);
    // Between two questions: the grace time, then the next read's second.
    for (int i = 1; i < 3; ++i) {
        // Each gap is the grace time plus the one second a read waits for its answer, with 50 ms
        // allowed on top.
        const LinkClock::Micros gap = shownAt[i] - shownAt[i - 1];
        EXPECT_GE(gap, LinkClock::FromMs(ModbusStopGraceMs + 1000));
        EXPECT_LT(gap, LinkClock::FromMs(ModbusStopGraceMs + 1050));
    }
    // Both gaps together last more than two seconds. A wait that polled in short steps would wake
    // far more than 20 times.
    EXPECT_LT(port.clock.wakeUps - wakeUpsAtFirst, 20);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(window.identity[IdentityLabel::SwRegNr], "CRC_TIMEOUT");
}

}  // namespace
}  // namespace varnex
