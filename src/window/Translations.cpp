#include "window/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

bool InstallKoreanQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qt_ko"), folder)) {
        delete translator;
        std::fprintf(stderr, "folivant: Qt's Korean translations are not installed in %s; Qt's own "
                             "texts stay English (Debian package qt6-translations-l10n)\n",
                     folder.toLocal8Bit().constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
