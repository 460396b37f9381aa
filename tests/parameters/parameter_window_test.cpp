// The parameter window itself: its controls, the load per protocol and type, the impedance
// switch, the buttons and closing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "parameter_window_fixture.h"

namespace varnex {
namespace {

using test::ParameterWindowTest;

// Looks at the window from outside, through its object names, so these names are a contract
// between the window and the tables here. One test builds the window without loading it and
// compares it with kControls; the others open it through the fixture, where the simulated device
// answers the load, and check captions, widget states and the request log. Tests that go through
// several types close the window and run its pending deletion before the next connection replaces
// the line. This helper reads the flag Qt sets when a widget itself is disabled, so a disabled
// parent does not count.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
// The widget's own flag again: a child of a window that was never shown is not visible, yet it is
// not hidden either.
bool OwnVisible(const QWidget* w) { return !w->isHidden(); }

// Every control with its kind, frame, caption and tooltip as the window shows them when
// created.
struct ControlSpec {
    // The Qt object name. Both findChild and the window's own Control look the widget up by it.
    const char* name;
    const char* kind;  // frame, option, check, text, label, button, shape
    // Name of the nearest enclosing group box; nullptr for a control outside any frame, which the
    // test compares as an empty string.
    const char* frame;
    // Title, button text or label text. It stays empty for text boxes, because CaptionOf reads no
    // caption from them.
    const char* caption;
    // An empty string requires that the control has no tooltip.
    const char* tooltip;
};

// Texts are compared character by character, runs of spaces and trailing spaces included. The
// table has to be complete as well as right: a button, text box, label or frame in the window that
// is neither listed here nor added by the loops of the test makes it fail. Frame16 and Frame17
// stand here without contents, since their alarm boxes have computed names and are checked in such
// a loop.
const ControlSpec kControls[] = {
    {"Frame1", "frame", nullptr, "Relais 1", "Arbeitsweise von Relais K1 einstellen"},
    {"optR1no", "option", "Frame1", "Arbeitsstrom (n.o.)", ""},
    {"optR1nc", "option", "Frame1", "Ruhestrom (n.c.)", ""},
    {"Frame2", "frame", nullptr, "Relais 2", "Arbeitsweise von Relais K2 einstellen"},
    {"optR2no", "option", "Frame2", "Arbeitsstrom (n.o.)", ""},
    {"optR2nc", "option", "Frame2", "Ruhestrom (n.c.)", ""},
    {"Frame3", "frame", nullptr, "Ansprechwert R-Iso", "Aktivieren und festlegen der Ansprechwerte für Isolationsmessung "},
    {"lblRWarnung", "label", "Frame3", "Vorwarnung", ""},
    {"txtRWarnung", "text", "Frame3", "", ""},
    {"chkRWarnung", "check", "Frame3", "", ""},
    {"lblRAlarm", "label", "Frame3", "Alarm", ""},
    {"txtRAlarm", "text", "Frame3", "", ""},
    {"chkRAlarm", "check", "Frame3", "", ""},
    {"Frame4", "frame", nullptr, "Ansprechwert Impedanz", "Festlegen der Ansprechwerte für Impedanz - Messung"},
    {"lblZWarnung", "label", "Frame4", "Vorwarnung", ""},
    {"txtZWarnung", "text", "Frame4", "", ""},
    {"lblZAlarm", "label", "Frame4", "Alarm", ""},
    {"txtZAlarm", "text", "Frame4", "", ""},
    {"Frame5", "frame", nullptr, "Ansprechwert Unter-/Überspannung",
     "Aktivieren und festlegen der Ansprechwerte für Über-bzw. Unterspannung"},
    {"chkUnterspg", "check", "Frame5", "Unterspannung", ""},
    {"txtUnterSpg", "text", "Frame5", "", ""},
    {"chkUeberSpg", "check", "Frame5", "Überspannung", ""},
    {"txtUeberSpg", "text", "Frame5", "", ""},
    {"Frame6", "frame", nullptr, "Fehlerspeicher", "Fehlerspeicher aktivieren"},
    {"chkMemory", "check", "Frame6", "Ein / Aus", ""},
    {"Frame7", "frame", nullptr, "Geräte-Busadresse", "Busadresse des Gerätes einstellen"},
    {"lblAdresse", "label", "Frame7", "Adresse    [0, 3...90]", ""},
    {"txtAdresse", "text", "Frame7", "", ""},
    {"Frame8", "frame", nullptr, "Baudrate",
     "Baudrate des Gerätes einstellen. Für QVX-Bus ist eine Baudrate von 9600 festgelegt."},
    {"optBaud0", "option", "Frame8", "QVX      -> 9600 bit/s", ""},
    {"optBaud1200", "option", "Frame8", "Modbus -> 1200 bit/s", ""},
    {"optBaud2400", "option", "Frame8", "Modbus -> 2400 bit/s", ""},
    {"optBaud4800", "option", "Frame8", "Modbus -> 4800 bit/s", ""},
    {"optBaud9600", "option", "Frame8", "Modbus -> 9600 bit/s", ""},
    {"optBaud19200", "option", "Frame8", "Modbus -> 19200 bit/s", ""},
    {"optBaud38400", "option", "Frame8", "Modbus -> 38400 bit/s", ""},
    {"optBaud57600", "option", "Frame8", "Modbus -> 57600 bit/s", ""},
    {"optBaud115200", "option", "Frame8", "Modbus -> 115200 bit/s", ""},
    {"Frame9", "frame", nullptr, "Parität", "Parität für MODBUS RTU einstellen"},
    {"optNo", "option", "Frame9", "8, N, 1", ""},
    {"optOdd", "option", "Frame9", "8, O, 1", ""},
    {"optEven", "option", "Frame9", "8, E, 1", ""},
    {"Frame10", "frame", nullptr, "Einschalt/Ansprech/Abfallverzögerung",
     "Zeiten für Einschalt-, Ansprech- und Abfallverzögerung eingeben"},
    {"lblTein", "label", "Frame10", "Einschaltverzögerung [0...10 s]", ""},
    {"txtTein", "text", "Frame10", "", ""},
    {"lblTan", "label", "Frame10", "Ansprechverzögerung [0...99 s]", ""},
    {"txtTan", "text", "Frame10", "", ""},
    {"Label1", "label", "Frame10", "K1", ""},
    {"txtTan1", "text", "Frame10", "", ""},
    {"Label2", "label", "Frame10", "K2", ""},
    {"txtTan2", "text", "Frame10", "", ""},
    {"lblTab", "label", "Frame10", "Abfallverzögerung      [0...99 s]", ""},
    {"txtTab", "text", "Frame10", "", ""},
    {"Frame11", "frame", nullptr, "Impedanzmessung", "Impedanz-Messung aktivieren"},
    {"chkZe", "check", "Frame11", "Ein / Aus", ""},
    {"Frame12", "frame", nullptr, "Netzfrequenz für Z-Messung", "Netzfrequenz für Impedanz - Messung auswählen"},
    {"opt50Hz_1uF", "option", "Frame12", "50 Hz", ""},
    {"opt60Hz_10uF", "option", "Frame12", "60 Hz", ""},
    {"opt20uF", "option", "Frame12", "20 µF", ""},
    {"opt30uF", "option", "Frame12", "30 µF", ""},
    {"opt40uF", "option", "Frame12", "40 µF", ""},
    {"opt50uF", "option", "Frame12", "50 µF", ""},
    {"Frame13", "frame", nullptr, "Netzanschluss Überwachung", "Netzanschlussüberwachung aktivieren"},
    {"chkAnkop", "check", "Frame13", "Ein / Aus", "Netzanschlussüberwachung EIn/AUS - schalten"},
    {"Frame14", "frame", nullptr, "Start mit CAL + TEST", "Gerätestart mit Netzanpassung und Selbsttest aktivieren"},
    {"chkCalTest", "check", "Frame14", "Ein / Aus", ""},
    {"Frame15", "frame", nullptr, "Stop-Modus über Bus", "Gerät über BUS-Befehl anhalten"},
    {"chkStopMod", "check", "Frame15", "Gerät aktiviert / deaktiviert", ""},
    {"Frame16", "frame", nullptr, "Alarmzuordnung Relais 1", "Alarmzuordnung von Relais K1 festlegen"},
    {"Frame17", "frame", nullptr, "Alarmzuordnung Relais 2", "Alarmzuordnung von Relais K2 festlegen"},
    {"Frame18", "frame", nullptr, "Selbsttest Intervall", "Einstellung Selbsttest Intervall"},
    {"optSelfTestOff", "option", "Frame18", "Aus", ""},
    {"optSelfTest1h", "option", "Frame18", "1h", ""},
    {"optSelfTest24h", "option", "Frame18", "24h", ""},
    {"Frame19", "frame", nullptr, "Batteriesollwert", "Grenzwerte für die Batteriespannung eingeben"},
    {"lblBattH", "label", "Frame19", "Obere Grenze  [UBattL...500 V]", ""},
    {"txtBattH", "text", "Frame19", "", ""},
    {"lblBattL", "label", "Frame19", "Untere Grenze [3 V...UBattH]", ""},
    {"txtBattL", "text", "Frame19", "", ""},
    {"Frame20", "frame", nullptr, "Crossfault", "Grenzwerte für die CrossFault-Erkennung eingeben"},
    {"lblCrossH", "label", "Frame20", "Obere Grenze [UCrossL...500 V]", ""},
    {"txtCrossH", "text", "Frame20", "", ""},
    {"lblCrossL", "label", "Frame20", "Untere Grenze [3 V...UCrossH]", ""},
    {"txtCrossL", "text", "Frame20", "", ""},
    {"Frame21", "frame", nullptr, "Messpuls Periodendauer", ""},
    {"optAuto_08s", "option", "Frame21", "auto 0,8 s", ""},
    {"optAuto_2s", "option", "Frame21", "auto 2,0 s", ""},
    {"opt_08s", "option", "Frame21", "0,8 s", ""},
    {"opt_2s", "option", "Frame21", "2,0 s", ""},
    {"opt_8s", "option", "Frame21", "8,0 s", ""},
    {"Frame22", "frame", nullptr, "Rastel - Modus", ""},
    {"optGENmode", "option", "Frame22", "GEN", ""},
    {"optDCmode", "option", "Frame22", "DC", ""},
    {"cmdReadPara", "button", nullptr, "Parameter auslesen", "Alle Geräteparameter auslesen"},
    {"cmdWritePara", "button", nullptr, "Parameter setzen", "Geräteparameter neu setzen"},
    {"cmd_Para_File_open", "button", nullptr, "Parameter-Datei einlesen", ""},
    {"cmd_Para_File_Save", "button", nullptr, "Parameter in Datei speichern", ""},
    {"cmdClose", "button", nullptr, "Schließen", ""},
};

// Each widget class keeps its caption behind a different getter. The button branch covers options,
// check boxes and push buttons, which share QAbstractButton. A text box falls through to the empty
// string, so its content is never taken for a caption.
QString CaptionOf(QWidget* w) {
    if (auto* frame = qobject_cast<QGroupBox*>(w)) return frame->title();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return {};
}

// None of these classes derives from another, so the order of the casts does not matter.
// Subclasses pass as their base class, and "other" matches no kind in the table, so an unexpected
// class fails the comparison.
QString KindOf(QWidget* w) {
    if (qobject_cast<QGroupBox*>(w)) return QStringLiteral("frame");
    if (qobject_cast<QRadioButton*>(w)) return QStringLiteral("option");
    if (qobject_cast<QCheckBox*>(w)) return QStringLiteral("check");
    if (qobject_cast<QPushButton*>(w)) return QStringLiteral("button");
    if (qobject_cast<QLineEdit*>(w)) return QStringLiteral("text");
    if (qobject_cast<QLabel*>(w)) return QStringLiteral("label");
    return QStringLiteral("other");
}

// The frame a control sits in, by name; empty for none.
QString FrameOf(QWidget* w) {
    // Starts at the parent, so a group box does not report itself, and passes over plain container
    // widgets until the nearest group box.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QGroupBox*>(p)) return p->objectName();
    return {};
}

// Adds nothing to the fixture; it only gives the tests of the bare controls a suite name of their
// own.
class ParameterWindowControls : public ParameterWindowTest {};

// Works in both directions. The table and the loops are looked up in the window, and every name is
// collected in expectedNames on the way; afterwards the window's widgets are looked up in that
// list. A control that is missing and a control that is too many are both found.
TEST_F(ParameterWindowControls, EveryControlWithItsNameFrameCaptionAndTooltipStartingBlank) {
    Connect(1);
    frmMbParameter window(fx->ctx);  // not loaded: as created
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Parameter"));
    QStringList expectedNames;
    for (const ControlSpec& c : kControls) {
        const QString name = QString::fromUtf8(c.name);
        expectedNames << name;
        SCOPED_TRACE(c.name);
        QWidget* w = window.findChild<QWidget*>(name);
        // Stops the test at a missing control, because the checks after it dereference the
        // pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(window.Control(name), w);
        EXPECT_EQ(KindOf(w), QString::fromUtf8(c.kind));
        EXPECT_EQ(FrameOf(w), c.frame ? QString::fromUtf8(c.frame) : QString());
        EXPECT_EQ(CaptionOf(w), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
        EXPECT_TRUE(OwnVisible(w));
        EXPECT_TRUE(OwnEnabled(w));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // For a check box this rules out the dimmed state as well, since Qt reports a
            // partially checked box as checked.
            EXPECT_FALSE(b->isChecked());
        }
        if (auto* t = qobject_cast<QLineEdit*>(w)) {
            EXPECT_TRUE(t->text().isEmpty());
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // With Qt's default text format a label guesses whether its text is markup; plain text
            // shows every character as it stands.
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }
    }
    // The 22 alarm-bit boxes: "-" at first, fixed tooltips.
    for (int relay = 1; relay <= 2; ++relay) {
        // The names come from AlarmBitControlName, with relays counted from 1 to 2 and bits from 1
        // to 11, not from 0.
        for (int bit = 1; bit <= 11; ++bit) {
            const QString name = AlarmBitControlName(relay, bit);
            expectedNames << name;
            auto* box = window.findChild<QCheckBox*>(name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            EXPECT_EQ(box, window.AlarmBit(relay, bit));
            // The frame follows from the relay number: 15 + 1 gives Frame16 for relay 1, 15 + 2
            // gives Frame17 for relay 2.
            EXPECT_EQ(FrameOf(box), QStringLiteral("Frame%1").arg(15 + relay));
            EXPECT_EQ(box->text(), QStringLiteral("-"));
            EXPECT_EQ(box->toolTip(), AlarmBitTooltip(relay, bit));
            EXPECT_TRUE(OwnEnabled(box));
            EXPECT_FALSE(box->isChecked());
        }
    }
    // The shapes are looked up as QFrame and only have to exist; their names join the list like
    // the others.
    for (int i = 1; i <= 7; ++i) {
        expectedNames << QStringLiteral("Shape%1").arg(i);
        EXPECT_NE(window.findChild<QFrame*>(QStringLiteral("Shape%1").arg(i)), nullptr) << i;
    }
    // 22 frames, nothing without a name among the controls.
    int frames = 0;
    // The search goes through all levels, so a group box nested in another one would be counted
    // too.
    for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
        ++frames;
        EXPECT_TRUE(expectedNames.contains(frame->objectName())) << frame->objectName().toStdString();
    }
    EXPECT_EQ(frames, 22);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A control without a name has the empty string as its name, which is not in the list, so
        // it fails here. Labels whose names start with qt_ are left out.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            (qobject_cast<QLabel*>(w) && !w->objectName().startsWith(QLatin1String("qt_")))) {
            EXPECT_TRUE(expectedNames.contains(w->objectName())) << w->objectName().toStdString();
        }
    }
    // Options of one frame form one group that code can clear.
    window.Option("optBaud19200")->setChecked(true);
    // Checking one option must take the mark from the other, because both belong to Frame8.
    window.Option("optBaud0")->setChecked(true);
    EXPECT_FALSE(window.Option("optBaud19200")->isChecked());
    // Qt does not let the checked button of an exclusive group be unchecked directly, so the group
    // needs a Clear of its own to reach the state with no option selected.
    window.GroupOf(window.Option("optBaud0"))->Clear();
    EXPECT_FALSE(window.Option("optBaud0")->isChecked());
    window.Option("optR1no")->setChecked(true);
    window.Option("optR2nc")->setChecked(true);
    EXPECT_TRUE(window.Option("optR1no")->isChecked());  // another frame's group
}

