#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace varnex {

QTranslator* InstallGermanQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return nullptr;
    // Owned by the application, which keeps it for its lifetime.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace varnex
