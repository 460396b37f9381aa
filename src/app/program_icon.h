#pragma once

#include <QIcon>

namespace varnex {

// The program's own icon (a measuring device with a pointer instrument and two lamps) in every
// size the build drew.
QIcon ProgramIcon();

}  // namespace varnex