// Measures the laid-out window, so it needs real geometry: a large area that is shown before the
// window opens, and an event pass afterwards for pending layout work.
TEST_F(ParameterWindowControls, OpensAtASizeThatShowsAllItsText) {
    Connect(1);
    fx->area.resize(1600, 1200);
    fx->area.show();
    Open();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isVisible());
    int checked = 0;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Hidden widgets are left out, as a layout gives them no place. Which ones are hidden
        // depends on the type, here type 1.
        if (!w->isVisible()) continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w)) {
            ++checked;
            // For labels and buttons the minimum size hint grows with the text, so a smaller
            // widget would cut its caption off. For a line edit it does not depend on the content,
            // which is why the longest expected text is measured separately at the end.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
        }
        if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            // The group box is not among the three classes above, so its title is measured here
            // with the frame's own font.
            EXPECT_GE(frame->width(), frame->fontMetrics().horizontalAdvance(frame->title())) << w->objectName().toStdString();
        }
    }
    // Keeps the loop from passing merely because hardly any widget was visible.
    EXPECT_GT(checked, 80);
    // A failed read's text fits into the boxes.
    EXPECT_GE(form->TextBox("txtAdresse")->width(), form->fontMetrics().horizontalAdvance(QStringLiteral("CRC_TIMEOUT")));
}

