/*
 * Builds the widgets of a monitor window and lays out its top: a table of rows, and beside it a
 * column of frames for the self-test lamps, the colour legend and the device identity.
 * BuildRowControlsLayout calls the frame and table builders and returns the joined layout. The
 * builders store the pointers of the controls in places the caller supplies, while Qt's
 * parent-child tree owns the widgets themselves. The legend lamps get their colours separately, so
 * ColourLegend has to run after the build, and IdentityLabels::Label returns null until
 * BuildSoftwareFrame has filled the struct.
 */
#include "monitor/monitor_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "forms/plain_label.h"

namespace varnex {

namespace {

Lamp* MakeLamp(QWidget* parent, const QString& name) {
    auto* lamp = new Lamp(parent);
    lamp->setObjectName(name);
    return lamp;
}

}  // namespace

// The length of LED sets the number of rows. The other spans are indexed with the same i, so they
// must be at least as long. The new pointers land in the caller's arrays through the spans; the
// table is the Qt parent and deletes the labels and lamps with itself.
QWidget* BuildRowTable(QWidget* parent, const RowTableControls& c) {
    auto* table = new QWidget(parent);
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    const char* headings[] = {"Beschreibung", "Range", "Messwert", "Einheit", "Alarm-Meldung"};
    for (int column = 0; column < 5; ++column) {
        auto* heading = NewPlainLabel(table, QString(), QString::fromUtf8(headings[column]));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // The last heading covers grid columns 4 and 5, because a row puts its lamp in 4 and
        // Label7 in 5.
        grid->addWidget(heading, 0, column, 1, column == 4 ? 2 : 1);
    }
    for (std::size_t i = 0; i < c.LED.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // The four columns a run rewrites are fitted labels, placed in their column as their
        // text stands in them.
        c.lblMessName[i] = NewPlainLabel(table, IndexedName("lblMessName", i));
        FitLabel(c.lblMessName[i], QStringLiteral("Anschlussfehler Wandler"));
        c.lblRange[i] = NewPlainLabel(table, IndexedName("lblRange", i));
        c.lblRange[i]->setAlignment(Qt::AlignCenter);
        FitLabel(c.lblRange[i], QStringLiteral("Range"));
        c.lblMesswert[i] = NewPlainLabel(table, IndexedName("lblMesswert", i));
        c.lblMesswert[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The sample reserves room for a long negative number at the start; a wider text still
        // fits later, but costs a new layout of the window.
        FitLabel(c.lblMesswert[i], QStringLiteral("-1.234.567,890"));
        c.lblEinheit[i] = NewPlainLabel(table, IndexedName("lblEinheit", i));
        FitLabel(c.lblEinheit[i], QStringLiteral("Baud"));
        c.LED[i] = MakeLamp(table, IndexedName("LED", i));
        c.Label7[i] = NewPlainLabel(table, IndexedName("Label7", i));
        // A minimum width instead of a fixed size: the grid may still stretch this label, and a
        // longer text can widen it.
        c.Label7[i]->setMinimumWidth(WidthFor(table, QStringLiteral("Anschl.fehler Erde E.01")));
        grid->addWidget(c.lblMessName[i], row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(c.lblRange[i], row, 1, Qt::AlignCenter);
        grid->addWidget(c.lblMesswert[i], row, 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(c.lblEinheit[i], row, 3, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(c.LED[i], row, 4, Qt::AlignCenter);
        grid->addWidget(c.Label7[i], row, 5);
    }
    return table;
}

// Both out-pointers must be non-null, as they are written without a check.
QGroupBox* BuildTestFrame(QWidget* parent, Lamp** intern, Lamp** external) {
    auto* frame = new QGroupBox(QStringLiteral("Anzeige Test"), parent);
    auto* grid = new QGridLayout(frame);
    *intern = MakeLamp(frame, QStringLiteral("LED_TEST_INTERN"));
    (*intern)->setToolTip(QStringLiteral("ROT -> interner Selbstest wurde gestartet"));
    *external = MakeLamp(frame, QStringLiteral("LED_TEST_EXTERN"));
    (*external)->setToolTip(QStringLiteral("ROT -> externer Selbsttest wurde gestartet"));
    grid->addWidget(*intern, 0, 0);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("interner Test läuft")), 0, 1);
    grid->addWidget(*external, 1, 0);
    grid->addWidget(NewPlainLabel(frame, QString(), QStringLiteral("externer Test läuft")), 1, 1);
    return frame;
}

QGroupBox* BuildLegendFrame(QWidget* parent, const QString& title, std::span<Lamp*, 5> shapes) {
    auto* frame = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(frame);
    const char* names[] = {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5"};
    const char* texts[] = {" => kein Alarm", " => Voralarm", " => Gerätefehler", " => Warnung",
                           " => Alarm"};
    // Names, texts and lamps are paired by index, and ColourLegend uses the same index into
    // LegendColours: index 2 is Shape3, " => Gerätefehler" and magenta. Reordering one list alone
    // would make the legend explain the wrong colour.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        shapes[i] = MakeLamp(frame, QString::fromLatin1(names[i]));
        grid->addWidget(shapes[i], static_cast<int>(i), 0);
        grid->addWidget(NewPlainLabel(frame, QString(), QString::fromUtf8(texts[i])),
                        static_cast<int>(i), 1);
    }
    return frame;
}

// Dereferences the pointers BuildLegendFrame stores, so it must not run before that.
void ColourLegend(std::span<Lamp* const, 5> shapes) {
    for (std::size_t i = 0; i < shapes.size(); ++i) shapes[i]->SetBackColor(LegendColours[i]);
}

QLabel* IdentityLabels::Label(IdentityLabel which) const {
    switch (which) {
        case IdentityLabel::DevName: return lblDevName;
        case IdentityLabel::SwRegNr: return lblSwRegNr;
        case IdentityLabel::SwVer: return lblSwVer;
        case IdentityLabel::SwDate: return lblSwDate;
        case IdentityLabel::SwMb: return lblSwMb;
    }
    // Reached only by a value outside the enumerators.
    return lblDevName;
}

QGroupBox* BuildSoftwareFrame(QWidget* parent, IdentityLabels& labels) {
    auto* frame = new QGroupBox(QStringLiteral("Software"), parent);
    auto* grid = new QGridLayout(frame);
    labels.lblDevName = NewPlainLabel(frame, QStringLiteral("lblDevName"));
    labels.lblDevName->setMinimumWidth(WidthFor(frame, QStringLiteral("Xxxxxxxx-XXX-0 (XXXXXX)")));
    grid->addWidget(labels.lblDevName, 0, 0, 1, 2);
    // Holds the address of the struct's pointer rather than its value, so the loop below can store
    // each new label in `labels`.
    struct Row {
        QLabel** label;
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    const Row rows[] = {
        {&labels.lblSwRegNr, "lblSwRegNr", "Reg.-Nr.:", "Software Registrier-Nummer"},
        {&labels.lblSwVer, "lblSwVer", "Version", "Software-Version"},
        {&labels.lblSwDate, "lblSwDate", "Datum", "Software Erstellungsdatum"},
        {&labels.lblSwMb, "lblSwMb", "Modbus-Treiber", "Version des MODBUS-Treibers"},
    };
    int line = 1;
    for (const Row& row : rows) {
        *row.label = NewPlainLabel(frame, QString::fromLatin1(row.name));
        (*row.label)->setToolTip(QString::fromUtf8(row.tooltip));
        (*row.label)->setMinimumWidth(WidthFor(frame, QStringLiteral("CRC_TIMEOUT")));
        grid->addWidget(NewPlainLabel(frame, QString(), QString::fromUtf8(row.caption)), line, 0);
        grid->addWidget(*row.label, line, 1);
        ++line;
    }
    return frame;
}

QHBoxLayout* BuildRowControlsLayout(QWidget* window, const RowTableControls& table, Lamp** intern,
                                    Lamp** external, std::span<Lamp*, 5> shapes, IdentityLabels& identity,
                                    const QString& legendTitle, const QString& alarmsTitle) {
    QWidget* rows = BuildRowTable(window, table);
    QGroupBox* test = BuildTestFrame(window, intern, external);
    QGroupBox* legend = nullptr;
    // An empty alarmsTitle puts the lamps straight into the legend frame; otherwise they sit one
    // frame deeper. Either way a single BuildLegendFrame call fills `shapes`.
    if (alarmsTitle.isEmpty()) {
        legend = BuildLegendFrame(window, legendTitle, shapes);
    } else {
        legend = new QGroupBox(legendTitle, window);
        auto* inside = new QVBoxLayout(legend);
        inside->addWidget(BuildLegendFrame(legend, alarmsTitle, shapes));
    }
    QGroupBox* software = BuildSoftwareFrame(window, identity);

    auto* side = new QVBoxLayout;
    side->addWidget(test);
    side->addWidget(legend);
    side->addWidget(software);
    // Takes up the spare height, so the three frames stay together at the top.
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    // Only the table has a stretch factor, so extra window width goes to it and the side column
    // keeps its own.
    top->addWidget(rows, 1);
    top->addLayout(side);
    // The layout has no parent yet: the caller must install it in the window or in another layout,
    // which then owns it. The widgets are children of the window already.
    return top;
}

}  // namespace varnex
