#include "parameters/parameter_controls.h"

namespace varnex {

void LiftNotReadMark(ParameterControls& controls, const QString& control, int typeCode) {
    const DeviceParameter* row = FindParameter(control, typeCode);
    if (!row) return;
    // The dimmed state is the not-read look (a parameter file saved after a failed read holds
    // it too): it is no value, and the write would send it as "on".
    if (row->kind == ParamKind::Switch && controls.CheckState(control) == 2) return;
    if (row->kind == ParamKind::AlarmWord) {
        for (const ParamControl& bit : row->controls) {
            const QString box = QString::fromLatin1(bit.name);
            if (controls.CheckState(box) == 2 && controls.IsEnabled(box)) return;
        }
    }
    controls.MarkRead(row->id);
}

void SetEnabled(ParameterControls& controls, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) controls.SetEnabled(QString::fromLatin1(name), enabled);
}

void SetVisible(ParameterControls& controls, std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names) controls.SetVisible(QString::fromLatin1(name), visible);
}

bool ImpedanceMeasurementOn(const ParameterControls& controls) {
    return controls.CheckState(QString::fromLatin1(Parameter(ParamId::ZMode).FirstControl())) == 1;
}

}  // namespace varnex
