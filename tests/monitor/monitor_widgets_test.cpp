/*
 * Checks the widgets of a monitor window: nine table rows, two test lamps, a legend and a software
 * frame, built into a QWidget that is never put on screen. One call builds the controls and fills
 * the label and lamp pointers. The tests then write through a row target and read the widgets
 * back, or look them up by object name. Two targets lead to the same widgets, one put together
 * here from the pointers and one that the row controls hand out themselves. Legend and software
 * frame are also built alone, outside such a window.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <array>

#include "common/lamp_colours.h"
#include "monitor/monitor_rows.h"
#include "monitor/monitor_widgets.h"

namespace varnex {
namespace {

// A window of nine rows built of the shared row controls.
struct NineRows : MonitorRowControls<9> {
    QWidget window;

    // The window member exists before this body runs, so the controls can be built as its
    // descendants. That is what lets the tests find them with findChild.
    explicit NineRows(bool battery = false, const QString& alarmsTitle = QString()) {
        window.setLayout(BuildRowControls(&window, battery, QStringLiteral("Legende"), alarmsTitle));
    }
    // Makes a second target over the same controls with a battery flag of its own. It need not
    // match the flag given to the constructor: one test below builds the window without it and
    // asks for a battery target.
    WidgetRowTarget Target(bool battery) {
        return WidgetRowTarget({lblMessName, lblRange, lblMesswert, lblEinheit, LED, LED_TEST_INTERN,
                                LED_TEST_EXTERN},
                               battery);
    }
    // The base class leaves these three to the window. No test here runs a pass, so fixed answers
    // are enough.
    QObject* WindowObject() override { return &window; }
    bool CloseRequested() const override { return false; }
    void AfterPass() override {}
};

TEST(MonitorWidgets, RowTableControlsCarryTheirNamesAndStartEmptyGreyAndShown) {
    NineRows w;
    for (const char* name : {"lblMessName", "lblRange", "lblMesswert", "lblEinheit", "Label7"}) {
        for (int i = 0; i < 9; ++i) {
            auto* label = w.window.findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            ASSERT_NE(label, nullptr) << name << i;
            EXPECT_EQ(label->text(), QString());
            // Plain text keeps markup characters in a text from being rendered as formatting.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    for (int i = 0; i < 9; ++i) {
        auto* lamp = w.window.findChild<Lamp*>(QStringLiteral("LED_%1").arg(i));
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->BackColor(), LampColour::Grey);
        // isHidden() is asked rather than isVisible(), because a child of a window that was never
        // shown is not visible even when nothing has hidden it.
        EXPECT_FALSE(lamp->isHidden());
    }
    // Indices run from 0 to 8, so a name ending in _9 would mean a tenth row was built.
    EXPECT_EQ(w.window.findChild<QLabel*>(QStringLiteral("lblMesswert_9")), nullptr);
    EXPECT_EQ(w.LED_TEST_INTERN->toolTip(), "ROT -> interner Selbstest wurde gestartet");
    EXPECT_EQ(w.LED_TEST_EXTERN->toolTip(), "ROT -> externer Selbsttest wurde gestartet");
    EXPECT_EQ(w.LED_TEST_INTERN->BackColor(), LampColour::Grey);
}

TEST(MonitorWidgets, TheWidgetTargetWritesTheControls) {
    NineRows w;
    WidgetRowTarget target = w.Target(true);
    EXPECT_EQ(target.RowCount(), 9);
    EXPECT_TRUE(target.IsBatteryWindow());
    target.SetText(RowColumn::MessName, 1, QStringLiteral("a"));
    target.SetText(RowColumn::Range, 2, QStringLiteral("<"));
    // The tags must come back from the label unchanged, as characters of the text.
    target.SetText(RowColumn::Messwert, 3, QStringLiteral("<b>1</b>"));
    target.SetText(RowColumn::Einheit, 8, QStringLiteral("V"));
    EXPECT_EQ(w.lblMessName[1]->text(), "a");
    EXPECT_EQ(w.lblRange[2]->text(), "<");
    EXPECT_EQ(w.lblMesswert[3]->text(), "<b>1</b>");
    EXPECT_EQ(w.lblEinheit[8]->text(), "V");
    EXPECT_EQ(target.Text(RowColumn::Messwert, 3), "<b>1</b>");

    target.SetLampBackColor(4, LampColour::Red);
    target.SetLampVisible(4, false);
    EXPECT_EQ(w.LED[4]->BackColor(), LampColour::Red);
    EXPECT_TRUE(w.LED[4]->isHidden());
    EXPECT_FALSE(target.LampVisible(4));
    EXPECT_TRUE(target.LampVisible(5));  // shown, though its window is not
    target.SetTestLampBackColor(TestLamp::Extern, LampColour::White);
    EXPECT_EQ(w.LED_TEST_EXTERN->BackColor(), LampColour::White);
    // The internal lamp still has its starting grey, so the write to the external lamp touched
    // only that one.
    EXPECT_EQ(target.TestLampBackColor(TestLamp::Intern), LampColour::Grey);
}

TEST(MonitorWidgets, TheSharedControlsAreTheWindowsRowsAndIdentity) {
    NineRows w(true);
    EXPECT_EQ(NineRows::RowCount, 9);
    // This target comes from the row controls themselves and takes its battery flag from the
    // constructor, unlike the one that Target() assembles.
    MonitorRowTarget& rows = w.Rows();
    EXPECT_EQ(rows.RowCount(), 9);
    EXPECT_TRUE(rows.IsBatteryWindow());
    rows.SetText(RowColumn::Messwert, 8, QStringLiteral(" 47"));
    rows.SetTestLampBackColor(TestLamp::Intern, LampColour::Red);
    EXPECT_EQ(w.lblMesswert[8]->text(), " 47");
    EXPECT_EQ(w.LED_TEST_INTERN->BackColor(), LampColour::Red);
    w.SetIdentityText(IdentityLabel::SwVer, QStringLiteral("V2.04"));
    EXPECT_EQ(w.lblSwVer->text(), "V2.04");
    EXPECT_EQ(w.window.findChild<QLabel*>(QStringLiteral("lblSwVer")), w.lblSwVer);
    EXPECT_FALSE(NineRows().Rows().IsBatteryWindow());
}

// Beside the table, from the top: the test frame, the legend (its lamps in a frame of their
// own where the window names one) and the software frame.
TEST(MonitorWidgets, TheSideColumnHoldsTestLegendAndSoftware) {
    const struct {
        QString alarmsTitle;
        QStringList frames;  // every frame, outer before inner
    } cases[] = {
        {QString(), {"Anzeige Test", "Legende", "Software"}},
        {QStringLiteral("Alarm - Meldungen"), {"Anzeige Test", "Legende", "Alarm - Meldungen", "Software"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alarmsTitle.toStdString());
        NineRows w(false, c.alarmsTitle);
        // The window is never shown, so the layout has to be activated by hand. Without it the
        // frames would not have their final positions, and the sort by height would mean nothing.
        w.window.layout()->activate();
        QList<QGroupBox*> frames = w.window.findChildren<QGroupBox*>();
        // Positions are mapped into the window because y() is relative to the parent, and the
        // alarm frame sits inside the legend frame. Mapped this way, an inner frame sorts after
        // the outer one that contains it.
        std::sort(frames.begin(), frames.end(), [&](const QGroupBox* a, const QGroupBox* b) {
            return a->mapTo(&w.window, QPoint(0, 0)).y() < b->mapTo(&w.window, QPoint(0, 0)).y();
        });
        QStringList titles;
        for (const QGroupBox* frame : frames) titles << frame->title();
        EXPECT_EQ(titles, c.frames);
        // The lamps in the innermost legend frame, the column right of the table.
        const QGroupBox* lamps = frames[c.frames.size() - 2];
        // The software frame is last, so the second to last title holds the lamps: index 1,
        // "Legende", of three frames, or index 2, "Alarm - Meldungen", of four.
        EXPECT_EQ(w.Shape[0]->parentWidget(), lamps);
        EXPECT_GT(frames.front()->mapTo(&w.window, QPoint(0, 0)).x(),
                  w.Label7[0]->mapTo(&w.window, QPoint(0, 0)).x());
    }
}

TEST(MonitorWidgets, LegendAndSoftwareFrames) {
    QWidget window;
    std::array<Lamp*, 5> shapes{};
    QGroupBox* legend = BuildLegendFrame(&window, QStringLiteral("Legende"), shapes);
    EXPECT_EQ(legend->title(), "Legende");
    // Colouring is a call of its own, made once the frame builder has filled the array with lamps.
    ColourLegend(shapes);
    // Same order as the texts checked below: 0x00FF00 goes with " => kein Alarm" and 0x0000FF with
    // " => Alarm".
    const quint32 expected[] = {0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0000FF};
    for (int i = 0; i < 5; ++i) {
        // Object names count from 1 and the array from 0, so shapes[0] is "Shape1".
        EXPECT_EQ(shapes[static_cast<std::size_t>(i)]->objectName(), QStringLiteral("Shape%1").arg(i + 1));
        EXPECT_EQ(shapes[static_cast<std::size_t>(i)]->BackColor(), expected[i]);
    }
    QStringList texts;
    for (QLabel* label : legend->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{" => kein Alarm", " => Voralarm", " => Gerätefehler", " => Warnung", " => Alarm"}));

    IdentityLabels identity;
    BuildSoftwareFrame(&window, identity);
    EXPECT_EQ(identity.Label(IdentityLabel::DevName)->objectName(), "lblDevName");
    EXPECT_EQ(identity.lblSwRegNr->toolTip(), "Software Registrier-Nummer");
    EXPECT_EQ(identity.lblSwVer->toolTip(), "Software-Version");
    EXPECT_EQ(identity.lblSwDate->toolTip(), "Software Erstellungsdatum");
    EXPECT_EQ(identity.lblSwMb->toolTip(), "Version des MODBUS-Treibers");
    // Lookup by enum value and the named member must give the same label, since the tests and
    // SetIdentityText use both ways in.
    EXPECT_EQ(identity.Label(IdentityLabel::SwMb), identity.lblSwMb);
    EXPECT_EQ(identity.lblDevName->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace varnex
