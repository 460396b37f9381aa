#pragma once

#include <QString>
#include <vector>

namespace varnex {

// How a key stores its control.
enum class ValueForm {
    CheckBox,  // the state as "0", "1" or "2"
    Option,    // the locale's word for true or false
    Text,      // the text as it stands
};

inline constexpr const char* kHeaderSection = "SENTROVA";
inline constexpr const char* kHeaderKey = "NAME";

// One key of a ParameterFile (the profile file the parameter window saves and loads) with its
// section and control, as the writer and reader walk them. Which keys a device type's file
// holds, and in which order, the parameter catalogue says (one key per control of each
// parameter the type has).
struct ParameterFileKey {
    QString section;
    QString key;
    QString control;
    ValueForm form;
    bool operator==(const ParameterFileKey&) const = default;
};

// The keys of a device type's file after the header, in the order they are written.
using ParameterFileKeys = std::vector<ParameterFileKey>;

}  // namespace varnex
