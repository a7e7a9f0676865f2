// SPDX-License-Identifier: Apache-2.0
// The translations: the window in French under LANG=fr_FR.UTF-8 (CTest starts this program so,
// with LC_ALL, LC_MESSAGES and LANGUAGE unset) and in German, the choice of language, and the
// .ts sources: every text of src/app has a translation in every language, with its
// placeholders.
#include "app/support/AppFixtures.h"
#include "support/TestSupport.h"

#include "app/ErrorAlert.h"
#include "app/Messages.h"
#include "app/Translations.h"
#include "app/editing/EditingController.h"
#include "app/prefs/AdvancedPreferencesViewController.h"
#include "app/prefs/GeneralPreferencesViewController.h"
#include "app/prefs/PreferencesWindowController.h"
#include "app/window/NUWindowController.h"
#include "app/window/WindowTexts.h"
#include "document/ArchiveNames.h"
#include "document/PackrillDocument.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quillane;
using namespace quillane::app;

namespace {

// What is wrong with a .ts file's messages, one line each ("CONTEXT: “SOURCE” has no
// translation"). Vanished and obsolete messages (texts no longer in the sources) are not
// counted; every other message needs a finished, non-empty translation (each plural form for
// %n texts) that keeps the source's placeholders %1..%9 and %n.
QStringList problemsOf(const QString &tsText)
{
    // The class takes a single digit or the letter n, so "%12" counts as "%1" here.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d|n)"));
    // The result is a set, so order and repetition don't count: "%2 sur %1" has the same
    // placeholders as "%1 of %2".
    auto placeholders = [](const QString &text) {
        QSet<QString> found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured(0));
        return found;
    };

    QStringList problems;
    QXmlStreamReader xml(tsText);
    QString context;
    // The reader walks the file as one flat stream of tokens. Context is the last name element
    // seen, and a message element is consumed whole by the inner loop, so its children don't reach
    // these branches.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // A message with numerus="yes" holds one child element for each plural form instead of
            // plain text, which decides below how its translation is read.
            const bool numerus
                = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            QString source;
            QString type;
            QStringList forms;
            bool hasTranslation = false;
            // readNextStartElement() returns false at the end tag of the current element, which
            // ends this loop at </message>. Each branch must therefore consume its child up to the
            // child's own end tag. A branch that left a child half read would make the loop stop
            // inside it and judge the message too early.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    hasTranslation = true;
                    type = xml.attributes().value(QLatin1String("type")).toString();
                    if (numerus) {
                        // The same pattern one level down: the loop collects the forms in file
                        // order and stops at </translation>, leaving the reader where the outer
                        // loop expects it.
                        while (xml.readNextStartElement())
                            forms << xml.readElementText();
                    } else {
                        // By default readElementText() raises an error on a child element, and
                        // that error would end the whole parse. With this flag the text of nested
                        // elements is joined into the translation instead.
                        forms << xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                } else {
                    // Other children of a message are passed over together with all they contain.
                    xml.skipCurrentElement();
                }
            }
            // This has to come before the test for emptiness, because a text that has left the
            // sources may well have an empty translation. The "vanished" row below relies on it
            // and expects 0 problems.
            if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                continue;
            const QString where = context + QStringLiteral(": “") + source + QStringLiteral("” ");
            // Starting from isEmpty() covers a translation with no forms at all, for which the
            // loop would find nothing blank. One blank form is enough: "%n fichier" followed by an
            // empty second form makes the message count as untranslated.
            bool empty = forms.isEmpty();
            for (const QString &form : forms)
                empty = empty || form.trimmed().isEmpty();
            // Each of these two checks leaves the message after one line, so a translation that is
            // both empty and unfinished is reported once, as missing, and not a second time as
            // unfinished.
            if (!hasTranslation || empty) {
                problems << where + QStringLiteral("has no translation");
                continue;
            }
            // A text is present here but still marked as unfinished. Its placeholders are not
            // compared until that mark is gone.
            if (type == QLatin1String("unfinished")) {
                problems << where + QStringLiteral("has an unfinished translation");
                continue;
            }
            // Each form is compared with the source by itself, so a message with two bad forms
            // adds two lines. For a %n text this means the singular form must contain %n too.
            for (const QString &form : forms) {
                if (placeholders(form) != placeholders(source))
                    problems << where + QStringLiteral("has other placeholders in “") + form
                            + QStringLiteral("”");
            }
        }
    }
    // A parse error makes atEnd() true and so ends the loop above. Without this line a broken file
    // would look like one with few or no problems. What was found before the error stays in the
    // list.
    if (xml.hasError())
        problems << QStringLiteral("not a .ts file: ") + xml.errorString();
    return problems;
}

