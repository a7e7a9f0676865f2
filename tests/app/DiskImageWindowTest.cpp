// SPDX-License-Identifier: Apache-2.0
// Disk images in the archive window: they open like folders, their files preview, extract and
// drag out with forks and types, and nothing inside them can be edited.
#include "editingFixtures.h"

#include "app/editing/EntryDragMimeData.h"
#include "app/editing/StagingArea.h"
#include "app/preview/PreviewWindowController.h"
#include "app/window/EntryCommands.h"
#include "app/window/FileListView.h"
#include "support/DiskImageBuilder.h"

#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>

using namespace editing_test;
using quillane::app::EntryDragMimeData;

namespace {

// Puts a small ProDOS disk image into an archive's mirror and checks that the window treats it as
// a read-only folder. addImage() builds the volume in memory, writes it as DISK.PO and reloads the
// tree, and each test then reaches the files by paths such as DISK.PO/VOL/SUB/README, where the
// volume is a level of its own and a folder ends in a slash. Reading goes through the same
// commands as for archive records, while edits must leave the tree and the mirror alone. The last
// test opens real disk archives instead.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return out;
}

// A mirror with the Workspace's files and DISK.PO, a ProDOS volume.
void addImage(Workspace &space)
{
    // A volume of 280 blocks of 512 bytes, 143,360 in all, which the extraction test compares with
    // the size of the image file.
    test::ProdosImageBuilder builder("VOL", 280);
    // Parent 0 is the volume's top level. The folder must exist before README, which is added
    // under the number returned here.
    const int folder = builder.addFolder(0, "SUB");
    // 19 characters and a carriage return, the 20 bytes that the Size column is expected to show.
    // The classic line ending must survive extraction unchanged.
    const std::string text = "HELLO FROM THE DISK\r";
    builder.addFile(folder,
        { "README", 0x04, 0, 0xC3, { text.begin(), text.end() }, {}, false, 0xF24C, 0x0D2D });
    // Two forks of different length and seed, so a fork that is missing, cut short or swapped with
    // the other shows up in the comparison.
    builder.addFile(0, { "FORKED", 0xB3, 0x0100, 0xC3, pattern(900, 1), pattern(200, 2) });
    const auto image = builder.build();
    test::MirrorFile file;
    file.data = image;
    file.fileType = 0xE0;
    file.auxType = 0x0005;
    // Written straight into the mirror and not through the document, so adding the image does not
    // count as an edit and the tests can still expect a clean document afterwards.
    test::writeMirrorFile(space.mirror / "DISK.PO", file);
    // The tree was built before this file existed, so without a reload it would have no node for
    // the image.
    space.reloadTree();
}

} // namespace

class DiskImageWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The chooser is set through a static call and so shared by all windows. It is emptied before
    // each test.
    void init() { EditingController::setFolderChooser({}); }

    void theImageOpensLikeAFolder()
    {
        Workspace space;
        addImage(space);
        NUTreeObject *image = space.node("DISK.PO");
        QVERIFY(image);
        QVERIFY(image->isDiskImage());
        QVERIFY(space.model().hasChildren(space.index("DISK.PO")));
        // The volume is the image's only child, so paths into the image go through VOL.
        QCOMPARE(space.childNames("DISK.PO"), QStringList { "VOL" });
        // Listed by name, though SUB was added to the volume first.
        QCOMPARE(space.childNames("DISK.PO/VOL/"), (QStringList { "FORKED", "SUB" }));
        const QModelIndex readme = space.index("DISK.PO/VOL/SUB/README");
        QVERIFY(readme.isValid());
        // The same columns as archive records.
        auto column = [&](app::EntryColumn c) {
            // Row numbers count within one parent, so the cell must be asked for with README's own
            // parent. Without it the index would be a top-level row.
            return space.model()
                .index(readme.row(), static_cast<int>(c), readme.parent())
                .data()
                .toString();
        };
        QCOMPARE(column(app::EntryColumn::Name), QStringLiteral("README"));
        QCOMPARE(column(app::EntryColumn::Type), QStringLiteral("TXT"));
        QCOMPARE(column(app::EntryColumn::Size), QStringLiteral("20"));
        QCOMPARE(column(app::EntryColumn::FileSystem), QStringLiteral("ProDOS"));
    }

    void filesInsideExtractWithForksAndTypes()
    {
        Workspace space;
        addImage(space);
        const fs::path target = space.temp.path() / "extracted";
        fs::create_directories(target);
        // One file and one folder together: the result names only the two chosen items, and README
        // comes along inside SUB.
        const QStringList names = space.editing().extract(
            { space.node("DISK.PO/VOL/FORKED"), space.node("DISK.PO/VOL/SUB/") }, target);
        QCOMPARE(names, (QStringList { "FORKED", "SUB" }));
        const auto data = test::readFile(target / "FORKED");
        QCOMPARE(data, pattern(900, 1));
        // The resource fork is kept as an extended attribute of the extracted file. Comparing with
        // an optional makes a missing attribute fail too, not just a wrong one.
        QCOMPARE(
            platform::getExtendedAttribute(target / "FORKED", platform::kResourceForkAttribute),
            std::optional(pattern(200, 2)));
        const auto attributes = platform::fileAttributes(target / "FORKED");
        QVERIFY(attributes);
        // The ProDOS type 0xB3 given in addImage() has to reach the file as its HFS type code.
        QCOMPARE(attributes->hfsTypeCode, core::fourCharCode("PS16"));
        QCOMPARE(contents(target / "SUB" / "README"), std::string("HELLO FROM THE DISK\r"));
        // The image itself extracts as the one file it is.
        const fs::path whole = space.temp.path() / "whole";
        fs::create_directories(whole);
        space.editing().extract({ space.node("DISK.PO") }, whole);
        QVERIFY(fs::is_regular_file(whole / "DISK.PO"));
        // 280 * 512 = 143,360 bytes: the image comes out whole, not as a folder of its contents.
        QCOMPARE(fs::file_size(whole / "DISK.PO"), std::uintmax_t(280 * 512));
        // Extraction only reads, so it must leave nothing to save.
        QVERIFY(!space.document().isDirty());
    }

    void dragOutWritesTheFileFromTheImage()
    {
        Workspace space;
        addImage(space);
        // No drag is started that would take over the data, so the test owns it and frees it
        // itself.
        std::unique_ptr<EntryDragMimeData> data(
            space.editing().outlineDragData({ space.node("DISK.PO/VOL/SUB/README") }));
        const QList<QUrl> urls = data->urls();
        // The file, then its AppleDouble companion (type codes) when it has one.
        QVERIFY(urls.size() == 1 || urls.size() == 2);
        QCOMPARE(
            contents(urls[0].toLocalFile().toStdString()), std::string("HELLO FROM THE DISK\r"));
        if (urls.size() == 2)
            QCOMPARE(urls[1].fileName(), QStringLiteral("._README"));
        // From the All Files list too (there the copy queue does mirror files only).
        std::unique_ptr<EntryDragMimeData> listed(
            space.editing().listDragData({ QStringLiteral("DISK.PO/VOL/FORKED") }));
        // The list passes path names where the tree passes nodes. Both must lead to real files on
        // disk.
        const QList<QUrl> listUrls = listed->urls();
        // The file, then its companion, which carries the resource fork.
        QCOMPARE(listUrls.size(), 2);
        QCOMPARE(listUrls[1].fileName(), QStringLiteral("._FORKED"));
        const fs::path forked = listUrls[0].toLocalFile().toStdString();
        QCOMPARE(test::readFile(forked), pattern(900, 1));
        // The fork is also on the dragged file itself, so a target that copies extended attributes
        // gets it without the companion.
        QCOMPARE(platform::getExtendedAttribute(forked, platform::kResourceForkAttribute),
            std::optional(pattern(200, 2)));
        // Runs after the last read of the dragged files.
        app::StagingArea::removeAll();
    }

    void previewWorksInsideAnImage()
    {
        Workspace space;
        addImage(space);
        // The preview is asked for by path alone, with nothing selected in the window.
        QVERIFY(app::EntryCommands::previewDocument(
            *space.window, QStringLiteral("DISK.PO/VOL/SUB/README")));
        QCOMPARE(space.window->previewWindows().size(), 1);
    }

    void doubleClickExportsATextFileFromTheImage()
    {
        Workspace space;
        addImage(space);
        const fs::path target = space.temp.path() / "exported.txt";
        QString opened;
        // Stands in for the save panel and answers with a fixed path, so that the test needs no
        // user.
        app::EntryCommands::setSaveLocationProvider(
            [&](QWidget *, const QString &) { return QString::fromStdString(target.string()); });
        app::EntryCommands::setFileOpener([&](const QString &path) { opened = path; });
        app::EntryCommands::exportTextFile(*space.window, QStringLiteral("DISK.PO/VOL/SUB/README"));
        // The opener must be given the very path the provider returned. The string would still be
        // empty if it had not been called.
        QCOMPARE(opened, QString::fromStdString(target.string()));
        // The carriage return is still there, so the export did not convert line endings.
        QCOMPARE(contents(target), std::string("HELLO FROM THE DISK\r"));
    }

    void searchFindsFilesInsideImages()
    {
        Workspace space;
        addImage(space);
        space.window->searchField()->setText(QStringLiteral("READ"));
        QAbstractItemModel *list = space.window->nuTableView()->model();
        QStringList paths;
        // Collects full paths rather than names, so the result shows that the match lies inside
        // the image and not in the mirror itself.
        for (int row = 0; row < list->rowCount(); ++row)
            paths << list->index(row, 0).data(app::kPathNameRole).toString();
        // Exactly one match: of all the names in the archive and the image, only README contains
        // the text.
        QCOMPARE(paths, QStringList { QStringLiteral("DISK.PO/VOL/SUB/README") });
        // Preview from the list works on it as from the tree.
        space.window->nuTableView()->selectRow(0);
        // The selection in the list has to give the same path as the tree would, as
        // previewSelection() takes no argument.
        QCOMPARE(space.window->selectedPathName(), QStringLiteral("DISK.PO/VOL/SUB/README"));
        space.window->previewSelection();
        QCOMPARE(space.window->previewWindows().size(), 1);
    }

    // Tries removal, a drop, selection and the context menu inside the image in turn, and at the
    // end removes the image itself.
    void editingInsideAnImageIsRefused()
    {
        Workspace space;
        addImage(space);
        NUTreeObject *readme = space.node("DISK.PO/VOL/SUB/README");
        space.editing().removeItems({ readme });
        // Looks the node up again by path instead of using the pointer from before, which would be
        // stale had the removal gone through.
        QVERIFY(space.node("DISK.PO/VOL/SUB/README"));
        QCOMPARE(space.window->statusBar()->currentMessage(),
            QStringLiteral("Files inside disk images are read-only"));
        QVERIFY(!space.document().isDirty());
        // A file dropped on a folder inside the image is refused.
        const fs::path outsideFile = space.outside("new");
        writeOutsideFile(outsideFile, "new");
        auto drop = uriList({ outsideFile });
        const auto result = space.drop(drop.get(), space.onRow("DISK.PO/VOL/SUB/"));
        QVERIFY(!result.dropAccepted);
        // DISK.PO is a regular file, so nothing can exist below it. If it did, the drop would have
        // turned the image into a folder.
        QVERIFY(!fs::exists(space.mirror / "DISK.PO" / "VOL"));
        // Selecting a file inside names the reason; selecting an ordinary file clears it.
        space.window->statusBar()->clearMessage();
        space.view().selectionModel()->select(space.index("DISK.PO/VOL/FORKED"),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The bar was cleared just before, so this message comes from the selection and is not
        // left over from the refused removal.
        QCOMPARE(space.window->statusBar()->currentMessage(),
            QStringLiteral("Files inside disk images are read-only"));
        space.view().selectionModel()->select(
            space.index("t"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The selection moves to a file outside the image, and the notice must not stay behind.
        QCOMPARE(space.window->statusBar()->currentMessage(), QString());
        // The context menu keeps reading commands and disables the editing ones.
        std::unique_ptr<QMenu> menu(
            space.editing().contextMenuFor(space.onRow("DISK.PO/VOL/FORKED")));
        // Actions are matched by how their text begins, so whatever follows, such as an ellipsis,
        // makes no difference.
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("Remove"))
                || action->text().startsWith(QStringLiteral("Edit Attributes"))
                || action->text().startsWith(QStringLiteral("Add Disk Image")))
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            // More Info only reads, so it has to stay available on a file that can't be edited.
            if (action->text().startsWith(QStringLiteral("More Info")))
                QVERIFY(action->isEnabled());
        }
        // The image itself can still be removed as one entry.
        space.editing().removeItems({ space.node("DISK.PO") });
        QVERIFY(!fs::exists(space.mirror / "DISK.PO"));
        // With the image its whole subtree must go, as the nodes inside have no file of their own
        // to rest on.
        QVERIFY(!space.node("DISK.PO/VOL/FORKED"));
    }

    // A disk record of an archive (nulib2 -k, and ShrinkIt's own disk archive of the corpus)
    // opens as its volume.
    void diskArchiveExpands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("files");
        // The last column counts the entries at the top level of the volume, not those in folders
        // below.
        QTest::newRow("nulib2's, made") << "made:nulib2/disk.shk"
                                        << "MADE.DISK" << 2;
        QTest::newRow("corpus") << "nulib.com/shrinkit.sdk"
                                << "SHRINKIT" << 9;
    }

    void diskArchiveExpands()
    {
        QFETCH(QString, name);
        QFETCH(QString, volume);
        QFETCH(int, files);
        // The tool is needed only to make an archive, so a corpus archive is tested even where
        // nulib2 is not installed.
        if (!test::isCorpusArchive(name.toStdString()) && !test::onPath("nulib2"))
            QSKIP("nulib2 is not installed");
        test::TempDir dir;
        std::optional<fs::path> archive;
        // Fills in archive, which the next line dereferences. The folder must outlive the window,
        // as a made archive is placed in it.
        QUILLANE_QREQUIRE_ARCHIVE(name.toStdString(), dir.path(), archive);
        auto document = test::openArchive(*archive);
        QVERIFY(document);
        NUWindowController window(std::move(document));
        window.show();
        app::ArchiveTreeModel &model = *window.treeModel();
        // The archive has a single record, the disk, so the way down is fixed: row 0 is the image
        // and its row 0 the volume.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex image = model.index(0, 0);
        QVERIFY(model.hasChildren(image));
        const QModelIndex root = model.index(0, 0, image);
        QCOMPARE(root.data().toString(), volume);
        QCOMPARE(model.rowCount(root), files);
        window.hide();
    }
};

QTEST_MAIN(DiskImageWindowTest)
#include "DiskImageWindowTest.moc"
