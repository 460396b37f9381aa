#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "paramfile/control_state.h"
#include "paramfile/profiles.h"
#include "platform/file_dialog.h"
#include "platform/profile_file.h"

namespace varnex {

struct AppState;

// Shows a file dialog with this title, preset file name and filter; returns the chosen full
// path, or the unchanged preset after a cancel.
using FileChooser =
    std::function<QString(const QString& title, const QString& preset, const QString& filter)>;

// The save button: asks for a file, then stores the header and every key of the connected
// device type (`keys`) from the controls in one write, and tells the user how it went.
void SaveParameterFile(const AppState& state, const ControlState& controls, const ParameterFileKeys& keys,
                       const FileChooser& showSave = FileDialogSave);

// The open button: asks for a file, refuses one that cannot be read or was saved for another
// device, then sets every control of the connected device type's keys from it, or none when a
// key is missing or cannot be read.
void LoadParameterFile(const AppState& state, ControlState& controls, const ParameterFileKeys& keys,
                       const FileChooser& showOpen = FileDialogOpen);

// The file's entries, header first, in the order they are written.
std::vector<ProfileEntry> ParameterFileEntries(const ParameterFileKeys& keys, const QString& deviceTypeString,
                                               const ControlState& controls);

// Why a file's keys were not applied: the first key, in their order, that the file lacks or
// whose text its control cannot take.
struct ParameterFileFault {
    enum class Kind { Missing, Invalid };
    Kind kind;
    ParameterFileKey key;
};

// Checks every key in `file` first; when all are there and can be read, sets every control in
// key order and returns nothing, otherwise changes no control and returns the first key that
// is missing or cannot be read. The header is not looked at.
std::optional<ParameterFileFault> ApplyParameterFile(const ParameterFileKeys& keys, const ProfileFileContent& file,
                                                     ControlState& controls);

}  // namespace varnex
