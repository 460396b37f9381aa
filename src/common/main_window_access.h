#pragma once

#include <QString>

namespace varnex {

// What dialogs and working windows may do to the main window, without knowing it.
class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;
    // Hides the toolbar and disables the Start, Einstellungen and Info menus.
    virtual void LockMainWindow() = 0;
    // Undoes LockMainWindow.
    virtual void UnlockMainWindow() = 0;
    virtual void SetPortPanel(const QString& text) = 0;
    virtual QString PortPanel() const = 0;
    virtual void SetAddressPanel(const QString& text) = 0;
    virtual QString AddressPanel() const = 0;
    virtual void SetCaption(const QString& text) = 0;
    virtual QString Caption() const = 0;
};

}  // namespace varnex
