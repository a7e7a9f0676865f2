// SPDX-License-Identifier: Apache-2.0
// The archive window's commands and feedback: toolbar, Add Files…/Add Folder…, Edit > Select
// All and Find, Help > About, status bar texts, the title, the dialogs' start folders, the
// "no preview" message and the drag-out pixmap.
#include "editingFixtures.h"

#include "app/AppMenus.h"
#include "app/editing/AddCommands.h"
#include "app/editing/OutlineDragHandler.h"
#include "app/window/DialogFolders.h"
#include "app/window/EntryCommands.h"
#include "app/window/FileListFilter.h"
#include "app/window/FileListView.h"
#include "app/window/WindowTexts.h"

#include "QuillaneVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace editing_test;
using quillane::app::AddCommands;
using quillane::app::DialogFolders;
namespace texts = quillane::app::window_texts;

namespace {

// Finds the menu by object name anywhere below the menu bar, then compares the object names of its
// direct actions, so a change of an item's visible text does not matter here. Items inside
// submenus are not searched. The result is null when the menu or the item is missing.
QAction *menuItem(QMainWindow &window, const QString &menuName, const QString &itemName)
{
    if (auto *menu = window.menuBar()->findChild<QMenu *>(menuName)) {
        for (QAction *action : menu->actions()) {
            if (action->objectName() == itemName)
                return action;
        }
    }
    return nullptr;
}

// Returns the item texts in menu order with separators left out, so a position in the list counts
// real commands. Mnemonic ampersands stay in, which is why callers compare with texts like "Select
// &All". An unknown menu gives an empty list.
QStringList menuTexts(QMainWindow &window, const QString &menuName)
{
    QStringList texts;
    if (auto *menu = window.menuBar()->findChild<QMenu *>(menuName)) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
    }
    return texts;
}

