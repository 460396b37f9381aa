/*
 * Drives the battery window against a simulated device, from the stored settings through the
 * register reads to the labels. The fixture wires device, serial port and main window together and
 * keeps the settings in a temporary directory. A click on Start returns when the run is over, so
 * what should happen in between, such as a stop, an edit or a close, has to be armed with During
 * beforehand. The progress of a run is measured by the register reads in the device's log, which
 * adds up over the runs of a test unless it is cleared.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "common/lamp_colours.h"
#include "config/ini.h"
#include "monitor/frm_bat_monitor.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_main_window.h"
#include "support/file_util.h"
#include "support/locale_scope.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

constexpr quint32 Green = LampColour::Green;
constexpr quint32 Red = LampColour::Red;
constexpr quint32 Grey = LampColour::Grey;

const QString Section = QString::fromLatin1(BatterySection);

class BatMonitorTest : public ::testing::Test {
protected:
    // Address, type code, baud rate and parity must match the simulated device declared below. The
    // part ",e,8,1" selects Modbus; the tests for QVX replace it with ",e,7,1".
    BatMonitorTest() : port(device), fx(port), locale("de_DE") {
        port.SetInstant(true);
        AppState& s = fx.state();
        s.ComPort = 1;
        s.BaudRate = 9600;
        s.FrameFormat = QStringLiteral(",e,8,1");
        s.DeviceAddress = 5;
        s.DeviceTypeCode = 9;
        s.DeviceTypeString = QStringLiteral("Porvik-T8-1");
        // Member dir is already built when this body runs, so the settings of a test begin without
        // a file and go with the directory.
        s.IniFilePath = dir.filePath(QStringLiteral("Varnex_Monitor.ini"));
        // String voltages of 100 V count as normal here (UBattL).
        device.SetParameter(3007, 50);
        fx.area.show();
    }
    ~BatMonitorTest() override {
        // The window writes its settings on closing, so this has to come while the state and the
        // directory still exist. The pointer is null if the test has already had the window
        // destroyed.
        if (window) window->CloseForm();
    }

    // Writes the five settings the window loads when it opens; they have to be stored before Open
    // to have an effect.
    void StoreSettings(const char* modules, const char* volts, const char* limit, const char* offset,
                       const char* correction) {
        IniWriteString(fx.state(), QStringLiteral("ANZ_MODULE"), QString::fromUtf8(modules), Section);
        IniWriteString(fx.state(), QStringLiteral("U_MODUL"), QString::fromUtf8(volts), Section);
        IniWriteString(fx.state(), QStringLiteral("MODUL_BER"), QString::fromUtf8(limit), Section);
        IniWriteString(fx.state(), QStringLiteral("ROFF_VAL"), QString::fromUtf8(offset), Section);
        IniWriteString(fx.state(), QStringLiteral("ON_ROFF"), QString::fromUtf8(correction), Section);
    }
    void StoreDefaults() { StoreSettings("36", "10,73", "5000", "20000", "0"); }
    QString Stored(const char* key) { return IniReadString(fx.state(), QString::fromLatin1(key), Section); }

    // The reference is good until the window is destroyed. After that only the QPointer can be
    // asked, as it turns null by itself.
    frmBatMonitor& Open() {
        window = OpenChildForm<frmBatMonitor>(fx.ctx);
        return *window;
    }
    // Closes the window and lets it be destroyed, so the next Open makes a new one.
    void Close() {
        window->CloseForm();
        // Deferred deletion waits for an event loop, and the test has none running, so the pending
        // deletions are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QLabel>
    T* Find(const QString& name) {
        T* w = window->findChild<T*>(name);
        // Records a failure under the name looked for; the null pointer then still goes to the
        // caller.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    std::string Text(const QString& name) { return Find(name)->text().toStdString(); }

    int Reads() const {
        int n = 0;
        // Function 3 is the Modbus request that reads holding registers; other requests do not
        // count as progress.
        for (const sim::Request& r : device.Log()) n += r.function == 3;
        return n;
    }
    // While the run goes, `step` runs at every event pump (after each row) until it returns true.
    void During(std::function<bool()> step) {
        // The timer belongs to the window and is deleted with it. An interval of 0 makes it fire
        // whenever the run lets events through. Several of these may be armed at once, each with
        // its own condition.
        auto* timer = new QTimer(window);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            if (step()) timer->stop();
        });
        timer->start();
    }
    // Clicks Stop once `reads` register reads are done.
    void StopAfterReads(int reads) {
        During([this, reads] {
            // Tests for "at least" because a row takes three reads between two event pumps, so an
            // exact count could be passed over.
            if (Reads() < reads) return false;
            window->cmdStop->click();
            return true;
        });
    }
    // Clicks Stop during pass `pass` (from 1), so the run ends after it.
    void StopInPass(int pass) { StopAfterReads(6 + 27 * (pass - 1) + 3); }
    // The rows of a record set: resistance in ohms, voltages in volts.
    void SetRecords(float ohms, float u2, float u4, float u5) {
        // The device holds ohms while the window shows kOhm: 100000 here appears as " 100".
        device.OverrideRecord(0, ohms);
        device.OverrideRecord(2, u2);
        device.OverrideRecord(4, u4);
        device.OverrideRecord(5, u5);
    }

    // Declared first because the port is built on the device and the window fixture on the port;
    // the reverse order of destruction keeps what is still referred to alive.
    sim::Device device{{.type = 9, .address = 5, .protocol = sim::Protocol::Modbus, .baud = 9600, .parity = 'e'}};
    sim::SimSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
    test::LocaleScope locale;
    QTemporaryDir dir;
    QPointer<frmBatMonitor> window;
};

// ---- opening and closing ------------------------------------------------------------------

TEST_F(BatMonitorTest, OpensWithItsControlsAndTheStoredSettings) {
    // These values differ from StoreDefaults in every field, so a box filled from some default
    // would be noticed.
    StoreSettings("24", "12,5", "4000", "15000", "1");
    frmBatMonitor& w = Open();

    EXPECT_EQ(w.txtBatVoltage->text(), "12,5");
    EXPECT_EQ(w.txtAnzBatModul->text(), "24");
    EXPECT_EQ(w.txtModBer->text(), "4000");
    EXPECT_EQ(w.txtRoffVal->text(), "15000");
    EXPECT_EQ(w.chkRoffset->checkState(), Qt::Checked);

    EXPECT_EQ(w.subWindow()->windowTitle(), "ModBus RTU - Monitor");
    EXPECT_EQ(w.subWindow()->pos(), QPoint(0, 0));
    EXPECT_TRUE(fx.main.locked);

    const char* legends[] = {"Re Voralarm/Alarm", "", "Netzspannung", "> Ce", "Udc L+ -> PE",
                             "Udc L- -> PE", "Fehlerort in %", "", "Aktualisierungszähler"};
    const bool lampShown[] = {true, false, true, true, false, false, false, false, false};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Text(QStringLiteral("Label7_%1").arg(row)), legends[row]);
        Lamp* lamp = Find<Lamp>(QStringLiteral("LED_%1").arg(row));
        // Asks for isHidden, which is the lamp's own state; isVisible would also depend on the
        // windows around it.
        EXPECT_EQ(!lamp->isHidden(), lampShown[row]);
        EXPECT_EQ(lamp->BackColor(), Grey);
        for (const char* column : {"lblMessName", "lblRange", "lblMesswert", "lblEinheit"})
            EXPECT_EQ(Text(QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(row)), "");
    }
    // The rows end at 8, so there must be no label with the next number.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblMesswert_9")), nullptr);
    const quint32 legendColours[] = {Green, LampColour::Yellow, LampColour::Magenta, LampColour::Cyan, Red};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Find<Lamp>(QStringLiteral("Shape%1").arg(i + 1))->BackColor(), legendColours[i]) << i;

    EXPECT_EQ(w.cmdRunMonitor->text(), "Start Monitor");
    EXPECT_EQ(w.cmdRunMonitor->toolTip(), "Messwert-Abfrage starten");
    EXPECT_EQ(w.cmdStop->text(), "Stop Monitor");
    EXPECT_EQ(w.cmdStop->toolTip(), "Messwertabfrage anhalten");
    EXPECT_EQ(w.cmdClose->text(), "Schließen");
    EXPECT_EQ(w.chkRoffset->text(), "R-Offsetkorrektur");

    EXPECT_EQ(Text("Label3"), "Zellenspannung");
    EXPECT_EQ(Text("Label4"), "Modul-Nummer");
    // The caption as designed, with a blank where the side will stand. The later tests use it as
    // the sign that no evaluation has set a side.
    EXPECT_EQ(Text("Label25"), "Von L  Anz. Module bis Rf");
    EXPECT_EQ(Text("Label27"), "Spannungsüberwachung");
    EXPECT_EQ(Text("Label38"), "V");
    // The result values stay empty until the first evaluation, in contrast to the "---" it writes
    // when a value cannot be computed.
    for (const char* value : {"Label33", "Label34", "Label35", "Label28"}) EXPECT_EQ(Text(value), "") << value;
    EXPECT_EQ(w.Label28BackColor(), Grey);

    QStringList frames;
    // Collected first and then searched by title, so the test does not depend on the order in
    // which the frames were created.
    for (const QGroupBox* frame : w.findChildren<QGroupBox*>()) frames << frame->title();
    for (const char* title : {"Anzeige Test", "Legende", "Alarm - Meldungen", "Software",
                              "Eingabe Batterie-Parameter", "Batterie - Messwerte"})
        EXPECT_TRUE(frames.contains(QString::fromUtf8(title))) << title;

    // Every text fits as the window opens.
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        // Labels hidden inside the window are left out, since their width does not matter to the
        // user.
        if (!label->isVisibleTo(&w)) continue;
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
            <<  label->objectName().toStdString() << " " << label->text().toStdString();
    }
}

TEST_F(BatMonitorTest, UnderQvxTheCaptionLampsAndLegendsStayAsDesigned) {
    // Set before Open, because the window settles its caption, lamps and legends while opening.
    fx.state().FrameFormat = QStringLiteral(",e,7,1");
    frmBatMonitor& w = Open();
    EXPECT_EQ(w.subWindow()->windowTitle(), "MODBUS RTU / QVX - Monitor");
    for (int row = 0; row < 9; ++row) {
        // Row 1 is the telling one here: its lamp is hidden under Modbus but stays shown in this
        // mode.
        EXPECT_FALSE(w.LED[row]->isHidden()) << row;
        EXPECT_EQ(w.Label7[row]->text(), "") << row;
    }
    EXPECT_TRUE(fx.main.locked);
}

TEST_F(BatMonitorTest, WithoutStoredSettingsTheBoxesOpenEmptyAndClosingWritesInOrder) {
    frmBatMonitor& w = Open();
    for (QLineEdit* box : {w.txtBatVoltage, w.txtAnzBatModul, w.txtModBer, w.txtRoffVal})
        EXPECT_EQ(box->text(), QString()) << box->objectName().toStdString();
    EXPECT_EQ(w.chkRoffset->checkState(), Qt::Unchecked);

    w.txtAnzBatModul->setText(QStringLiteral("36"));
    w.txtBatVoltage->setText(QStringLiteral("10,73"));
    // Not a number, and stored as typed: closing does not check the texts.
    w.txtModBer->setText(QStringLiteral("abc"));
    // txtRoffVal stays empty and is stored so.
    w.cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Shows that closing destroys the window and does not just hide it.
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(fx.main.locked);
    // Compares the complete file, which fixes the order of the keys, the CRLF line ends and the
    // entry with an empty value.
    EXPECT_EQ(test::ReadAll(fx.state().IniFilePath),
              "[BATTERIE_PARA]\r\nANZ_MODULE=36\r\nU_MODUL=10,73\r\nMODUL_BER=abc\r\nROFF_VAL=\r\nON_ROFF=0\r\n");
}

TEST_F(BatMonitorTest, TheCorrectionSwitchTakesTheStoredNumber) {
    struct Case {
        // The text is read with a point as the decimal sign in spite of the German locale: "1,6"
        // ends at the comma and gives 1, "1.6" rounds to 2. What is not 0, 1 or 2 afterwards opens
        // unchecked and is written back as 0.
        const char* stored;
        Qt::CheckState state;
        const char* writtenBack;
    };
    const Case cases[] = {
        {"1", Qt::Checked, "1"},        {" 1", Qt::Checked, "1"},
        {"1,6", Qt::Checked, "1"},      {"1.6", Qt::PartiallyChecked, "2"},
        {"2", Qt::PartiallyChecked, "2"}, {"0", Qt::Unchecked, "0"},
        {"3", Qt::Unchecked, "0"},      {"-1", Qt::Unchecked, "0"},
        {"70000", Qt::Unchecked, "0"},  {"1e999", Qt::Unchecked, "0"},
        {"ja", Qt::Unchecked, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StoreDefaults();
        // Replaces the switch after the defaults were stored, so the other settings stay the same
        // in each round.
        IniWriteString(fx.state(), QStringLiteral("ON_ROFF"), QString::fromLatin1(c.stored), Section);
        frmBatMonitor& w = Open();
        EXPECT_EQ(w.chkRoffset->checkState(), c.state);
        // Closing writes the state of the box and not the stored text, which is how "1.6" turns
        // into "2".
        Close();
        EXPECT_EQ(Stored("ON_ROFF"), c.writtenBack);
    }
    // A click leaves the dimmed state for good.
    IniWriteString(fx.state(), QStringLiteral("ON_ROFF"), QStringLiteral("2"), Section);
    frmBatMonitor& w = Open();
    w.chkRoffset->click();
    // From the dimmed 2 the first click gives 1, and the next ones change between 0 and 1.
    EXPECT_EQ(w.RoffsetValue(), 1);
    w.chkRoffset->click();
    EXPECT_EQ(w.RoffsetValue(), 0);
    w.chkRoffset->click();
    EXPECT_EQ(w.RoffsetValue(), 1);
}

// ---- a run --------------------------------------------------------------------------------

TEST_F(BatMonitorTest, APassFillsTheRowsAndTheResultBlock) {
    StoreDefaults();
    // The same values as the green/green case of the evaluation tests, here sent through the
    // device and the rows of the window.
    SetRecords(100000, 100, 60, -40);
    frmBatMonitor& w = Open();
    // Armed before the click below, which does not return until the run has ended.
    StopInPass(1);
    w.cmdRunMonitor->click();

    // The 6 opening reads and one full pass of 27: the stop comes after the first row, yet the
    // remaining rows are still read.
    EXPECT_EQ(Reads(), 6 + 27);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(w.cmdRunMonitor->isEnabled());
    EXPECT_TRUE(w.cmdClose->isEnabled());
    EXPECT_EQ(fx.link.terminal.refreshCalls, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    EXPECT_EQ(Text("lblDevName"), "Porvik-T8-1");
    EXPECT_EQ(Text("lblMesswert_0"), " 100");
    EXPECT_EQ(Text("lblEinheit_0"), "kOhm");
    EXPECT_EQ(Text("lblMessName_0"), "Isolationsfehler Re");
    EXPECT_EQ(Text("lblMesswert_2"), "100,0");
    EXPECT_EQ(Text("lblMesswert_4"), "60,0");
    EXPECT_EQ(Text("lblMesswert_5"), "-40,0");
    EXPECT_EQ(Text("lblEinheit_5"), "V");
    EXPECT_EQ(w.LED[2]->BackColor(), Green);
    EXPECT_EQ(w.LED[4]->BackColor(), Green);

    EXPECT_EQ(Text("Label28"), "Batteriespannung OK");
    EXPECT_EQ(w.Label28BackColor(), Green);
    // With both lamps green the balance is evaluated, which has no pole voltage to show.
    EXPECT_EQ(Text("Label33"), "---");
    EXPECT_EQ(Text("Label34"), "11,4");
    EXPECT_EQ(Text("Label35"), "11,4");
    EXPECT_EQ(Text("Label25"), "Von L- Anz. Module bis Rf");
}

TEST_F(BatMonitorTest, EveryStatusFromTheDevice) {
    struct Case {
        const char* name;
        // Changes the device for one case, on top of the common records. Alarm 0x500 turns the
        // lamp of a row red; 0x100 on row 2 takes it out of green without making it red, which
        // gives the status "---".
        std::function<void(sim::Device&)> setup;
        const char* status;
        quint32 colour;
        const char* l33;
        const char* l34;
        const char* l35;
        const char* l25;
    };
    const char* plus = CountFromPlus;
    // Expected where the evaluation does not pick a side, so the label still shows the text it
    // opened with.
    const char* designed = "Von L  Anz. Module bis Rf";
    const Case cases[] = {
        {"open string", [](sim::Device& d) { d.SetRecordAlarm(4, 0x500); },
         "Strang offen", Green, "141,7", "22,8", "13,2", plus},
        {"cross fault that does not count",
         [](sim::Device& d) {
             d.SetRecordAlarm(2, 0x500);
             d.OverrideRecord(4, 120.0f);
             d.OverrideRecord(5, -60.0f);
         },
         "unrelevanter Crossfault", Green, "170,0", "20,2", "15,8", plus},
        {"string voltage above UBattH", [](sim::Device& d) { d.OverrideRecord(2, 480.0f); },
         "CrossFault", Red, "---", "---", "---", designed},
        {"voltage fault",
         [](sim::Device& d) {
             d.SetRecordAlarm(2, 0x500);
             d.SetRecordAlarm(4, 0x500);
         },
         "Spannungsfehler", Red, "---", "---", "---", designed},
        {"prewarning on the string voltage", [](sim::Device& d) { d.SetRecordAlarm(2, 0x100); },
         "---", Grey, "---", "---", "---", designed},
    };
    StoreDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.ClearOverrides();
        device.ClearAlarms();
        // StopInPass counts from the start of the log. With the 33 reads of the case before, its 9
        // would be reached before this run had read a row.
        device.ClearLog();
        SetRecords(50000, 100, 100, -50);
        // Has to follow SetRecords, which would otherwise overwrite the voltages a case sets.
        c.setup(device);
        frmBatMonitor& w = Open();
        StopInPass(1);
        w.cmdRunMonitor->click();
        EXPECT_EQ(Text("Label28"), c.status);
        EXPECT_EQ(w.Label28BackColor(), c.colour);
        EXPECT_EQ(Text("Label33"), c.l33);
        EXPECT_EQ(Text("Label34"), c.l34);
        EXPECT_EQ(Text("Label35"), c.l35);
        EXPECT_EQ(Text("Label25"), c.l25);
        // A fresh window for the next case: the caption in Label25 would otherwise still carry the
        // side picked here.
        Close();
    }
}

TEST_F(BatMonitorTest, AModuleNumberThatCannotBeCountedKeepsWhatItShowed) {
    StoreDefaults();
    SetRecords(50000, 100, 100, -50);
    device.SetRecordAlarm(4, 0x500);
    frmBatMonitor& w = Open();
    StopInPass(1);
    w.cmdRunMonitor->click();
    // An ASSERT, since the rest of the test is about this very value being kept and means nothing
    // without it.
    ASSERT_EQ(Text("Label34"), "22,8");

    // Counted from L-, a positive pole voltage gives no module number.
    SetRecords(50000, 100, -100, 100);
    // Pass 2 although it is a new run: the log still holds the 33 reads of the first one, so the 9
    // of pass 1 would be met at once.
    StopInPass(2);
    w.cmdRunMonitor->click();
    EXPECT_EQ(Text("Label28"), "Strang offen");
    EXPECT_EQ(Text("Label25"), "Von L- Anz. Module bis Rf");
    EXPECT_EQ(Text("Label33"), "141,7");
    EXPECT_EQ(Text("Label35"), "-13,2");
    // Left over from the first run, while pole voltage, distance and side beside it are new.
    EXPECT_EQ(Text("Label34"), "22,8");
}

TEST_F(BatMonitorTest, SettingsEditedDuringTheRunCountFromTheNextEvaluation) {
    StoreDefaults();
    SetRecords(100000, 100, 60, -40);
    frmBatMonitor& w = Open();
    QString afterFirstPass;
    During([&] {
        if (Reads() < 6 + 27 + 3) return false;  // the second pass has begun
        // Read before the edit, so it holds the result of the first pass with 36 modules.
        afterFirstPass = w.Label34->text();
        w.txtAnzBatModul->setText(QStringLiteral("72"));
        return true;
    });
    // Uses the same threshold of 36 reads as the edit above. Which of the two comes first does not
    // matter, as the evaluation follows the last row of the pass.
    StopInPass(2);
    w.cmdRunMonitor->click();
    // Two passes, but the 6 opening reads once: they belong to the run and not to the pass.
    EXPECT_EQ(Reads(), 6 + 2 * 27);
    EXPECT_EQ(afterFirstPass.toStdString(), "11,4");
    // N = 72: 36 - 6.631 x 72 / 36 = 22.74
    EXPECT_EQ(Text("Label34"), "22,7");
}

TEST_F(BatMonitorTest, StopDuringRow2FinishesThePassAndItsEvaluation) {
    StoreDefaults();
    SetRecords(100000, 100, 60, -40);
    frmBatMonitor& w = Open();
    // 12 reads are the opening and two rows, so the click comes before the voltage rows 4 and 5
    // have been read, which the evaluation needs.
    StopAfterReads(6 + 2 * 3);
    w.cmdRunMonitor->click();
    EXPECT_EQ(Reads(), 6 + 27);
    EXPECT_EQ(Text("Label28"), "Batteriespannung OK");
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(BatMonitorTest, OtherDeviceTypesEmptyTheValuesAndKeepTheStatus) {
    StoreDefaults();
    SetRecords(100000, 100, 60, -40);
    frmBatMonitor& w = Open();
    StopInPass(1);
    w.cmdRunMonitor->click();
    ASSERT_EQ(Text("Label34"), "11,4");

    // Changed in the state while the window stays open, so the labels still hold the results of
    // the first run.
    fx.state().DeviceTypeCode = 1;
    StopInPass(2);
    w.cmdRunMonitor->click();
    // Emptied, and not set to "---": for this type code there is no evaluation. Status, colour and
    // side stay as the first run left them.
    for (const char* value : {"Label33", "Label34", "Label35"}) EXPECT_EQ(Text(value), "") << value;
    EXPECT_EQ(Text("Label28"), "Batteriespannung OK");
    EXPECT_EQ(w.Label28BackColor(), Green);
    EXPECT_EQ(Text("Label25"), "Von L- Anz. Module bis Rf");
}

TEST_F(BatMonitorTest, NoRunForABadAddressOrUnderQvx) {
    frmBatMonitor& w = Open();
    // An address the window refuses before it opens the port; the box is checked at once, ahead of
    // the second attempt.
    fx.state().DeviceAddress = 91;
    w.cmdRunMonitor->click();
    EXPECT_EQ(boxes.boxes(), (QList<test::RecordedBox>{{QStringLiteral("Keine gültige ModBus-Adresse vorhanden"),
                                                         IconCritical, QStringLiteral("Fehler")}}));
    // Back to a good address, so that the second click is refused because of the frame format
    // alone.
    fx.state().DeviceAddress = 5;
    fx.state().FrameFormat = QStringLiteral(",e,7,1");
    w.cmdRunMonitor->click();
    EXPECT_TRUE(device.Log().isEmpty());
    // The count covers both clicks: neither got as far as opening the port.
    EXPECT_EQ(port.OpenCount(), 0);
    EXPECT_TRUE(w.cmdRunMonitor->isEnabled());
    EXPECT_TRUE(w.cmdClose->isEnabled());
    // One refresh per click, also for a run that was refused.
    EXPECT_EQ(fx.link.terminal.refreshCalls, 2);
}

TEST_F(BatMonitorTest, ClosingDuringTheRunEndsItStoresTheSettingsAndThenCloses) {
    StoreDefaults();
    frmBatMonitor& w = Open();
    During([&] {
        // The disabled Start button shows that the run is under way, and 9 reads that the first
        // row is done.
        if (!w.cmdRunMonitor->isEnabled() && Reads() >= 6 + 3) {
            EXPECT_FALSE(w.cmdClose->isEnabled());
            // Edited just before the close, so the stored 40 below proves that the boxes are read
            // at closing time.
            w.txtAnzBatModul->setText(QStringLiteral("40"));
            // Goes through the frame of the window because the Close button is disabled during a
            // run. The window outlives this call, as its deletion is deferred; the timer that
            // called this step is its child and is still to be stopped.
            w.subWindow()->close();
            return true;
        }
        return false;
    });
    w.cmdRunMonitor->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // From here on w must not be used, since the window it refers to is gone.
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(Reads(), 6 + 3);  // nothing after the row in which the close came
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(fx.state().MonitorRunning);
    EXPECT_FALSE(fx.main.locked);
    // Exactly one unlock, although both the end of the run and the closing pass through here.
    EXPECT_EQ(fx.main.unlockCalls, 1);
    EXPECT_EQ(Stored("ANZ_MODULE"), "40");
}

}  // namespace
}  // namespace varnex
