// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLocale>
#include <QString>

namespace quillane::app {

// The application's texts in the user's language. Quillane's own texts come from the .qm files
// built from translations/*.ts and embedded under :/i18n; the texts of Qt's standard buttons
// and dialogs come from Qt's own translations (qtbase_LANG.qm), where they are installed.
class Translations {
public:
    // Installs the translators for the first of the locale's UI languages (LANGUAGE, then
    // LC_ALL, LC_MESSAGES, LANG, as QLocale reads them; no generated system locale is needed)
    // that Quillane has a translation for. English, Quillane's own language, ends the search:
    // LANGUAGE=en:fr gives English. Replaces translators installed by an earlier call.
    // Returns the language loaded ("fr", "de"), or an empty string for English.
    static QString install(const QLocale &locale = QLocale::system());

    // Back to the English texts.
    static void remove();

    // The languages Quillane has translations for, from the embedded files ("de", "fr").
    static QStringList available();
};

} // namespace quillane::app
