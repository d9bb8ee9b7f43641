#include "platform/window/qt/user_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/window/translations.h"

namespace platform::window {

namespace {

bool translating = false;

// The first catalog whose language is one of the user's, in the user's order.
const TranslationCatalog* CatalogFor(const QStringList& languages) {
    for (const QString& language : languages) {
        const QString base = language.section(QLatin1Char('-'), 0, 0);
        for (const TranslationCatalog& catalog : ApplicationTranslations())
            if (base == QLatin1String(catalog.language))
                return &catalog;
    }
    return nullptr;
}

} // namespace

void UseUserLanguage() {
    if (translating || QCoreApplication::instance() == nullptr)
        return;
    const TranslationCatalog* catalog = CatalogFor(QLocale::system().uiLanguages());
    if (catalog == nullptr)
        return;
    // Kept for the whole process, as the application object keeps them.
    auto* own = new QTranslator(QCoreApplication::instance());
    if (!own->load(catalog->data, static_cast<int>(catalog->size)))
        return;
    QCoreApplication::installTranslator(own);
    translating = true;
    // The toolkit's texts (the save dialog, the standard buttons) in the same language, where
    // the system has them.
    auto* toolkit = new QTranslator(QCoreApplication::instance());
    if (toolkit->load(QLatin1String("qtbase_") + QLatin1String(catalog->language),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
}

bool TranslatesTexts() {
    return translating;
}

} // namespace platform::window
