#pragma once

#include <QString>

namespace varnex {

enum class AppDataLookup { Ok, InvalidArgument, FolderMissing, OtherFailure };

// The folder all users share for application data, without a trailing separator.
// Windows: the common application-data folder; Linux: QStandardPaths::GenericDataLocation.
// On failure returns an empty text and says why in *result.
QString CommonAppDataFolder(AppDataLookup* result);

}  // namespace varnex
