#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace varnex {

// What the battery evaluation reads from the battery monitor: the texts and lamp colours
// exactly as the window shows them.
struct BatteryInputs {
    QString resistance;     // lblMesswert(0): insulation resistance in kOhm, or "---"
    QString stringVoltage;  // lblMesswert(2): U2, voltage of the string
    QString plusVoltage;    // lblMesswert(4): U4, L+ to PE
    QString minusVoltage;   // lblMesswert(5): U5, L- to PE
    quint32 lamp2 = 0;      // background colour of LED(2)
    quint32 lamp4 = 0;      // background colour of LED(4)
    QString moduleVoltage;     // txtBatVoltage
    QString moduleCount;       // txtAnzBatModul
    int correction = 0;        // chkRoffset: 1 corrects the resistance by the offset
    QString offsetResistance;  // txtRoffVal, kOhm
    QString moduleLimit;       // txtModBer, kOhm
};

// What the evaluation writes into the result block. An empty optional leaves the label as it
// is; the other labels are written on every evaluation.
struct BatteryResult {
    QString Label28;          // voltage-monitoring status
    quint32 Label28Colour = 0;
    QString Label33;          // pole-to-fault voltage
    std::optional<QString> Label34;  // module number
    QString Label35;          // modules from the pole
    std::optional<QString> Label25;  // caption of Label35: which pole the count starts at

    bool operator==(const BatteryResult&) const = default;
};

// The captions of Label35 (a value that cannot be worked out shows NoValueText, "---").
inline constexpr const char* CountFromPlus = "Von L+ Anz. Module bis Rf";
inline constexpr const char* CountFromMinus = "Von L- Anz. Module bis Rf";

// The voltage-monitoring status of the battery string and, where it allows, where in the
// string an insulation fault lies. Numbers are read from the texts as the window shows them,
// in the user's locale, and later values rest on the rounded values just shown. A value that
// cannot be worked out (a reading of "---", a box that holds no number, a zero divisor, a
// resistance beyond the integer range) shows "---", never a made-up number.
BatteryResult BatteryEvaluation(const BatteryInputs& in);

}  // namespace varnex
