#include "parameters/type_setup.h"

#include "parameters/frm_mb_parameter.h"

namespace varnex {

void ApplySetup(frmMbParameter& window, const std::vector<const char*>& controls, unsigned what) {
    for (const char* name : controls) {
        QWidget* control = window.Control(QString::fromLatin1(name));
        if (what & Enable) control->setEnabled(true);
        if (what & Disable) control->setEnabled(false);
        if (what & Show) control->setVisible(true);
        if (what & Hide) control->setVisible(false);
        if (what & Dash)
            if (auto* box = qobject_cast<QLineEdit*>(control)) box->setText(NoParameterText);
    }
}

void ApplySetupTable(frmMbParameter& window, const std::vector<SetupRow>& table, const DeviceType& type) {
    for (const SetupRow& row : table) ApplySetup(window, row.controls, row.ActionFor(type));
}

void SetFrame12Captions(frmMbParameter& window, const DeviceType& type) {
    const bool impedance = type.Is(DeviceFamily::Impedance);
    const bool capacitance = type.Is(DeviceFamily::Capacitance);
    window.Frame12->setTitle(impedance ? QStringLiteral("Netzfrequenz für Z-Messung")
                                       : QStringLiteral("Netzableitkapazität"));
    window.opt50Hz_1uF->setText(capacitance ? QStringLiteral("1 µF") : QStringLiteral("50 Hz"));
    window.opt60Hz_10uF->setText(capacitance ? QStringLiteral("10 µF") : QStringLiteral("60 Hz"));
}

}  // namespace varnex
