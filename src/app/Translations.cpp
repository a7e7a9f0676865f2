// SPDX-License-Identifier: Apache-2.0
#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quillane::app {

namespace {
const QString kResourceFolder = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("quillane_");

std::unique_ptr<QTranslator> &applicationTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator> &qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// "fr-CA" -> {"fr_CA", "fr"}: the full name first, then the language alone.
QStringList candidates(const QString &uiLanguage)
{
    QString name = uiLanguage;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList names { name };
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    if (cut > 0)
        names << name.left(cut);
    return names;
}
} // namespace

QStringList Translations::available()
{
    QStringList languages;
    const QStringList files
        = QDir(kResourceFolder).entryList({ kPrefix + QStringLiteral("*.qm") }, QDir::Files);
    for (const QString &file : files)
        languages << file.mid(kPrefix.size(), file.size() - kPrefix.size() - 3);
    return languages;
}

void Translations::remove()
{
    for (auto *slot : { &applicationTranslator(), &qtTranslator() }) {
        if (*slot) {
            QCoreApplication::removeTranslator(slot->get());
            slot->reset();
        }
    }
}

QString Translations::install(const QLocale &locale)
{
    remove();
    QString language;
    auto translator = std::make_unique<QTranslator>();
    for (const QString &uiLanguage : locale.uiLanguages()) {
        if (uiLanguage == QLatin1String("C") || uiLanguage.startsWith(QLatin1String("en")))
            break; // the texts are written in English
        for (const QString &name : candidates(uiLanguage)) {
            // load() also tries the name without its last parts ("fr_Latn_FR", "fr_Latn",
            // "fr"); the file it found names the language.
            if (translator->load(kPrefix + name, kResourceFolder)) {
                const QString file = QFileInfo(translator->filePath()).completeBaseName();
                language = file.mid(kPrefix.size());
                break;
            }
        }
        if (!language.isEmpty())
            break;
    }
    if (language.isEmpty())
        return {};
    QCoreApplication::installTranslator(translator.get());
    applicationTranslator() = std::move(translator);

    // Qt's own texts (Cancel, Yes, No, the file dialog) in the same language, when installed.
    auto qt = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : candidates(language)) {
        if (qt->load(QStringLiteral("qtbase_") + name, folder)) {
            QCoreApplication::installTranslator(qt.get());
            qtTranslator() = std::move(qt);
            break;
        }
    }
    return language;
}

} // namespace quillane::app