// ---- load -----------------------------------------------------------------------------------

TEST_F(ParameterWindowTest, LoadUnderModbusReadsRefreshesTheLogLocksAndShows) {
    ConnectAndOpen(3);
    ASSERT_NE(form, nullptr);
    // Exactly one refresh and one lock for the whole load, however many registers it reads.
    EXPECT_EQ(fx->link.terminal.refreshCalls, 1);
    EXPECT_TRUE(fx->main.locked);
    EXPECT_EQ(fx->main.lockCalls, 1);
    EXPECT_FALSE(form->subWindow()->isHidden());
    EXPECT_FALSE(port->PortOpen());
    // Shows that opening the window asks the device by itself, without a click on the read button.
    EXPECT_FALSE(Reads().isEmpty());
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    // Own flags are used because a control inside a frame would otherwise just repeat the state of
    // its frame.
    for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame14"), form->CheckBox("chkCalTest"), form->Frame("Frame8"), form->Option("optBaud0"),
                                                      form->Frame("Frame9"), form->Option("optNo"), form->Option("optEven"), form->Option("optOdd"),
                                                      form->cmd_Para_File_open, form->cmd_Para_File_Save})
        EXPECT_TRUE(OwnEnabled(w)) << w->objectName().toStdString();
    // Here the effective state counts: a run disables both buttons, and the load has to enable
    // them again when it ends.
    EXPECT_TRUE(form->cmdReadPara->isEnabled());
    EXPECT_TRUE(form->cmdWritePara->isEnabled());
}

