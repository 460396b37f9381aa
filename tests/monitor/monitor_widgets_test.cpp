#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <array>

#include "common/lamp_colours.h"
#include "monitor/monitor_rows.h"
#include "monitor/monitor_widgets.h"

namespace varnex {
namespace {

struct NineRows {
    std::array<QLabel*, 9> lblMessName{}, lblRange{}, lblMesswert{}, lblEinheit{}, Label7{};
    std::array<Lamp*, 9> LED{};
    Lamp* LED_TEST_INTERN = nullptr;
    Lamp* LED_TEST_EXTERN = nullptr;
    QWidget window;

    NineRows() {
        BuildRowTable(&window, {lblMessName, lblRange, lblMesswert, lblEinheit, LED, Label7});
        BuildTestFrame(&window, &LED_TEST_INTERN, &LED_TEST_EXTERN);
    }
    WidgetRowTarget Target(bool battery) {
        return WidgetRowTarget({lblMessName, lblRange, lblMesswert, lblEinheit, LED, LED_TEST_INTERN,
                                LED_TEST_EXTERN},
                               battery);
    }
};

TEST(MonitorWidgets, RowTableControlsCarryTheirNamesAndStartEmptyGreyAndShown) {
    NineRows w;
    for (const char* name : {"lblMessName", "lblRange", "lblMesswert", "lblEinheit", "Label7"}) {
        for (int i = 0; i < 9; ++i) {
            auto* label = w.window.findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            ASSERT_NE(label, nullptr) << name << i;
            EXPECT_EQ(label->text(), QString());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    for (int i = 0; i < 9; ++i) {
        auto* lamp = w.window.findChild<Lamp*>(QStringLiteral("LED_%1").arg(i));
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->BackColor(), LampColour::Grey);
        EXPECT_FALSE(lamp->isHidden());
    }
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
    EXPECT_EQ(target.TestLampBackColor(TestLamp::Intern), LampColour::Grey);
}

TEST(MonitorWidgets, LegendAndSoftwareFrames) {
    QWidget window;
    std::array<Lamp*, 5> shapes{};
    QGroupBox* legend = BuildLegendFrame(&window, QStringLiteral("Legende"), shapes);
    EXPECT_EQ(legend->title(), "Legende");
    ColourLegend(shapes);
    const quint32 expected[] = {0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0000FF};
    for (int i = 0; i < 5; ++i) {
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
    EXPECT_EQ(identity.Label(IdentityLabel::SwMb), identity.lblSwMb);
    EXPECT_EQ(identity.lblDevName->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace varnex
