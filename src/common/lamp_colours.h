#pragma once

#include <QtGlobal>

namespace varnex {

// The status colours of the lamps, as 24-bit values with red in the low byte and blue in the
// high byte. They are data, not decoration: the battery evaluation reads lamp colours back and
// compares them with these exact values.
namespace LampColour {
inline constexpr quint32 Green = 0x00FF00;    // no alarm; no test running
inline constexpr quint32 Yellow = 0x00FFFF;   // prewarning
inline constexpr quint32 Magenta = 0xFF00FF;  // device fault
inline constexpr quint32 Cyan = 0xFFFF00;     // warning
inline constexpr quint32 Red = 0x0000FF;      // alarm; a self test running
inline constexpr quint32 White = 0xFFFFFF;    // no state known
inline constexpr quint32 Grey = 0xC0C0C0;     // not determined yet; every lamp starts grey
}  // namespace LampColour

}  // namespace varnex