// Goes through the types one after another, each with a new device and a new window, and compares
// the captions that the load gives to the boxes of both relays.
TEST_F(ParameterWindowTest, RelayCaptionsUnderModbusPerType) {
    struct Case {
        int type;
        // Counts from 1 and holds for both relays.
        int lastUsedBit;     // boxes above it read "-" and are disabled
        const char* k1Bit1;  // K1 box 01
        const char* bit9;    // K1 box 09
    };
    const Case cases[] = {
        {1, 11, "Gerätefehler E.xx", "Alarm Überspannung"}, {3, 9, "Geräefehler E.xx", "Gerätestart mit Alarm"},
        {5, 8, "Geräefehler E.xx", "-"},                     {9, 10, "Geräefehler E.xx", "Selbstest"},
        {10, 9, "Geräefehler E.xx", "Gerätestart mit Alarm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        boxes.clear();
        ConnectAndOpen(c.type);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(OwnEnabled(form->Frame("Frame16")));
        EXPECT_TRUE(OwnEnabled(form->Frame("Frame17")));
        EXPECT_EQ(form->AlarmBit(1, 1)->text(), QString::fromUtf8(c.k1Bit1));
        EXPECT_EQ(form->AlarmBit(2, 1)->text(), QStringLiteral("Gerätefehler E.xx"));
        EXPECT_EQ(form->AlarmBit(1, 9)->text(), QString::fromUtf8(c.bit9));
        for (int bit = 1; bit <= 11; ++bit) {
            for (int relay = 1; relay <= 2; ++relay) {
                QCheckBox* box = form->AlarmBit(relay, bit);
                // For type 5 the last used bit is 8, so boxes 1 to 8 are enabled while 9, 10 and
                // 11 are disabled and read "-". For type 1 it is 11, so no box is disabled.
                EXPECT_EQ(OwnEnabled(box), bit <= c.lastUsedBit) << relay << " " << bit;
                if (bit > c.lastUsedBit) {
                    EXPECT_EQ(box->text(), QStringLiteral("-"));
                }
            }
        }
        EXPECT_EQ(form->AlarmBit(2, 9)->text(), c.type == 9 ? QStringLiteral("Selbsttest") : form->AlarmBit(1, 9)->text());
        form->cmdClose_Click();
        // Does more than check: Closed runs the pending deletion, after which the QPointer form is
        // null. The next pass replaces port and device, so the old window has to be gone by then.
        EXPECT_TRUE(Closed());
    }
}

// Type 9 has one response delay for each relay and shows two boxes in place of the single one. The
// two forms exclude each other, so all three boxes are checked for every type.
TEST_F(ParameterWindowTest, ResponseDelayBoxesPerType) {
    for (int type : {1, 4, 8, 9, 10}) {
        SCOPED_TRACE(type);
        ConnectAndOpen(type);
        EXPECT_EQ(OwnVisible(form->TextBox("txtTan")), type != 9);
        EXPECT_EQ(OwnVisible(form->TextBox("txtTan1")), type == 9);
        EXPECT_EQ(OwnVisible(form->TextBox("txtTan2")), type == 9);
        form->cmdClose_Click();
        EXPECT_TRUE(Closed());
    }
}

// Whichever response-delay boxes show stand on the line of their label, the K1 and K2 boxes
// under their captions, and none covers another.
TEST_F(ParameterWindowTest, ResponseDelayBoxesStandBesideTheirLabel) {
    // Type 9 comes twice because the protocol changes its boxes: Modbus shows txtTan1 and txtTan2,
    // QVX only txtTan1. The layout has to hold in both cases.
    const struct {
        int type;
        sim::Protocol protocol;
    } cases[] = {{1, sim::Protocol::Modbus}, {6, sim::Protocol::Modbus}, {9, sim::Protocol::Modbus},
                 {9, sim::Protocol::Qvx}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The whole configuration is passed, since the short form of Connect takes no protocol.
        Connect(c.type, {.type = c.type, .address = 5, .protocol = c.protocol});
        fx->area.resize(1600, 1200);
        fx->area.show();
        Open();
        ASSERT_NE(form, nullptr);
        QCoreApplication::processEvents();
        // The widgets may have different parents, so their positions are converted to the window's
        // coordinates before they are compared.
        const auto where = [this](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
        const QRect label = where(form->Label("lblTan"));
        QList<QLineEdit*> shown;
        for (QLineEdit* box : {form->TextBox("txtTan"), form->TextBox("txtTan1"), form->TextBox("txtTan2")})
            if (box->isVisible()) shown << box;
        // Without this the loops below would have nothing to check and the test would pass.
        ASSERT_FALSE(shown.isEmpty());
        for (QLineEdit* box : shown) {
            SCOPED_TRACE(box->objectName().toStdString());
            const QRect r = where(box);
            if (shown.size() < 3) {
                // The box has to cross the middle of the label's height. With a label from y 100
                // to 119 the centre is 109: a box from 98 to 121 stands on that line, a box that
                // starts at 112 does not.
                EXPECT_LE(r.top(), label.center().y());
                EXPECT_GE(r.bottom(), label.center().y());
            }
            // QRect::right is the last column inside the rectangle, so a box that directly touches
            // the label still passes.
            EXPECT_GT(r.left(), label.right());
            for (QLineEdit* other : shown) {
                // A rectangle intersects itself, so the box must not be compared with itself.
                if (other != box) {
                    EXPECT_FALSE(r.intersects(where(other))) << other->objectName().toStdString();
                }
            }
        }
        for (const auto& [box, caption] : {std::pair{form->TextBox("txtTan1"), form->Label("Label1")}, std::pair{form->TextBox("txtTan2"), form->Label("Label2")}}) {
            if (!box->isVisible()) continue;
            // The caption lies wholly above its box.
            EXPECT_LT(where(caption).bottom(), where(box).top());
            // Together with the next check this puts the caption's left edge within the width of
            // its box. With a box from x 200 to 239, a caption that starts at 205 passes and one
            // that starts at 245 fails.
            EXPECT_LE(where(box).left(), where(caption).left());
            EXPECT_GT(where(box).right(), where(caption).left());
        }
        form->cmdClose_Click();
        EXPECT_TRUE(Closed());
    }
}

// Type 6 gets no relay captions from the load, and the load must still run to its end: the window
// shows, the main window is locked and the values are filled in.
TEST_F(ParameterWindowTest, TypeSixUnderModbusLoadsOnWithoutRelayCaptions) {
    ConnectAndOpen(6);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->subWindow()->isHidden());
    EXPECT_TRUE(fx->main.locked);
    for (int bit = 1; bit <= 11; ++bit) {
        EXPECT_EQ(form->AlarmBit(1, bit)->text(), QStringLiteral("-"));
        // The boxes keep the "-" they were created with but stay enabled, unlike the unused boxes
        // of the other types, which are disabled.
        EXPECT_TRUE(OwnEnabled(form->AlarmBit(1, bit)));
    }
    // The one delay box the type reads and writes, filled by the read.
    EXPECT_TRUE(OwnVisible(form->TextBox("txtTan")));
    EXPECT_FALSE(OwnVisible(form->TextBox("txtTan1")));
    EXPECT_FALSE(OwnVisible(form->TextBox("txtTan2")));
    // The box is empty when created, so this value can only come from the read.
    EXPECT_EQ(form->TextBox("txtTan")->text(), QStringLiteral("1"));
    // The read and the range captions of code 6 happen as for every other code.
    EXPECT_EQ(form->TextBox("txtRWarnung")->text(), QStringLiteral("100"));
    EXPECT_EQ(form->Label("lblRAlarm")->text(), QStringLiteral("Alarm          [1...980 k]"));
    EXPECT_EQ(form->CheckBox("chkUnterspg")->text(), QStringLiteral("Unterspannung    [10...499 V]"));
}

TEST_F(ParameterWindowTest, LoadUnderQvxDisablesWhatQvxLacksAndSendsNoModbus) {
    // Type 6 stands for the disabled baud options and type 9 for the separate delay boxes; type 1
    // has neither peculiarity.
    for (int type : {1, 6, 9}) {
        SCOPED_TRACE(type);
        Connect(type, {.type = type, .address = 5, .protocol = sim::Protocol::Qvx});
        Open();
        ASSERT_NE(form, nullptr);
        // The relay frames are disabled themselves, not only the boxes in them, and the boxes keep
        // the "-" from creation.
        EXPECT_FALSE(OwnEnabled(form->Frame("Frame16")));
        EXPECT_FALSE(OwnEnabled(form->Frame("Frame17")));
        for (int bit = 1; bit <= 11; ++bit) {
            for (int relay = 1; relay <= 2; ++relay) {
                EXPECT_FALSE(OwnEnabled(form->AlarmBit(relay, bit)));
                EXPECT_EQ(form->AlarmBit(relay, bit)->text(), QStringLiteral("-"));
            }
        }
        for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame14"), form->CheckBox("chkCalTest"), form->Frame("Frame9"), form->Option("optNo"),
                                                          form->Option("optEven"), form->Option("optOdd")})
            EXPECT_FALSE(OwnEnabled(w)) << w->objectName().toStdString();
        // The load leaves the baud options, the file buttons and the delay boxes to the QVX
        // read: it disables the baud options for code 6 only, hides the file buttons for every
        // code and shows the delay boxes of the type.
        for (QWidget* w : std::initializer_list<QWidget*>{form->Frame("Frame8"), form->Option("optBaud0")})
            EXPECT_EQ(OwnEnabled(w), type != 6) << w->objectName().toStdString();
        // Both file buttons have to be hidden; a single visible one makes the expression true and
        // the check fail.
        EXPECT_FALSE(OwnVisible(form->cmd_Para_File_open) || OwnVisible(form->cmd_Para_File_Save));
        EXPECT_EQ(OwnVisible(form->TextBox("txtTan")), type != 9);
        EXPECT_EQ(OwnVisible(form->TextBox("txtTan1")), type == 9);
        // Hidden for type 9 as well, which under Modbus shows this box.
        EXPECT_FALSE(OwnVisible(form->TextBox("txtTan2")));
        // Range captions under QVX too.
        EXPECT_EQ(form->Label("lblRWarnung")->text(), RangeCaptionsFor(type).lblRWarnung);
        EXPECT_TRUE(fx->main.locked);
        // The device logs each request with its protocol, so a single Modbus frame sent during the
        // load is found here.
        for (const sim::Request& r : device->Log()) EXPECT_NE(r.protocol, sim::Protocol::Modbus);
        form->cmdClose_Click();
        EXPECT_TRUE(Closed());
    }
}

