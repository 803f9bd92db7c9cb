/*
 * Puts Qt's own texts into Korean with two translators owned by the application: a small built-in
 * table and Qt's qt_ko catalogue. The table is installed first and the catalogue after it, so the
 * table answers only what the catalogue lacks.
 */
#include "window/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstring>

namespace {

// Texts of Qt's file dialog that Qt's Korean catalogue leaves in English. Asked only after the
// catalogue, so a later catalogue that has them wins.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class calls itself empty until a catalogue is loaded; this one has its texts in
    // code.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        struct Text {
            const char* context;
            const char* source;
            const char* korean;
        };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "폴더"},
            {"QAbstractFileIconProvider", "File", "파일"},
            {"QAbstractFileIconProvider", "Drive", "드라이브"},
            {"QAbstractFileIconProvider", "Unknown", "알 수 없음"},
            {"QFileSystemModel", "Folder", "폴더"},
        };
        // strcmp must not be given a null pointer.
        if (!context || !source)
            return QString();
        for (const Text& t : texts)
            if (std::strcmp(context, t.context) == 0 && std::strcmp(source, t.source) == 0)
                return QString::fromUtf8(t.korean);
        // A null string means "not known here", and Qt then falls back to the source text. "File"
        // under QFileSystemModel ends here, for example, because context and source must both
        // match.
        return QString();
    }
};

}   // namespace

bool InstallKoreanQtTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Translators installed later are asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qt_ko"), folder)) {
        // Only the catalogue's translator is dropped; the table stays installed, so its few texts
        // are Korean even when false is returned.
        delete translator;
        std::fprintf(stderr, "folivant: Qt's Korean translations are not installed in %s; Qt's own "
                             "texts stay English (Debian package qt6-translations-l10n)\n",
                     folder.toLocal8Bit().constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
