// SPDX-License-Identifier: Apache-2.0
// The archive window over an archive made at test time (and over a real one of the corpus where
// it is present): tree rows and column texts, search, totals, saving.
#include "app/support/AppFixtures.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include "app/window/ArchiveSize.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/FileListFilter.h"
#include "app/window/FileListModel.h"
#include "app/window/FileListView.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTree.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCollator>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

namespace {
// The same tree, made here (see AppFixtures) and as a bulletin board shipped it.
constexpr const char *kArchives[]
    = { "made:bbs-update.shk", "shrinkitreader-asimov/Warp6Upd3.0.SHK" };

// One row per archive, named "made" and "corpus".
void addArchiveRows()
{
    // The column has to exist before a row is streamed into it, and its name is the key by which
    // QUILLANE_QOPEN_ARCHIVE_ROW fetches the value again.
    QTest::addColumn<QString>("archive");
    for (const char *archive : kArchives)
        QTest::newRow(test::isCorpusArchive(archive) ? "corpus" : "made")
            << QString::fromLatin1(archive);
}

// Reads the text at another column of the given row. The row's own column does not matter, and its
// parent is passed on, because row 3 of a subfolder and row 3 of the top level are different
// entries.
QString cell(const QAbstractItemModel &model, const QModelIndex &row, EntryColumn column)
{
    return model.index(row.row(), static_cast<int>(column), row.parent()).data().toString();
}

// Makes missing parent folders first, since ofstream does not create them. A count of 0 leaves an
// empty file, and an existing file is replaced.
void writeBytes(const fs::path &path, std::size_t count)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string data(count, 'x');
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}
} // namespace

// The archive of the current row, copied into the test's folder as archive_; a corpus row
// skips where the corpus is absent.
#define QUILLANE_QOPEN_ARCHIVE_ROW()                                                               \
    QFETCH(QString, archive);                                                                      \
    std::optional<fs::path> copy;                                                                  \
    QUILLANE_QREQUIRE_ARCHIVE(archive.toStdString(), temp_->path(), copy);                         \
    archive_ = *copy

// Each test slot runs once per row of its _data slot, on this one object, with init() before every
// run. What a run leaves in the members is therefore still there when the next begins, until
// init() or the archive macro replaces it.
class ArchiveWindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced before every run, which destroys the folder object of the run before. Archives and
    // save targets of a test are placed below it.
    std::unique_ptr<test::TempDir> temp_;
    // The working copy a test may change, set by the archive macro. Tests that build their own
    // document do not use it.
    fs::path archive_;

    // Opens archive_, so the archive macro has to run first. Returns null when the archive cannot
    // be opened, which callers check before going on. The caller owns the window: most tests hold
    // it in a unique_ptr, while those that close it keep a raw pointer, because a closed window
    // deletes itself.
    NUWindowController *openWindow()
    {
        auto document = test::openArchive(archive_);
        if (!document)
            return nullptr;
        auto *window = new NUWindowController(std::move(document));
        // An error the window reports becomes a test failure. QFAIL returns from the lambda, not
        // from the test, so the test function still runs on.
        window->setErrorSink([](const Error &error) { QFAIL(error.message().c_str()); });
        return window;
    }