// Compares with literal texts, whereas the QVX test takes its expectation from RangeCaptionsFor
// and so only shows that the window uses it. Two types with different limits make sure that the
// captions follow the type.
TEST_F(ParameterWindowTest, RangeCaptionsAfterTheLoad) {
    ConnectAndOpen(1);
    EXPECT_EQ(form->Label("lblRWarnung")->text(), QStringLiteral("Vorwarnung [2...990 k]"));
    EXPECT_EQ(form->Label("lblRAlarm")->text(), QStringLiteral("Alarm          [1...980 k]"));
    EXPECT_EQ(form->CheckBox("chkUnterspg")->text(), QStringLiteral("Unterspannung    [10...499 V]"));
    EXPECT_EQ(form->CheckBox("chkUeberSpg")->text(), QStringLiteral("Überspannung     [11...500 V]"));
    EXPECT_EQ(form->Label("lblZWarnung")->text(), QStringLiteral("Vorwarnung [11...500 k]"));
    EXPECT_EQ(form->Label("lblZAlarm")->text(), QStringLiteral("Alarm          [12...490 k]"));
    form->cmdClose_Click();
    // The test goes no further if the old window is still there, because the next connection
    // replaces the line under it.
    ASSERT_TRUE(Closed());
    ConnectAndOpen(7);
    EXPECT_EQ(form->Label("lblRWarnung")->text(), QStringLiteral("Vorwarnung [11...500 k]"));
    EXPECT_EQ(form->CheckBox("chkUeberSpg")->text(), QStringLiteral("Überspannung   [31...1100 V]"));
    // For type 7 the two impedance labels carry no range and read the same as in a newly created
    // window.
    EXPECT_EQ(form->Label("lblZWarnung")->text(), QStringLiteral("Vorwarnung"));
    EXPECT_EQ(form->Label("lblZAlarm")->text(), QStringLiteral("Alarm"));
}