// Returns the file's content decoded as UTF-8, or a null string when it cannot be opened. The
// callers don't test for that: problemsOf() reports empty text as a parse error.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Wraps message elements in the smallest document problemsOf() needs, with one context named "C".
// The argument is inserted as it is, so it has to be well-formed XML itself.
QString tsWith(const QString &messages)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS>"
                          "<TS version=\"2.1\" language=\"fr\"><context><name>C</name>")
        + messages + QStringLiteral("</context></TS>");
}

// Titles keep their "&", so comparing them also fixes which letter is the Alt letter in each
// language.
QStringList menuTitles(QMainWindow &window)
{
    QStringList titles;
    for (QAction *action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// The menu is looked up by its object name, which stays the same when its title is translated. A
// name that isn't found gives an empty list, so the caller's contains() check fails instead of a
// null pointer being used.
QStringList itemTexts(QMainWindow &window, const char *menuName)
{
    QStringList texts;
    auto *menu = window.menuBar()->findChild<QMenu *>(QString::fromLatin1(menuName));
    if (!menu)
        return texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Items of one menu (or the menu bar) that share an Alt letter, as "MENU: A for X and Y";
// every menu of the bar, its sub-menus and the extra menus (a context menu) are checked.
QStringList mnemonicClashes(QMainWindow &window, const QList<QMenu *> &extraMenus = {})
{
    QStringList clashes;
    auto check = [&clashes](const QString &where, const QList<QAction *> &actions) {
        // The map is made anew for each call and so covers one menu. The same letter in two
        // different menus is no clash.
        QHash<QChar, QString> seen;
        for (QAction *action : actions) {
            const QString text = action->text();
            // Finds the first "&" that marks a letter. In "A && &B" the search stops at index 2,
            // sees a second "&" behind it, goes on from index 4 and finds the one at 5, so the key
            // is "b".
            qsizetype at = text.indexOf(u'&');
            while (at >= 0 && at + 1 < text.size() && text.at(at + 1) == u'&')
                at = text.indexOf(u'&', at + 2); // "&&" is a plain "&"
            // Separators, texts without a mark and texts ending in a lone "&" have no letter to
            // compare. The size test also keeps the access to at + 1 below within the text.
            if (action->isSeparator() || at < 0 || at + 1 >= text.size())
                continue;
            // Alt letters work without regard to case, so "&A" and "&a" must meet under one key.
            const QChar key = text.at(at + 1).toLower();
            if (seen.contains(key))
                clashes << where + QStringLiteral(": ") + key + QStringLiteral(" for ")
                        + seen.value(key) + QStringLiteral(" and ") + text;
            // The newer text replaces the older one. Three items X, Y and Z on one letter give two
            // lines, "X and Y" and "Y and Z".
            seen.insert(key, text);
        }
    };
    // A std::function rather than auto, because the lambda calls itself by name for sub-menus and
    // an auto variable can't be used in its own initializer.
    std::function<void(QMenu *, const QString &)> checkMenu
        = [&](QMenu *menu, const QString &where) {
              // The signal must be sent before actions() is read, or a menu filled on opening
              // would be checked while still empty or out of date.
              Q_EMIT menu->aboutToShow(); // menus that fill themselves when opened
              check(where, menu->actions());
              for (QAction *item : menu->actions()) {
                  if (item->menu())
                      checkMenu(item->menu(), where + QStringLiteral(" > ") + item->text());
              }
          };
    // The titles of the bar compete with each other but not with the items inside the menus, so
    // they get a check of their own.
    check(QStringLiteral("menu bar"), window.menuBar()->actions());
    for (QAction *title : window.menuBar()->actions()) {
        if (title->menu())
            checkMenu(title->menu(), title->text());
    }
    for (QMenu *menu : extraMenus)
        checkMenu(menu, QStringLiteral("context menu"));
    return clashes;
}

// The texts a window shows that are still in English although the language's .ts file has a
// different translation for them: what a tr() with the wrong context, or a text shown without
// tr(), looks like to the user. Sources with %1.. match any text in their place.
QStringList englishLeftIn(QWidget &top, const QString &language)
{
    // One pattern for each source whose translation differs. The shown texts are gathered
    // afterwards in a fixed order, starting with the window title, and the result keeps that
    // order, which the French test compares.
    std::vector<QRegularExpression> english;
    QXmlStreamReader xml(readAll(
        QStringLiteral(QUILLANE_TRANSLATIONS_DIR "/quillane_") + language + QStringLiteral(".ts")));
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            // Kept until the translation element that follows it, so the source must stand before
            // its translation in the message, as it does in .ts files.
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // For plural messages this joins the forms into one string. That is good enough here,
            // since the string is only tested for being empty or equal to the source.
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // A text that reads the same in both languages can't be told apart from an
            // untranslated one, so it must not become a pattern, or a correct window would be
            // reported.
            if (translation.isEmpty() || translation == source)
                continue;
            // Escaping comes first, so that dots and brackets in a source stand for themselves. It
            // also puts a backslash before "%", which is why the next line searches for "\%1" and
            // not "%1". The source "%1 of %2" ends up as ".+", an escaped " of ", and ".+".
            QString pattern = QRegularExpression::escape(source);
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%[1-9]")), QStringLiteral(".+"));
            // The pattern must match the whole text, so a source "Save" doesn't hit "Save file".
            // The option lets ".+" run across line breaks in what was filled in.
            english.emplace_back(QRegularExpression::anchoredPattern(pattern),
                QRegularExpression::DotMatchesEverythingOption);
        }
    }
    QStringList shown { top.windowTitle() };
    // findChildren() goes through all levels below the window and doesn't ask for visibility, so
    // hidden panes and closed menus are searched as well.
    for (QAction *action : top.findChildren<QAction *>())
        shown << action->text() << action->toolTip();
    for (QLabel *label : top.findChildren<QLabel *>())
        shown << label->text();
    // The base class brings in push buttons, tool buttons, check boxes and radio buttons in one
    // search.
    for (QAbstractButton *button : top.findChildren<QAbstractButton *>())
        shown << button->text();
    for (QLineEdit *field : top.findChildren<QLineEdit *>())
        shown << field->placeholderText();
    for (QTabWidget *tabs : top.findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            shown << tabs->tabText(i);
    }
    // Column headers belong to the model and not to a child widget, so the searches above can't
    // find them. A view without a model has none and would give a null pointer here.
    for (QAbstractItemView *view : top.findChildren<QAbstractItemView *>()) {
        if (!view->model())
            continue;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            shown << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    QStringList left;
    for (const QString &text : shown) {
        // An action's text often appears in several places, and each English text is listed once.
        if (text.trimmed().isEmpty() || left.contains(text))
            continue;
        for (const QRegularExpression &pattern : english) {
            if (pattern.match(text).hasMatch()) {
                left << text;
                break;
            }
        }
    }
    return left;
}

// A window over a mirror of one text file, as an opened archive shows it.
std::unique_ptr<NUWindowController> windowOver(const std::filesystem::path &mirror)
{
    // The caller's folder must outlive the returned window. The tests declare their QTemporaryDir
    // before the window, so that the window is destroyed first and the folder removed after it.
    test::MirrorFile file;
    file.data = { 'H', 'I' };
    test::writeMirrorFile(mirror / "README", file);
    auto document = std::make_unique<document::PackrillDocument>(mirror);
    // The file was written straight into the mirror folder, so the tree is built from it before
    // the document is handed over. After the move the window owns the document.
    document->rebuildTree();
    auto window = std::make_unique<NUWindowController>(std::move(document));
    window->show();
    return window;
}

} // namespace

// Qt Test runs each slot as a test, once for each row where a slot of the same name ending in
// _data supplies rows. The languages are switched inside one process, so a test installs the one
// it needs before it makes any widget.
class TranslationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, including those a failed check left early.
    // Translations apply to the whole application, so without this the next test would start in
    // the previous language.
    void cleanup() { Translations::remove(); }

    void theWindowIsFrenchUnderLangFr()
    {
        // CTest starts this program with LANG=fr_FR.UTF-8 and nothing that overrides it; the
        // locale need not be generated on the machine.
        QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("fr_FR.UTF-8"));
        // These variables would take precedence over LANG. Checking them first makes a wrong setup
        // fail here, and not as puzzling texts further down.
        QVERIFY(qEnvironmentVariable("LC_ALL").isEmpty());
        QVERIFY(qEnvironmentVariable("LANGUAGE").isEmpty());
        // Called without a locale, so the language has to come from the environment checked above.
        // The other tests pass a locale and don't depend on it.
        QCOMPARE(Translations::install(), QStringLiteral("fr"));

        QTemporaryDir temp;
        auto window = windowOver(std::filesystem::path(temp.path().toStdString()) / "mirror");
        // Help is "Aid&e" because "&Aide" would share its letter with "&Archive". The "É" of
        // "&Édition" is lowered to "é", a different key from "e", so these four titles don't
        // clash.
        QCOMPARE(menuTitles(*window),
            QStringList({ QStringLiteral("&Fichier"), QStringLiteral("&Édition"),
                QStringLiteral("&Archive"), QStringLiteral("Aid&e") }));
        const QStringList file = itemTexts(*window, "fileMenu");
        QVERIFY2(file.contains(QStringLiteral("&Enregistrer")), qPrintable(file.join(u'|')));
        QVERIFY2(file.contains(QStringLiteral("&Quitter")), qPrintable(file.join(u'|')));
        const QStringList archive = itemTexts(*window, "archiveMenu");
        QVERIFY2(archive.contains(QStringLiteral("&Aperçu")), qPrintable(archive.join(u'|')));
        QVERIFY2(archive.contains(QStringLiteral("Plus d’&infos")), qPrintable(archive.join(u'|')));
        // Texts of Qt classes in namespace quillane::app (tr() looks them up under the class's
        // full name) and of the forms.
        QVERIFY2(archive.contains(QStringLiteral("E&xtraire…")), qPrintable(archive.join(u'|')));
        // Only the beginning is compared, as the title may go on after the document's name.
        QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Sans titre")),
            qPrintable(window->windowTitle()));
        QVERIFY(mnemonicClashes(*window).isEmpty());
        const QStringList english = englishLeftIn(*window, QStringLiteral("fr"));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
        // The check sees English where it is left, names and numbers in their place included.
        window->searchField()->setPlaceholderText(QStringLiteral("Search file names"));
        // Planted English: this title can only match a source that has a placeholder where
        // "games.shk" stands, while the search field's text matches without one.
        window->setWindowTitle(QStringLiteral("Saving “games.shk”…"));
        // The title comes first because englishLeftIn() collects it before the line edits. This
        // also proves that the .ts file was read: with no patterns the empty result above would
        // mean nothing.
        QCOMPARE(englishLeftIn(*window, QStringLiteral("fr")),
            QStringList(
                { QStringLiteral("Saving “games.shk”…"), QStringLiteral("Search file names") }));
    }

    void theWindowIsGermanForGerman()
    {
        // The given locale has to win over LANG=fr_FR.UTF-8, which is still set in this process.
        QCOMPARE(Translations::install(QLocale(QLocale::German, QLocale::Germany)),
            QStringLiteral("de"));
        QTemporaryDir temp;
        auto window = windowOver(std::filesystem::path(temp.path().toStdString()) / "mirror");
        QCOMPARE(menuTitles(*window),
            QStringList({ QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"),
                QStringLiteral("&Archiv"), QStringLiteral("&Hilfe") }));
        const QStringList file = itemTexts(*window, "fileMenu");
        QVERIFY2(file.contains(QStringLiteral("&Speichern")), qPrintable(file.join(u'|')));
        QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Unbenannt")),
            qPrintable(window->windowTitle()));
        const QStringList clashes = mnemonicClashes(*window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));
        const QStringList english = englishLeftIn(*window, QStringLiteral("de"));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }

    // No two items of a menu share an Alt letter, in every language we ship.
    void everyMenuHasOneItemPerAltLetter_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        // An empty language means that no translation was installed and the texts stay as they are
        // in the sources.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "";
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "fr";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "de";
    }

    void everyMenuHasOneItemPerAltLetter()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QCOMPARE(Translations::install(locale), language);
        QTemporaryDir temp;
        auto window = windowOver(std::filesystem::path(temp.path().toStdString()) / "mirror");
        EditingController *editing = EditingController::of(window.get());
        QVERIFY(editing);
        // The caller owns the returned menu. It is declared after the window, so it is destroyed
        // while the window still exists.
        std::unique_ptr<QMenu> context(editing->contextMenuFor(QPoint(1, 1)));
        const QStringList clashes = mnemonicClashes(*window, { context.get() });
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));
        // The check sees a clash where there is one.
        QMenu *archive = window->menuBar()->findChild<QMenu *>(QStringLiteral("archiveMenu"));
        QVERIFY(archive);
        // A copy of the last item brings the same Alt letter into the same menu a second time.
        // Exactly one clash is expected, which holds because the check above found none before and
        // because the copied item has an Alt letter.
        archive->addAction(archive->actions().constLast()->text());
        QCOMPARE(mnemonicClashes(*window).size(), 1);
    }

    // Counts in the status bar take the singular or plural the language gives them.
    void statusCountsAgreeWithTheirNumber_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("search");
        // The rows put 1 beside 3 where the wording changes. In the search text the ending follows
        // the number shown and not the total: "1 sur 86 affiché", but "3 sur 86 affichés".
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("fr 1") << french << 1 << QString::fromUtf8("1 sélectionné, 12 Kio")
                              << QString::fromUtf8("1 sur 86 affiché");
        QTest::newRow("fr 3") << french << 3 << QString::fromUtf8("3 sélectionnés, 12 Kio")
                              << QString::fromUtf8("3 sur 86 affichés");
        QTest::newRow("de 1") << german << 1 << QString::fromUtf8("1 ausgewählt, 12 KiB")
                              << QString::fromUtf8("1 von 86 angezeigt");
        QTest::newRow("en 1") << english << 1 << QStringLiteral("1 selected, 12 KiB")
                              << QStringLiteral("1 of 86 shown");
        QTest::newRow("en 3") << english << 3 << QStringLiteral("3 selected, 12 KiB")
                              << QStringLiteral("3 of 86 shown");
    }

    void statusCountsAgreeWithTheirNumber()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, count);
        QFETCH(QString, selection);
        QFETCH(QString, search);
        Translations::install(locale);
        // The size is given in bytes: 12 * 1024 = 12288 appears as "12 Kio" in French and "12 KiB"
        // in the other two languages.
        QCOMPARE(window_texts::selectionSummary(std::uint64_t(count), 12 * 1024), selection);
        QCOMPARE(window_texts::searchSummary(std::uint64_t(count), 86), search);
    }

    void theLanguageIsTheFirstOneWithATranslation_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("French of France") << QLocale(QLocale::French, QLocale::France) << "fr";
        // Canada here and Austria below have no file of their own and must fall back to the plain
        // language. The last rows have nothing to fall back to and give an empty name.
        QTest::newRow("French of Canada") << QLocale(QLocale::French, QLocale::Canada) << "fr";
        QTest::newRow("German of Austria") << QLocale(QLocale::German, QLocale::Austria) << "de";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "";
        QTest::newRow("C") << QLocale::c() << "";
        QTest::newRow("untranslated") << QLocale(QLocale::Japanese, QLocale::Japan) << "";
    }

    void theLanguageIsTheFirstOneWithATranslation()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QCOMPARE(Translations::install(locale), language);
        // Without a translation the texts are the sources.
        const QString save = QCoreApplication::translate("AppMenus", "&Save");
        // Comparing two truth values catches both mistakes: a language reported while the text is
        // still English, and no language reported although the text has changed. It needs "&Save"
        // to read differently in every translation, as "&Enregistrer" and "&Speichern" do.
        QCOMPARE(save == QStringLiteral("&Save"), language.isEmpty());
        // remove() is tested here by itself, and cleanup() calls it once more afterwards.
        Translations::remove();
        QCOMPARE(QCoreApplication::translate("AppMenus", "&Save"), QStringLiteral("&Save"));
    }

    void qtsOwnButtonsFollow()
    {
        // The button texts come from Qt's own catalogue and not from the program's .ts files.
        // Where that isn't installed the test is skipped, as its absence says nothing about this
        // program.
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + QStringLiteral("/qtbase_fr.qm")))
            QSKIP("Qt's own translations are not installed (qt6-translations-l10n)");
        QCOMPARE(
            Translations::install(QLocale(QLocale::French, QLocale::France)), QStringLiteral("fr"));
        // The box is made after the language is installed, so its standard buttons get their texts
        // with the translation in place.
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
            QMessageBox::Cancel | QMessageBox::Yes);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));
    }

    // The lower layers' English sentences, translated whole; names and system texts inside them
    // stay as they are, sentences inside sentences are translated too.
    void messagesOfTheLowerLayersAreTranslated_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("expected");
        // French sets a no-break space inside « » and before a colon. Written straight into a
        // literal it would look like an ordinary space, so it gets a name here.
        const QString nb = QString(QChar(0x00A0));
        QTest::newRow("save failure names the archive")
            << "fr"
            << "The archive \u201Cgames.shk\u201D could not be saved"
            << "L’archive «" + nb + "games.shk" + nb + "» n’a pas pu être enregistrée";
        // The quoted name is also a word the program translates elsewhere, and it must still come
        // through untouched although the sentence around it changes.
        QTest::newRow("a file name that reads like a sentence stays")
            << "fr"
            << "The file \"Undo\" could not be created."
            << "Le fichier «" + nb + "Undo" + nb + "» n’a pas pu être créé.";
        // Two steps: "Undo" becomes "Annuler" with its colon, then the rest, "Remove 3 Items", is
        // translated as a text of its own, with the plural chosen by the 3.
        QTest::newRow("undo step inside the menu text")
            << "fr"
            << "Undo Remove 3 Items"
            << "Annuler" + nb + ": Suppression de 3 éléments";
        QTest::newRow("the application's Clean") << "fr"
                                                 << "Undo Clean"
                                                 << "Annuler" + nb + ": Nettoyage";
        QTest::newRow("German undo step") << "de"
                                          << "Redo Add 1 Item"
                                          << "Wiederholen: 1 Eintrag hinzufügen";
        // Only the prefix up to the colon is a known text. What follows comes from the library and
        // stays English, even in a French window.
        QTest::newRow("the library's own text stays") << "fr"
                                                      << "Nufx Error:bad thread CRC"
                                                      << "Erreur NufxLib" + nb + ": bad thread CRC";
        // Three values have to land in their own places: 2 MiB, the folder and 1 MiB.
        QTest::newRow("two parts")
            << "de"
            << "Its files need 2 MiB in the work folder /tmp/x, where 1 MiB are free"
            << "Seine Dateien brauchen 2 MiB im Arbeitsordner /tmp/x, dort sind 1 MiB frei";
        QTest::newRow("an unknown sentence is shown as it came")
            << "fr"
            << "Something nobody has written yet."
            << "Something nobody has written yet.";
        QTest::newRow("English") << "en"
                                 << "Undo Remove 3 Items"
                                 << "Undo Remove 3 Items";
    }

    void messagesOfTheLowerLayersAreTranslated()
    {
        QFETCH(QString, language);
        QFETCH(QString, english);
        QFETCH(QString, expected);
        Translations::install(QLocale(language));
        // toStdString() encodes as UTF-8, which keeps the curly quotes of the first row intact on
        // the way in.
        QCOMPARE(Messages::translated(english.toStdString()), expected);
    }

    // Errors as the document layer really makes them reach the alert in French: the templates
    // are the sentences the layers write today.
    void realErrorsReachTheAlertTranslated()
    {
        QCOMPARE(
            Translations::install(QLocale(QLocale::French, QLocale::France)), QStringLiteral("fr"));
        QTemporaryDir temp;
        const std::filesystem::path folder = temp.path().toStdString();

        // No file of that name is written in the fresh folder, so reading must fail and fill the
        // error. The alert is then built from that error and not from a sentence typed into the
        // test.
        document::PackrillDocument missing;
        Error openError;
        QVERIFY(!missing.readFromURL(folder / "absent.shk", &openError));
        std::unique_ptr<QMessageBox> openBox(ErrorAlert::make(nullptr, openError));
        // The comparison stops at the opening quote, and the file name is looked for separately,
        // so the test doesn't depend on how the path around it is written.
        QVERIFY2(openBox->text().startsWith(QStringLiteral("Le fichier «")),
            qPrintable(openBox->text()));
        QVERIFY(openBox->text().contains(QStringLiteral("absent.shk")));

        // A file already stands at the chosen place, which is what makes newDocumentTarget()
        // refuse it.
        test::writeFile(folder / "taken.nxa", { 0x78 });
        Error existsError;
        QVERIFY(!document::newDocumentTarget(folder / "taken.nxa", false, &existsError));
        std::unique_ptr<QMessageBox> existsBox(ErrorAlert::make(nullptr, existsError));
        QCOMPARE(
            existsBox->text(), QStringLiteral("Le fichier existe déjà à l’emplacement choisi."));
        QVERIFY2(existsBox->informativeText().contains(QStringLiteral("préférences")),
            qPrintable(existsBox->informativeText()));
        QCOMPARE(existsBox->buttons().size(), 1);
        QCOMPARE(existsBox->buttons().first()->text(), QStringLiteral("OK"));
    }

    // Each pane of the preferences shows its check boxes, radio buttons and one-line labels
    // whole in every language: the window grows for longer texts instead of cutting them.
    void preferencesTextsAreNotCutOff_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("French") << "fr";
        QTest::newRow("German") << "de";
    }

    void preferencesTextsAreNotCutOff()
    {
        QFETCH(QString, language);
        Translations::install(QLocale(language));
        // Made after the language is installed, so that its texts are translated from the start
        // and the sizes measured below belong to them.
        PreferencesWindowController window;
        window.show();
        // Until the window is exposed its layout may not have run, and the widths read below would
        // be meaningless.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList cut;
        // The first pane as the window opens with it, then the other one chosen.
        QCOMPARE(window.currentPane(), window.generalPreferences());
        // The casts give both panes one common type, which the braced list needs. The first pane
        // is measured as the window opened with it, without being selected again.
        for (QWidget *pane : { static_cast<QWidget *>(window.generalPreferences()),
                 static_cast<QWidget *>(window.advancedPreferences()) }) {
            if (pane != window.currentPane())
                window.selectPreferences(pane, false);
            // Lets the resize and layout caused by changing the pane take place before any width
            // is read.
            QCoreApplication::processEvents();
            for (QWidget *widget : pane->findChildren<QWidget *>()) {
                auto *label = qobject_cast<QLabel *>(widget);
                // A label that wraps may be narrower than its size hint without losing text, as it
                // continues on the next line. For the other widgets a width below the hint means
                // that the text is cut.
                const bool oneLine = qobject_cast<QCheckBox *>(widget)
                    || qobject_cast<QRadioButton *>(widget) || (label && !label->wordWrap());
                // An entry gives both sizes, for example "NAME (90 < 112)" for a widget that is 22
                // pixels too narrow.
                if (oneLine && widget->isVisible() && widget->width() < widget->sizeHint().width())
                    cut << widget->objectName() + QStringLiteral(" (")
                            + QString::number(widget->width()) + QStringLiteral(" < ")
                            + QString::number(widget->sizeHint().width()) + QStringLiteral(")");
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // English is the language of the sources and has no translation to compare with. By now
        // both panes have been shown once.
        if (language != QLatin1String("en")) {
            const QStringList english = englishLeftIn(window, language);
            QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
        }
    }

    void everyLanguageIsEmbedded()
    {
        QStringList sources;
        // "quillane_" has 9 characters and ".ts" has 3, hence the 12. For "quillane_fr.ts", 14
        // characters long, mid(9, 2) gives "fr".
        for (const QString &name : QDir(QStringLiteral(QUILLANE_TRANSLATIONS_DIR))
                                       .entryList({ QStringLiteral("quillane_*.ts") }))
            sources << name.mid(9, name.size() - 12);
        // Asked for by name, because a wrong folder and a program with nothing embedded would
        // otherwise give two equal, empty lists.
        QVERIFY(sources.contains(QStringLiteral("fr")));
        QVERIFY(sources.contains(QStringLiteral("de")));
        QStringList embedded = Translations::available();
        // The comparison is about which languages there are and not about their order, so both
        // lists are sorted.
        embedded.sort();
        sources.sort();
        QCOMPARE(embedded, sources);
    }

    void theCheckFindsWhatIsMissing_data()
    {
        // The number is the count of lines problemsOf() returns, so these rows also fix that a
        // message with several faults is reported once.
        QTest::addColumn<QString>("messages");
        QTest::addColumn<int>("problems");
        QTest::newRow("translated")
            << "<message><source>Save</source><translation>Enregistrer</translation></message>"
            << 0;
        QTest::newRow("unfinished") << "<message><source>Save</source><translation "
                                       "type=\"unfinished\">Enregistrer</translation></message>"
                                    << 1;
        QTest::newRow("empty") << "<message><source>Save</source><translation "
                                  "type=\"unfinished\"></translation></message>"
                               << 1;
        QTest::newRow("blank")
            << "<message><source>Save</source><translation> </translation></message>" << 1;
        QTest::newRow("no translation element") << "<message><source>Save</source></message>" << 1;
        QTest::newRow("vanished") << "<message><source>Gone</source><translation "
                                     "type=\"vanished\"></translation></message>"
                                  << 0;
        QTest::newRow("placeholder lost")
            << "<message><source>Open “%1”</source><translation>Ouvrir</translation></message>"
            << 1;
        QTest::newRow("placeholder kept")
            << "<message><source>%1 of %2</source><translation>%1 sur %2</translation></message>"
            << 0;
        // One of the two forms is empty. That makes the whole message count as missing, and the
        // good form isn't looked at any further.
        QTest::newRow("plural form missing")
            << "<message numerus=\"yes\"><source>%n files</source><translation><numerusform>%n "
               "fichier</numerusform><numerusform></numerusform></translation></message>"
            << 1;
        QTest::newRow("plural forms")
            << "<message numerus=\"yes\"><source>%n files</source><translation><numerusform>%n "
               "fichier</numerusform><numerusform>%n fichiers</numerusform></translation></message>"
            << 0;
        // A is fine, B is empty and C has a text but is marked unfinished: 0 + 1 + 1 = 2.
        QTest::newRow("two bad of three")
            << "<message><source>A</source><translation>a</translation></"
               "message><message><source>B</source><translation "
               "type=\"unfinished\"></translation></message><message><source>C</"
               "source><translation type=\"unfinished\">c</translation></message>"
            << 2;
    }

    void theCheckFindsWhatIsMissing()
    {
        QFETCH(QString, messages);
        QFETCH(int, problems);
        const QStringList found = problemsOf(tsWith(messages));
        // QVERIFY2 rather than QCOMPARE, so that a failure prints the lines found and not just two
        // numbers.
        QVERIFY2(found.size() == problems, qPrintable(found.join(u'\n')));
    }

    // The .ts files brought up to date with the sources, as the update_translations target does,
    // in a scratch copy: a text added to src/app without a translation fails here.
    void everyTextOfTheApplicationIsTranslated()
    {
        QTemporaryDir temp;
        const QDir sources(QStringLiteral(QUILLANE_TRANSLATIONS_DIR));
        const QStringList names = sources.entryList({ QStringLiteral("quillane_*.ts") });
        // With no files the loop below wouldn't run, and the test would pass without having
        // checked anything.
        QVERIFY(!names.isEmpty());
        QStringList problems;
        for (const QString &name : names) {
            const QString copy = temp.filePath(name);
            // lupdate rewrites the file it is given. Working on a copy keeps the test from
            // changing the source tree.
            QVERIFY(QFile::copy(sources.filePath(name), copy));
            // The options come as one string and are split at spaces, so a single option can't
            // contain a space. Empty parts are dropped, since an empty argument would be taken for
            // a file name.
            QStringList arguments
                = QStringLiteral(QUILLANE_LUPDATE_OPTIONS).split(u' ', Qt::SkipEmptyParts);
            // The order matters to lupdate: the names before -ts are the sources to scan, and
            // those after it are the files to update.
            arguments << QStringLiteral("-I") << QStringLiteral(QUILLANE_SOURCE_DIR)
                      << QStringLiteral(QUILLANE_APP_SOURCE_DIR) << QStringLiteral("-ts") << copy;
            QProcess lupdate;
            lupdate.start(QStringLiteral(QUILLANE_LUPDATE), arguments);
            // Waits up to two minutes. The result is also false when the program could not be
            // started.
            QVERIFY(lupdate.waitForFinished(120000));
            QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
            // A text lupdate finds for the first time is added as unfinished with an empty
            // translation, so it shows up here as having none. Texts that have gone from the
            // sources are marked vanished and are passed over.
            for (const QString &problem : problemsOf(readAll(copy)))
                problems << name + QStringLiteral(": ") + problem;
        }
        // Checked after the loop, so one run lists what is missing in all languages together.
        QVERIFY2(problems.isEmpty(),
            qPrintable(QStringLiteral("%1 texts need translating (build the update_translations "
                                      "target, then translate them):\n")
                           .arg(problems.size())
                + problems.join(u'\n')));
    }
};

// QTEST_MAIN creates the QApplication that the windows, menus and message boxes of these tests
// need.
QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
