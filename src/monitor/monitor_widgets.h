#pragma once

// The parts both monitor windows are built of, created once here with their captions,
// tooltips and objectNames: the row table, the test-lamp frame, the legend and the identity
// labels.

#include <QLabel>
#include <QString>
#include <array>
#include <optional>
#include <span>

#include "common/lamp_colours.h"
#include "monitor/monitor_loop.h"
#include "platform/lamp.h"

class QGroupBox;
class QHBoxLayout;

namespace varnex {

// The control arrays of a row table; every span has one element per row.
struct RowTableControls {
    std::span<QLabel*> lblMessName;
    std::span<QLabel*> lblRange;
    std::span<QLabel*> lblMesswert;
    std::span<QLabel*> lblEinheit;
    std::span<Lamp*> LED;
    std::span<QLabel*> Label7;
};

// Creates the table: headings "Beschreibung", "Range", "Messwert", "Einheit", "Alarm-Meldung"
// over one line of controls per row (element i named name_i). Labels start empty, lamps grey
// and shown.
QWidget* BuildRowTable(QWidget* parent, const RowTableControls& controls);

// Frame "Anzeige Test" with the lamps LED_TEST_INTERN ("interner Test läuft") and
// LED_TEST_EXTERN ("externer Test läuft").
QGroupBox* BuildTestFrame(QWidget* parent, Lamp** intern, Lamp** external);

// Frame `title` with the legend lamps Shape1..Shape5 beside " => kein Alarm" ... " => Alarm".
QGroupBox* BuildLegendFrame(QWidget* parent, const QString& title, std::span<Lamp*, 5> shapes);
// The legend lamps' colours: no alarm, prewarning, device fault, warning, alarm.
void ColourLegend(std::span<Lamp* const, 5> shapes);
inline constexpr std::array<quint32, 5> LegendColours{
    LampColour::Green, LampColour::Yellow, LampColour::Magenta, LampColour::Cyan, LampColour::Red};

// The identity labels of frame "Software".
struct IdentityLabels {
    QLabel* lblDevName = nullptr;
    QLabel* lblSwRegNr = nullptr;
    QLabel* lblSwVer = nullptr;
    QLabel* lblSwDate = nullptr;
    QLabel* lblSwMb = nullptr;

    QLabel* Label(IdentityLabel which) const;
};
QGroupBox* BuildSoftwareFrame(QWidget* parent, IdentityLabels& labels);

// The top of a monitor window: the row table, and beside it a column of the test frame, the
// legend frame `legendTitle` (holding a frame `alarmsTitle` with the lamps, where given) and
// the software frame.
QHBoxLayout* BuildRowControlsLayout(QWidget* window, const RowTableControls& table, Lamp** intern,
                                    Lamp** external, std::span<Lamp*, 5> shapes, IdentityLabels& identity,
                                    const QString& legendTitle, const QString& alarmsTitle);

// The row controls both monitor windows are built of, with the target the decoders write
// through: N rows of the table, the self-test lamps, the legend lamps and the identity labels.
// A window derives from it, so the controls are members of the window by their own names.
template <std::size_t N>
class MonitorRowControls : public IdentityLabels, public MonitorWindow {
public:
    static constexpr int RowCount = static_cast<int>(N);

    std::array<QLabel*, N> lblMessName{};
    std::array<QLabel*, N> lblRange{};
    std::array<QLabel*, N> lblMesswert{};
    std::array<QLabel*, N> lblEinheit{};
    std::array<Lamp*, N> LED{};
    std::array<QLabel*, N> Label7{};
    Lamp* LED_TEST_INTERN = nullptr;
    Lamp* LED_TEST_EXTERN = nullptr;
    std::array<Lamp*, 5> Shape{};  // Shape1..Shape5

    // MonitorWindow, as far as the rows and the identity go.
    MonitorRowTarget& Rows() override { return *target_; }
    void SetIdentityText(IdentityLabel label, const QString& text) override { Label(label)->setText(text); }

protected:
    // Creates the controls in `window` and returns the top of the window laid out
    // (BuildRowControlsLayout).
    QHBoxLayout* BuildRowControls(QWidget* window, bool batteryWindow, const QString& legendTitle,
                                  const QString& alarmsTitle = QString()) {
        // The window paints its own background, so a label that changes is repainted from
        // here and the sub-window's frame and title around it are left alone.
        window->setAutoFillBackground(true);
        QHBoxLayout* top =
            BuildRowControlsLayout(window, {lblMessName, lblRange, lblMesswert, lblEinheit, LED, Label7},
                                   &LED_TEST_INTERN, &LED_TEST_EXTERN, Shape, *this, legendTitle, alarmsTitle);
        target_.emplace(WidgetRowTarget::Controls{lblMessName, lblRange, lblMesswert, lblEinheit, LED,
                                                  LED_TEST_INTERN, LED_TEST_EXTERN},
                        batteryWindow);
        return top;
    }

private:
    std::optional<WidgetRowTarget> target_;
};

}  // namespace varnex
