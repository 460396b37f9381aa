#pragma once

// The row legends (Label7) of the monitor window, per protocol and device type.

#include <QString>
#include <QtGlobal>
#include <array>

namespace varnex {

inline constexpr int MonitorWindowRows = 16;

struct LegendSet {
    const char* name;  // "A".."D" under Modbus, "Q1".."Q5" under QVX
    std::array<const char*, MonitorWindowRows> rows;
};

// The sets the device type names; under QVX nullptr for a type without one (the legends stay
// empty).
const LegendSet& ModbusLegendSet(quint8 deviceTypeCode);
const LegendSet* QvxLegendSet(quint8 deviceTypeCode);

}  // namespace varnex