private Q_SLOTS:
    // A fresh folder for each data row keeps a file that one row saved or removed out of the next
    // row's sight.
    void init() { temp_ = std::make_unique<test::TempDir>(); }

    void treeShowsTheArchive_data() { addArchiveRows(); }

    void treeShowsTheArchive()
    {
        // The macro must stand directly in the test body: it declares the locals "archive" and
        // "copy", and skipping a row works by returning from the function it is expanded in.
        QUILLANE_QOPEN_ARCHIVE_ROW();
        std::unique_ptr<NUWindowController> window(openWindow());
        QVERIFY(window);
        ArchiveTreeModel &model = *window->treeModel();
        // Watches the model for as long as it lives and checks the item model contract (parents,
        // row counts, signals), reporting a breach as a failure of this test.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Top level: the rows are the document's top-level nodes, sorted by name.
        const auto &roots = window->document()->arrayOfRootObjects();
        QCOMPARE(model.rowCount(), static_cast<int>(roots.size()));
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.index(row, 0).data().toString();
        QStringList sorted = names;
        // QString's own comparison goes by character code, so capitals come before small letters:
        // "READ.ME" sorts before "Update3.0" because R precedes U. The flat list is compared with
        // a collator instead, further down.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QVERIFY(names.contains(QStringLiteral("READ.ME")));
        QVERIFY(names.contains(QStringLiteral("Update3.0")));

        struct Row {
            const char *path;
            const char *type, *aux, *fileSystem, *size, *access;
        };
        // One file at each depth from the top level down to three folders deep, so that path
        // lookup and parent rows are tried at every one of these levels.
        const Row rows[] = {
            { "READ.ME", "GWP", "$5445", "ProDOS", "3783", "dnb-wr" },
            { "Update3.0/UPDATER", "BAS", "$0801", "ProDOS", "5518", "dnb-wr" },
            { "Update3.0/HELP/F1", "TXT", "$0000", "ProDOS", "842", "dnb-wr" },
            { "Update3.0/Doors/BJ/BJ.USERS", "TXT", "$0011", "ProDOS", "3414", "dnb-wr" },
        };
        for (const Row &expected : rows) {
            const QModelIndex index = model.indexForPath(QString::fromLatin1(expected.path));
            QVERIFY2(index.isValid(), expected.path);
            const core::NUTreeObject *node = model.nodeForIndex(index);
            // The name column holds just the last part of the path: section('/', -1) turns
            // "Update3.0/HELP/F1" into "F1", and leaves "READ.ME" as it is.
            QCOMPARE(cell(model, index, EntryColumn::Name),
                QString::fromLatin1(expected.path).section('/', -1));
            QCOMPARE(cell(model, index, EntryColumn::Type), QString::fromLatin1(expected.type));
            QCOMPARE(cell(model, index, EntryColumn::AuxType), QString::fromLatin1(expected.aux));
            QCOMPARE(cell(model, index, EntryColumn::FileSystem),
                QString::fromLatin1(expected.fileSystem));
            QCOMPARE(cell(model, index, EntryColumn::Size), QString::fromLatin1(expected.size));
            QCOMPARE(cell(model, index, EntryColumn::Access), QString::fromLatin1(expected.access));
            // Dates show date and time in the locale's short form.
            QVERIFY(node->modificationTime() && node->creationTime());
            // Both times are optional and are dereferenced here, which is why the check above
            // comes first. They count seconds since the epoch and are formatted in local time.
            QCOMPARE(cell(model, index, EntryColumn::Modified),
                QLocale().toString(QDateTime::fromSecsSinceEpoch(*node->modificationTime()),
                    QLocale::ShortFormat));
            QCOMPARE(cell(model, index, EntryColumn::Created),
                QLocale().toString(
                    QDateTime::fromSecsSinceEpoch(*node->creationTime()), QLocale::ShortFormat));
            // The comparison above would also hold if the short form were a date alone; the colon
            // shows that a time of day is part of the text.
            QVERIFY(cell(model, index, EntryColumn::Modified).contains(QLatin1Char(':')));
            // The parent row is the folder the path names.
            const QString parentPath = index.parent().data(kPathNameRole).toString();
            // For a top-level file the parent index is invalid and its path reads as an empty
            // string, which every path starts with, so the check holds there too.
            QVERIFY(QString::fromLatin1(expected.path).startsWith(parentPath));
        }

        // A folder shows its type and nothing else.
        const QModelIndex folder = model.indexForPath(QStringLiteral("Update3.0/HELP/"));
        // Folder paths end in a slash and file paths do not, so the lookup has to be given
        // "Update3.0/HELP/" with its slash.
        QVERIFY(folder.isValid());
        QCOMPARE(cell(model, folder, EntryColumn::Type), QStringLiteral("DIR"));
        // A null and an empty QString compare equal, so a column may answer with either.
        for (EntryColumn column :
            { EntryColumn::AuxType, EntryColumn::Modified, EntryColumn::Created,
                EntryColumn::FileSystem, EntryColumn::Size, EntryColumn::Access })
            QCOMPARE(cell(model, folder, column), QString());
        QVERIFY(model.hasChildren(folder));
        QCOMPARE(model.rowCount(folder), 10);

        // The header names the columns.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(static_cast<int>(EntryColumn::Access), Qt::Horizontal).toString(),
            QStringLiteral("Access"));
        QCOMPARE(model.columnCount(), kEntryColumnCount);
        // The window's total has to agree with one worked out afresh from the unpacked files on
        // disk.
        QCOMPARE(window->totalSize(), archiveSizeKiB(window->document()->archiveInSituPath()));
        QVERIFY(window->totalSizeLabel()->text().contains(QString::number(window->totalSize())));
    }

    void selectionInTreeOrder_data() { addArchiveRows(); }

    void selectionInTreeOrder()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        std::unique_ptr<NUWindowController> window(openWindow());
        QVERIFY(window);
        ArchiveTreeModel &model = *window->treeModel();
        auto *selection = window->nuOutlineView()->selectionModel();
        // Selected bottom first, inside a closed folder too: the window lists them top down.
        for (const char *path : { "Update3.0/HELP/F2", "READ.ME", "Update3.0/HELP/F1" })
            selection->select(model.indexForPath(QString::fromLatin1(path)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList paths;
        for (const core::NUTreeObject *node : window->selectedNodes())
            paths << QString::fromStdString(node->pathName());
        QCOMPARE(paths, (QStringList { "READ.ME", "Update3.0/HELP/F1", "Update3.0/HELP/F2" }));
        // With several rows selected the single path is that of the topmost one, although F2 was
        // selected first.
        QCOMPARE(window->selectedPathName(), QStringLiteral("READ.ME"));
    }

    // Crosses every archive with every search, giving row names such as "made, word". The tab is
    // the one expected once the text is in the field: any text, even a lone space, shows the list,
    // and an empty field shows the tree.
    void searchSwitchesTabsAndFilters_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");
        const struct {
            const char *row;
            QString text;
            int tab;
        } searches[] = {
            { "word", QStringLiteral("doc"), NUWindowController::kListTab },
            { "other case", QStringLiteral("DOC"), NUWindowController::kListTab },
            { "only a space", QStringLiteral(" "), NUWindowController::kListTab },
            { "nothing found", QStringLiteral("zzzz"), NUWindowController::kListTab },
            { "empty", QString(), NUWindowController::kTreeTab },
        };
        for (const char *archive : kArchives) {
            for (const auto &search : searches)
                QTest::addRow(
                    "%s, %s", test::isCorpusArchive(archive) ? "corpus" : "made", search.row)
                    << QString::fromLatin1(archive) << search.text << search.tab;
        }
    }

    void searchSwitchesTabsAndFilters()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        QFETCH(QString, text);
        QFETCH(int, tab);
        std::unique_ptr<NUWindowController> window(openWindow());
        QVERIFY(window);
        // Typing one letter first puts every case on the list tab. Without it the empty case would
        // start on the tree tab and pass even if clearing the field did nothing.
        QTest::keyClicks(window->searchField(), QStringLiteral("x"));
        QCOMPARE(window->tabView()->currentIndex(), int(NUWindowController::kListTab));
        // Replaces the "x" as a whole, so the filter goes straight from one search to the next.
        window->searchField()->setText(text);
        QCOMPARE(window->tabView()->currentIndex(), tab);
        // The empty search has no list to look at, so its row ends here.
        if (tab == NUWindowController::kTreeTab)
            return;

        // The expected count comes from the document's own entries, not from the list. It matches
        // the last path component alone: a folder whose name holds the text does not bring in its
        // files. The text is not trimmed, so a space finds names that contain a space.
        int expected = 0;
        for (const auto &record : window->document()->readFileEntries()) {
            if (QString::fromStdString(core::lastPathComponent(record.pathName))
                    .contains(text, Qt::CaseInsensitive))
                ++expected;
        }
        QCOMPARE(window->listFilter()->rowCount(), expected);
        for (int row = 0; row < window->listFilter()->rowCount(); ++row) {
            const QString name = window->listFilter()->index(row, 0).data().toString();
            QVERIFY(name.contains(text, Qt::CaseInsensitive));
            // The folder column and the name make up the entry's path.
            const QString folder
                = window->listFilter()->index(row, FileListModel::kFolderColumn).data().toString();
            const QString path = window->listFilter()->index(row, 0).data(kPathNameRole).toString();
            // For example, folder "Update3.0/HELP" and name "F1" give "Update3.0/HELP/F1". A
            // top-level entry has an empty folder and must not get a leading slash.
            QCOMPARE(folder.isEmpty() ? name : folder + QLatin1Char('/') + name, path);
        }
        QCOMPARE(window->listFilter()
                     ->headerData(FileListModel::kFolderColumn, Qt::Horizontal)
                     .toString(),
            QStringLiteral("Folder"));
        // A lower bound, because the comparison above would also pass if both counts were 0.
        if (text == QLatin1String("doc"))
            QVERIFY(expected >= 7); // the seven WARP6.INFO/DOCS/*.Doc files at least
    }

    // The list keeps its rows sorted by the column the header shows, whichever column that
    // is, and a search keystroke keeps that order; the selected entry stays selected.
    void listSortsByEveryColumnAndKeepsTheSelection_data() { addArchiveRows(); }

    void listSortsByEveryColumnAndKeepsTheSelection()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        std::unique_ptr<NUWindowController> window(openWindow());
        QVERIFY(window);
        // A dot picks the names that contain one. This brings up the list with enough rows for the
        // order checks to mean something, which the next check makes sure of.
        window->searchField()->setText(QStringLiteral("."));
        FileListFilter *list = window->listFilter();
        QVERIFY(list->rowCount() > 10);
        QAbstractItemModelTester tester(
            list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex chosen = list->index(list->rowCount() / 2, 0);
        // The entry is remembered by its path, because sorting moves it to another row and the
        // index taken here does not serve to find it afterwards.
        const QString chosenPath = chosen.data(kPathNameRole).toString();
        window->nuTableView()->selectionModel()->select(
            chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Text columns are judged by the locale's collation without regard to case, so names that
        // differ in case alone count as equal and may stand either way round.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Checks each pair of neighbours, which is enough for the whole list. Descending order
        // swaps the pair and asks the same question: sizes 5518 then 3783 become a = 3783 and b =
        // 5518, which is in order. Equal values pass in both directions, and a list of one row or
        // none is in order.
        const auto inOrder = [&](int column, Qt::SortOrder order) {
            for (int row = 1; row < list->rowCount(); ++row) {
                QVariant a = list->index(row - 1, column).data(kSortRole);
                QVariant b = list->index(row, column).data(kSortRole);
                if (order == Qt::DescendingOrder)
                    std::swap(a, b);
                // The sort role yields strings for some columns and other values for the rest,
                // such as numbers that must not be compared as text ("842" would come after
                // "3783"). A pair QVariant cannot order is not Greater, so it is not counted as
                // wrong.
                const bool text = a.typeId() == QMetaType::QString;
                const bool after = text ? collator.compare(a.toString(), b.toString()) > 0
                                        : QVariant::compare(a, b) == QPartialOrdering::Greater;
                if (after) {
                    qWarning() << "out of order at row" << row << a << b;
                    return false;
                }
            }
            return true;
        };
        // The bound is inclusive, so that the folder column is sorted as well.
        for (int column = 0; column <= FileListModel::kFolderColumn; ++column) {
            for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
                window->nuTableView()->sortByColumn(column, order);
                QVERIFY2(inOrder(column, order), qPrintable(QString::number(column)));
                // Read again after each sort: exactly one row must be selected, and it must still
                // be the entry chosen at the start, wherever it now stands.
                const QModelIndexList selected
                    = window->nuTableView()->selectionModel()->selectedRows();
                QCOMPARE(selected.size(), 1);
                QCOMPARE(selected.front().data(kPathNameRole).toString(), chosenPath);
            }
        }
        // Size in descending order is a setting the list has to carry through the searches that
        // follow, with no further call to sort.
        window->nuTableView()->sortByColumn(
            static_cast<int>(EntryColumn::Size), Qt::DescendingOrder);
        window->searchField()->setText(QStringLiteral(".d"));
        QVERIFY(list->rowCount() > 0);
        QVERIFY(inOrder(static_cast<int>(EntryColumn::Size), Qt::DescendingOrder));
        // Going from ".d" back to "." lets rows in again. They must arrive at their sorted places,
        // not at the end.
        window->searchField()->setText(QStringLiteral("."));
        QVERIFY(inOrder(static_cast<int>(EntryColumn::Size), Qt::DescendingOrder));
    }

    void closingADirtyWindowSavesWithoutAsking_data() { addArchiveRows(); }

    void closingADirtyWindowSavesWithoutAsking()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        // A raw pointer, because the window deletes itself once it has closed; a unique_ptr would
        // delete it a second time.
        NUWindowController *window = openWindow();
        QVERIFY(window);
        const std::size_t before = window->document()->readFileEntries().size();
        // The path of the entry's unpacked file. Removing that file is how the test takes the
        // entry out of the archive.
        const fs::path victim = window->mirrorPath(QStringLiteral("Update3.0/HELP/F1"));
        QVERIFY(fs::exists(victim));
        fs::remove(victim);
        // The file was removed behind the window's back, so the window has to be told that there
        // is something to save.
        window->setDirty();
        QVERIFY(window->isWindowModified());
        // Turns null when the window is destroyed, which makes it possible to wait for that
        // without touching a dead pointer.
        QPointer<NUWindowController> guard(window);
        window->show();
        window->close();
        // The window is still there when close() returns and goes after the save has finished, so
        // the event loop has to run meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);

        // Opened anew from disk, so the count shows what was written and not what the closed
        // window had in memory.
        auto reopened = test::openArchive(archive_);
        QVERIFY(reopened);
        QCOMPARE(reopened->readFileEntries().size(), before - 1);
    }

    void closingACleanWindowLeavesTheArchiveAlone_data() { addArchiveRows(); }

    void closingACleanWindowLeavesTheArchiveAlone()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        // Taken before the window opens, so that opening the archive is covered by the comparison
        // as well as closing it.
        const auto stamp = fs::last_write_time(archive_);
        const auto size = fs::file_size(archive_);
        NUWindowController *window = openWindow();
        QVERIFY(window);
        QPointer<NUWindowController> guard(window);
        window->show();
        window->close();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(fs::last_write_time(archive_), stamp);
        QCOMPARE(fs::file_size(archive_), size);
    }

    void aFailedSaveKeepsTheWindowAndItsChanges()
    {
        // The archive cannot be written (its folder does not exist): the window must not go.
        auto document = std::make_unique<document::PackrillDocument>();
        // The document is not opened from an archive: its one file is written straight into the
        // mirror folder, and rebuildTree() afterwards makes the tree take it in.
        test::writeMirrorFile(
            fs::path(document->archiveInSituPath()) / "KEEP", { test::bytes({ 0xC1 }), 0x04, 0 });
        document->rebuildTree();
        document->setOriginalURL(temp_->path() / "missing-folder" / "New.nxa");
        auto *window = new NUWindowController(std::move(document));
        QList<Error> errors;
        // Collects errors in place of the failing sink of openWindow(), since here exactly one is
        // expected.
        window->setErrorSink([&](const Error &error) { errors << error; });
        QPointer<NUWindowController> guard(window);
        window->show();
        window->setDirty();
        // The spy has to be listening before close() starts the save, or it could miss the signal.
        QSignalSpy saved(window, &NUWindowController::documentSaved);
        window->close();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
        // The signal's first argument tells whether the save succeeded.
        QCOMPARE(saved.first().first().toBool(), false);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.first().message().empty());
        // Gives the event loop time to carry out a deletion that was put off, so that a window
        // about to go would be gone by the next check.
        QTest::qWait(50);
        QVERIFY(!guard.isNull());
        QVERIFY(window->isVisible());
        QVERIFY(window->document()->isDirty());
        QVERIFY(window->isWindowModified());
        QVERIFY(fs::exists(fs::path(window->document()->archiveInSituPath()) / "KEEP"));
        // The window refused to close and so did not delete itself; the test has to.
        delete window;
    }

    // The alert of a save that closing started offers to close anyway; its default (and
    // Escape) keeps the window, so that a window whose archive can never be written again
    // does not stay for good.
    void aFailedSaveOnClosingCanCloseWithoutSaving_data()
    {
        QTest::addColumn<QString>("answer"); // the button pressed, by object name or key
        QTest::addColumn<bool>("closes");
        QTest::newRow("Close Without Saving") << QStringLiteral("closeWithoutSaving") << true;
        QTest::newRow("OK") << QStringLiteral("default") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
    }

    // No error sink is set, so the failed save brings up its alert. The alert is modal and would
    // wait for a user, so a timer set up before closing looks for it and presses the button named
    // by the row.
    void aFailedSaveOnClosingCanCloseWithoutSaving()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        auto document = std::make_unique<document::PackrillDocument>();
        test::writeMirrorFile(
            fs::path(document->archiveInSituPath()) / "KEEP", { test::bytes({ 0xC1 }), 0x04, 0 });
        document->rebuildTree();
        const fs::path target = temp_->path() / "missing-folder" / "New.nxa";
        document->setOriginalURL(target);
        auto *window = new NUWindowController(std::move(document));
        QPointer<NUWindowController> guard(window);
        window->show();
        window->setDirty();

        QString seenText;
        QStringList seenButtons;
        bool answered = false;
        QTimer poll;
        // Captures by reference, so that the second round below can change the answer and clear
        // the flag while the same timer goes on running.
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The timer fires every 20 ms and may find the box again while it is closing; the flag
            // keeps it to one answer per round.
            if (!box || answered)
                return;
            answered = true;
            // Text and buttons are copied now, because the box may no longer exist when the test
            // checks them.
            seenText = box->text();
            for (QAbstractButton *button : box->buttons())
                seenButtons << button->text();
            if (answer == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == QLatin1String("default"))
                box->defaultButton()->click();
            else
                box->findChild<QAbstractButton *>(answer)->click();
        });
        poll.start(20);
        QSignalSpy saved(window, &NUWindowController::documentSaved);
        window->close();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
        // Shows that the save ended by way of the alert. Otherwise the text and button checks
        // would have nothing to look at.
        QVERIFY(answered);
        QVERIFY(!seenText.isEmpty());
        QCOMPARE(seenButtons.size(), 2);
        QVERIFY(seenButtons.contains(QStringLiteral("OK")));
        QVERIFY(seenButtons.contains(QStringLiteral("Close Without Saving")));
        if (closes) {
            QTRY_VERIFY(guard.isNull());
        } else {
            // Lets a deletion that was put off take place before the window is checked to be still
            // there.
            QTest::qWait(50);
            QVERIFY(!guard.isNull());
            QVERIFY(window->isVisible());
            QVERIFY(window->document()->isDirty());
            // Closing again tries the save again.
            answer = QStringLiteral("closeWithoutSaving");
            // Arms the timer for the second alert. Without this it would ignore the box, and the
            // close would hang on it until the wait below runs out.
            answered = false;
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
        }
        QVERIFY(!fs::exists(target)); // nothing was written anywhere
    }

    // The save's progress dialog has a Cancel button. Here the save waits for the lock
    // another saver holds, so the dialog is surely up; Cancel ends it without an alert, the
    // archive as it was, no work file beside it, the window open with its change.
    void saveProgressCancelLeavesTheArchive()
    {
        // Made here by the test itself and not taken from a data row, so the folder holds just
        // this archive and whatever the save may leave beside it.
        const fs::path archive = temp_->path() / "made.shk";
        test::writeArchive(archive.string(),
            { { "text", test::fileItem("NOTE", ':', 0x04, 0), test::textBytes(900, 1), {},
                "NOTE" } },
            3);
        // The full contents are kept, since a cancelled save must leave every byte as it was.
        const auto before = test::readFile(archive);
        auto document = test::openArchive(archive);
        QVERIFY(document);
        auto window = std::make_unique<NUWindowController>(std::move(document));
        // A cancel that was reported as an error would come through here and fail the test.
        window->setErrorSink([](const Error &error) { QFAIL(error.message().c_str()); });
        writeBytes(window->mirrorPath(QStringLiteral("ADDED")), 10);
        window->setDirty();

        // A flock lock belongs to the open file, not to the process, so this second descriptor
        // blocks the window's own save even though both run in one process.
        const int other = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX), 0);
        QSignalSpy saved(window.get(), &NUWindowController::documentSaved);
        window->findChild<QAction *>(QStringLiteral("saveItem"))->trigger();
        QProgressDialog *dialog = nullptr;
        // The dialog may not exist yet when the wait begins, so each try looks it up again and
        // stores it. Once found it must also be visible, because a hidden dialog could not be
        // cancelled by a user.
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = window->findChild<QProgressDialog *>()) && dialog->isVisible(), 4000);
        QPushButton *cancel = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == QStringLiteral("Cancel"))
                cancel = button;
        }
        QVERIFY2(cancel, "the save's progress has a Cancel button");
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The lock is still held here, so it is the cancel and not a freed lock that ends the
        // save. The lock is let go afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 4000);
        ::close(other);
        QCOMPARE(saved.first().first().toBool(), false);
        QVERIFY(test::readFile(archive) == before);
        // A save's work file lies in the archive's folder and has ".saving-" in its name, so one
        // left behind would turn up in this listing.
        for (const auto &entry : fs::directory_iterator(temp_->path()))
            QVERIFY2(entry.path().filename().string().find(".saving-") == std::string::npos,
                entry.path().c_str());
        QVERIFY(window->document()->isDirty());
    }

    void fileSaveSavesAtAnyTime_data() { addArchiveRows(); }

    // Saves through the menu action with the window staying open, unlike the closing tests.
    // Afterwards both the window and the document must be free of the modified mark, and opening
    // the archive again shows the change.
    void fileSaveSavesAtAnyTime()
    {
        QUILLANE_QOPEN_ARCHIVE_ROW();
        std::unique_ptr<NUWindowController> window(openWindow());
        QVERIFY(window);
        fs::remove(window->mirrorPath(QStringLiteral("READ.ME")));
        window->setDirty();
        auto *save = window->findChild<QAction *>(QStringLiteral("saveItem"));
        QVERIFY(save);
        QSignalSpy saved(window.get(), &NUWindowController::documentSaved);
        save->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
        QCOMPARE(saved.first().first().toBool(), true);
        QVERIFY(!window->isWindowModified());
        QVERIFY(!window->document()->isDirty());
        auto reopened = test::openArchive(archive_);
        QVERIFY(reopened);
        // Opening unpacks the archive into a new mirror folder, so the file is missing there only
        // if the saved archive no longer has it.
        QVERIFY(!fs::exists(fs::path(reopened->archiveInSituPath()) / "READ.ME"));
    }

    // The total is the sum of all bytes divided by 1024 and rounded down once at the end: 1023
    // gives 0; 1000 + 100 for the fork is 1100 and gives 1; 2048 + 1023 + 1 is 3072 and gives 3.
    // Rounding each file by itself would make the last one 2.
    void totalSizeInKiB_data()
    {
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<int>("resourceFork");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<qulonglong>("kib");
        QTest::newRow("empty mirror") << QList<int> {} << 0 << false << 0ull;
        QTest::newRow("1023 bytes") << QList<int> { 1023 } << 0 << false << 0ull;
        QTest::newRow("1024 bytes") << QList<int> { 1024 } << 0 << false << 1ull;
        QTest::newRow("resource fork counts") << QList<int> { 1000 } << 100 << false << 1ull;
        QTest::newRow("folders add nothing") << QList<int> { 512, 512 } << 0 << true << 1ull;
        QTest::newRow("several files") << QList<int> { 2048, 1023, 1 } << 0 << false << 3ull;
        // A negative size stands for a hidden file of that many bytes.
        QTest::newRow("hidden files are not stored")
            << QList<int> { 1024, -4096 } << 0 << false << 1ull;
    }

    // Builds a mirror folder from the row and totals it in two ways, by walking the disk and by
    // adding up the tree's nodes. Both must give the same number.
    void totalSizeInKiB()
    {
        QFETCH(QList<int>, files);
        QFETCH(int, resourceFork);
        QFETCH(bool, withFolder);
        QFETCH(qulonglong, kib);
        test::TempDir mirror;
        int n = 0;
        for (int size : files) {
            // The sign chooses the name and abs() the size: -4096 as the second file becomes ".F1"
            // with 4096 bytes. The running number keeps files of equal size apart.
            const std::string name = (size < 0 ? ".F" : "F") + std::to_string(n++);
            // Joining an empty part adds no folder, so without withFolder the file lies directly
            // in the mirror.
            const fs::path path = mirror.path() / (withFolder ? "DIR" : "") / name;
            writeBytes(path, static_cast<std::size_t>(std::abs(size)));
            if (resourceFork > 0) {
                // Every file of the row gets a fork of this size, kept as an extended attribute,
                // so the file's plain size does not include it.
                const std::vector<std::uint8_t> fork(static_cast<std::size_t>(resourceFork), 0x55);
                QVERIFY(
                    platform::setExtendedAttribute(path, platform::kResourceForkAttribute, fork));
            }
        }
        // A folder without files, next to the "DIR" that writeBytes() made for the files.
        if (withFolder)
            fs::create_directories(mirror.path() / "EMPTY");
        QCOMPARE(qulonglong(archiveSizeKiB(mirror.path())), kib);
        // The tree of that mirror gives the same total from its nodes' sizes.
        std::vector<fs::path> paths;
        for (const auto &entry : fs::recursive_directory_iterator(mirror.path()))
            paths.push_back(entry.path());
        // Directory iteration has no fixed order. Sorted paths put a folder before what it
        // contains, as "DIR" comes before "DIR/F0".
        std::sort(paths.begin(), paths.end());
        const auto roots = core::NUTree::build(paths, mirror.path());
        // A mirror with no files may give no tree at all, which counts as 0.
        QCOMPARE(qulonglong(roots ? archiveSizeKiB(*roots) : 0), kib);
    }

    // Both nodes start with paths that no longer fit their place, as after a drag.
    // fixLinksAndPaths() has to rebuild paths and parent links from the tree's shape and the file
    // names, ignoring the old paths.
    void pathFixUpFollowsTheTreeShape()
    {
        // A file moved below top-level folder A, and a folder moved to the top level.
        auto document = std::make_unique<document::PackrillDocument>();
        auto folderA = core::NUTreeObject::rootObject();
        folderA->setFileName("A");
        folderA->setPathName("A/");
        folderA->setIsLeaf(false);
        auto file = std::make_unique<core::NUTreeObject>();
        // The old path still names the folder the file came from; only its place under A says
        // where it is now.
        file->setFileName("NOTES");
        file->setPathName("ELSEWHERE/NOTES");
        file->setIsLeaf(true);
        file->setChildrenList(false);
        folderA->addChildObject(std::move(file));
        auto folderB = core::NUTreeObject::rootObject();
        folderB->setFileName("B");
        folderB->setPathName("X/Y/B/");
        folderB->setIsLeaf(false);
        core::TreeRoots roots;
        roots.push_back(std::move(folderA));
        roots.push_back(std::move(folderB));
        document->setArrayOfRootObjects(std::move(roots));

        NUWindowController window(std::move(document));
        window.fixLinksAndPaths();
        const auto &fixed = window.document()->arrayOfRootObjects();
        QCOMPARE(QString::fromStdString(fixed[0]->pathName()), QStringLiteral("A/"));
        QCOMPARE(
            QString::fromStdString(fixed[0]->childAt(0)->pathName()), QStringLiteral("A/NOTES"));
        // The parent link must lead to the very node that holds the child, and for a top-level
        // node, checked last, it must be null.
        QVERIFY(fixed[0]->childAt(0)->parentObject() == fixed[0].get());
        // The leading "X/Y/" goes, since B now has no parent, and the slash at the end stays
        // because it is a folder.
        QCOMPARE(QString::fromStdString(fixed[1]->pathName()), QStringLiteral("B/"));
        QVERIFY(fixed[1]->parentObject() == nullptr);
    }

    void bigTreeModel()
    {
        // 10,000 files in 100 folders: the model answers consistently, and walking every row
        // is measured (not asserted) by the benchmark below.
        core::TreeRoots roots;
        for (int f = 0; f < 100; ++f) {
            auto folder = core::NUTreeObject::rootObject();
            const std::string name = "DIR" + std::to_string(f);
            folder->setFileName(name);
            folder->setPathName(name + "/");
            folder->setIsLeaf(false);
            for (int i = 0; i < 100; ++i) {
                auto file = std::make_unique<core::NUTreeObject>();
                // Named from FILE99 down to FILE0, so the files are added in the wrong order and
                // the model has to sort them for the checks below to hold.
                file->setFileName("FILE" + std::to_string(99 - i));
                file->setPathName(name + "/FILE" + std::to_string(99 - i));
                file->setIsLeaf(true);
                file->setChildrenList(false);
                file->setFileTypeText("BIN");
                folder->addChildObject(std::move(file));
            }
            roots.push_back(std::move(folder));
        }
        ArchiveTreeModel model;
        // The model is given a pointer to the roots. They are declared before it, so they are
        // destroyed after it.
        model.setRoots(&roots);
        QCOMPARE(model.rowCount(), 100);
        const QModelIndex first = model.index(0, 0);
        QCOMPARE(model.rowCount(first), 100);
        // Plain name order: FILE0, FILE1, FILE10, ...
        QCOMPARE(model.index(0, 0, first).data().toString(), QStringLiteral("FILE0"));
        QCOMPARE(model.index(1, 0, first).data().toString(), QStringLiteral("FILE1"));
        QCOMPARE(model.index(2, 0, first).data().toString(), QStringLiteral("FILE10"));
        // The index asked about is in column 3, yet its parent must equal the folder's index in
        // column 0, since parents in an item model are addressed by their first column.
        QCOMPARE(model.parent(model.index(5, 3, first)), first);
        QCOMPARE(model.indexForPath(QStringLiteral("DIR42/FILE7")).data().toString(),
            QStringLiteral("FILE7"));

        // The body may run many times, so the counter is local to it. Each pass counts every file
        // twice, once for a filled type column and once for a valid parent: 100 folders of 100
        // files give 20000. The reload at the end of each pass makes the next one start from a
        // freshly loaded model.
        QBENCHMARK
        {
            int seen = 0;
            for (int f = 0; f < model.rowCount(); ++f) {
                const QModelIndex folder = model.index(f, 0);
                for (int i = 0; i < model.rowCount(folder); ++i) {
                    seen += model.index(i, 1, folder).data().toString().size() > 0;
                    seen += model.parent(model.index(i, 0, folder)).isValid();
                }
            }
            QCOMPARE(seen, 20000);
            model.reload();
        }
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same source.
QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
