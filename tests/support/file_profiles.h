#pragma once

// The key sets of the parameter files by the letters the device documentation gives them,
// A to F: each is the keys of the parameters of the types that use it, reached here through
// the first such type.

#include "parameters/parameter_catalogue.h"

namespace varnex::test {

enum class ParameterFileProfile { A, B, C, D, E, F };

inline constexpr ParameterFileProfile AllProfiles[] = {ParameterFileProfile::A, ParameterFileProfile::B,
                                                       ParameterFileProfile::C, ParameterFileProfile::D,
                                                       ParameterFileProfile::E, ParameterFileProfile::F};

// A: codes 1, 2; B: 3, 4, 7; C: 5; D: 8; E: 9; F: 10.
inline int FirstTypeOf(ParameterFileProfile profile) {
    static constexpr int codes[] = {1, 3, 5, 8, 9, 10};
    return codes[static_cast<int>(profile)];
}

inline const ParameterFileKeys& ProfileKeys(ParameterFileProfile profile) {
    static const ParameterFileKeys keys[] = {
        ParameterFileKeysFor(DeviceTypeOf(1)), ParameterFileKeysFor(DeviceTypeOf(3)),
        ParameterFileKeysFor(DeviceTypeOf(5)), ParameterFileKeysFor(DeviceTypeOf(8)),
        ParameterFileKeysFor(DeviceTypeOf(9)), ParameterFileKeysFor(DeviceTypeOf(10)),
    };
    return keys[static_cast<int>(profile)];
}

inline char ProfileLetter(ParameterFileProfile profile) { return static_cast<char>('A' + static_cast<int>(profile)); }

}  // namespace varnex::test
