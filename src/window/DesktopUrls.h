#pragma once
// The parts of the desktop services worth testing without a desktop.
#include <QStringList>
#include <QUrl>
#include <string>

// "text|pattern;pattern|text|pattern" as Qt name filters "text (pattern pattern)". A pattern "*.*"
// means every file, including names without a dot.
QStringList NameFilters(const std::string& filter);

// What openDocument hands to the desktop: http(s), ftp and mailto links and "www." addresses as
// links, anything else as a local file (found without regard to letter case, made absolute). File
// names are never parsed as URLs, so spaces, quotes, '#', '%' and ';' stay part of the name.
QUrl DocumentUrl(const std::string& pathOrUrl);

QString FromUtf8(const std::string& text);
std::string ToUtf8(const QString& text);
