#pragma once

#include "forms/app_context.h"
#include "parameters/parameter_controls.h"

namespace varnex {

// Reads every parameter of the connected device over QVX into the controls and prepares the
// controls for the device type; opens and closes the port itself.
void QvxReadParameters(ParameterControls& controls, AppContext& ctx);
// Checks and writes the controls' parameters over QVX, then changes the bus address and, when
// asked, switches the device to Modbus RTU (which ends the program).
void QvxWriteParameters(ParameterControls& controls, AppContext& ctx);

}  // namespace varnex