// ---- impedance switch, buttons, closing ---------------------------------------------------

TEST_F(ParameterWindowTest, ImpedanceSwitchFollowsAtOnceAndSendsNothing) {
    ConnectAndOpen(1);
    ASSERT_TRUE(form->CheckBox("chkZe")->isChecked());  // the device's Z measurement is on
    // The number of requests after the load is kept and compared at the end, so a request sent by
    // any of the steps in between would show.
    const qsizetype requests = device->Log().size();
    form->CheckBox("chkZe")->click();
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame12")));
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame4")));
    // The two check boxes sit in Frame3, which stays as it is; only the boxes themselves are
    // hidden while the impedance measurement is off.
    EXPECT_FALSE(OwnVisible(form->CheckBox("chkRWarnung")));
    EXPECT_FALSE(OwnVisible(form->CheckBox("chkRAlarm")));
    form->CheckBox("chkZe")->click();
    EXPECT_TRUE(OwnEnabled(form->Frame("Frame12")));
    EXPECT_TRUE(OwnEnabled(form->Frame("Frame4")));
    EXPECT_TRUE(OwnVisible(form->CheckBox("chkRWarnung")));
    EXPECT_TRUE(OwnVisible(form->CheckBox("chkRAlarm")));
    // Set by code, the same; the dimmed state counts as on.
    form->CheckBox("chkZe")->setCheckState(Qt::Unchecked);
    // No click was involved this time, so the window has to react to the change of state and not
    // to the user's click.
    EXPECT_FALSE(OwnEnabled(form->Frame("Frame4")));
    form->CheckBox("chkZe")->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(OwnEnabled(form->Frame("Frame4")));
    EXPECT_EQ(device->Log().size(), requests);
}

