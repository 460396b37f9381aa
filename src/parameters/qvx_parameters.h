#pragma once

namespace varnex {

class frmMbParameter;

// Reads every parameter of the connected device over QVX into the window's controls and
// prepares the controls for the device type; opens and closes the port itself.
void QvxReadParameters(frmMbParameter& window);
// Checks and writes the window's parameters over QVX, then changes the bus address and,
// when asked, switches the device to Modbus RTU (which ends the program).
void QvxWriteParameters(frmMbParameter& window);

}  // namespace varnex
