/*
 * Holds the fixed row legends and picks the set for a device type code. Both lookups ask
 * DeviceTypeOf for the type's entry, which names one set per protocol. A string's position in a
 * set is its row in the window, so the order of the strings is the assignment. The results point
 * at constants that live as long as the program, so a caller may keep them.
 */
#include "monitor/monitor_legends.h"

#include "common/device_types.h"

namespace varnex {

namespace {

// Under Modbus rows 0..8 are the nine measurement channels.
constexpr LegendSet ModbusA{"A",
                            {"Re Voralarm/Alarm", "Ze Voralarm/Alarm", "Spannung", "> Ce",
                             "Udc L1 -> PE", "Udc L2 -> PE", "Fehlerort in %",
                             "Re Verlagerungsspg.", "Aktualisierungszähler", "", "", "", "", "",
                             "", ""}};
// An empty string holds the place of a row without legend, here rows 1 and 9..15. Leaving out the
// one in row 1 would move every later legend up by one.
constexpr LegendSet ModbusB{"B",
                            {"Re Voralarm/Alarm", "", "Spannung", "> Ce", "Udc L1 -> PE",
                             "Udc L2 -> PE", "Fehlerort in %", "Re Verlagerungsspg.",
                             "Aktualisierungszähler", "", "", "", "", "", "", ""}};
constexpr LegendSet ModbusC{"C",
                            {"Re Voralarm/Alarm", "Netzspannung RMS", "Netzspannung DC", "",
                             "Udc L+ -> PE", "Udc L- -> PE", "Fehlerort in %", "",
                             "Aktualisierungszähler", "", "", "", "", "", "", ""}};
// Set B with L+ and L- in rows 4 and 5 and without a legend in row 7. In all four Modbus sets the
// fault location is row 6 and the counter row 8.
constexpr LegendSet ModbusD{"D",
                            {"Re Voralarm/Alarm", "", "Spannung", "> Ce", "Udc L+ -> PE",
                             "Udc L- -> PE", "Fehlerort in %", "", "Aktualisierungszähler", "",
                             "", "", "", "", "", ""}};

// Under QVX each row names the alarm of the same number (row 0: alarm 1). Rows 5..7 are the
// same in every set.
#define VARNEX_QVX_CONNECTION_ROWS \
    "Anschl.fehler Erde E.01", "Anschl.fehler Netz E.02", "Gerätefehler E.xx"
// The macro stands for three strings: five before it and eight after it make the 16 rows. In all
// five QVX sets the fault location is row 8 and the counter row 11.
constexpr LegendSet Qvx1{"Q1",
                         {"Re Voralarm", "Re Alarm", "Ze Alarm", "Unterspannung", "Überspannung",
                          VARNEX_QVX_CONNECTION_ROWS, "Fehlerort", "> Ce", "Ze Voralarm",
                          "Aktualisierungszähler", "Udc L1 -> PE", "Udc L2 -> PE", "R-UGe", "-"}};
constexpr LegendSet Qvx2{"Q2",
                         {"Re Voralarm", "Re Alarm", "> Ce", "Unterspannung", "Überspannung",
                          VARNEX_QVX_CONNECTION_ROWS, "Fehlerort", "Udc L1 -> PE", "Udc L2 -> PE",
                          "Aktualisierungszähler", "R-UGe", "-", "-", "-"}};
constexpr LegendSet Qvx3{"Q3",
                         {"Re Voralarm", "Re Alarm", "Urms Überspannung", "Udc  Unterspannung",
                          "Udc  Überspannung", VARNEX_QVX_CONNECTION_ROWS, "Fehlerort",
                          "Udc L+ -> PE", "Udc L- -> PE", "Aktualisierungszähler", "-", "-", "-",
                          "-"}};
// Set Q2 with L+ and L- in rows 9 and 10 and no R-UGe in row 12.
constexpr LegendSet Qvx4{"Q4",
                         {"Re Voralarm", "Re Alarm", "> Ce", "Unterspannung", "Überspannung",
                          VARNEX_QVX_CONNECTION_ROWS, "Fehlerort", "Udc L+ -> PE", "Udc L- -> PE",
                          "Aktualisierungszähler", "-", "-", "-", "-"}};
// Placed like Q1, with a dash in rows 2, 10 and 14.
constexpr LegendSet Qvx5{"Q5",
                         {"Re Voralarm", "Re Alarm", "-", "Unterspannung", "Überspannung",
                          VARNEX_QVX_CONNECTION_ROWS, "Fehlerort", "> Ce", "-",
                          "Aktualisierungszähler", "Udc L1 -> PE", "Udc L2 -> PE", "-", "-"}};
#undef VARNEX_QVX_CONNECTION_ROWS

}  // namespace

const LegendSet& ModbusLegendSet(quint8 deviceTypeCode) {
    switch (DeviceTypeOf(deviceTypeCode).modbusLegends) {
        case ModbusLegends::A: return ModbusA;
        case ModbusLegends::B: return ModbusB;
        case ModbusLegends::C: return ModbusC;
        case ModbusLegends::D: return ModbusD;
    }
    // Reached only for a value that matches no case. The function returns a reference, so it needs
    // some set to fall back on.
    return ModbusA;
}

// Returns nullptr both for a type without QVX legends and for a value that matches no case, so
// callers have to test the result.
const LegendSet* QvxLegendSet(quint8 deviceTypeCode) {
    switch (DeviceTypeOf(deviceTypeCode).qvxLegends) {
        case QvxLegends::None: return nullptr;
        case QvxLegends::Q1: return &Qvx1;
        case QvxLegends::Q2: return &Qvx2;
        case QvxLegends::Q3: return &Qvx3;
        case QvxLegends::Q4: return &Qvx4;
        case QvxLegends::Q5: return &Qvx5;
    }
    return nullptr;
}

}  // namespace varnex
