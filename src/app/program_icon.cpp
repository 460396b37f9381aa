/*
 * Builds one QIcon from the matching PNG resources, listed at run time.
 */
#include "app/program_icon.h"

#include <QDir>

namespace varnex {

QIcon ProgramIcon() {
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& name : folder.entryList({QStringLiteral("varnex-monitor-*.png")}, QDir::Files))
        icon.addFile(folder.filePath(name));
    // Without a match this is a null icon.
    return icon;
}

}  // namespace varnex
