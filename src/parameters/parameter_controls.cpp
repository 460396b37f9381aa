#include "parameters/parameter_controls.h"

namespace varnex {

void LiftNotReadMark(ParameterControls& controls, const QString& control, int typeCode) {
    const DeviceParameter* row = FindParameter(control, typeCode);
    if (!row) return;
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
