#pragma once

#include <QString>
#include <optional>

#include "platform/profile_file.h"

namespace varnex {

struct AppState;

inline constexpr const char* ProgramIniFileName = "Varnex_Monitor.ini";

// Value of Key in Section of a profile file: filePath, or state.IniFilePath when omitted.
// At most 254 characters, NULs removed; empty when the file, section or key is missing or Key
// is empty. An empty filePath reads DeviceTypeString + ".GPM" from the parameter-file folder
// (see ParameterFileFallbackPath). Shows no message.
QString IniReadString(const AppState& state, const QString& key, const QString& section,
                      const std::optional<QString>& filePath = std::nullopt);

// Writes Key=Value into Section of filePath (default state.IniFilePath). An empty filePath
// writes nothing and shows "Keine gültige Parameter-Datei vorhanden"; an empty Key writes
// nothing. A failed write is not reported.
void IniWriteString(const AppState& state, const QString& key, const QString& value,
                    const QString& section, const std::optional<QString>& filePath = std::nullopt);

// Key of an already read file, as IniReadString gives it (cut to 254 characters, NULs removed).
QString IniValue(const ProfileFileContent& file, const QString& key, const QString& section);

// Many keys into filePath in one write, in order, as one IniWriteString each would store them
// (entries with an empty Key are left out). Either all are stored or the file stays as it was;
// returns false then. An empty filePath writes nothing and shows
// "Keine gültige Parameter-Datei vorhanden".
bool IniWriteStrings(const QString& filePath, const std::vector<ProfileEntry>& entries);

// The common application-data folder without a trailing separator; empty after a failed
// lookup, which shows "Ungültiges Verzeichnis" or "Datei-Pfad nicht gefunden" where it applies.
QString IniGetCommonAppDataPath();

// The configuration file's path: folder + separator + "Varnex_Monitor.ini".
QString IniFilePathFor(const QString& folder);

// DeviceTypeString + ".GPM" as a bare file name that cannot name another folder: separators,
// drive or stream colons and control characters of the device's text become "_".
QString ParameterFileName(const QString& deviceTypeString);

// Where the ".GPM" fallback of IniReadString looks: the bare name made from the device's
// identity text, confined to the common application-data folder. Separators and ".." in the
// identity cannot lead outside it.
QString ParameterFileFallbackPath(const QString& deviceTypeString);

}  // namespace varnex