// Looks into a running run by means of a zero timer, which is set before the click and fires as
// soon as events are pumped.
TEST_F(ParameterWindowTest, ButtonsAreDisabledWhileARunGoesOnAndRefreshTheLog) {
    ConnectAndOpen(3);
    for (QPushButton* button : {form->cmdReadPara, form->cmdWritePara}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Shows that the timer fired at all; without it the two states below would say nothing
        // about the run.
        bool seen = false;
        // Both start as true, so a timer that never fired could not be mistaken for disabled
        // buttons.
        bool readEnabled = true, writeEnabled = true;
        // Runs at the run's first event pump.
        QTimer::singleShot(0, form, [&] {
            seen = true;
            readEnabled = form->cmdReadPara->isEnabled();
            writeEnabled = form->cmdWritePara->isEnabled();
        });
        const int refreshes = fx->link.terminal.refreshCalls;
        button->click();
        if (button == form->cmdWritePara) QCoreApplication::processEvents();  // the write pumps nothing
        EXPECT_TRUE(seen);
        // Only the read pumps events while it runs. For the write the timer fires after the click
        // has returned, when the buttons are enabled again, so its result is not checked.
        if (button == form->cmdReadPara) {
            EXPECT_FALSE(readEnabled);
            EXPECT_FALSE(writeEnabled);
        }
        // One refresh for each run, whether it reads or writes.
        EXPECT_EQ(fx->link.terminal.refreshCalls, refreshes + 1);
        EXPECT_TRUE(form->cmdReadPara->isEnabled());
        EXPECT_TRUE(form->cmdWritePara->isEnabled());
        EXPECT_FALSE(port->PortOpen());
    }
}

