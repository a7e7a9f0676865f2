// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

namespace quillane::app {

// Texts made below the application (the document, archive, platform and core layers write their
// errors and the names of undo steps in English, without Qt) in the user's language. Each known
// sentence is a template here with %1, %2 for its variable parts; a text that matches a template
// as a whole is translated, and its parts go back in unchanged (file names, numbers, system
// reasons) or, for the parts that are sentences themselves ("Undo %1"), translated in turn.
// A text no template matches is shown as it came (English), never half-translated.
class Messages {
    Q_DECLARE_TR_FUNCTIONS(Messages)

public:
    static QString translated(const QString &english);
    static QString translated(const std::string &english)
    {
        return translated(QString::fromStdString(english));
    }
};

} // namespace quillane::app
