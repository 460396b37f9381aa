#pragma once

class QTranslator;

namespace varnex {

// Loads Qt's own German texts (standard buttons such as "Abbrechen", the text boxes' context
// menus), so that the dialogs of the toolkit speak the language of the program. Numbers keep
// following the user's locale. Returns the installed translator (owned by the application), or
// nullptr when the translation files are not installed (Debian: qt6-translations-l10n); Qt's
// English texts remain then.
QTranslator* InstallGermanQtTranslations();

}  // namespace varnex
