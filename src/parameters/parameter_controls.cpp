#include "parameters/parameter_controls.h"

namespace varnex {

void LiftNotReadMark(ParameterControls& controls, const QString& control, int typeCode) {
    if (const DeviceParameter* row = FindParameter(control, typeCode)) controls.MarkRead(row->id);
}

}  // namespace varnex
