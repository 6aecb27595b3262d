#pragma once

// Qt's own texts (the context menu of a text box, the buttons of a dialog) in the user's
// language, from the translations the system installs (Debian: qt6-translations-l10n).
// The window's own texts are written in Japanese and stay so whatever the locale.

class QLocale;
class QTranslator;

// Loads Qt's translations for `locale` into `translator` and installs it in the running
// application; where the system has none for that language, Qt's texts stay in English.
void installQtTranslations(QTranslator& translator, const QLocale& locale);
