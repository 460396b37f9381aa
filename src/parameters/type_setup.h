#pragma once

// The per-type set-up that the parameter reads make before they query the device: which
// controls are enabled, shown or filled with "---" for a device type. Each read keeps its own
// table of rows, one column per device family, or for a row that follows a feature one action
// for the types with it and one for the others; this applies a type's actions.

#include <QString>
#include <array>
#include <vector>

#include "common/device_types.h"
#include "parameters/parameter_controls.h"

namespace varnex {

// The text of a text box whose parameter the device type does not have.
inline const QString NoParameterText = QStringLiteral("---");

// What the set-up does to the controls of a row for one column of types.
enum SetupAction : unsigned {
    Keep = 0,  // left to a read step
    Enable = 1,
    Disable = 2,
    Show = 4,
    Hide = 8,
    Dash = 16,  // a text box gets "---"
};

struct SetupRow {
    std::vector<const char*> controls;
    // By family, in the order of DeviceFamily: impedance, capacitance, battery, generator, plain.
    std::array<unsigned, DeviceFamilyCount> byFamily{};
    // When set: `has` for the types with this feature, `lacks` for the others.
    unsigned feature = 0;
    unsigned has = Keep;
    unsigned lacks = Keep;

    unsigned ActionFor(const DeviceType& type) const {
        if (feature) return type.Has(static_cast<DeviceFeature>(feature)) ? has : lacks;
        return byFamily[static_cast<std::size_t>(type.family)];
    }
};

// A row that follows a feature rather than the family.
inline SetupRow ByFeature(std::vector<const char*> controls, DeviceFeature feature, unsigned has, unsigned lacks) {
    return SetupRow{std::move(controls), {}, feature, has, lacks};
}

// Applies `what` to each named control ("---" goes into the text boxes among them).
void ApplySetup(ParameterControls& controls, const std::vector<const char*>& names, unsigned what);

// Applies the actions of the type's column, row by row.
void ApplySetupTable(ParameterControls& controls, const std::vector<SetupRow>& table, const DeviceType& type);

// Frame12 and its first two options name the mains frequency of the impedance measurement,
// the leakage capacitance (capacitance family), or the capacitance with the frequency captions
// (others).
void SetFrame12Captions(ParameterControls& controls, const DeviceType& type);

}  // namespace varnex
