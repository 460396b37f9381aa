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

// Modbus: set A for codes 1, 2, 6 and every code without its own set.
const LegendSet& ModbusLegendSet(quint8 deviceTypeCode);
// QVX: nullptr for a code outside 1..10 (the legends stay empty).
const LegendSet* QvxLegendSet(quint8 deviceTypeCode);

}  // namespace varnex
