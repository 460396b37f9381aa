#pragma once

// The parts both monitor windows are built of, created once here with their captions,
// tooltips and objectNames: the row table, the test-lamp frame, the legend and the identity
// labels.

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <array>
#include <span>

#include "common/lamp_colours.h"
#include "monitor/monitor_loop.h"
#include "platform/lamp.h"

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

// A minimum width that holds `sample` in the widget's font, so a window opened empty does not
// cut the longest text a control gets later.
int WidthFor(const QWidget* widget, const QString& sample);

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

}  // namespace varnex
