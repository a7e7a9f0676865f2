// SPDX-License-Identifier: Apache-2.0
// The window's columns: Packed, Ratio, Format and Comment from an archive our writer made,
// checked against nulib2's listing; dates with the time; the header's show/hide menu and the
// columns remembered for the next window; the Folders tab sorting on a header click; clearing
// the search keeping the tree as it was; a disk image's "Disk 140k".
#include "app/support/AppFixtures.h"
#include "support/DiskImageBuilder.h"
#include "support/TestSupport.h"

#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"
#include "app/window/FileListFilter.h"
#include "app/window/FileListModel.h"
#include "app/window/FileListView.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"
#include "document/MirrorAttributes.h"
#include "document/PackrillDocument.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

#include <sstream>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

namespace {

// Cycles through a 45-character line until size bytes are reached, so the text may stop in
// mid-line: 6000 bytes are 133 whole lines and 15 characters more. Size 0 gives an empty vector.
std::vector<std::uint8_t> repeatedText(std::size_t size)
{
    const std::string line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.\r";
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size)
        bytes.push_back(static_cast<std::uint8_t>(line[bytes.size() % line.size()]));
    return bytes;
}

// A linear congruential generator with a fixed seed, so each run gets the same bytes and the
// packed sizes repeat. The unsigned 32-bit state wraps by design. noise(10) equals the first ten
// bytes of noise(3000).
std::vector<std::uint8_t> noise(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 12345;
    for (auto &byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Taken from bits 16 to 23, since the lowest bits of such a generator repeat after very
        // few steps and would compress.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// Reads another column of the row that the given index stands in, under the same parent, so nested
// rows work too. The index must belong to the model passed: a filter's index goes with the filter.
// A cell without a value comes back as an empty string, which is what the comparisons with
// QString() expect.
QString cell(const QAbstractItemModel &model, const QModelIndex &row, EntryColumn column,
    int role = Qt::DisplayRole)
{
    return model.index(row.row(), static_cast<int>(column), row.parent()).data(role).toString();
}

} // namespace

// Each test starts from cleared settings and a freshly written archive, both made by init(), and
// opens its own window on it; the disk image test alone builds its window from a separate mirror
// folder. Header clicks and menu requests are raised as signals on the header, so no mouse or
// visible popup is needed.
class ColumnsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> temp_;
    fs::path archive_;

    // An archive written by our writer with LZW/2: TEXT (compresses well, with a two-line
    // comment), NOISE (does not), EMPTY, and DIR/INNER.
    void makeArchive()
    {
        const fs::path mirror = temp_->path() / "source";
        test::MirrorFile text { repeatedText(6000), 0x04, 0 };
        test::writeMirrorFile(mirror / "TEXT", text);
        // The comment is 22 characters in a room of 200. Its line break matters: the column must
        // flatten it while the tooltip keeps it.
        QVERIFY(
            document::writeCommentAttribute(mirror / "TEXT", { "First line\nSecond line", 200 }));
        // The one file with type 0x06; the others are 0x04. The sort by Type relies on that
        // difference.
        test::writeMirrorFile(mirror / "NOISE", { noise(3000), 0x06, 0x2000 });
        test::writeMirrorFile(mirror / "EMPTY", { {}, 0x04, 0 });
        test::writeMirrorFile(mirror / "DIR" / "INNER", { repeatedText(100), 0x04, 0 });
        document::PackrillDocument source(mirror);
        // The files have to be in the mirror before this call, as the tree is built from what is
        // there and then saved.
        source.rebuildTree();
        archive_ = temp_->path() / "COLUMNS.SHK";
        source.setOriginalURL(archive_);
        Error error;
        QVERIFY2(source.saveDocument(3, &error), error.message().c_str());
    }

    // Gives null when the archive does not open, so each caller checks the result before using it.
    // The window takes over the document.
    std::unique_ptr<NUWindowController> openWindow()
    {
        auto document = test::openArchive(archive_);
        if (!document)
            return nullptr;
        auto window = std::make_unique<NUWindowController>(std::move(document));
        // Any error the window reports marks the running test as failed. QFAIL returns from the
        // lambda only, so the test itself goes on after it.
        window->setErrorSink([](const Error &error) { QFAIL(error.message().c_str()); });
        window->resize(1100, 500);
        window->show();
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // Settings outlive a window and even a test run. Without clearing them, a column hidden or
        // moved by one test would still be so in the next.
        QSettings(QStringLiteral("Quillane"), QStringLiteral("Quillane")).clear();
        temp_ = std::make_unique<test::TempDir>();
        makeArchive();
    }

    // The runner is static and the tests' lambdas capture local variables by reference. QtTest
    // calls this after a failed test too, so no later test can call a lambda whose variables are
    // gone.
    void cleanup() { NUWindowController::setColumnMenuRunner({}); }

    void packedRatioFormatAndCommentOfEachRecord()
    {
        auto window = openWindow();
        QVERIFY(window);
        ArchiveTreeModel &model = *window->treeModel();
        // Watches the model for the rest of the method and reports broken row or parent relations
        // as test failures. Declared after the window, it is destroyed before the model it
        // observes.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (EntryColumn column :
            { EntryColumn::Packed, EntryColumn::Ratio, EntryColumn::Format, EntryColumn::Comment })
            QCOMPARE(model.headerData(static_cast<int>(column), Qt::Horizontal).toString(),
                entryColumnTitle(column));
        QCOMPARE(entryColumnTitle(EntryColumn::Packed), QStringLiteral("Packed"));

        // Files are looked up by their plain path, folders with a trailing slash, as "DIR/" below.
        const QModelIndex text = model.indexForPath(QStringLiteral("TEXT"));
        const QModelIndex noisy = model.indexForPath(QStringLiteral("NOISE"));
        const QModelIndex empty = model.indexForPath(QStringLiteral("EMPTY"));
        QVERIFY(text.isValid() && noisy.isValid() && empty.isValid());
        const auto &forks = window->document()->storedForks();
        QVERIFY(forks.count("TEXT") && forks.count("NOISE") && forks.count("DIR/INNER"));
        const document::StoredForks textForks = forks.at("TEXT");
        QCOMPARE(textForks.dataSize, 6000u);
        // Only bounds, not an exact size: repeated text must shrink to less than half of its 6000
        // bytes.
        QVERIFY(textForks.dataPacked > 0 && textForks.dataPacked < 3000);
        QCOMPARE(cell(model, text, EntryColumn::Packed), QString::number(textForks.dataPacked));
        // The division drops the fraction: 1234 packed bytes would give 123400 / 6000 = 20, shown
        // as "20%".
        QCOMPARE(cell(model, text, EntryColumn::Ratio),
            QStringLiteral("%1%").arg(textForks.dataPacked * 100 / 6000));
        QCOMPARE(cell(model, text, EntryColumn::Format), QStringLiteral("LZW/2"));
        QCOMPARE(cell(model, text, EntryColumn::Comment), QStringLiteral("First line Second line"));
        QCOMPARE(cell(model, text, EntryColumn::Comment, Qt::ToolTipRole),
            QStringLiteral("First line\nSecond line"));
        // An empty file has no length to divide by; its ratio is defined as 100%.
        QCOMPARE(cell(model, empty, EntryColumn::Ratio), QStringLiteral("100%"));
        QCOMPARE(cell(model, noisy, EntryColumn::Comment), QString());
        // Numbers sort as numbers.
        QVERIFY(model.index(text.row(), static_cast<int>(EntryColumn::Packed))
                    .data(kSortRole)
                    .toLongLong()
            == textForks.dataPacked);
        // A folder has none of these.
        const QModelIndex folder = model.indexForPath(QStringLiteral("DIR/"));
        for (EntryColumn column : { EntryColumn::Packed, EntryColumn::Ratio, EntryColumn::Format })
            QCOMPARE(cell(model, folder, column), QString());

        // The list shows the same.
        window->searchField()->setText(QStringLiteral("TEXT"));
        // Read straight after setText, without returning to the event loop, so the filter has to
        // apply at once. Of the four files only TEXT matches.
        QCOMPARE(window->listFilter()->rowCount(), 1);
        const QModelIndex row = window->listFilter()->index(0, 0);
        QCOMPARE(cell(*window->listFilter(), row, EntryColumn::Packed),
            QString::number(textForks.dataPacked));
        QCOMPARE(cell(*window->listFilter(), row, EntryColumn::Format), QStringLiteral("LZW/2"));
        QCOMPARE(cell(*window->listFilter(), row, EntryColumn::Comment),
            QStringLiteral("First line Second line"));

        // Each record's ratio is the one nulib2 lists, and so is its format.
        if (!test::onPath("nulib2"))
            QSKIP("nulib2 is not installed");
        // QSKIP leaves the whole method, so a check that does not need nulib2 belongs above this
        // point.
        const auto listed = test::run({ "nulib2", "-v", archive_.string() });
        QCOMPARE(listed.exitCode, 0);
        std::istringstream lines(listed.out);
        std::string line;
        int compared = 0;
        while (std::getline(lines, line)) {
            // Reading with >> splits at runs of blanks and gives no empty words, so the padding
            // between columns does not matter.
            std::istringstream words(line);
            std::vector<std::string> tokens;
            for (std::string word; words >> word;)
                tokens.push_back(word);
            if (tokens.empty() || (tokens[0] != "TEXT" && tokens[0] != "NOISE"))
                continue;
            // "NAME TYPE AUX ARCHIVED-DATE FMAT RATIO LENGTH": the last three are fixed.
            QVERIFY2(tokens.size() >= 6, line.c_str());
            // Counted from the end because the date may take more than one word. With seven words
            // the format is at index 4 and the ratio at 5; a date of two words moves them to 5 and
            // 6, and the same expressions still find them.
            const std::string &format = tokens[tokens.size() - 3];
            const std::string &ratio = tokens[tokens.size() - 2];
            const QModelIndex index = model.indexForPath(QString::fromStdString(tokens[0]));
            QCOMPARE(cell(model, index, EntryColumn::Ratio).toStdString(), ratio);
            // nulib2's short names of the two formats this archive holds.
            const QString expected = format == "lz2" ? QStringLiteral("LZW/2")
                : format == "unc"                    ? QStringLiteral("Stored")
                                                     : QString::fromStdString(format);
            QCOMPARE(cell(model, index, EntryColumn::Format), expected);
            ++compared;
        }
        // Without the count, a listing in which neither name was recognised would pass with
        // nothing compared.
        QCOMPARE(compared, 2);

        // A file replaced in the mirror since has no stored forks of its size: nothing shown.
        test::writeMirrorFile(
            fs::path(window->document()->archiveInSituPath()) / "NOISE", { noise(10), 0x06, 0 });
        // The rebuild replaces the tree under the model, so it has to stand between these two
        // calls. Indexes and nodes taken earlier are not used afterwards; NOISE is looked up
        // again. It now has 10 bytes where the stored record has 3000.
        window->treeModel()->beginTreeChange();
        window->document()->rebuildTree();
        window->treeModel()->endTreeChange();
        const QModelIndex changed = window->treeModel()->indexForPath(QStringLiteral("NOISE"));
        QCOMPARE(cell(*window->treeModel(), changed, EntryColumn::Packed), QString());
    }

    void datesShowTheTime()
    {
        auto window = openWindow();
        QVERIFY(window);
        const QModelIndex text = window->treeModel()->indexForPath(QStringLiteral("TEXT"));
        const core::NUTreeObject *node = window->treeModel()->nodeForIndex(text);
        QVERIFY(node->modificationTime());
        // Formatted with the same default locale as the cell, so the test does not depend on one
        // country's date order.
        const QString expected = QLocale().toString(
            QDateTime::fromSecsSinceEpoch(*node->modificationTime()), QLocale::ShortFormat);
        QCOMPARE(cell(*window->treeModel(), text, EntryColumn::Modified), expected);
        QVERIFY(expected.contains(QLatin1Char(':')));
        // Without a timestamp, the text given as second argument is shown as it is.
        QCOMPARE(displayedDate(std::nullopt, "2020-01-02"), QStringLiteral("2020-01-02"));
    }

    // The header's menu hides and shows columns; the next window has the same columns, order
    // and widths.
    void columnsAreShownHiddenAndRemembered()
    {
        // These are logical section numbers. They keep naming the same column after it is moved;
        // only the visual index changes.
        const int comment = static_cast<int>(EntryColumn::Comment);
        const int packed = static_cast<int>(EntryColumn::Packed);
        {
            // The inner block destroys the first window before the second one opens, so the second
            // can only know the columns from what was stored.
            auto window = openWindow();
            QVERIFY(window);
            QHeaderView *header = window->nuOutlineView()->header();
            QStringList offered;
            // The runner gets the menu in place of showing it. It runs during invokeMethod, so the
            // list is filled and the column hidden by the time of the checks below.
            NUWindowController::setColumnMenuRunner([&](QMenu &menu) {
                for (QAction *item : menu.actions()) {
                    offered << item->text();
                    if (item->text() == QStringLiteral("Comment"))
                        item->setChecked(false);
                }
            });
            QMetaObject::invokeMethod(
                header, "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
            QVERIFY(!offered.contains(QStringLiteral("Name"))); // the name always shows
            QVERIFY(offered.contains(QStringLiteral("Comment")));
            QVERIFY(header->isSectionHidden(comment));
            header->resizeSection(packed, 123);
            // moveSection takes visual positions for both arguments, hence the conversion.
            // Position 1 is the second place from the left.
            header->moveSection(header->visualIndex(packed), 1);

            // The list's header has its own menu, with its Folder column.
            QHeaderView *list = window->nuTableView()->horizontalHeader();
            // Emptied so that the check for "Folder" sees this menu's items alone. Both runners
            // refer to this list, which ends with the block; another runner is set below before a
            // menu is requested again.
            offered.clear();
            NUWindowController::setColumnMenuRunner([&](QMenu &menu) {
                for (QAction *item : menu.actions())
                    offered << item->text();
            });
            QMetaObject::invokeMethod(
                list, "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
            QVERIFY(offered.contains(QStringLiteral("Folder")));
        }
        auto again = openWindow();
        QVERIFY(again);
        QHeaderView *header = again->nuOutlineView()->header();
        QVERIFY(header->isSectionHidden(comment));
        QCOMPARE(header->sectionSize(packed), 123);
        QCOMPARE(header->visualIndex(packed), 1);
        // And back.
        NUWindowController::setColumnMenuRunner([&](QMenu &menu) {
            for (QAction *item : menu.actions()) {
                if (item->text() == QStringLiteral("Comment"))
                    item->setChecked(true);
            }
        });
        QMetaObject::invokeMethod(
            header, "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
        QVERIFY(!header->isSectionHidden(comment));
        // A hidden section reports size 0. If that had been kept as its width, the column would
        // come back unhidden but too narrow to see.
        QVERIFY(header->sectionSize(comment) >= 20);
    }

    void foldersTabSortsOnAHeaderClickFoldersFirst()
    {
        auto window = openWindow();
        QVERIFY(window);
        ArchiveTreeModel &model = *window->treeModel();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reads the top-level rows afresh at each call, in the order the model has at that moment.
        const auto names = [&] {
            QStringList list;
            for (int row = 0; row < model.rowCount(); ++row)
                list << model.index(row, 0).data().toString();
            return list;
        };
        // Before any click: plain order by name.
        QCOMPARE(names(), QStringList({ "DIR", "EMPTY", "NOISE", "TEXT" }));
        window->nuOutlineView()->selectionModel()->select(
            model.indexForPath(QStringLiteral("NOISE")),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QHeaderView *header = window->nuOutlineView()->header();
        const int size = static_cast<int>(EntryColumn::Size);
        // The first click on a column sorts ascending. By size the files happen to stand in the
        // same order as by name, so it is the second click that shows the sort at work.
        QMetaObject::invokeMethod(header, "sectionClicked", Q_ARG(int, size));
        QCOMPARE(names(), QStringList({ "DIR", "EMPTY", "NOISE", "TEXT" })); // 0, 3000, 6000
        QMetaObject::invokeMethod(header, "sectionClicked", Q_ARG(int, size));
        QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(names(), QStringList({ "DIR", "TEXT", "NOISE", "EMPTY" })); // folders stay first
        QCOMPARE(header->sortIndicatorSection(), size);
        // The selection follows its row.
        const QList<core::NUTreeObject *> selected = window->selectedNodes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(QString::fromStdString(selected.first()->pathName()), QStringLiteral("NOISE"));
        // A different column starts ascending again, although the last sort was descending. EMPTY
        // and TEXT share a type, so their names decide between them.
        QMetaObject::invokeMethod(
            header, "sectionClicked", Q_ARG(int, static_cast<int>(EntryColumn::Type)));
        QCOMPARE(
            names(), QStringList({ "DIR", "NOISE", "EMPTY", "TEXT" })); // BIN, then TXT by name
    }

    void clearingTheSearchKeepsTheTreeAsItWas()
    {
        auto window = openWindow();
        QVERIFY(window);
        ArchiveTreeView *view = window->nuOutlineView();
        ArchiveTreeModel &model = *window->treeModel();
        const QModelIndex folder = model.indexForPath(QStringLiteral("DIR/"));
        view->expand(folder);
        view->selectionModel()->select(model.indexForPath(QStringLiteral("TEXT")),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Typing a search switches to the list tab. Nothing is selected in the list here, so
        // clearing the field must leave the tree's own selection on TEXT.
        window->searchField()->setText(QStringLiteral("NO"));
        QCOMPARE(window->tabView()->currentIndex(), NUWindowController::kListTab);
        window->searchField()->clear();
        QCOMPARE(window->tabView()->currentIndex(), NUWindowController::kTreeTab);
        QVERIFY(view->isExpanded(model.indexForPath(QStringLiteral("DIR/"))));
        QCOMPARE(window->selectedNodes().size(), 1);
        QCOMPARE(QString::fromStdString(window->selectedNodes().first()->pathName()),
            QStringLiteral("TEXT"));

        // What was picked in the list becomes the tree's selection, its folder opened.
        view->collapse(model.indexForPath(QStringLiteral("DIR/")));
        window->searchField()->setText(QStringLiteral("INNER"));
        // The filter leaves a single row, so selecting all picks just DIR/INNER.
        window->nuTableView()->selectAll();
        window->searchField()->clear();
        QCOMPARE(window->selectedNodes().size(), 1);
        QCOMPARE(QString::fromStdString(window->selectedNodes().first()->pathName()),
            QStringLiteral("DIR/INNER"));
        QVERIFY(view->isExpanded(model.indexForPath(QStringLiteral("DIR/"))));
    }

    void aDiskImageShowsItsSizeAsNulib2Does()
    {
        // A 140K ProDOS volume as a disk image record's mirror file.
        test::ProdosImageBuilder builder("VOL", 280);
        const std::string hello = "HELLO\r";
        builder.addFile(0, { "NOTE", 0x04, 0, 0xC3, { hello.begin(), hello.end() } });
        test::MirrorFile file;
        file.data = builder.build();
        // Type 0xE0 with auxiliary type 0x0005 is what makes the file count as a disk image;
        // isDiskImage() is checked below.
        file.fileType = 0xE0;
        file.auxType = 0x0005;
        const fs::path mirror = temp_->path() / "disk-mirror";
        test::writeMirrorFile(mirror / "DISK.PO", file);
        auto document = std::make_unique<document::PackrillDocument>(mirror);
        document->rebuildTree();
        NUWindowController window(std::move(document));
        ArchiveTreeModel &model = *window.treeModel();
        const QModelIndex image = model.indexForPath(QStringLiteral("DISK.PO"));
        QVERIFY(image.isValid());
        QVERIFY(model.nodeForIndex(image)->isDiskImage());
        QCOMPARE(
            cell(model, image, EntryColumn::Type, Qt::ToolTipRole), QStringLiteral("Disk 140k"));
        // The volume has 280 blocks of 512 bytes, which is 143360 bytes, and 143360 / 1024 gives
        // the 140 of the tooltip.
        QCOMPARE(cell(model, image, EntryColumn::Size), QStringLiteral("143360"));
        // Inside it, files are not images: no such tooltip.
        const QModelIndex note = model.indexForPath(QStringLiteral("DISK.PO/VOL/NOTE"));
        QVERIFY(note.isValid());
        QCOMPARE(cell(model, note, EntryColumn::Type, Qt::ToolTipRole), QString());
    }
};

// Builds a QApplication, which the widgets need, and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ColumnsTest)
#include "ColumnsTest.moc"
