#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace trevalon {

bool InstallTranslations(QCoreApplication& app)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Qt's dialogs name file types and dates in the default locale's
    // language; the program's own number texts never go through a locale.
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&app);
    // "qt_ja" pulls in qtbase_ja and the other modules' files beside it.
    if (!translator->load(japanese, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    const bool installed = QCoreApplication::installTranslator(translator);
    // Ours after Qt's, so it is asked first, for the texts Qt's lacks.
    auto* ours = new QTranslator(&app);
    if (ours->load(":/translations/trevalon_qt_ja.qm")) {
        QCoreApplication::installTranslator(ours);
    } else {
        delete ours;
    }
    return installed;
}

}  // namespace trevalon