// Takes both ways of closing in turn; each has to release the lock on the main window.
TEST_F(ParameterWindowTest, ClosingByButtonOrCloseBoxUnlocksTheMainWindow) {
    ConnectAndOpen(2);
    EXPECT_TRUE(fx->main.locked);
    form->cmdClose->click();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(fx->main.locked);

    // Opens again on the same connection. The first window has to be gone by now, since opening
    // while one exists returns the existing one.
    Open();
    EXPECT_TRUE(fx->main.locked);
    form->subWindow()->close();  // the close box
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(fx->main.locked);
}

// Closes the window while its own click handler is still on the stack. The window has to outlive
// the run that is using it, and the run has to notice the close and end early.
TEST_F(ParameterWindowTest, ClosingDuringAReadStopsTheRunAndClosesAfterwards) {
    ConnectAndOpen(1);
    const qsizetype before = Reads().size();
    // A complete load reads more than 20 registers, so a single read in the log at the end really
    // means an early stop.
    ASSERT_GT(before, 20);
    // Removes the load's own reads, so that the log holds only those of the click below.
    device->ClearLog();
    // The user closes the window at the read's first event pump.
    QTimer::singleShot(0, form, [&] { form->subWindow()->close(); });
    // Returns only after the run has ended; the timer's close happens inside this call.
    form->cmdReadPara->click();
    EXPECT_TRUE(Closed());
    // Lock and port are released on the early way out as well.
    EXPECT_FALSE(fx->main.locked);
    EXPECT_FALSE(port->PortOpen());
    // Stopped at once: the first read only (3022), nothing after the pump.
    EXPECT_EQ(Reads(), QList<int>{3022});
}

TEST_F(ParameterWindowTest, OneWindowAtATime) {
    ConnectAndOpen(1);
    // Kept as a plain pointer for the comparison. The second call goes around the fixture's Open,
    // so form is not assigned again.
    frmMbParameter* first = form;
    EXPECT_EQ(OpenChildForm<frmMbParameter>(fx->ctx), first);
}

}  // namespace
}  // namespace varnex
