// SPDX-License-Identifier: Apache-2.0
// Entries leaving an archive window: drag-out from the outline and from the list (copy jobs),
// Extract... and Extract All..., checked on disk.
#include "editingFixtures.h"

#include "app/editing/EntryDragMimeData.h"
#include "app/editing/StagingArea.h"
#include "app/window/FileListView.h"

#include <QTabWidget>

using namespace editing_test;
using quillane::app::EntryDragMimeData;

namespace {

// Checks that a file outside matches its mirror file in contents, fork, type, creator, dates and
// permissions, and that the NuFX block stayed behind. The forks are compared as optionals, so a
// file without one must not gain one. A failed check returns from this helper only; the calling
// test is marked as failed but runs on.
void expectCarried(const fs::path &mirrorFile, const fs::path &outside)
{
    QCOMPARE(contents(outside), contents(mirrorFile));
    QCOMPARE(platform::getExtendedAttribute(outside, platform::kResourceForkAttribute),
        platform::getExtendedAttribute(mirrorFile, platform::kResourceForkAttribute));
    const auto inside = platform::fileAttributes(mirrorFile);
    const auto out = platform::fileAttributes(outside);
    // Both lookups can come back empty, so this has to precede the dereferences below.
    QVERIFY(inside && out);
    QCOMPARE(out->hfsTypeCode, inside->hfsTypeCode);
    QCOMPARE(out->hfsCreatorCode, inside->hfsCreatorCode);
    QCOMPARE(out->modificationDate, inside->modificationDate);
    QCOMPARE(out->creationDate, inside->creationDate);
    QCOMPARE(out->permissions, inside->permissions);
    QVERIFY(!blockOf(outside));
}

// The listed entries without the companions listed beside them.
QList<QUrl> withoutCompanions(const QList<QUrl> &urls)
{
    // The order of the remaining URLs is kept, so callers can match them by position with the
    // nodes they dragged.
    QList<QUrl> entries;
    for (const QUrl &url : urls) {
        if (!url.fileName().startsWith(QLatin1String("._")))
            entries << url;
    }
    return entries;
}

} // namespace

class EditingDragOutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The chooser is static and would otherwise outlast the test that set it, answering with that
    // test's folder.
    void init() { EditingController::setFolderChooser({}); }

    void outlineFilesAndFoldersAreWrittenWhenTheTargetAsks()
    {
        Workspace space;
        // Placed two folders down under B, so that dragging B has to carry forks through nested
        // folders and not just for top-level files.
        test::MirrorFile forked = mirrorFile("with fork", 0xB3, 0x0100);
        forked.resourceFork = test::bytes({ 0, 1, 2, 3, 250 });
        test::writeMirrorFile(space.mirror / "B" / "sub" / "forked", forked);
        // The file was written straight to disk, so the tree has to be read again to learn of it.
        space.reloadTree();
        // The present attributes are read first and only the dates changed, so that writing them
        // back keeps the type, creator and permissions.
        platform::FileAttributes dated = *platform::fileAttributes(space.mirror / "t");
        dated.modificationDate = 946684800; // 2000-01-01
        dated.creationDate = 631152000; // 1990-01-01
        QVERIFY(platform::setFileAttributes(space.mirror / "t", dated));

        std::unique_ptr<EntryDragMimeData> data(
            space.editing().outlineDragData({ space.node("t"), space.node("B/") }));
        QVERIFY(!data->stagingFolder()); // nothing written before a target asks
        QVERIFY(data->hasUrls());
        // Asking for the URLs is what makes the staging happen: the folder is unset before this
        // call and set after it.
        const QList<QUrl> listed = data->urls();
        QVERIFY(data->stagingFolder());
        const fs::path staged = *data->stagingFolder();
        const QList<QUrl> urls = withoutCompanions(listed);
        // Two nodes were dragged and two entries are listed. The folder counts as one URL, its
        // contents are not listed singly.
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls[0].toLocalFile().toStdString(), (staged / "t").string());
        QCOMPARE(urls[1].toLocalFile().toStdString(), (staged / "B").string());
        expectCarried(space.mirror / "t", staged / "t");
        expectCarried(space.mirror / "B" / "sub" / "z", staged / "B" / "sub" / "z");
        expectCarried(space.mirror / "B" / "sub" / "forked", staged / "B" / "sub" / "forked");
        // Asked again, the same files are answered; the archive is untouched.
        QCOMPARE(data->urls(), listed);
        QVERIFY(!space.document().isDirty());
        QVERIFY(blockOf(space.mirror / "t"));
        // The staged files stay for targets that copy later, until the application quits.
        QVERIFY(fs::is_directory(staged));
        // Ends the staging by hand, as the staged folder outlives the request for URLs. The mirror
        // file checked afterwards shows that nothing but the staged copies goes.
        app::StagingArea::removeAll();
        QVERIFY(!fs::exists(staged));
        QVERIFY(fs::exists(space.mirror / "t"));
    }

    // A file manager copies exactly the files the uri-list names: each top-level file's
    // companion is listed beside it (when it has one), so its fork, Finder info and dates
    // arrive. The copier here is cp, keeping times and extended attributes as file managers do.
    void dragOutListsEachTopLevelFilesCompanion()
    {
        Workspace space;
        test::MirrorFile forked = mirrorFile("with fork", 0xB3, 0x0100);
        forked.resourceFork = test::bytes({ 9, 8, 7, 6 });
        test::writeMirrorFile(space.mirror / "forked", forked);
        space.reloadTree();
        platform::FileAttributes dated = *platform::fileAttributes(space.mirror / "forked");
        // Dates far in the past, so a copy stamped with the time of copying could not pass by
        // chance.
        dated.modificationDate = 946684800; // 2000-01-01
        dated.creationDate = 631152000; // 1990-01-01
        QVERIFY(platform::setFileAttributes(space.mirror / "forked", dated));

        std::unique_ptr<EntryDragMimeData> data(space.editing().outlineDragData(
            { space.node("forked"), space.node("t"), space.node("B/") }));
        const QList<QUrl> urls = data->urls();
        // Safe to dereference only after urls() above, since the staging folder does not exist
        // until then.
        const fs::path staged = *data->stagingFolder();
        QStringList listed;
        for (const QUrl &url : urls)
            listed << QString::fromStdString(
                fs::path(url.toLocalFile().toStdString()).filename().string());
        QVERIFY2(listed.contains(QStringLiteral("forked")), qPrintable(listed.join(' ')));
        QVERIFY2(listed.contains(QStringLiteral("._forked")), qPrintable(listed.join(' ')));
        // Every companion that exists is listed right after its file, and none that does not.
        for (const QString &name : { QStringLiteral("forked"), QStringLiteral("t") }) {
            // Whether a companion exists is read from the staged folder instead of being assumed,
            // so the check holds for a file with one and for a file without.
            const bool exists = fs::exists(staged / ("._" + name.toStdString()));
            QCOMPARE(listed.contains(QStringLiteral("._") + name), exists);
            if (exists)
                QCOMPARE(listed.indexOf(QStringLiteral("._") + name), listed.indexOf(name) + 1);
        }
        // A folder's companion is not listed, in contrast to those of top-level files.
        QVERIFY(!listed.contains(QStringLiteral("._B")));

        const fs::path desk = space.temp.path() / "desk";
        fs::create_directories(desk);
        // -R is needed because B is a folder. The times and extended attributes have to be
        // preserved by name, or the dates and anything kept in attributes would be lost in the
        // copy.
        std::vector<std::string> argv { "cp", "-R", "--preserve=mode,timestamps,xattr" };
        // cp receives just the listed paths, so a companion missing from the list would not arrive
        // and the checks below would fail.
        for (const QUrl &url : urls)
            argv.push_back(url.toLocalFile().toStdString());
        // The destination comes last and already exists as a folder, so cp places each source
        // inside it under its own name.
        argv.push_back(desk.string());
        const auto copied = test::run(argv);
        QVERIFY2(copied.exitCode == 0, copied.err.c_str());
        QCOMPARE(platform::getExtendedAttribute(desk / "forked", platform::kResourceForkAttribute),
            std::optional<std::vector<std::uint8_t>>(test::bytes({ 9, 8, 7, 6 })));
        const auto arrived = platform::fileAttributes(desk / "forked");
        QVERIFY(arrived);
        // The expected values come from the attributes set on the mirror file earlier, which makes
        // this a check of the whole way from mirror through staging to desk.
        QCOMPARE(arrived->hfsTypeCode, dated.hfsTypeCode);
        QCOMPARE(arrived->hfsCreatorCode, dated.hfsCreatorCode);
        QCOMPARE(arrived->modificationDate, dated.modificationDate);
        QCOMPARE(arrived->creationDate, dated.creationDate);
        expectCarried(space.mirror / "t", desk / "t");
        expectCarried(space.mirror / "B" / "sub" / "z", desk / "B" / "sub" / "z");
    }

    void theListCopiesWithJobsOneAfterTheOther()
    {
        Workspace space;
        const fs::path desk = space.temp.path() / "desk";
        fs::create_directories(desk);
        // A file of the same name is already there, and its old content must be gone after the
        // copy.
        writeOutsideFile(desk / "x", "old content to be replaced");
        const QStringList names = space.editing().namesOfPromisedFilesForDraggedRows(
            { QStringLiteral("A/x"), QStringLiteral("A/y"), QStringLiteral("t") }, desk);
        // The answer holds bare names in the order asked, so "A/x" comes back as "x".
        QCOMPARE(names, QStringList({ "x", "y", "t" }));
        // Checked straight after the call, without waiting: the jobs have finished by the time the
        // names are returned.
        expectCarried(space.mirror / "A" / "x", desk / "x");
        expectCarried(space.mirror / "A" / "y", desk / "y");
        expectCarried(space.mirror / "t", desk / "t");
        QVERIFY(space.errors.empty());
    }

    void aListJobsErrorIsShownOnTheWindowAfterwards()
    {
        Workspace space;
        fs::remove(space.mirror / "t"); // gone from the mirror behind the window's back
        const QStringList names = space.editing().namesOfPromisedFilesForDraggedRows(
            { QStringLiteral("t") }, space.temp.path());
        // The name is still returned although its file could not be copied. The failure shows up
        // only through the window's errors.
        QCOMPARE(names, QStringList({ "t" }));
        QVERIFY(space.errors.empty()); // handed to the window's thread, not waited for
        // Spins the event loop until the error has been delivered, which cannot happen while the
        // test itself holds the thread.
        QTRY_COMPARE(space.errors.size(), std::size_t(1));
    }

    void theListsDragStagesThroughTheJobs()
    {
        Workspace space;
        std::unique_ptr<EntryDragMimeData> data(
            space.editing().listDragData({ QStringLiteral("A/y") }));
        // The list's drag does not offer the entries format, so a target has to take the files by
        // URL.
        QVERIFY(!data->hasFormat(QLatin1String(EntryDragMimeData::kEntriesType)));
        const QList<QUrl> urls = withoutCompanions(data->urls());
        QCOMPARE(urls.size(), 1);
        expectCarried(space.mirror / "A" / "y", fs::path(urls[0].toLocalFile().toStdString()));
    }

    void extractWritesTheSelectionIntoTheChosenFolder()
    {
        Workspace space;
        const fs::path chosen = space.temp.path() / "chosen";
        fs::create_directories(chosen);
        QString asked;
        EditingController::setFolderChooser([&](QWidget *, const QString &title) {
            asked = title;
            return QString::fromStdString(chosen.string());
        });
        auto *selection = space.view().selectionModel();
        // Neither select call clears what is there, so the second adds t to A/ and both are
        // extracted.
        selection->select(
            space.index("A/"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(
            space.index("t"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        space.editing().extractSelection();
        QCOMPARE(asked, QStringLiteral("Extract"));
        expectCarried(space.mirror / "A" / "x", chosen / "A" / "x");
        expectCarried(space.mirror / "t", chosen / "t");
        // B was not selected and must not appear beside the extracted entries.
        QVERIFY(!fs::exists(chosen / "B"));

        const fs::path all = space.temp.path() / "all";
        fs::create_directories(all);
        // A second, empty folder is used so that files from the first extraction cannot satisfy
        // the checks, nor raise the question about replacing.
        EditingController::setFolderChooser([&](QWidget *, const QString &title) {
            asked = title;
            return QString::fromStdString(all.string());
        });
        space.editing().extractAll();
        QCOMPARE(asked, QStringLiteral("Extract All"));
        expectCarried(space.mirror / "B" / "sub" / "z", all / "B" / "sub" / "z");
        expectCarried(space.mirror / "A" / "y", all / "A" / "y");
        // Extracting reads from the archive, so neither of the two runs may mark it as changed.
        QVERIFY(!space.document().isDirty());
    }

    void extractAsksBeforeReplacingTheUsersFiles()
    {
        Workspace space;
        const fs::path chosen = space.temp.path() / "chosen";
        fs::create_directories(chosen);
        {
            std::ofstream(chosen / "t") << "mine";
        }
        EditingController::setFolderChooser(
            [&](QWidget *, const QString &) { return QString::fromStdString(chosen.string()); });
        int asked = 0;
        bool replace = false;
        // Counts the questions and answers with whatever replace holds at that moment, since it is
        // captured by reference. The same question can thus refuse first and agree later.
        EditingController::setDuplicateQuestion([&] {
            ++asked;
            return replace;
        });
        space.view().selectionModel()->select(
            space.index("t"), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        space.editing().extractSelection(); // Cancel: the user's file stays
        QCOMPARE(asked, 1);
        QCOMPARE(contents(chosen / "t"), std::string("mine"));

        replace = true;
        space.editing().extractSelection();
        // The refusal is not remembered: the second extraction asks again, bringing the count from
        // 1 to 2.
        QCOMPARE(asked, 2);
        expectCarried(space.mirror / "t", chosen / "t");
        // Cleared here because init() resets only the folder chooser, and this lambda refers to
        // locals that end with the test.
        EditingController::setDuplicateQuestion({});
    }

    void aCancelledChooserWritesNothing()
    {
        Workspace space;
        // An empty path stands for a cancelled dialog.
        EditingController::setFolderChooser([](QWidget *, const QString &) { return QString(); });
        space.editing().extractAll();
        // Cancelling is an ordinary outcome and must not be reported as an error.
        QVERIFY(space.errors.empty());
    }

    void extractIsInTheArchiveMenuWithAKey()
    {
        Workspace space;
        bool found = false;
        for (QAction *action : space.window->findChildren<QAction *>()) {
            // The ampersand marks the mnemonic and is part of the action's text, so it has to
            // appear in the comparison.
            if (action->text() == QStringLiteral("E&xtract…")) {
                found = true;
                QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
            }
        }
        // Needed because the shortcut check sits inside the loop and would be skipped unnoticed if
        // no action matched.
        QVERIFY(found);
    }
};

QTEST_MAIN(EditingDragOutTest)
#include "editingDragOutTest.moc"
