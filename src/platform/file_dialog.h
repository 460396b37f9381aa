#pragma once

#include <QString>

namespace varnex {

// Open/save file dialog. Returns the chosen full path, or the unchanged preset when the user
// cancels (that is how the callers tell a cancel).
class FileDialogHandler {
public:
    virtual ~FileDialogHandler() = default;
    virtual QString Open(const QString& title, const QString& preset, const QString& filter) = 0;
    virtual QString Save(const QString& title, const QString& preset, const QString& filter) = 0;
};

void SetFileDialogHandler(FileDialogHandler* handler);  // not owned; nullptr = QFileDialog

QString FileDialogOpen(const QString& title, const QString& preset, const QString& filter);
QString FileDialogSave(const QString& title, const QString& preset, const QString& filter);

}  // namespace varnex
