/*
 * Turns a device type into the state of the controls: each table row yields one action mask for
 * the type, which is then carried out control by control, while the Frame12 captions are set apart
 * from the tables.
 */
#include "parameters/type_setup.h"

namespace varnex {

// Bits combine: Disable | Dash (18) greys a control and writes "---", and Keep (0) touches
// nothing. If opposites are both set, Disable and Hide win because they run last.
void ApplySetup(ParameterControls& controls, const std::vector<const char*>& names, unsigned what) {
    for (const char* name : names) {
        const QString control = QString::fromLatin1(name);
        if (what & Enable) controls.SetEnabled(control, true);
        if (what & Disable) controls.SetEnabled(control, false);
        if (what & Show) controls.SetVisible(control, true);
        if (what & Hide) controls.SetVisible(control, false);
        if (what & Dash) controls.SetText(control, NoParameterText);
    }
}

void ApplySetupTable(ParameterControls& controls, const std::vector<SetupRow>& table, const DeviceType& type) {
    // For a control named in several rows, later rows override earlier ones, so row order matters.
    for (const SetupRow& row : table) ApplySetup(controls, row.controls, row.ActionFor(type));
}

void SetFrame12Captions(ParameterControls& controls, const DeviceType& type) {
    const bool impedance = type.Is(DeviceFamily::Impedance);
    const bool capacitance = type.Is(DeviceFamily::Capacitance);
    // All three captions are written for every type, so none remains from a previously read
    // device.
    controls.SetCaption(QStringLiteral("Frame12"), impedance ? QStringLiteral("Netzfrequenz für Z-Messung")
                                                             : QStringLiteral("Netzableitkapazität"));
    controls.SetCaption(QStringLiteral("opt50Hz_1uF"), capacitance ? QStringLiteral("1 µF") : QStringLiteral("50 Hz"));
    controls.SetCaption(QStringLiteral("opt60Hz_10uF"), capacitance ? QStringLiteral("10 µF") : QStringLiteral("60 Hz"));
}

}  // namespace varnex
