/*
 * Drives the monitor window against a simulated device on a simulated serial port and checks its
 * captions, polling runs and device commands under two protocols, Modbus and QVX. The fixture
 * joins device, port and application state; a test adjusts them, opens the window, clicks its
 * buttons and compares label texts, lamp colours, recorded message boxes and the device's request
 * log. A run blocks inside the click that starts it, so anything that has to happen during a run
 * is queued on a timer beforehand. Readings and faults must be in place before the click that uses
 * them, and the type code before the window opens.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/lamp_colours.h"
#include "config/ini.h"
#include "monitor/frm_mb_monitor.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/fake_main_window.h"
#include "support/locale_scope.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::RecordedBox;

// Expected boxes are compared whole: text, number and title must all match. Tests that compare
// texts() instead check the wording and its order but not the other two. The text goes through
// fromUtf8 because it contains umlauts.
RecordedBox Notice(const char* text) { return {QString::fromUtf8(text), 64, QStringLiteral("Hinweis")}; }
RecordedBox Error(const char* text) { return {QString::fromUtf8(text), 16, QStringLiteral("Fehler")}; }

class MonitorWindowTest : public ::testing::Test {
protected:
    // Type 1 under Modbus is the starting point; a test that needs another type or protocol calls
    // UseModbus or UseQvx before it opens the window.
    MonitorWindowTest() { UseModbus(1); }
    // Runs before the members are destroyed, so the window goes while the state, port and device
    // it works with still exist. After a test that closed the window, the QPointer is already null
    // and nothing is deleted twice.
    ~MonitorWindowTest() override {
        if (form) delete form->subWindow();
    }

    // Replaces the whole chain of device, port and window fixture. The old fixture goes before the
    // old port, and the port before the old device, because each was built on a reference to the
    // next; assigning a new device first would leave the old port pointing at a destroyed one. No
    // window may be open at this point, since it would lose its state.
    void Attach(const sim::DeviceConfig& config) {
        fx.reset();
        port.reset();
        device = std::make_unique<sim::Device>(config);
        port = std::make_unique<sim::SimSerialPort>(*device);
        port->SetInstant(true);
        fx = std::make_unique<test::WindowFixture>(*port);
        AppState& s = fx->state();
        s.ComPort = 1;
        s.BaudRate = 9600;
        s.DeviceAddress = 5;
        // Follows the simulated type, but is a separate value: the load tests overwrite it
        // afterwards to show the window a code that the simulator was not built with.
        s.DeviceTypeCode = static_cast<quint8>(config.type);
        // The settings file lies in this test's own temporary directory, so a setting written by
        // one test, such as the calibration unlock word, cannot reach another.
        s.IniFilePath = dir_.filePath(QStringLiteral("Varnex_Monitor.ini"));
    }
    // Sets address 5 to match the DeviceAddress that Attach stores. The frame format uses 8 data
    // bits, which the binary frames of Modbus RTU need. The type string has to be read after
    // Attach, as it comes from the new device.
    void UseModbus(int type) {
        Attach({.type = type, .address = 5, .protocol = sim::Protocol::Modbus, .baud = 9600, .parity = 'e'});
        fx->state().FrameFormat = QStringLiteral(",e,8,1");
        fx->state().DeviceTypeString = device->ModbusIdentity();
    }
    // Counterpart of UseModbus with 7 data bits and a textual address prefix. QVX runs are gated
    // by that prefix: with it cleared a run refuses to start, although DeviceAddress is still 5.
    void UseQvx(int type) {
        Attach({.type = type, .address = 5, .protocol = sim::Protocol::Qvx});
        fx->state().FrameFormat = QStringLiteral(",e,7,1");
        fx->state().QvxAddressPrefix = QStringLiteral(":;005");
        fx->state().DeviceTypeString = device->QvxName();
    }

    // Puts the new window into form without deleting the one before it. A test that opens several
    // windows in a loop deletes each subwindow itself before the next Attach.
    frmMbMonitor* Open() {
        form = OpenChildForm<frmMbMonitor>(fx->ctx);
        return form;
    }
    // Looks a widget up by object name and type together, so a widget of another class under the
    // right name counts as not found. The failure is recorded with the name, and null is still
    // returned.
    template <typename T = QWidget>
    T* Find(const QString& name) {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Control arrays are named array_row: "lblMesswert" and 3 give "lblMesswert_3". Rows count
    // from 0 to 15.
    QString Text(const char* array, int row) {
        return Find<QLabel>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(row))->text();
    }
    quint32 Lamp(const QString& name) { return Find<varnex::Lamp>(name)->BackColor(); }
    quint32 RowLamp(int row) { return Lamp(QStringLiteral("LED_%1").arg(row)); }

    // Clicks Stop at the first event pump of the run: the run does one pass.
    void StopDuringFirstPass() {
        // A zero timer fires when events are next processed, which here is inside the run. It has
        // to be set before the start button is clicked, because that click does not return until
        // the run is over. With form as context, the timer dies with the window.
        QTimer::singleShot(0, form, [this] { form->cmdStop->click(); });
    }
    void RunOnePass() {
        StopDuringFirstPass();
        form->cmdRunMonitor->click();
    }
    // Keeps the requests with function 16, the Modbus code for writing multiple registers, in the
    // order they were sent. The list covers the log since the last ClearLog, so a test with
    // several commands must clear it or index past the earlier writes.
    QList<sim::Request> Writes() const {
        QList<sim::Request> out;
        for (const sim::Request& r : device->Log())
            if (r.function == 16) out << r;
        return out;
    }
    QStringList QvxCommands() const {
        QStringList out;
        for (const sim::Request& r : device->Log()) out << r.command;
        return out;
    }

    QTemporaryDir dir_;
    // Declared in order of dependency: members are destroyed in reverse, so fx goes before the
    // port and the port before the device it was built on. Reordering them would break teardown.
    std::unique_ptr<sim::Device> device;
    std::unique_ptr<sim::SimSerialPort> port;
    std::unique_ptr<test::WindowFixture> fx;
    test::MsgBoxRecorder boxes;
    // Turns null by itself when the window is destroyed. The closing tests use this as proof of
    // deletion, and the destructor uses it to decide whether a window is left.
    QPointer<frmMbMonitor> form;
    // Expected texts such as "230,5" and "4.321" depend on the German decimal comma and grouping
    // dot. As a member it is set up before the constructor body runs, so it covers everything a
    // test does.
    test::LocaleScope locale{"de_DE"};
};

// ---- The window ---------------------------------------------------------------------------------

TEST_F(MonitorWindowTest, ControlsCaptionsAndTooltips) {
    Open();
    const struct {
        const char* name;
        const char* caption;
        const char* tooltip;
    } buttons[] = {
        {"cmdRunMonitor", "Start Monitor", "Messwert-Abfrage starten"},
        {"cmdStop", "Stop Monitor", "Messwertabfrage anhalten"},
        {"cmdCLR", "CLEAR", "Fehlerspeicher des Gerätes zurücksetzen"},
        {"cmdFACT", "FACT", "Gerät auf Werkseinstellung zurücksetzen (ohne Schnittstelle)"},
        {"cmdFACTall", "FACT All", "Gerät auf Werkseinstellung zurücksetzen (mit Schittstelle)"},
        {"cmdTest", "TEST", "Selbsttest starten"},
        {"cmdCal", "CAL",
         "Kalibrierung des Gerätes starten (ACHTUNG: Kalibrierung muss anschließend durchgeführt werden)"},
        {"cmdClose", "Schließen", ""},
    };
    for (const auto& b : buttons) {
        auto* button = Find<QPushButton>(QString::fromLatin1(b.name));
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tooltip));
        EXPECT_TRUE(button->isEnabled()) << b.name;
    }
    // Before the first run the rows are blank with grey lamps. The later tests rely on this: a row
    // that still has an empty value was not filled by the run.
    for (int row = 0; row < 16; ++row) {
        for (const char* array : {"lblMessName", "lblRange", "lblMesswert", "lblEinheit"})
            EXPECT_EQ(Text(array, row), QString()) << array << row;
        EXPECT_EQ(RowLamp(row), LampColour::Grey);
        EXPECT_FALSE(Find<varnex::Lamp>(QStringLiteral("LED_%1").arg(row))->isHidden());
    }
    // Index 16 must not exist, which fixes the rows at exactly 0 to 15.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblMesswert_16")), nullptr);
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_INTERN")), LampColour::Grey);
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_EXTERN")), LampColour::Grey);
    // The colours carry blue in the high byte and red in the low one: 0x00FFFF is yellow and
    // 0x0000FF is red. Read this way the legend runs green, yellow, magenta, cyan, red, the same
    // colours that the Modbus pass expects for no alarm, prewarning, device fault, warning and
    // alarm.
    const quint32 legend[] = {0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0000FF};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Lamp(QStringLiteral("Shape%1").arg(i + 1)), legend[i]);

    auto* slider = Find<QSlider>(QStringLiteral("Slider1"));
    EXPECT_EQ(slider->minimum(), -100);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(slider->toolTip(), "Fehlerortanzeige in %");
    EXPECT_EQ(Find<QLabel>(QStringLiteral("lblFehlerVorzeichen"))->text(), "-");
    EXPECT_EQ(Find<QLabel>(QStringLiteral("lblRePos"))->toolTip(), "Isolationsfehler an +");
    EXPECT_EQ(Find<QLabel>(QStringLiteral("lblReNeg"))->toolTip(), "Isolationsfehler an -");

    // Frames and plain captions are searched by text among all of their kind, so their object
    // names, order and position are left open here.
    QStringList frames;
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) frames << box->title();
    for (const char* title : {"Anzeige Test", "Legende", "Software", "Fehlerortanzeige in %", "Befehle"})
        EXPECT_TRUE(frames.contains(QString::fromUtf8(title))) << title;
    QStringList captions;
    for (QLabel* label : form->findChildren<QLabel*>()) captions << label->text();
    for (const char* caption :
         {"Beschreibung", "Range", "Messwert", "Einheit", "Alarm-Meldung", "interner Test läuft",
          "externer Test läuft", " => kein Alarm", " => Voralarm", " => Gerätefehler", " => Warnung",
          " => Alarm", "Reg.-Nr.:", "Version", "Datum", "Modbus-Treiber", "-100", "0", "+100", "Fehler",
          "Rf +", "Rf -", "kOhm"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;

    // Opened at the top left, locking the main window, large enough for what it shows.
    EXPECT_EQ(form->subWindow()->pos(), QPoint(0, 0));
    EXPECT_TRUE(fx->main.locked);
    // A window smaller than its minimum size hint would cut off part of its contents.
    EXPECT_GE(form->width(), form->minimumSizeHint().width());
    EXPECT_GE(form->height(), form->minimumSizeHint().height());
}

// Each fault resistance stands under its caption, on the side of the slider its sign names and
// in that side's colour: Rf- under the blue "-100" on the left, Rf+ under the red "+100".
TEST_F(MonitorWindowTest, EachFaultResistanceStandsOnTheSideOfItsSign) {
    // Positions mean something only after the layout has run. The area is therefore made large,
    // shown, and waited for until the subwindow is exposed; without that the rectangles below
    // would be those of widgets not yet laid out.
    fx->area.resize(1400, 1000);
    fx->area.show();
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->subWindow()));
    // Finds a label by its exact text. When there is none it records a failure and returns null,
    // which the ASSERT in the loop catches before the pointer is used.
    const auto captioned = [this](const char* text) -> QLabel* {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->text() == QLatin1String(text)) return label;
        ADD_FAILURE() << "no label " << text;
        return nullptr;
    };
    // Maps each rectangle into the form's coordinates. Widgets in different parents have positions
    // relative to those parents and could not be compared directly.
    const auto box = [this](const QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    // The slider's centre, its zero position, divides the negative side from the positive one.
    const int middle = box(form->Slider1).center().x();

    const struct {
        const char* scale;
        const char* caption;
        QLabel* value;
        bool positive;
        QColor colour;
    } sides[] = {
        {"-100", "Rf -", form->lblReNeg, false, Qt::blue},
        {"+100", "Rf +", form->lblRePos, true, Qt::red},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.caption);
        QLabel* scale = captioned(side.scale);
        QLabel* caption = captioned(side.caption);
        ASSERT_TRUE(scale && caption);
        for (const QWidget* w : {static_cast<const QWidget*>(scale), static_cast<const QWidget*>(caption),
                                 static_cast<const QWidget*>(side.value)}) {
            // One comparison serves both sides: on the positive side the centre must lie right of
            // the middle, on the negative side it must not.
            EXPECT_EQ(box(w).center().x() > middle, side.positive) << w->objectName().toStdString();
            EXPECT_EQ(w->palette().color(QPalette::WindowText), side.colour) << w->objectName().toStdString();
        }
        // The value right under its caption, the two overlapping in width.
        EXPECT_LE(box(caption).bottom(), box(side.value).top());
        // Two spans overlap exactly when each starts no later than the other ends. Equal left
        // edges are not required, so the value may be wider or narrower than its caption.
        EXPECT_TRUE(box(caption).left() <= box(side.value).right() && box(side.value).left() <= box(caption).right());
    }
}

// Checks which row legends the window chooses on load for each type code. Codes 0 and 11 get the
// same legends as type 1 here, whereas under QVX the same two codes leave all 16 rows blank.
TEST_F(MonitorWindowTest, LoadUnderModbusPerDeviceType) {
    const QStringList setA{"Re Voralarm/Alarm", "Ze Voralarm/Alarm", "Spannung", "> Ce", "Udc L1 -> PE",
                           "Udc L2 -> PE", "Fehlerort in %", "Re Verlagerungsspg.", "Aktualisierungszähler",
                           "", "", "", "", "", "", ""};
    const QStringList setC{"Re Voralarm/Alarm", "Netzspannung RMS", "Netzspannung DC", "", "Udc L+ -> PE",
                           "Udc L- -> PE", "Fehlerort in %", "", "Aktualisierungszähler", "", "", "", "", "",
                           "", ""};
    const QStringList setD{"Re Voralarm/Alarm", "", "Spannung", "> Ce", "Udc L+ -> PE", "Udc L- -> PE",
                           "Fehlerort in %", "", "Aktualisierungszähler", "", "", "", "", "", "", ""};
    // Differs from the first set in row 1 alone, which is blank for the types that use it.
    QStringList setB = setA;
    setB[1] = QString();
    const std::pair<int, const QStringList*> cases[] = {{1, &setA}, {2, &setA}, {3, &setB}, {4, &setB},
                                                        {5, &setB}, {6, &setA}, {7, &setB}, {8, &setC},
                                                        {9, &setD}, {10, &setB}, {0, &setA}, {11, &setA}};
    for (const auto& [type, legends] : cases) {
        // Codes 0 and 11 run on a device simulated as type 1. The code under test is written after
        // UseModbus, which would overwrite it, and before Open, because the window picks its
        // legends while loading.
        UseModbus(type == 0 || type == 11 ? 1 : type);
        fx->state().DeviceTypeCode = static_cast<quint8>(type);
        Open();
        EXPECT_EQ(form->windowTitle(), "ModBus RTU - Monitor");
        QStringList shown;
        for (int row = 0; row < 16; ++row) shown << Text("Label7", row);
        EXPECT_EQ(shown, *legends) << "type " << type;
        for (int row = 0; row < 16; ++row) {
            // For type 9 the lamps of row 1 and rows 4 to 8 are hidden. The legends are
            // independent of this: row 4, for example, still shows its text.
            const bool hidden = type == 9 && (row == 1 || (row >= 4 && row <= 8));
            EXPECT_EQ(Find<varnex::Lamp>(QStringLiteral("LED_%1").arg(row))->isHidden(), hidden)
                << "type " << type << " row " << row;
        }
        EXPECT_EQ(form->cmdCal->isEnabled(), type != 9) << type;
        // The next round rebuilds state, port and device through Attach, so the window has to be
        // gone by then. Deleting the subwindow also deletes the form inside it.
        delete form->subWindow();
    }
}

TEST_F(MonitorWindowTest, LoadUnderQvxPerDeviceType) {
    const QStringList q1{"Re Voralarm", "Re Alarm", "Ze Alarm", "Unterspannung", "Überspannung",
                         "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx", "Fehlerort",
                         "> Ce", "Ze Voralarm", "Aktualisierungszähler", "Udc L1 -> PE", "Udc L2 -> PE", "R-UGe",
                         "-"};
    const QStringList q2{"Re Voralarm", "Re Alarm", "> Ce", "Unterspannung", "Überspannung",
                         "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx", "Fehlerort",
                         "Udc L1 -> PE", "Udc L2 -> PE", "Aktualisierungszähler", "R-UGe", "-", "-", "-"};
    const QStringList q3{"Re Voralarm", "Re Alarm", "Urms Überspannung", "Udc  Unterspannung", "Udc  Überspannung",
                         "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx", "Fehlerort",
                         "Udc L+ -> PE", "Udc L- -> PE", "Aktualisierungszähler", "-", "-", "-", "-"};
    const QStringList q4{"Re Voralarm", "Re Alarm", "> Ce", "Unterspannung", "Überspannung",
                         "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx", "Fehlerort",
                         "Udc L+ -> PE", "Udc L- -> PE", "Aktualisierungszähler", "-", "-", "-", "-"};
    const QStringList q5{"Re Voralarm", "Re Alarm", "-", "Unterspannung", "Überspannung",
                         "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx", "Fehlerort",
                         "> Ce", "-", "Aktualisierungszähler", "Udc L1 -> PE", "Udc L2 -> PE", "-", "-"};
    // Sixteen null strings. A null QString compares equal to an empty one, so this matches rows
    // whose label is simply blank.
    const QStringList none(16, QString());
    const std::pair<int, const QStringList*> cases[] = {{1, &q1}, {2, &q1}, {3, &q2}, {4, &q2},  {5, &q2},
                                                        {6, &q2}, {7, &q2}, {8, &q3}, {9, &q4},  {10, &q5},
                                                        {0, &none}, {11, &none}};
    for (const auto& [type, legends] : cases) {
        UseQvx(type == 0 || type == 11 ? 1 : type);
        fx->state().DeviceTypeCode = static_cast<quint8>(type);
        Open();
        EXPECT_EQ(form->windowTitle(), "QVX - Monitor");
        QStringList shown;
        for (int row = 0; row < 16; ++row) shown << Text("Label7", row);
        EXPECT_EQ(shown, *legends) << "type " << type;
        for (int row = 0; row < 16; ++row)
            EXPECT_FALSE(Find<varnex::Lamp>(QStringLiteral("LED_%1").arg(row))->isHidden());
        // Holds for type 9 as well, unlike Modbus, where that type has the button disabled from
        // the start. Under QVX it is disabled by the first run.
        EXPECT_TRUE(form->cmdCal->isEnabled());
        delete form->subWindow();
    }
}

TEST_F(MonitorWindowTest, CloseButtonUnlocksTheMainWindow) {
    Open();
    form->cmdClose->click();
    // The closed window is deleted through a deferred delete event, which needs an event loop or
    // this explicit call to be carried out. Without it the form would still exist at the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(fx->main.locked);
}

// ---- A Modbus run -----------------------------------------------------------------------------

TEST_F(MonitorWindowTest, AModbusPassFillsRows0To8AndTheIdentity) {
    device->OverrideRecord(0, 1234000.f, 0x0002, 71);   // kOhm, no alarm
    device->OverrideRecord(1, 850000.f, 0x0102, 86);    // prewarning
    device->OverrideRecord(2, 230.46f, 0x0204, 76);     // device fault
    device->OverrideRecord(3, 1.5e-6f, 0x0488, 82);     // warning, above range
    device->OverrideRecord(4, 1.25f, 0x0544, 76);       // alarm, below range
    device->OverrideRecord(5, -0.9f, 0x00C4, 76);       // invalid
    device->OverrideRecord(6, 45.f, 0x0005, 69);
    device->OverrideRecord(7, 0.f, 0x0302, 71);         // undefined alarm, zero reading
    device->OverrideRecord(8, 47.f, 0x4001, 0);         // internal test running
    Open();
    RunOnePass();

    // How the records above map to the rows: 1234000 ohm is shown as 1234 kOhm, 1.5e-6 as 1,500 µF
    // and 230.46 V as 230. Leading spaces are part of the expected text. The lamp and the range
    // are independent: the invalid reading in row 5 shows "---" but keeps a green lamp, because
    // its record carries no alarm.
    const struct {
        const char *name, *range, *value, *unit;
        quint32 lamp;
    } rows[] = {
        {"Isolationsfehler Re", " ", " 1234", "kOhm", LampColour::Green},
        {"Isolationsfehler Ze", " ", " 850", "kOhm", LampColour::Yellow},
        {"Spannung", " ", "230", "V", LampColour::Magenta},
        {"Kapazität Ce", ">", "1,500", "µF", LampColour::Cyan},
        {"Spannung", "<", "1", "V", LampColour::Red},
        {"Spannung", "-", "---", "V", LampColour::Green},
        {"ISO Fehlersuche", " ", "45", "%", LampColour::Green},
        {"Isolationsfehler Re", " ", "---", "kOhm", LampColour::Grey},
        {" ", " ", " 47", "-", LampColour::Green},
    };
    for (int row = 0; row < 9; ++row) {
        const auto& r = rows[row];
        EXPECT_EQ(Text("lblMessName", row), QString::fromUtf8(r.name)) << row;
        EXPECT_EQ(Text("lblRange", row), QString::fromUtf8(r.range)) << row;
        EXPECT_EQ(Text("lblMesswert", row), QString::fromUtf8(r.value)) << row;
        EXPECT_EQ(Text("lblEinheit", row), QString::fromUtf8(r.unit)) << row;
        EXPECT_EQ(RowLamp(row), r.lamp) << row;
    }
    // A Modbus pass covers rows 0 to 8 and leaves the rest as they were on load.
    for (int row = 9; row < 16; ++row) EXPECT_EQ(Text("lblMesswert", row), QString()) << row;
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_INTERN")), LampColour::Red);
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_EXTERN")), LampColour::Green);

    EXPECT_EQ(form->lblDevName->text(), "Dorvan-T8X-1");
    EXPECT_EQ(form->lblSwRegNr->text(), "D4701");
    EXPECT_EQ(form->lblSwVer->text(), "V2.04");
    EXPECT_EQ(form->lblSwDate->text(), "17.3.2023");
    EXPECT_EQ(form->lblSwMb->text(), "V1.10");

    // R = 1234 kOhm, F = 45 %.
    EXPECT_EQ(form->lblFehlerVorzeichen->text(), "+");
    // The slider takes the location from row 6 as it stands, and the sign label next to it says
    // which side the fault is on.
    EXPECT_EQ(form->Slider1->value(), 45);
    // The expected values fit 2R / (1 + |F|) on the side of the fault and 2R / (1 - |F|) on the
    // other: 2468 / 1.45 = 1702, and 2468 / 0.55 = 4487, which is above 4000 and appears as ">
    // 4000".
    EXPECT_EQ(form->lblRePos->text(), " 1702");
    EXPECT_EQ(form->lblReNeg->text(), "> 4000");

    // Six requests for the identity and three for each of the nine rows: 6 + 9 * 3 = 33. A larger
    // count would mean that the run started a second pass after Stop.
    EXPECT_EQ(device->Log().size(), 33);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(fx->link.terminal.refreshCalls, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Counts the layout requests of a window and everything in it.
struct LayoutCount : QObject {
    int requests = 0;
    // An event filter sees only the object it is installed on, so every widget is given one.
    // Widgets created after this point are not counted.
    explicit LayoutCount(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    // Returning false lets the event go on to its widget. The layouts still happen as usual and
    // are merely counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++requests;
        return false;
    }
};

// The labels a run rewrites keep their size: a new value repaints its label and lays out
// nothing (a window laid out anew for every value costs a monitor at line speed its pace).
// A value the label has no room for widens it.
TEST_F(MonitorWindowTest, NewValuesLayOutNothingAndAValueTooLongWidensItsLabel) {
    fx->area.resize(1400, 1000);
    fx->area.show();
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->subWindow()));
    device->OverrideRecord(0, 1234000.f, 0x0002, 71);
    device->OverrideRecord(6, 45.f, 0x0005, 69);
    // This first pass fills the labels, and sending the posted events then carries out any layout
    // it caused. Only after that does counting start, so the zero expected below belongs to the
    // second pass alone.
    RunOnePass();
    QCoreApplication::sendPostedEvents();

    LayoutCount layouts(form->subWindow());
    device->OverrideRecord(0, 250000.f, 0x0502, 86);  // other value, lamp, name
    device->OverrideRecord(6, -45.f, 0x0045, 71);     // other side, below range
    RunOnePass();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Text("lblMesswert", 0), " 250");
    EXPECT_EQ(Text("lblMessName", 0), "Isolationsfehler Ze");
    EXPECT_EQ(RowLamp(0), LampColour::Red);
    EXPECT_EQ(Text("lblRange", 6), "<");
    EXPECT_EQ(form->lblFehlerVorzeichen->text(), "-");
    // With R = 250 kOhm and F = -45 % the sides swap: 500 / 1.45 = 345 stands under Rf -, and 500
    // / 0.55 = 909 under Rf +. Both are below 4000 and shown as numbers.
    EXPECT_EQ(form->lblReNeg->text(), " 345");
    EXPECT_EQ(form->lblRePos->text(), " 909");
    EXPECT_EQ(layouts.requests, 0);

    // Close to the largest value a float can hold, so it gives about the longest text a reading
    // can produce: 39 digits and 12 grouping dots make 51 characters.
    device->OverrideRecord(2, 3.0e38f, 0x0004, 76);
    RunOnePass();
    QCoreApplication::sendPostedEvents();
    QLabel* wide = form->lblMesswert[2];
    EXPECT_EQ(wide->text().size(), 51);  // "300.000.000.000.000.000.000.000.000.000.000.000"
    EXPECT_GE(wide->width(), wide->sizeHint().width());
    EXPECT_GT(layouts.requests, 0);
}

// In a German locale the location row groups four digits ("4.321"); such a location is still
// far outside the range, not 4 %.
TEST_F(MonitorWindowTest, AFaultLocationOfFourDigitsIsOutsideTheRange) {
    const struct {
        float location;
        const char *shown, *sign;
        int slider;
    } cases[] = {
        {4321.f, "4.321", "+", 100},
        {-1234.f, "-1.234", "-", -100},
    };
    // Gives row 0 a valid resistance. The "---" expected for both sides can then only come from
    // the location being out of range.
    device->OverrideRecord(0, 1234000.f, 0x0002, 71);
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        device->OverrideRecord(6, c.location, 0x0005, 69);
        RunOnePass();
        EXPECT_EQ(Text("lblMesswert", 6), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->lblFehlerVorzeichen->text(), QString::fromLatin1(c.sign));
        // The slider stops at its end, 100 or -100, while row 6 still shows the full number and
        // the sign label still follows its sign.
        EXPECT_EQ(form->Slider1->value(), c.slider);
        EXPECT_EQ(form->lblRePos->text(), "---");
        EXPECT_EQ(form->lblReNeg->text(), "---");
    }
}

TEST_F(MonitorWindowTest, TheButtonsDuringAndAfterARun) {
    Open();
    QStringList enabledDuringRun;
    // Looks at the buttons from inside the run, since after the click returns they are all enabled
    // again. Capturing the local list by reference works because the click does not return before
    // the run has ended, and this same callback ends it.
    QTimer::singleShot(0, form, [this, &enabledDuringRun] {
        for (QPushButton* button : form->findChildren<QPushButton*>())
            if (button->isEnabled()) enabledDuringRun << button->objectName();
        form->cmdStop->click();
    });
    form->cmdRunMonitor->click();
    // The close button is disabled too, so during a run the window can be closed only by its
    // frame. The closing tests below take that way.
    EXPECT_EQ(enabledDuringRun, QStringList{"cmdStop"});
    for (QPushButton* button : form->findChildren<QPushButton*>()) EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(fx->state().MonitorRunning);
}

TEST_F(MonitorWindowTest, AnInvalidAddressShowsItsMessageAndGivesTheButtonsBack) {
    // The address is checked before anything is sent: the log stays empty, one message appears,
    // and the buttons are usable again although no run took place.
    fx->state().DeviceAddress = 91;
    Open();
    form->cmdRunMonitor->click();
    EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error("Keine gültige ModBus-Adresse vorhanden")});
    EXPECT_TRUE(device->Log().isEmpty());
    EXPECT_TRUE(form->cmdRunMonitor->isEnabled());
    EXPECT_TRUE(form->cmdClose->isEnabled());
}

TEST_F(MonitorWindowTest, ClosingByTheFrameDuringARunEndsItFirst) {
    Open();
    // Reset after opening so that the count below covers the closing alone. It must be exactly
    // one, even though the close request arrives in the middle of a run.
    fx->main.unlockCalls = 0;
    // The close box is clicked at the first event pump, after row 0.
    QTimer::singleShot(0, form, [this] { form->subWindow()->close(); });
    form->cmdRunMonitor->click();
    // The close request does not cut off the exchange in progress. The run finishes row 0, ends
    // itself and closes the port, and the main window is then unlocked.
    EXPECT_EQ(device->Log().size(), 6 + 3);  // identity and row 0, nothing after
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(fx->state().MonitorRunning);
    EXPECT_FALSE(fx->main.locked);
    EXPECT_EQ(fx->main.unlockCalls, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

// ---- Device commands over Modbus ----------------------------------------------------------------

struct CommandCase {
    // One row describes a command button: the register block it has to write, the word it has to
    // send, and the texts shown on success and on failure. The success and the rejection test
    // share the table, so a new command added here is covered by both.
    const char* button;
    int reg;
    int count;
    int byteCount;
    const char* word;
    const char* success;
    const char* failure;
};

const CommandCase ModbusCommands[] = {
    {"cmdCLR", 8006, 1, 2, "CL", "Der Fehlerspeicher(Alarme) wurde zurückgesetzt.",
     "Der Fehlerspeicher(Alarme) konnte nicht zurückgesetzt werden."},
    {"cmdFACT", 8004, 1, 2, "FS",
     "Das Geräte wurde auf die Werkseinstellungen (ohne Schnittstellen Parameter) zurückgesetzt.",
     "Das Zurücksetzen auf die Werkseinstellung konnte nicht durchgeführt werden"},
    {"cmdFACTall", 8003, 1, 2, "fa", "Das Geräte wurde auf die Werkseinstellungen (alle Parameter) zurückgesetzt.",
     "Das Zurücksetzen auf die Werkseinstellung konnte nicht durchgeführt werden"},
    {"cmdTest", 8005, 2, 4, "TE", "Der Selbsttest wurde gestartet.", "Der Selbsttest konnte nicht durchgeführt werden"},
};

TEST_F(MonitorWindowTest, ModbusCommandsWriteTheirWordAndSayItWorked) {
    Open();
    for (const CommandCase& c : ModbusCommands) {
        // Log and boxes are emptied for each command, so the single write and the single message
        // below belong to this button.
        device->ClearLog();
        boxes.clear();
        Find<QPushButton>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Notice(c.success)}) << c.button;
        const QList<sim::Request> writes = Writes();
        // Stops the test if there is not exactly one write, because the lines below read the first
        // entry without checking again.
        ASSERT_EQ(writes.size(), 1) << c.button;
        EXPECT_EQ(writes[0].start, c.reg);
        EXPECT_EQ(writes[0].count, c.count);
        EXPECT_EQ(writes[0].byteCount, c.byteCount);
        EXPECT_EQ(writes[0].data, QByteArray(c.word));
        EXPECT_EQ(writes[0].exception, 0);
        EXPECT_FALSE(port->PortOpen());
    }
    // The counters run on through the whole loop, as clearing the log leaves them alone. One of
    // each shows that every word had its own effect and that the two factory resets are not mixed
    // up.
    const sim::Device::Counters& done = device->Commands();
    EXPECT_EQ(done.alarmClears, 1);
    EXPECT_EQ(done.factoryResets, 1);
    EXPECT_EQ(done.factoryResetsAll, 1);
    EXPECT_EQ(done.selfTests, 1);
}

TEST_F(MonitorWindowTest, ARejectedModbusCommandShowsTheDialogThenItsFailure) {
    Open();
    for (const CommandCase& c : ModbusCommands) {
        // Removes the fault of the command before, so that only the register of this one is
        // rejected.
        device->ClearFaults();
        device->AddFault(QStringLiteral("exception,code=4,reg=%1").arg(c.reg));
        boxes.clear();
        Find<QPushButton>(QString::fromLatin1(c.button))->click();
        // Two boxes in a fixed order: first the text for the Modbus exception, here code 4, then
        // the failure text of the command itself.
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")},
                                                     Error(c.failure)}))
            << c.button;
    }
}

TEST_F(MonitorWindowTest, CalibrationAsksFirstAndACancelSendsNothing) {
    Open();
    // The answer has to be set before the click, because the question is asked and answered inside
    // it.
    boxes.Answer(AnswerCancel);
    form->cmdCal->click();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{QStringLiteral("Das SENTROVA an den Kalibrieradapter anschließen und anschließend "
                                                  "einschalten. Soll die Kalibrierung gestartet werden?"),
                                   1, QStringLiteral("Kalibrierung starten")},
                                  {QStringLiteral("Die Kalibrierung wurde abgebrochen!"), 64, QStringLiteral("Info")}}));
    // The question comes before the port is opened, so after a cancel there is neither a request
    // nor an opened port.
    EXPECT_TRUE(device->Log().isEmpty());
    EXPECT_EQ(port->OpenCount(), 0);
}

TEST_F(MonitorWindowTest, CalibrationUnlocksThenSwitchesTheDevice) {
    Open();
    form->cmdCal->click();  // the question answered with OK
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1], Notice("Das Geräte ist nun im Kalibrier-Modus."));
    const QList<sim::Request> writes = Writes();
    // Calibration takes two writes in this order: the unlock word to register 8000, then the
    // calibration word to 8001. Box 0 is the question, so the result is box 1.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].start, 8000);
    EXPECT_EQ(writes[0].data, QByteArray("CA"));
    EXPECT_EQ(writes[1].start, 8001);
    EXPECT_EQ(writes[1].count, 1);
    EXPECT_EQ(writes[1].byteCount, 2);
    EXPECT_EQ(writes[1].data, QByteArray("ca"));
    EXPECT_TRUE(device->CalibrationMode());
    EXPECT_FALSE(port->PortOpen());
}

TEST_F(MonitorWindowTest, ARejectedUnlockNeverWritesTheCalibrationWord) {
    // The device now expects a word other than the one the window sends by default, so the first
    // write is rejected.
    device->SetCalibrationUnlockWord("XY");
    Open();
    form->cmdCal->click();
    EXPECT_EQ(boxes.texts().mid(1),
              (QStringList{"Unzulässige Datenwert", "Das Gerät konnte nicht in den Kalibrier-Modus geschaltet werden"}));
    // One write means that the sequence stopped at the rejected unlock and register 8001 was never
    // touched.
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].start, 8000);
    EXPECT_FALSE(device->CalibrationMode());

    // The unlock word is a setting.
    IniWriteString(fx->state(), QStringLiteral("FREIGABE"), QStringLiteral("XY"), QStringLiteral("KALIBRIERUNG"));
    boxes.clear();
    // The same window is still open, so the changed setting takes effect without reopening it: the
    // unlock word is read when the command runs, not on load.
    form->cmdCal->click();
    EXPECT_EQ(boxes.boxes().value(1), Notice("Das Geräte ist nun im Kalibrier-Modus."));
    // The log was not cleared: entry 0 is the rejected write from before, entry 1 the new unlock.
    // value() returns an empty request when there is no such entry, so a failure here shows up as
    // a mismatch.
    EXPECT_EQ(Writes().value(1).data, QByteArray("XY"));
    EXPECT_TRUE(device->CalibrationMode());
}

TEST_F(MonitorWindowTest, APortThatDoesNotOpenSendsNoCommand) {
    // Port 1 is the one that Attach enters in the state.
    port->SetUnavailablePorts({1});
    Open();
    form->cmdCLR->click();
    form->cmdCal->click();
    // Two boxes from the clear command and three from the calibration, which asks its question
    // even though the port cannot be opened. The third text is taken from the recording itself, so
    // its wording is not tested here; the cancel test does that.
    EXPECT_EQ(boxes.texts(),
              (QStringList{"Schnittstelle nicht vorhanden", "Der Fehlerspeicher(Alarme) konnte nicht zurückgesetzt werden.",
                           boxes.texts().value(2), "Schnittstelle nicht vorhanden",
                           "Das Gerät konnte nicht in den Kalibrier-Modus geschaltet werden"}));
    EXPECT_TRUE(device->Log().isEmpty());

    form->cmdRunMonitor->click();
    EXPECT_EQ(boxes.texts().last(), "Schnittstelle nicht vorhanden");
    EXPECT_TRUE(device->Log().isEmpty());
    // The identity labels are filled from replies, so without a port they stay empty. The run
    // still gives its buttons back.
    EXPECT_EQ(form->lblDevName->text(), QString());
    EXPECT_TRUE(form->cmdRunMonitor->isEnabled());
}

// ---- QVX ----------------------------------------------------------------------------------------

TEST_F(MonitorWindowTest, QvxCommandsSendTheirTextAndCountAnEmptyReplyAsSuccess) {
    UseQvx(1);
    Open();
    const struct {
        const char* button;
        const char* command;
        const char* success;
        const char* failure;
    } cases[] = {
        {"cmdCLR", ":ALMCL", "Der Fehlerspeicher(Alarme) wurde zurückgesetzt",
         "Der Fehlerspeicher(Alarme) konnte nicht zurückgesetzt werden."},
        {"cmdFACT", ":DEFLT", "Das Geräte wurde auf die Werkseinstellungen (ohne Schnittstellen Parameter) zurückgesetzt.",
         "Das Zurücksetzen auf die Werkseinstellung konnte nicht durchgeführt werden"},
        {"cmdFACTall", ":DEFLT 51", "Das Geräte wurde auf die Werkseinstellungen (alle Parameter) zurückgesetzt.",
         "Das Zurücksetzen auf die Werkseinstellung konnte nicht durchgeführt werden"},
        {"cmdTest", ":TESTI", "Der Selbsttest wurde gestartet.", "Der Selbsttest konnte nicht durchgeführt werden"},
        {"cmdCal", ":KAL", "Das Geräte ist nun im Kalibrier-Modus.",
         "Das Gerät konnte nicht in den Kalibrier-Modus geschaltet werden"},
    };
    for (const auto& c : cases) {
        const QString command = QString::fromLatin1(c.command);
        // Each command meets three replies: an empty one counts as success, "?" and silence count
        // as failure. The cast on nullptr is needed because the list must have one element type.
        for (const char* reply : {static_cast<const char*>(""), "?", static_cast<const char*>(nullptr)}) {  // nullptr: no reply
            SCOPED_TRACE(std::string(c.button) + " / " + (reply ? reply : "silent"));
            device->ClearLog();
            device->ClearFaults();
            // Drops the "?" set in an earlier round. For the empty reply nothing is set at all, as
            // that is how the simulated device answers these commands by itself.
            device->ClearQvxReplies();
            if (reply && *reply) device->SetQvxReply(command, QString::fromLatin1(reply));
            if (!reply) device->AddFault(QStringLiteral("noreply,cmd=") + command);
            boxes.clear();
            Find<QPushButton>(QString::fromLatin1(c.button))->click();
            const bool isCal = QLatin1String(c.button) == QLatin1String("cmdCal");
            // Calibration asks its question first under QVX too. That box is cut off so that all
            // five commands can be compared in the same way.
            const QList<RecordedBox> shown = isCal ? boxes.boxes().mid(1) : boxes.boxes();
            const RecordedBox expected = reply && !*reply ? Notice(c.success) : Error(c.failure);
            EXPECT_EQ(shown, QList<RecordedBox>{expected});
            // Exactly one command goes out, even when no reply comes: a silent device is not asked
            // again. Calibration is also a single command here, without the separate unlock that
            // Modbus needs.
            EXPECT_EQ(QvxCommands(), QStringList{command});
            EXPECT_FALSE(port->PortOpen());
        }
    }
}

TEST_F(MonitorWindowTest, AQvxPassPollsUntilTheEndOfTheList) {
    UseQvx(1);
    // Records are numbered as under Modbus, but the QVX rows are ordered differently: the location
    // set in record 6 appears in row 8.
    device->OverrideRecord(0, 1234000.f);
    device->OverrideRecord(2, 230.46f);
    device->OverrideRecord(6, -45.f);  // the device's fault location
    // Alarm numbers start at 1, so alarm 2 belongs to row 1. Its text is taken apart for display:
    // "<" goes to the range column and 42 to the value.
    device->SetQvxAlarm(2, QStringLiteral("Re< 42kO"));
    Open();
    RunOnePass();

    // One pending alarm: every row asks its alarm first.
    const QStringList asked = QvxCommands();
    // After the two identity queries, row n asks for number n + 1. Row 0 finds no alarm under
    // number 1 and goes on to operating value 1; row 1 then starts again with the alarm count and
    // asks for alarm 2.
    EXPECT_EQ(asked.mid(0, 2), (QStringList{":IDND?", ":IDNF?"}));
    EXPECT_EQ(asked.mid(2, 6), (QStringList{":ALMN?", ":ALM? 1", ":BTRN?", ":BTR? 1", ":ALMN?", ":ALM? 2"}));
    // Operating value 10 is the end of the list: the pass ends in row 9.
    EXPECT_EQ(asked.mid(asked.size() - 4), (QStringList{":ALMN?", ":ALM? 10", ":BTRN?", ":BTR? 10"}));

    EXPECT_EQ(Text("lblMessName", 0), "Isolationswiderstand");
    EXPECT_EQ(Text("lblMesswert", 0), "1234");
    EXPECT_EQ(Text("lblEinheit", 0), "kOhm");
    EXPECT_EQ(RowLamp(0), LampColour::Green);
    EXPECT_EQ(Text("lblMessName", 1), "Isolationswiderstand");  // the alarm of number 2
    EXPECT_EQ(Text("lblMesswert", 1), "42");
    EXPECT_EQ(Text("lblRange", 1), "<");
    EXPECT_EQ(RowLamp(1), LampColour::Red);
    EXPECT_EQ(Text("lblMessName", 2), "Spannung");
    // QVX keeps one decimal, where the Modbus pass shows the same 230.46 V as 230. Likewise 1234
    // has no leading space here.
    EXPECT_EQ(Text("lblMesswert", 2), "230,5");
    EXPECT_EQ(Text("lblEinheit", 2), "V");
    EXPECT_EQ(Text("lblMessName", 8), "Fehlerort");
    EXPECT_EQ(Text("lblMesswert", 8), "-45");
    // Row 9 is queried but receives the end of the list, so it stays blank like the rows after it.
    for (int row = 9; row < 16; ++row) {
        EXPECT_EQ(Text("lblMesswert", row), QString()) << row;
        EXPECT_EQ(RowLamp(row), LampColour::Grey) << row;
    }
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_INTERN")), LampColour::White);
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_EXTERN")), LampColour::White);

    EXPECT_EQ(form->lblDevName->text(), "DORVAN");
    EXPECT_EQ(form->lblSwRegNr->text(), "D4701");
    EXPECT_EQ(form->lblSwVer->text(), "2.04");
    EXPECT_EQ(form->lblSwDate->text(), "-");
    EXPECT_EQ(form->lblSwMb->text(), "-");

    // Row 8 is the location: -45 % with R = 1234 kOhm.
    EXPECT_EQ(form->lblFehlerVorzeichen->text(), "-");
    EXPECT_EQ(form->Slider1->value(), -45);
    // Mirrors the Modbus case: the location is negative, so 2468 / 1.45 = 1702 stands on the
    // negative side and the value above 4000 on the positive one.
    EXPECT_EQ(form->lblReNeg->text(), " 1702");
    EXPECT_EQ(form->lblRePos->text(), "> 4000");
    EXPECT_FALSE(port->PortOpen());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MonitorWindowTest, AQvxSelfTestAndAShortList) {
    UseQvx(3);
    device->StartSelfTest(false);
    // Makes the fourth operating value the end of the list. The pass then stops in row 3, leaving
    // rows 0 to 2 filled.
    device->SetQvxReply(QStringLiteral(":BTR? 4"), QStringLiteral("stop 0"));
    Open();
    RunOnePass();
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_INTERN")), LampColour::Red);
    EXPECT_EQ(Lamp(QStringLiteral("LED_TEST_EXTERN")), LampColour::Grey);
    for (int row = 0; row < 3; ++row) EXPECT_NE(Text("lblMesswert", row), QString()) << row;
    for (int row = 3; row < 16; ++row) EXPECT_EQ(Text("lblMesswert", row), QString()) << row;
    // Row 8 shows nothing: no location.
    EXPECT_EQ(form->lblFehlerVorzeichen->text(), "~");
    // The pass ended before it reached the location row. The display then goes to its neutral
    // state: sign "~", slider at 0 and no resistances, rather than a location of 0 %.
    EXPECT_EQ(form->Slider1->value(), 0);
    EXPECT_EQ(form->lblRePos->text(), "---");
    EXPECT_EQ(form->lblReNeg->text(), "---");
    // Nothing is asked after the end mark, so the pass does not try the remaining rows.
    EXPECT_EQ(QvxCommands().last(), ":BTR? 4");
}

TEST_F(MonitorWindowTest, QvxWithoutAnAddressSendsNothing) {
    UseQvx(1);
    // The numeric address is still 5, but under QVX the prefix decides whether there is an
    // address. The message is the same as under Modbus.
    fx->state().QvxAddressPrefix.clear();
    Open();
    form->cmdRunMonitor->click();
    EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Error("Keine gültige ModBus-Adresse vorhanden")});
    EXPECT_TRUE(device->Log().isEmpty());
}

TEST_F(MonitorWindowTest, QvxBatteryTypeHasCalibrationUntilTheFirstRun) {
    UseQvx(9);
    Open();
    EXPECT_TRUE(form->cmdCal->isEnabled());
    RunOnePass();
    // The run gives the other buttons back and leaves this one disabled, so the state after a run
    // differs from the state on load.
    EXPECT_FALSE(form->cmdCal->isEnabled());
    EXPECT_TRUE(form->cmdTest->isEnabled());
}

TEST_F(MonitorWindowTest, ClosingAQvxRunEndsItAfterTheCurrentExchange) {
    UseQvx(1);
    Open();
    // Clicked while the first query of the pass waits for its reply.
    bool closed = false;
    // The flag proves that the timer fired during the run. Without it the test could pass without
    // the window having been closed in the middle of an exchange.
    QTimer::singleShot(0, form, [this, &closed] {
        closed = true;
        form->subWindow()->close();
    });
    form->cmdRunMonitor->click();
    EXPECT_TRUE(closed);
    // An upper bound of two identity queries and the first query of the pass. The exact number
    // depends on which wait handles the close request.
    EXPECT_LE(device->Log().size(), 3);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(fx->main.locked);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(MonitorWindowTest, ClosingDuringAQvxCommandWaitsForItsReply) {
    UseQvx(1);
    // The delay keeps the command waiting long enough for the timer to deliver the close request
    // before the reply arrives.
    device->AddFault(QStringLiteral("slow,ms=100,cmd=:ALMCL"));
    Open();
    bool closeClicked = false;
    bool openWhileTheBoxShows = false;
    QTimer::singleShot(0, form, [&] {
        closeClicked = true;
        form->subWindow()->close();
    });
    // Evaluated while the result box is up: the main window must still be locked and the form
    // alive. Closing therefore waits for the reply and for the message about it, and the form is
    // not deleted underneath its own command.
    boxes.onShow = [&](const RecordedBox&) { openWhileTheBoxShows = fx->main.locked && !form.isNull(); };
    form->cmdCLR->click();
    EXPECT_TRUE(closeClicked);
    EXPECT_TRUE(openWhileTheBoxShows);
    EXPECT_EQ(boxes.boxes(), QList<RecordedBox>{Notice("Der Fehlerspeicher(Alarme) wurde zurückgesetzt")});
    // The close request neither cancels nor repeats the command: the device carried it out exactly
    // once.
    EXPECT_EQ(device->Commands().alarmClears, 1);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(fx->main.locked);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

}  // namespace
}  // namespace varnex
