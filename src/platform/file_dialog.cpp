/*
 * Asks the user for a file to open or save, through the installed handler if there is one and
 * otherwise through QFileDialog.
 */
#include "platform/file_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace varnex {

namespace {

FileDialogHandler* g_handler = nullptr;

// An empty answer from QFileDialog is a cancel; the callers expect the preset back then.
QString OrPreset(const QString& chosen, const QString& preset) {
    return chosen.isEmpty() ? preset : chosen;
}

}  // namespace

// The handler must stay alive until another one or nullptr replaces it.
void SetFileDialogHandler(FileDialogHandler* handler) { g_handler = handler; }

QString FileDialogOpen(const QString& title, const QString& preset, const QString& filter) {
    // The handler's answer is passed on as it is, so the handler itself must return the preset on
    // a cancel.
    if (g_handler) return g_handler->Open(title, preset, filter);
    // Without a widget application no dialog can be shown, so the call answers like a cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return preset;
    return OrPreset(QFileDialog::getOpenFileName(QApplication::activeWindow(), title, preset, filter),
                    preset);
}

QString FileDialogSave(const QString& title, const QString& preset, const QString& filter) {
    if (g_handler) return g_handler->Save(title, preset, filter);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return preset;
    return OrPreset(QFileDialog::getSaveFileName(QApplication::activeWindow(), title, preset, filter),
                    preset);
}

}  // namespace varnex
