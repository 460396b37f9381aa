#include "platform/app_data.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace varnex {

QString CommonAppDataFolder(AppDataLookup* result) {
    AppDataLookup dummy;
    AppDataLookup& r = result ? *result : dummy;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // No folder named at all, or a relative one: the platform gave nothing usable.
    if (location.isEmpty() || QDir::isRelativePath(location)) {
        r = AppDataLookup::InvalidArgument;
        return QString();
    }
    const QString folder = QDir::cleanPath(location);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        r = AppDataLookup::InvalidArgument;
        return QString();
    }
    // On Windows this folder always exists; a fresh Linux account may not have it yet, and the
    // configuration file must be writable there from the first start on.
    if (!info.exists() && !QDir().mkpath(folder)) {
        r = AppDataLookup::FolderMissing;
        return QString();
    }
    r = AppDataLookup::Ok;
    QString native = QDir::toNativeSeparators(folder);
    while (native.size() > 1 && native.endsWith(QDir::separator())) native.chop(1);
    return native;
}

}  // namespace varnex
