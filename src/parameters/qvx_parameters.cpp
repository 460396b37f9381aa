#include "parameters/qvx_parameters.h"

#include "parameters/frm_mb_parameter.h"

namespace varnex {

// The QVX side of the parameter window is not there yet: under QVX the window opens with its
// controls as they are and the buttons send nothing.
void QvxReadParameters(frmMbParameter&) {}
void QvxWriteParameters(frmMbParameter&) {}

}  // namespace varnex
