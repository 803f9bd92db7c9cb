#pragma once
// Qt's own texts (dialog buttons, the file dialog, context menus of edit boxes) in Korean, as the
// rest of the interface is.

// Loads Qt's Korean catalogue from Qt's translations folder and installs it in the running
// application. False, with a line on stderr, when the catalogue is not installed (Debian:
// qt6-translations-l10n); Qt's texts then stay English.
bool InstallKoreanQtTranslations();
