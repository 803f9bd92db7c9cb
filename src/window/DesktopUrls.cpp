/*
 * Turns the program's UTF-8 strings into the filter lists and URLs Qt takes, and back. An existing
 * file wins over link prefixes, and whatever matches neither still becomes a file URL.
 */
#include "window/DesktopUrls.h"

#include "core/Files.h"

#include <QFileInfo>

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

QStringList NameFilters(const std::string& filter)
{
    QStringList result;
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    // Texts and patterns alternate, and a last text without its pattern is dropped:
    // "Scores|*.bmp;*.*|Rest" gives only "Scores (*.bmp *)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");   // every file, with or without a dot
            if (!p.isEmpty())
                patterns << p;
        }
        // Skipping an entry without patterns moves the later ones down, so positions in the result
        // can differ from those in the filter.
        if (patterns.isEmpty())
            continue;
        result << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

QUrl DocumentUrl(const std::string& pathOrUrl)
{
    const QString text = FromUtf8(pathOrUrl);
    // A file that exists is opened as that file, whatever its name looks like ("www.x/a.mp3").
    const std::string resolved = ResolvePath(pathOrUrl);
    if (!pathOrUrl.empty() && QFileInfo::exists(FromUtf8(resolved)))
        return QUrl::fromLocalFile(QFileInfo(FromUtf8(resolved)).absoluteFilePath());
    // Only these prefixes make a link; "a:b.mp3" stays a file name.
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:", "file://"})
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return QUrl(text, QUrl::TolerantMode);
    // Without a scheme the text would parse as a relative URL.
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(FromUtf8(resolved)).absoluteFilePath());
}
