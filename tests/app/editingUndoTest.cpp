// SPDX-License-Identifier: Apache-2.0
// Edit > Undo and Redo in a window, File > Revert to Saved, a read-only archive's window, and
// the question a save asks when another program changed the archive.
#include "editingFixtures.h"

#include "app/AppMenus.h"
#include "app/editing/ApplicationHistory.h"
#include "app/editing/CleanWindowController.h"
#include "app/window/ArchiveSize.h"
#include "app/window/FileListModel.h"
#include "document/DiskImageEntries.h"
#include "document/WorkArea.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/AttributeEditing.h"
#include "document/edit/EditDelegate.h"

#include "support/DiskImageBuilder.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace editing_test;

namespace {

QAction *menuItem(QMainWindow &window, const char *menuName, const char *itemName)
{
    auto *menu = window.menuBar()->findChild<QMenu *>(QString::fromLatin1(menuName));
    if (!menu)
        return nullptr;
    Q_EMIT menu->aboutToShow(); // as opening the menu does: the items follow the window's state
    return menu->findChild<QAction *>(QString::fromLatin1(itemName));
}

// The list of every file, one line per record with all its fields, in path order.
std::vector<std::string> fileList(const std::vector<core::NUTreeRecord> &records)
{
    const auto time = [](const std::optional<core::UnixTime> &value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    std::vector<std::string> out;
    for (const auto &record : records)
        out.push_back(record.pathName + " " + record.fileTypeText + " " + record.auxTypeText + " "
            + time(record.creationDate) + " " + time(record.modificationDate) + " " + record.format
            + " " + std::to_string(record.size) + " " + record.access + " " + record.damage);
    std::sort(out.begin(), out.end());
    return out;
}

// What a document over the mirror, its tree read from the files, lists.
std::vector<core::NUTreeRecord> freshFileEntries(const std::string &mirror)
{
    document::PackrillDocument fresh { fs::path(mirror) };
    fresh.rebuildTree();
    return fresh.readFileEntries();
}

// The first line only one of the two lists has.
std::string difference(const std::vector<std::string> &shown, const std::vector<std::string> &read)
{
    for (const auto &line : shown)
        if (!std::binary_search(read.begin(), read.end(), line))
            return "shown, not in the mirror: " + line;
    for (const auto &line : read)
        if (!std::binary_search(shown.begin(), shown.end(), line))
            return "in the mirror, not shown: " + line;
    return "the same";
}

class SilentDelegate : public document::edit::EditDelegate {
public:
    bool replaceDuplicates() override { return true; }
    void setDirty(bool) override { }
};

// An archive of two text files, written by our own save.
fs::path makeArchive(const fs::path &dir)
{
    writeOutsideFile(dir / "in" / "ONE", "one");
    writeOutsideFile(dir / "in" / "TWO", "two");
    const fs::path archive = dir / "two.shk";
    document::PackrillDocument document;
    document.setOriginalURL(archive);
    SilentDelegate delegate;
    document::edit::ArchiveEditor editor(document, delegate);
    editor.handleDropsFromFinder({ dir / "in" / "ONE", dir / "in" / "TWO" }, nullptr);
    Error error;
    return document.saveDocument(0, &error) ? archive : fs::path();
}

std::unique_ptr<NUWindowController> openWindow(
    const fs::path &archive, std::vector<std::string> &errors)
{
    auto document = test::openArchive(archive);
    if (!document)
        return nullptr;
    auto window = std::make_unique<NUWindowController>(std::move(document));
    window->setErrorSink([&errors](const Error &error) { errors.push_back(error.message()); });
    window->show();
    return window;
}

// two.shk (ONE and TWO, saved by the editor) in a folder of its own, and a window over it.
struct TwoFileWindow {
    test::TempDir dir;
    fs::path archive = makeArchive(dir.path());
    std::vector<std::string> errors;
    std::unique_ptr<NUWindowController> window;

    bool open()
    {
        window = openWindow(archive, errors);
        return window != nullptr;
    }
    EditingController &editing() const { return *EditingController::of(window.get()); }
    NUTreeObject *node(const char *path) const
    {
        auto *model = window->treeModel();
        return model->nodeForIndex(model->indexForPath(QString::fromLatin1(path)));
    }
    void remove(const char *path) const { editing().removeItems({ node(path) }); }
};

} // namespace

class EditingUndoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        NUWindowController::setRevertQuestion({});
        NUWindowController::setChangedOnDiskQuestion({});
    }

    void undoAndRedoAreInTheEditMenuNamedAfterTheEdit()
    {
        Workspace space;
        QAction *undo = menuItem(*space.window, "editMenu", "undoItem");
        QAction *redo = menuItem(*space.window, "editMenu", "redoItem");
        QVERIFY(undo && redo);
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        const std::string before = contents(space.mirror / "A" / "x");
        space.editing().removeItems({ space.node("A/"), space.node("t") });
        QVERIFY(!fs::exists(space.mirror / "A"));
        QVERIFY(undo->isEnabled()); // without opening the menu: the key works at once
        QCOMPARE(undo->text(), QStringLiteral("Undo Remove 2 Items"));

        undo->trigger();
        space.view().expandAll();
        QVERIFY(space.node("A/x"));
        QVERIFY(space.node("t"));
        QCOMPARE(contents(space.mirror / "A" / "x"), before);
        QVERIFY(blockOf(space.mirror / "A" / "x"));
        QVERIFY(space.window->isWindowModified());
        menuItem(*space.window, "editMenu", "undoItem");
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo Remove 2 Items"));

        redo->trigger();
        QVERIFY(!space.node("A/"));
        QVERIFY(!fs::exists(space.mirror / "t"));
        QCOMPARE(undo->text(), QStringLiteral("Undo Remove 2 Items"));
        QVERIFY(space.errors.empty());
    }

    // Clean works outside every archive; its step is the application's. Ctrl+Z in an archive
    // window takes back whatever was done last, the Clean or the window's own edit, and Redo
    // goes the other way round.
    void undoCleanInAnArchiveWindowGoesByWhatWasDoneLast()
    {
        app::ApplicationHistory::instance().clear();
        Workspace space;
        test::TempDir outside;
        const fs::path folder = outside.path() / "chosen";
        test::writeMirrorFile(folder / "f", mirrorFile("f"));
        const auto block = blockOf(folder / "f");
        QVERIFY(block);
        QAction *undo = menuItem(*space.window, "editMenu", "undoItem");
        QAction *redo = menuItem(*space.window, "editMenu", "redoItem");
        QVERIFY(undo && redo);

        space.editing().removeItems({ space.node("t") });
        app::CleanWindowController panel;
        QCOMPARE(panel.cleanFolders({ folder }).filesCleaned, std::size_t(1));
        QVERIFY(!blockOf(folder / "f"));
        QVERIFY(undo->isEnabled()); // at once, for the key
        QCOMPARE(undo->text(), QStringLiteral("Undo Clean"));

        undo->trigger();
        QCOMPARE(blockOf(folder / "f"), block);
        QVERIFY(!fs::exists(space.mirror / "t")); // the window's edit is still there
        QCOMPARE(undo->text(), QStringLiteral("Undo Remove 1 Item"));
        QCOMPARE(redo->text(), QStringLiteral("Redo Clean"));
        undo->trigger();
        QVERIFY(fs::exists(space.mirror / "t"));
        QVERIFY(!undo->isEnabled());

        QCOMPARE(redo->text(), QStringLiteral("Redo Remove 1 Item"));
        redo->trigger();
        QVERIFY(!fs::exists(space.mirror / "t"));
        QCOMPARE(blockOf(folder / "f"), block);
        QCOMPARE(redo->text(), QStringLiteral("Redo Clean"));
        redo->trigger();
        QVERIFY(!blockOf(folder / "f"));
        QVERIFY(!redo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo Clean"));

        // A file replaced since cannot take its old block: the user is told, nothing else.
        fs::remove(folder / "f");
        writeOutsideFile(folder / "f", "new");
        undo->trigger();
        QVERIFY(!blockOf(folder / "f"));
        QCOMPARE(space.errors.size(), std::size_t(1));
        QVERIFY2(space.errors.front().rfind("The edit could not be undone completely.", 0) == 0,
            space.errors.front().c_str());
        app::ApplicationHistory::instance().clear();
    }

    // A window without an archive (the launch window) has an Edit menu for the Clean alone.
    void undoCleanInAWindowWithoutAnArchive()
    {
        app::ApplicationHistory::instance().clear();
        test::TempDir outside;
        test::writeMirrorFile(outside.path() / "a" / "f", mirrorFile("f"));
        test::writeMirrorFile(outside.path() / "b" / "g", mirrorFile("g"));
        const auto block = blockOf(outside.path() / "a" / "f");
        QMainWindow window;
        app::AppMenus::install(&window, nullptr);
        QAction *undo = menuItem(window, "editMenu", "undoItem");
        QAction *redo = menuItem(window, "editMenu", "redoItem");
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());

        app::CleanWindowController panel;
        panel.cleanFolders({ outside.path() / "a", outside.path() / "b" });
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo Clean"));
        undo->trigger();
        QCOMPARE(blockOf(outside.path() / "a" / "f"), block);
        QVERIFY(blockOf(outside.path() / "b" / "g"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo Clean"));
        redo->trigger();
        QVERIFY(!blockOf(outside.path() / "a" / "f"));
        QVERIFY(!blockOf(outside.path() / "b" / "g"));
        app::ApplicationHistory::instance().clear();
        QVERIFY(!undo->isEnabled());
    }

    void revertToSavedAsksThenReadsTheArchiveAgain()
    {
        TwoFileWindow w;
        QVERIFY(!w.archive.empty() && w.open());
        w.remove("ONE");
        QVERIFY(w.window->isWindowModified());
        QAction *revert = menuItem(*w.window, "fileMenu", "revertItem");
        QVERIFY(revert && revert->isEnabled());

        int asked = 0;
        NUWindowController::setRevertQuestion([&] { return ++asked, false; });
        revert->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(!w.node("ONE")); // Cancel: nothing changes

        NUWindowController::setRevertQuestion([&] { return ++asked, true; });
        revert->trigger();
        QCOMPARE(asked, 2);
        QVERIFY(w.node("ONE"));
        QVERIFY(!w.window->isWindowModified());
        QVERIFY(!w.window->document()->isDirty());
        QVERIFY(!w.editing().canUndo()); // the history went with the changes
        QVERIFY(w.errors.empty());
    }

    void aReadOnlyArchiveOpensForBrowsingOnly()
    {
        TwoFileWindow w;
        QVERIFY(!w.archive.empty());
        const test::TempDir &dir = w.dir;
        fs::permissions(w.archive, fs::perms(0444));
        QVERIFY(w.open());
        NUWindowController *window = w.window.get();
        QVERIFY(window->windowTitle().contains(QStringLiteral("(read-only)")));
        QVERIFY(!menuItem(*window, "fileMenu", "saveItem")->isEnabled());
        auto *archiveMenu = window->menuBar()->findChild<QMenu *>(QStringLiteral("archiveMenu"));
        QVERIFY(archiveMenu);
        Q_EMIT archiveMenu->aboutToShow();
        for (QAction *action : archiveMenu->actions()) {
            if (action->text() == QStringLiteral("&Remove")
                || action->text() == QStringLiteral("Edit A&ttributes…")
                || action->text() == QStringLiteral("Add &Disk Image…"))
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            if (action->text() == QStringLiteral("E&xtract…"))
                QVERIFY(action->isEnabled());
        }
        auto &editing = w.editing();
        NUTreeObject *one = w.node("ONE");
        QVERIFY(one);
        editing.removeItems({ one });
        QVERIFY(w.node("ONE"));
        writeOutsideFile(dir / "desk" / "NEW", "new");
        editing.handleDropsFromFinder(
            { QUrl::fromLocalFile(QString::fromStdString((dir / "desk" / "NEW").string())) },
            nullptr);
        // The window's drop handler refuses before the editor is reached.
        auto data = uriList({ dir / "desk" / "NEW" });
        QCOMPARE(editing.validateDrop(data.get(), {}), document::edit::DropOperation::None);
        QVERIFY(!window->isWindowModified());
        // Extract still works.
        const fs::path out = dir / "out";
        fs::create_directories(out);
        QCOMPARE(editing.extract({ one }, out), QStringList({ "ONE" }));
        QCOMPARE(contents(out / "ONE"), std::string("one"));
        fs::permissions(w.archive, fs::perms(0644));
    }

    void aSaveAsksWhenAnotherProgramChangedTheArchive()
    {
        TwoFileWindow w;
        QVERIFY(!w.archive.empty() && w.open());
        const test::TempDir &dir = w.dir;
        const fs::path &archive = w.archive;
        NUWindowController *window = w.window.get();
        w.remove("ONE");
        QVERIFY(!window->archiveChangedOnDisk());

        // Another program rewrites the archive: a copy of it, renamed over it (a new inode).
        const auto original = test::readFile(archive);
        test::writeFile(dir / "other.shk", original);
        fs::rename(dir / "other.shk", archive);
        QVERIFY(window->archiveChangedOnDisk());

        int asked = 0;
        NUWindowController::setChangedOnDiskQuestion([&] {
            ++asked;
            return NUWindowController::ChangedOnDiskAnswer::Cancel;
        });
        QSignalSpy saved(window, &NUWindowController::documentSaved);
        window->saveDocument();
        QCOMPARE(asked, 1);
        QCOMPARE(saved.count(), 0);
        QVERIFY(window->isWindowModified());
        QCOMPARE(test::readFile(archive), original);

        NUWindowController::setChangedOnDiskQuestion([&] {
            ++asked;
            return NUWindowController::ChangedOnDiskAnswer::SaveAnyway;
        });
        window->saveDocument();
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(asked, 2);
        QVERIFY(!window->isWindowModified());
        QVERIFY(!window->archiveChangedOnDisk()); // our own save is the version now
        QVERIFY(test::readFile(archive) != original);

        // Revert reads the other program's version.
        w.remove("TWO");
        test::writeFile(dir / "other.shk", original);
        fs::rename(dir / "other.shk", archive);
        NUWindowController::setChangedOnDiskQuestion([&] {
            ++asked;
            return NUWindowController::ChangedOnDiskAnswer::Revert;
        });
        window->saveDocument();
        QCOMPARE(asked, 3);
        QVERIFY(w.node("ONE"));
        QVERIFY(w.node("TWO"));
        QVERIFY(!window->isWindowModified());
        QCOMPARE(test::readFile(archive), original);
        QVERIFY(w.errors.empty());
    }

    // The status bar's total and the All Files list are kept from the tree through every kind
    // of edit, its Undo and its Redo: each time they are what a walk of the mirror gives. The
    // files are KiB-sized, so a size left behind in a node shows.
    void totalSizeAndFileListFollowEveryEditItsUndoAndRedo()
    {
        Workspace space;
        EditingController::setDuplicateQuestion([] { return true; });
        auto &editor = space.editing().editor();
        const auto bytes
            = [](std::size_t count, std::uint8_t value) { return std::string(count, char(value)); };
        writeOutsideFile(space.outside("BIG"), bytes(10 * 1024, 1),
            std::vector<std::uint8_t>(5 * 1024, 2)); // 15 KiB with its resource fork
        writeOutsideFile(space.outside("D") / "f1", bytes(6 * 1024, 3));
        writeOutsideFile(space.outside("D") / "f2", bytes(9 * 1024, 4));
        writeOutsideFile(space.outside("later") / "BIG", bytes(3 * 1024, 5));
        test::ProdosImageBuilder volume("VOL", 280);
        volume.addFile(0, { .name = "INSIDE", .data = std::vector<std::uint8_t>(20000, 6) });
        test::writeFile(space.outside("DISK.PO"), volume.build()); // 140 KiB

        QTabWidget &tabs = *space.window->tabView();
        const auto check = [&](const QString &step) {
            const std::uint64_t walked = app::archiveSizeKiB(space.document().archiveInSituPath());
            const QString label = space.window->totalSizeLabel()->text();
            if (space.window->totalSize() != walked
                || !label.contains(QStringLiteral(" %1 KiB").arg(walked)))
                return std::make_pair(false,
                    (step + ": window " + QString::number(space.window->totalSize()) + " (" + label
                        + "), walk " + QString::number(walked))
                        .toStdString());
            // Shown, the list catches up with what changed since it was last shown.
            const bool onList = tabs.currentIndex() == NUWindowController::kListTab;
            tabs.setCurrentIndex(NUWindowController::kListTab);
            const auto shown = fileList(space.window->listModel()->records());
            if (!onList)
                tabs.setCurrentIndex(NUWindowController::kTreeTab);
            const auto read = fileList(freshFileEntries(space.document().archiveInSituPath()));
            return std::make_pair(shown == read,
                (step + ": the list shows " + QString::number(shown.size()) + " rows, "
                    + QString::fromStdString(difference(shown, read)))
                    .toStdString());
        };
        using document::edit::AttributeChange;
        const std::vector<std::pair<QString, std::function<void()>>> edits = {
            { "drop a file with a resource fork",
                [&] { editor.handleDropsFromFinder({ space.outside("BIG") }, nullptr); } },
            { "drop a folder",
                [&] { editor.handleDropsFromFinder({ space.outside("D") }, space.node("A/")); } },
            { "drop replacing a file",
                [&] {
                    editor.handleDropsFromFinder({ space.outside("later") / "BIG" }, nullptr);
                } },
            { "move a folder",
                [&] { editor.handleInternalDrops({ space.node("A/D/") }, nullptr); } },
            { "edit attributes",
                [&] {
                    AttributeChange change;
                    change.fileType = 0x04;
                    editor.applyAttributes({ space.node("BIG"), space.node("D/f1") }, change);
                } },
            { "add a disk image", [&] { editor.addDiskImage(space.outside("DISK.PO"), nullptr); } },
            { "delete a folder", [&] { space.editing().removeItems({ space.node("D/") }); } },
            { "delete files",
                [&] {
                    space.editing().removeItems({ space.node("BIG"), space.node("t") });
                } },
        };
        std::vector<std::uint64_t> totals;
        for (const auto &[name, edit] : edits) {
            edit();
            auto [same, text] = check(name);
            QVERIFY2(same, text.c_str());
            totals.push_back(space.window->totalSize());
            QVERIFY(editor.undo());
            std::tie(same, text) = check("undo " + name);
            QVERIFY2(same, text.c_str());
            QVERIFY(editor.redo());
            std::tie(same, text) = check("redo " + name);
            QVERIFY2(same, text.c_str());
            QCOMPARE(space.window->totalSize(), totals.back());
        }
        // The totals after each edit: those that change sizes moved it, by whole KiB.
        QCOMPARE(totals, std::vector<std::uint64_t>({ 15, 30, 18, 18, 18, 158, 143, 140 }));
        // Several steps while the list is not shown, one of them inside another's folder.
        editor.handleDropsFromFinder({ space.outside("D") }, space.node("A/"));
        QVERIFY(editor.undo());
        QVERIFY(editor.undo());
        QVERIFY(editor.undo());
        QVERIFY(editor.redo());
        auto [same, text] = check("four steps at once");
        QVERIFY2(same, text.c_str());
        // On screen, the list follows an edit as soon as it is through.
        tabs.setCurrentIndex(NUWindowController::kListTab);
        const auto before = space.window->listModel()->rowCount();
        editor.handleDropsFromFinder({ space.outside("D") }, nullptr);
        QTRY_COMPARE(space.window->listModel()->rowCount(), before + 2);
        std::tie(same, text) = check("a drop onto the list's window");
        QVERIFY2(same, text.c_str());
        tabs.setCurrentIndex(NUWindowController::kTreeTab);
        // The image that Redo read again is open, and stayed open through the later steps.
        const NUTreeObject *image = space.node("DISK.PO");
        QVERIFY(image && image->isDiskImage() && image->countOfChildren() > 0);
        QVERIFY(space.document().diskImages().imageAt("DISK.PO"));
        QVERIFY(space.errors.empty());
        EditingController::setDuplicateQuestion({});
    }

    // Closing a window does not wait for its mirror or what its Undo holds to be removed: both
    // are out of their places when the window is gone, and the background removal ends with
    // the work area as it was before the window opened.
    void closingAWindowRemovesItsMirrorInTheBackground()
    {
        const fs::path area = document::WorkArea::applicationWorkDirectory();
        const auto entries = [&] {
            QStringList names;
            std::error_code ec;
            for (const auto &entry : fs::directory_iterator(area, ec))
                names << QString::fromStdString(entry.path().filename().string());
            names.sort();
            return names;
        };
        TwoFileWindow w;
        QVERIFY(!w.archive.empty());
        QVERIFY(document::WorkArea::waitForBackgroundRemovals(std::chrono::seconds(30)));
        const QStringList before = entries();
        QVERIFY(w.open());
        const fs::path mirror = fs::path(w.window->document()->archiveInSituPath()).parent_path();
        QVERIFY(fs::is_directory(mirror));
        w.remove("ONE"); // held for Undo in a folder of the work area
        QVERIFY(entries().size() > before.size() + 2); // the mirror and the holding folder
        w.window.reset();
        QVERIFY(!fs::exists(mirror));
        QVERIFY(document::WorkArea::waitForBackgroundRemovals(std::chrono::seconds(30)));
        QCOMPARE(entries(), before);
        QVERIFY(w.errors.empty());
    }
};

QTEST_MAIN(EditingUndoTest)
#include "editingUndoTest.moc"