// Clears the tree's selection once and then adds one row per path; an empty list just deselects.
// Selecting this way leaves the view's current index where it was, so a test that depends on the
// current row has to set that as well.
void selectOnly(Workspace &space, const QStringList &pathNames)
{
    space.view().selectionModel()->clearSelection();
    for (const QString &pathName : pathNames)
        space.view().selectionModel()->select(
            space.index(pathName), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// Drives a real archive window through its actions, fields and menus, and compares what the window
// shows with the tree and the mirror folder on disk. Most slots build their own Workspace, so the
// tests share no documents. They do share static hooks and the remembered dialog folder, which
// outlive a slot; init() and cleanup() reset these around each one. The hooks take the place of
// dialogs that would otherwise wait for a user.
class WindowCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // cleanup() does not reset this hook; init() installs it afresh before each slot.
        EditingController::setDuplicateQuestion([] { return false; });
        // The last used folder is kept outside the windows, so without this a folder remembered in
        // one slot would become the start folder in the next.
        DialogFolders::forget();
    }

    void cleanup()
    {
        // The slots install lambdas that capture their local variables by reference. Qt Test calls
        // cleanup() after a failed slot too, so such a lambda cannot be called later, when those
        // locals are gone.
        EditingController::setDuplicateAnswerer({});
        AddCommands::setFilesChooser({});
        AddCommands::setFolderChooser({});
    }

    // The rows call the text functions themselves and carry the finished string, so the test body
    // only has to compare two strings.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("files") << texts::archiveSummary(86, 886) << "86 files, 886 KiB";
        QTest::newRow("one file") << texts::archiveSummary(1, 3) << "1 file, 3 KiB";
        QTest::newRow("empty") << texts::archiveSummary(0, 0) << "0 files, 0 KiB";
        // This function takes bytes, while archiveSummary() above takes a size already in KiB: 12
        // * 1024 here and a plain 886 there.
        QTest::newRow("selection") << texts::selectionSummary(3, 12 * 1024) << "3 selected, 12 KiB";
        // Ten bytes must read as 1 KiB; plain integer division by 1024 would give 0.
        QTest::newRow("small selection rounds up")
            << texts::selectionSummary(1, 10) << "1 selected, 1 KiB";
        // No selection gives an empty text rather than "0 selected".
        QTest::newRow("no selection") << texts::selectionSummary(0, 0) << "";
        QTest::newRow("search") << texts::searchSummary(5, 86) << "5 of 86 shown";
        QTest::newRow("no preview S16") << texts::noPreview(0xB3) << "No preview for S16 files";
        // A type with an abbreviation is shown by it, as S16 for $B3; type $0D has none, so its
        // two-digit number stands in.
        QTest::newRow("no preview unnamed") << texts::noPreview(0x0D) << "No preview for $0D files";
        // The "[*]" is Qt's placeholder for the modified marker. It has to stay in the title text,
        // or setWindowModified() has nowhere to show the marker.
        QTest::newRow("title") << texts::windowTitle("A.SHK", {}, false)
                               << QString::fromUtf8("A.SHK[*] — Quillane");
        QTest::newRow("title with folder") << texts::windowTitle("A.SHK", "~/x", false)
                                           << QString::fromUtf8("A.SHK (~/x)[*] — Quillane");
        QTest::newRow("read-only title") << texts::windowTitle("A.SHK", {}, true)
                                         << QString::fromUtf8("A.SHK (read-only)[*] — Quillane");
    }

    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The status bar follows the archive, the selection and the search.
    void statusBarCountsFilesSelectionAndSearch()
    {
        Workspace space;
        NUWindowController &window = *space.window;
        // The size comes from the window itself, so this pins the count of four files and the
        // wording. The folders are not counted.
        QCOMPARE(window.totalSizeLabel()->text(),
            texts::archiveSummary(4, window.totalSize())); // A/x, A/y, B/sub/z, t
        QVERIFY(window.statusBar()->isAncestorOf(window.totalSizeLabel()));
        QVERIFY(window.selectionLabel()->isHidden());

        selectOnly(space, { "A/", "t" }); // A/ holds 3 + 3 bytes, t 1 byte
        // The count is of selected rows, here 2, but the size takes in what the folder holds: 3 +
        // 3 + 1 = 7 bytes, rounded up to 1 KiB.
        QCOMPARE(window.selectionLabel()->text(), QStringLiteral("2 selected, 1 KiB"));
        QVERIFY(!window.selectionLabel()->isHidden());
        QVERIFY(window.searchLabel()->isHidden());

        // Filling the search field is enough to switch from the tree to the flat list; no Return
        // is needed. Of the four files only A/x matches.
        window.searchField()->setText(QStringLiteral("x"));
        QCOMPARE(window.tabView()->currentIndex(), NUWindowController::kListTab);
        QCOMPARE(window.searchLabel()->text(), QStringLiteral("1 of 4 shown"));
        QVERIFY(!window.searchLabel()->isHidden());
        // Select All in the filtered list takes only the one row shown, not all four files, and
        // the selection label now follows the list instead of the tree.
        window.nuTableView()->selectAll();
        QCOMPARE(window.selectionLabel()->text(), QStringLiteral("1 selected, 1 KiB"));
        window.searchField()->clear();
        QCOMPARE(window.tabView()->currentIndex(), NUWindowController::kTreeTab);
        QVERIFY(window.searchLabel()->isHidden());

        // An added file counts at once.
        writeOutsideFile(space.outside("more"), std::string(2048, 'm'));
        // With nothing selected the new file goes to the top level.
        selectOnly(space, {});
        QVERIFY(AddCommands::addPaths(window, { QString::fromStdString(space.outside("more")) }));
        QCOMPARE(window.totalSizeLabel()->text(), texts::archiveSummary(5, window.totalSize()));
        // The size is in KiB and the added 2048 bytes alone make 2, so the total cannot be lower
        // once the new file is counted.
        QVERIFY(window.totalSize() >= 2);
    }

    void toolbarShowsItsCommandsWithTextBesideIcons()
    {
        Workspace space;
        QToolBar *bar = space.window->mainToolBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QStringList texts;
        // Separators are not filtered out as in menuTexts(): one in the toolbar would fail the
        // icon check and add an empty text to the list.
        for (QAction *action : bar->actions()) {
            texts << action->text();
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        }
        QCOMPARE(texts,
            QStringList({ QString::fromUtf8("Add Files…"), QString::fromUtf8("Extract…"),
                QStringLiteral("Delete"), QStringLiteral("Preview"), QStringLiteral("Info") }));
        using Action = NUWindowController::WindowAction;
        // Nothing selected: nothing to extract or delete.
        QVERIFY(space.window->windowAction(Action::AddFiles)->isEnabled());
        QVERIFY(!space.window->windowAction(Action::Delete)->isEnabled());
        // The actions follow the selection straight away, so the checks need no wait.
        selectOnly(space, { "t" });
        QVERIFY(space.window->windowAction(Action::Delete)->isEnabled());
        QVERIFY(space.window->windowAction(Action::Extract)->isEnabled());
        // Deleting has to reach both places: the node leaves the tree and the file leaves the
        // mirror folder.
        space.window->windowAction(Action::Delete)->trigger();
        QVERIFY(!space.node("t"));
        QVERIFY(!fs::exists(space.mirror / "t"));
    }

    // Add Files… and Add Folder… take the route of a drop: onto the selected folder, the
    // selected file's folder, or the top level.
    void addFilesAndFolderGoWhereADropWould()
    {
        Workspace space;
        writeOutsideFile(space.outside("one"), "one");
        writeOutsideFile(space.outside("two"), "two");
        writeOutsideFile(space.outside("D") / "inner", "inner");
        QStringList offered;
        QString startedIn;
        // The chooser captures both variables by reference, so each step below only changes
        // "offered" before it triggers the action, and "startedIn" shows which folder the dialog
        // was given.
        AddCommands::setFilesChooser([&](QWidget *, const QString &start) {
            startedIn = start;
            return offered;
        });
        using Action = NUWindowController::WindowAction;

        // A selected folder receives the file itself, so "one" becomes B/one in the tree and on
        // disk.
        selectOnly(space, { "B/" });
        offered = { QString::fromStdString(space.outside("one")) };
        space.window->windowAction(Action::AddFiles)->trigger();
        QVERIFY(space.node("B/one"));
        QVERIFY(fs::exists(space.mirror / "B" / "one"));
        QVERIFY(space.document().isDirty());
        // The next dialog starts where the last one ended.
        QCOMPARE(DialogFolders::startFolder(space.window.get()),
            QString::fromStdString(space.outside("").parent_path()));

        // A selected file stands for the folder it is in: with A/x selected, "two" becomes A/two.
        selectOnly(space, { "A/x" });
        offered = { QString::fromStdString(space.outside("two")) };
        space.window->windowAction(Action::AddFiles)->trigger();
        QVERIFY(space.node("A/two"));
        // Shows that the remembered folder really reaches the chooser, not just that startFolder()
        // would return it.
        QCOMPARE(startedIn, QString::fromStdString(space.outside("").parent_path()));

        selectOnly(space, {});
        // The folder chooser hands back a list of paths as well. Only the folder D is named, and
        // its content has to come along, as D/inner shows.
        AddCommands::setFolderChooser([&](QWidget *, const QString &) {
            return QStringList { QString::fromStdString(space.outside("D")) };
        });
        QAction *addFolder = menuItem(*space.window, "archiveMenu", "addFolderAction");
        QVERIFY(addFolder);
        addFolder->trigger();
        QVERIFY(space.node("D/inner"));
        QVERIFY(fs::exists(space.mirror / "D" / "inner"));

        // Cancel adds nothing.
        offered.clear();
        // An empty list is what a cancelled dialog returns. The top level must then hold just what
        // the earlier steps left: A, B, D and t.
        space.window->windowAction(Action::AddFiles)->trigger();
        QCOMPARE(space.childNames(""), QStringList({ "A", "B", "D", "t" }));
    }

    // Add Files… and drops ask about each clash; an answer for all answers the later ones.
    void addedFilesWhoseNamesAreTakenAreAskedAbout()
    {
        using document::edit::DuplicateAnswer;
        // A/x and A/y already exist in the workspace, so "x" and "y" clash when added to A, while
        // "fresh" does not and must never be asked about.
        Workspace space;
        for (const char *name : { "x", "y", "fresh" })
            writeOutsideFile(space.outside(name), std::string("outside ") + name);
        QStringList asked;
        // Used as a queue: each question takes the first answer. takeFirst() needs an entry to
        // take, so a step must queue one answer for every question it expects.
        QList<document::edit::DuplicateDecision> answers;
        EditingController::setDuplicateAnswerer([&](const document::edit::DuplicateClash &clash) {
            // Each clash is recorded as name, name under Keep Both, and clashes still to come. "x
            // x~2 1" means that x is taken, would be stored as x~2, and one more clash follows.
            asked << QString::fromStdString(
                clash.name + " " + clash.keptName + " " + std::to_string(clash.remaining));
            return answers.takeFirst();
        });
        AddCommands::setFilesChooser([&](QWidget *, const QString &) {
            return QStringList { QString::fromStdString(space.outside("x")),
                QString::fromStdString(space.outside("y")),
                QString::fromStdString(space.outside("fresh")) };
        });
        selectOnly(space, { "A/" });
        // The true makes this answer count for later clashes, so one queued answer covers two: x
        // becomes x~2, and y becomes y~2 without a question.
        answers = { { DuplicateAnswer::KeepBoth, true } };
        space.window->windowAction(NUWindowController::WindowAction::AddFiles)->trigger();
        // The remaining count is 1 although two more files follow, since "fresh" does not clash.
        QCOMPARE(asked, QStringList({ "x x~2 1" }));
        QCOMPARE(space.childNames("A/"), QStringList({ "fresh", "x", "x~2", "y", "y~2" }));
        // The workspace's files contain their own path, so the content tells the original A/x from
        // the file brought in from outside.
        QCOMPARE(contents(space.mirror / "A" / "x"), std::string("A/x"));
        QCOMPARE(contents(space.mirror / "A" / "x~2"), std::string("outside x"));
        QCOMPARE(contents(space.mirror / "A" / "y~2"), std::string("outside y"));

        // A drop of the same two: x replaced, y skipped; the next free number is 3.
        asked.clear();
        // Neither answer is for all, so both clashes are asked about, with 1 and then 0 remaining.
        answers = { { DuplicateAnswer::Replace, false }, { DuplicateAnswer::Skip, false } };
        auto data = uriList({ space.outside("x"), space.outside("y") });
        // Dropping just above the row of A/y targets the folder that holds it, so both files go to
        // A.
        QVERIFY(space.drop(data.get(), space.aboveRow("A/y")).dropAccepted);
        // The Keep Both name is worked out before the answer is known. It is reported as x~3 and
        // y~3 here, although neither file ends up under that name.
        QCOMPARE(asked, QStringList({ "x x~3 1", "y y~3 0" }));
        QCOMPARE(contents(space.mirror / "A" / "x"), std::string("outside x"));
        QCOMPARE(contents(space.mirror / "A" / "y"), std::string("A/y"));
        QCOMPARE(space.childNames("A/"), QStringList({ "fresh", "x", "x~2", "y", "y~2" }));
    }

    // The question names the file and the name Keep Both gives it; "Apply to all" is offered
    // while more clashes follow; Return keeps both, Escape cancels.
    void theReplaceQuestion_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("forAll");
        using A = document::edit::DuplicateAnswer;
        // With no clash remaining there is no check box to tick, so the answer cannot be for all.
        QTest::newRow("Replace") << "Replace" << 0 << false << int(A::Replace) << false;
        QTest::newRow("Skip, for all") << "Skip" << 3 << true << int(A::Skip) << true;
        QTest::newRow("Keep Both, not ticked")
            << "Keep Both" << 2 << false << int(A::KeepBoth) << false;
        QTest::newRow("Return") << "Return" << 1 << false << int(A::KeepBoth) << false;
        // The state of the box is returned even with Cancel, so a ticked box gives true here.
        QTest::newRow("Escape") << "Escape" << 1 << true << int(A::Cancel) << true;
    }

    void theReplaceQuestion()
    {
        QFETCH(QString, press);
        QFETCH(int, remaining);
        QFETCH(bool, tick);
        QFETCH(int, answer);
        QFETCH(bool, forAll);
        QString text;
        QString informative;
        QStringList buttons;
        QString checkBox;
        // The question blocks until it is answered, so the test cannot act after the call. The
        // timer fires inside the dialog's own event loop, reads the alert and presses a button
        // there.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The alert may not be up at the first ticks; the timer just tries again 10 ms later.
            if (!alert)
                return;
            // Stopped before anything is pressed, so that no later tick reads and answers the same
            // alert again.
            poll.stop();
            // The texts are copied now because the checks run after the question has returned,
            // when the alert is no longer at hand.
            text = alert->text();
            informative = alert->informativeText();
            for (QAbstractButton *button : alert->buttons())
                buttons << button->text();
            if (alert->checkBox()) {
                checkBox = alert->checkBox()->text();
                alert->checkBox()->setChecked(tick);
            }
            // The keys go to the alert itself and not to a button, so these rows test which
            // buttons Return and Escape stand for.
            if (press == QLatin1String("Return") || press == QLatin1String("Escape")) {
                QTest::keyClick(
                    alert, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : alert->buttons()) {
                if (button->text() == press)
                    button->click();
            }
        });
        poll.start();
        // Returns only once the timer above has answered the alert; the last value is the number
        // of clashes still to come.
        const auto decision = EditingController::askAboutDuplicate(
            nullptr, { "NOTES", "NOTES~2", false, std::size_t(remaining) });
        QCOMPARE(int(decision.answer), answer);
        QCOMPARE(decision.applyToAll, forAll);
        QCOMPARE(text, QString::fromUtf8("A file named “NOTES” is already here."));
        QVERIFY2(informative.contains(QString::fromUtf8("“NOTES~2”")), qPrintable(informative));
        // Qt orders a message box's buttons by platform, so the list is sorted before it is
        // compared.
        buttons.sort();
        QCOMPARE(buttons, QStringList({ "Cancel", "Keep Both", "Replace", "Skip" }));
        // With 3 remaining the box reads "Apply to all (3 more)". With 0 there is no box, and the
        // text stays empty as it was declared.
        QCOMPARE(checkBox,
            remaining ? QStringLiteral("Apply to all (%1 more)").arg(remaining) : QString());
    }

    void dialogsStartInTheArchivesFolderThenTheLastOneUsed()
    {
        test::TempDir dir;
        fs::create_directories(dir / "archives");
        fs::create_directories(dir / "elsewhere");
        Workspace space;
        // Without a window and with nothing remembered, thanks to init(), the home folder is what
        // is left.
        QCOMPARE(DialogFolders::startFolder(nullptr), QDir::homePath());
        space.document().setOriginalURL(dir / "archives" / "X.SHK");
        QCOMPARE(DialogFolders::startFolder(space.window.get()),
            QString::fromStdString((dir / "archives").string()));
        // remember() is given the path of a chosen file and keeps its folder. The file is never
        // created here, so only the folder needs to exist.
        DialogFolders::remember(
            space.window.get(), QString::fromStdString((dir / "elsewhere" / "file").string()));
        QCOMPARE(DialogFolders::startFolder(space.window.get()),
            QString::fromStdString((dir / "elsewhere").string()));
        // The remembered folder is shared by the whole application: asking without a window finds
        // it too.
        QCOMPARE(DialogFolders::startFolder(nullptr),
            QString::fromStdString((dir / "elsewhere").string()));
        // A folder that has gone is passed over.
        fs::remove_all(dir / "elsewhere");
        // The order of choice is the remembered folder, then the archive's own folder, then home.
        // The second takes over here because the first no longer exists on disk.
        QCOMPARE(DialogFolders::startFolder(space.window.get()),
            QString::fromStdString((dir / "archives").string()));
    }

    void editAndHelpMenus()
    {
        Workspace space;
        NUWindowController &window = *space.window;
        const QStringList edit = menuTexts(window, "editMenu");
        auto *editMenu = window.menuBar()->findChild<QMenu *>("editMenu");
        QCOMPARE(editMenu->actions().first()->objectName(), QStringLiteral("undoItem"));
        QVERIFY(edit.contains(QStringLiteral("Select &All")));
        QVERIFY(edit.contains(QStringLiteral("&Find")));
        QAction *find = menuItem(window, "editMenu", "findItem");
        QCOMPARE(find->shortcut(), QKeySequence(QKeySequence::Find));
        // A shortcut fires only in the active window, so the test waits for activation before it
        // sends the key.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus is put in the tree first; otherwise the search field might already have it and
        // the check below would prove nothing.
        space.view().setFocus();
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window.searchField()->hasFocus());

        // Find left the focus in the search field, so it goes back to the tree before Select All
        // is triggered.
        space.view().setFocus();
        menuItem(window, "editMenu", "selectAllItem")->trigger();
        // Folders are selected along with files: three folders and four files make 7.
        QCOMPARE(window.selectedNodes().size(), 7); // A, A/x, A/y, B, B/sub, B/sub/z, t

        const QStringList archive = menuTexts(window, "archiveMenu");
        QCOMPARE(archive.mid(0, 2),
            QStringList({ QString::fromUtf8("Add Files…"), QString::fromUtf8("Add Folder…") }));
        // Find belongs to the Edit menu alone.
        QVERIFY(!archive.contains(QStringLiteral("&Find")));

        QVERIFY(menuItem(window, "helpMenu", "aboutItem"));
        const QString about = quillane::app::AppMenus::aboutText();
        QVERIFY(about.contains(QStringLiteral(QUILLANE_VERSION)));
        QVERIFY(about.contains(QStringLiteral("Apache License")));
    }

    void titlesAddTheFolderWhileTwoArchivesShareAName()
    {
        test::TempDir dir;
        fs::create_directories(dir / "one");
        fs::create_directories(dir / "two");
        Workspace first("m1");
        first.document().setOriginalURL(dir / "one" / "SAME.SHK");
        first.window->updateTitle();
        // While no other open archive has this name, the title leaves the folder out.
        QCOMPARE(first.window->windowTitle(), QString::fromUtf8("SAME.SHK[*] — Quillane"));
        {
            // The inner scope limits the life of the second archive, so the last title check sees
            // the first one alone again.
            Workspace second("m2");
            second.document().setOriginalURL(dir / "two" / "SAME.SHK");
            // A clash of names concerns both titles, so both windows are refreshed before either
            // is checked.
            NUWindowController::openWindows().first()->updateTitle();
            second.window->updateTitle();
            const QString two = QString::fromStdString((dir / "two").string());
            QCOMPARE(second.window->windowTitle(),
                QString::fromUtf8("SAME.SHK (%1)[*] — Quillane").arg(texts::shortFolder(two)));
            QVERIFY(first.window->windowTitle().contains(
                texts::shortFolder(QString::fromStdString((dir / "one").string()))));
            // The modified marker stays.
            second.window->setDirty();
            QVERIFY(second.window->isWindowModified());
            second.window->hide();
            second.window.reset();
        }
        // No updateTitle() call comes before this check: closing the second window must itself
        // bring the first title back to its short form.
        QCOMPARE(first.window->windowTitle(), QString::fromUtf8("SAME.SHK[*] — Quillane"));
        QCOMPARE(
            texts::shortFolder(QDir::homePath() + QStringLiteral("/a")), QStringLiteral("~/a"));
    }

    void aFileWithoutPreviewSaysSoInTheStatusBar()
    {
        Workspace space;
        // Written straight into the mirror folder and not through the window, so the tree learns
        // of the file only through reloadTree().
        test::writeMirrorFile(space.mirror / "SOUND", mirrorFile("noise", 0xB3, 0));
        space.reloadTree();
        selectOnly(space, { "SOUND" });
        // selectOnly() does not move the current index, and keys in a Qt item view act on the
        // current row, so it is set to the same file.
        space.view().setCurrentIndex(space.index("SOUND"));
        QVERIFY(!quillane::app::EntryCommands::previewDocument(*space.window, "SOUND"));
        QCOMPARE(space.window->statusBar()->currentMessage(),
            QStringLiteral("No preview for S16 files"));
        // Cleared between the three routes; otherwise the message of the one before would satisfy
        // the next check.
        space.window->statusBar()->clearMessage();
        // Space and double-click (Return) say the same.
        QTest::keyClick(&space.view(), Qt::Key_Space);
        QCOMPARE(space.window->statusBar()->currentMessage(),
            QStringLiteral("No preview for S16 files"));
        space.window->statusBar()->clearMessage();
        space.window->handleDoubleClick();
        QCOMPARE(space.window->statusBar()->currentMessage(),
            QStringLiteral("No preview for S16 files"));
        // None of the three routes may leave an empty preview window behind.
        QVERIFY(space.window->previewWindows().isEmpty());
    }

    void dragOutShowsTheItemCount()
    {
        Workspace space;
        QCOMPARE(quillane::app::OutlineDragHandler::dragLabel(1), QStringLiteral("1 item"));
        QCOMPARE(quillane::app::OutlineDragHandler::dragLabel(3), QStringLiteral("3 items"));
        const QPixmap pixmap = quillane::app::OutlineDragHandler::dragPixmap(&space.view(), 3);
        QVERIFY(!pixmap.isNull());
        // A pixmap's width is in device pixels while font metrics are in logical ones, so it is
        // divided by the pixel ratio first. Without that, a high-density screen would let too
        // narrow a badge pass.
        QVERIFY(pixmap.width() / pixmap.devicePixelRatio()
            > space.view().fontMetrics().horizontalAdvance(QStringLiteral("3 items")) + 32);
        // Not a blank picture: the label is painted over a filled badge.
        const QImage image = pixmap.toImage();
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
