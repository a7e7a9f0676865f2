// SPDX-License-Identifier: Apache-2.0
// Drops into the archive window's outline, through synthetic drag events and QMimeData: files
// from outside, moves inside the window, copies between windows, promised files.
#include "editingFixtures.h"

#include "app/editing/EntryDragMimeData.h"

#include <chrono>

using namespace editing_test;
using quillane::app::EntryDragMimeData;

namespace {

// Truncated to whole seconds, the unit archiveTimeOf answers in. A drop in the same second still
// passes the "not earlier" checks: 1000.9 s becomes 1000, and a block stamped in that second holds
// at least 1000.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Each test builds its own Workspace, so no mirror, window or dirty flag carries over from one
// test to the next. What the tests do share is EditingController's static duplicate question,
// which answers from the two fields at the end of the class.
class EditingDropsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, so the count starts at zero and a test that
    // says nothing about duplicates gets Cancel as its answer.
    void init()
    {
        answers = 0;
        replace = false;
        // The question is static and holds this object, not a Workspace. It reads replace when it
        // is asked, so a test can change the answer between two drops without setting the question
        // again.
        EditingController::setDuplicateQuestion([this] {
            ++answers;
            return replace;
        });
        EditingController::setPromiseWait(20);
    }

    void filesDroppedBetweenRowsGoAfterTheFoldersChildren()
    {
        Workspace space;
        writeOutsideFile(space.outside("new"), "new file", { 1, 2, 3 });
        writeOutsideFile(space.outside("D") / "f", "f");
        writeOutsideFile(space.outside("D") / ".hidden", "hidden");
        fs::create_directories(space.outside("D") / "empty");
        auto data = uriList({ space.outside("new"), space.outside("D") });
        // Taken before the drop, so that the archive date the drop writes cannot lie before it.
        const auto before = nowSeconds();

        // Between A/x and A/y: inside A, wherever the pointer is.
        const auto result = space.drop(data.get(), space.aboveRow("A/y"));
        QVERIFY(result.moveAccepted);
        // The fixture offers both copy and move; Copy is therefore the view's own choice for files
        // from outside.
        QCOMPARE(result.action, Qt::CopyAction);
        QVERIFY(result.dropAccepted);

        QCOMPARE(space.childNames("A/"), QStringList({ "D", "new", "x", "y" })); // shown by name
        auto *a = space.node("A/");
        // The tree keeps its own order, apart from the one shown: the node's last child is new,
        // while the last row on screen is y. The sorted names above could not tell where the drop
        // was put.
        QCOMPARE(QString::fromStdString(a->childAt(a->countOfChildren() - 1)->fileName()), "new");
        QVERIFY(space.node("A/D/f"));
        // The dropped folder is walked with exceptions: a dot file is left out of the mirror
        // altogether, while an empty folder is made on disk but gets no node in the tree.
        QVERIFY(!fs::exists(space.mirror / "A" / "D" / ".hidden"));
        QVERIFY(fs::is_directory(space.mirror / "A" / "D" / "empty"));
        QVERIFY(!space.node("A/D/empty/"));
        // writeOutsideFile writes its files without a block, so one found here was made by the
        // drop.
        const auto block = blockOf(space.mirror / "A" / "new");
        QVERIFY(block);
        QVERIFY(archiveTimeOf(*block) >= before);
        QCOMPARE(platform::getExtendedAttribute(
                     space.mirror / "A" / "new", platform::kResourceForkAttribute),
            std::optional<std::vector<std::uint8_t>>(test::bytes({ 1, 2, 3 })));
        QVERIFY(space.document().isDirty());
        QVERIFY(space.window->isWindowModified());
        QVERIFY(space.window->totalSizeLabel()->text().contains(QLatin1String("KiB")));
    }

    void aDropOntoAFileRowIsRefused()
    {
        Workspace space;
        writeOutsideFile(space.outside("new"), "new");
        auto data = uriList({ space.outside("new") });
        const auto result = space.drop(data.get(), space.onRow("A/x"));
        QVERIFY(!result.moveAccepted);
        QVERIFY(!result.dropAccepted);
        // Both places are looked at: a refused row must pass the file neither to the folder around
        // it nor to the top level.
        QVERIFY(!space.node("A/new") && !space.node("new"));
        QVERIFY(!space.document().isDirty());
    }

    // Onto a folder's row: into that folder, from outside and from the window itself; the
    // row lights up while the drag hovers and goes dark when it leaves.
    void aDropOntoAFolderRowGoesIntoTheFolder()
    {
        Workspace space;
        writeOutsideFile(space.outside("new"), "new");
        auto data = uriList({ space.outside("new") });
        // Asked directly, before any event is sent, because its indicator rectangle is what the
        // highlight is recognised by further down.
        const auto target = space.editing().dropTargetAt(space.onRow("B/"));
        QCOMPARE(target.parent, space.node("B/"));
        QVERIFY(target.intoRow);
        QCOMPARE(target.indicator.top(), space.view().visualRect(space.index("B/")).top());

        QWidget *viewport = space.view().viewport();
        const QPoint point = space.onRow("B/");
        // The events are sent by hand here: Workspace::drop would go straight on to the drop, and
        // the highlight has to be seen between the move and the leave.
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        bool lit = false;
        // The highlight is found by its geometry alone: a visible child of the viewport that
        // covers exactly the target's indicator. The same test must find none after the leave.
        for (QWidget *child : viewport->findChildren<QWidget *>())
            lit = lit || (child->isVisible() && child->geometry() == target.indicator);
        QVERIFY(lit);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(viewport, &leave);
        for (QWidget *child : viewport->findChildren<QWidget *>())
            QVERIFY(!(child->isVisible() && child->geometry() == target.indicator));

        // The leave ended the first drag, so this runs the whole sequence of enter, move and drop
        // again at the same point.
        QVERIFY(space.drop(data.get(), point).dropAccepted);
        QVERIFY(space.node("B/new"));
        QVERIFY(fs::exists(space.mirror / "B" / "new"));
        QCOMPARE(space.childNames("B/"), QStringList({ "new", "sub" }));

        // An entry of this window dropped on another folder's row moves there.
        space.view().selectionModel()->select(
            space.index("t"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // outlineDragData hands back a bare pointer and the caller owns it. The data must live
        // until the drop has been handled, as the events only point to it.
        auto own = std::unique_ptr<QMimeData>(
            space.editing().outlineDragData(space.window->selectedNodes()));
        QVERIFY(space.drop(own.get(), space.onRow("A/")).dropAccepted);
        QVERIFY(space.node("A/t"));
        QVERIFY(!space.node("t"));
        QVERIFY(fs::exists(space.mirror / "A" / "t"));
        // Onto the folder it already is in: refused.
        space.view().selectionModel()->select(
            space.index("A/x"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A new drag is needed, since the old data still stands for t, which has already moved.
        own.reset(space.editing().outlineDragData(space.window->selectedNodes()));
        QVERIFY(!space.drop(own.get(), space.onRow("A/")).dropAccepted);
    }

    void anEmptyFolderTakesDropsBelowItsRowAndToTheRight()
    {
        Workspace space;
        // Made straight on disk and not by a drop, so the tree knows nothing of E until reloadTree
        // has read the mirror again.
        fs::create_directories(space.mirror / "E");
        space.reloadTree();
        QVERIFY(space.node("E/"));
        writeOutsideFile(space.outside("new"), "new");
        auto data = uriList({ space.outside("new") });
        // Both points below lie on the row's bottom edge and differ only in how far right they
        // are. With an indentation of 20 the first is 2 pixels in and means E's own level, the
        // second 30 pixels in and means inside E.
        const QRect row = space.view().visualRect(space.index("E/"));
        const int indent = space.view().indentation();
        // Below the row at its own level: after it in its parent.
        auto target = space.editing().dropTargetAt(QPoint(row.left() + 2, row.bottom()));
        // A null parent stands for the top level, which has no node of its own in a drop target.
        QVERIFY(target.parent == nullptr);
        // Below the row and indented: into it, with the line indented too.
        target = space.editing().dropTargetAt(QPoint(row.left() + indent + 10, row.bottom()));
        QCOMPARE(target.parent, space.node("E/"));
        QCOMPARE(target.childIndex, 0);
        QVERIFY(target.indicator.left() > row.left());
        QVERIFY(
            space.drop(data.get(), QPoint(row.left() + indent + 10, row.bottom())).dropAccepted);
        QVERIFY(space.node("E/new"));
        QVERIFY(fs::exists(space.mirror / "E" / "new"));
    }

    void aLineShowsWhereADropGoes()
    {
        Workspace space;
        writeOutsideFile(space.outside("new"), "new");
        auto data = uriList({ space.outside("new") });
        QWidget *viewport = space.view().viewport();
        const QPoint point = space.aboveRow("A/y");
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QWidget *line = nullptr;
        // The insertion line has no name to look for; it is taken to be the visible direct child
        // of the viewport that is two pixels high.
        for (QWidget *child : viewport->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->height() == 2)
                line = child;
        }
        QVERIFY(line);
        // The line straddles the border between the two rows: if A/y starts at 40, the line's y is
        // 39 and it covers pixels 39 and 40.
        QCOMPARE(line->y(), space.view().visualRect(space.index("A/y")).top() - 1);
        // Grabbing paints the viewport with its children, so this checks the colour really drawn
        // and not just that a widget is there. The sample is taken five pixels in from the line's
        // left end.
        const QImage shown = viewport->grab().toImage();
        QCOMPARE(
            shown.pixelColor(line->x() + 5, line->y()), viewport->palette().color(QPalette::Text));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(viewport, &leave);
        // The pointer is used again after the leave, so the line has to be hidden then, not
        // deleted.
        QVERIFY(!line->isVisible());
    }

    void belowTheRowsIsTheTopLevel()
    {
        Workspace space;
        writeOutsideFile(space.outside("new"), "new");
        auto data = uriList({ space.outside("new") });
        QVERIFY(space.drop(data.get(), space.belowAllRows()).dropAccepted);
        QVERIFY(space.node("new"));
        QVERIFY(fs::exists(space.mirror / "new"));
    }

    void duplicatesCancelAndReplace()
    {
        Workspace space;
        // Has the name of A/x but another text, so the contents tell which of the two files is in
        // the mirror after each drop.
        writeOutsideFile(space.outside("x"), "outside x");
        auto data = uriList({ space.outside("x") });
        replace = false;
        // Cancel refuses the whole drop: the event stays unaccepted, the old file keeps its text
        // and the document stays clean.
        QVERIFY(!space.drop(data.get(), space.aboveRow("A/y")).dropAccepted);
        QCOMPARE(answers, 1);
        QCOMPARE(contents(space.mirror / "A" / "x"), std::string("A/x"));
        QVERIFY(!space.document().isDirty());

        replace = true;
        QVERIFY(space.drop(data.get(), space.aboveRow("A/y")).dropAccepted);
        // The count runs on over both drops, so 2 means that each of them asked once.
        QCOMPARE(answers, 2);
        QCOMPARE(contents(space.mirror / "A" / "x"), std::string("outside x"));
        QCOMPARE(space.childNames("A/"), QStringList({ "x", "y" }));
    }

    void namesDifferingOnlyInCaseAreNoDuplicates()
    {
        Workspace space;
        // The mirror has to hold X and x side by side, so the test needs a file system that tells
        // upper from lower case.
        writeOutsideFile(space.outside("X"), "capital");
        auto data = uriList({ space.outside("X") });
        QVERIFY(space.drop(data.get(), space.aboveRow("A/y")).dropAccepted);
        QCOMPARE(answers, 0);
        QCOMPARE(space.childNames("A/"), QStringList({ "X", "x", "y" }));
    }

    void urlOnlyDropsAreAcceptedAndChangeNothing()
    {
        Workspace space;
        QMimeData data;
        // A web address names no local file, so there is nothing to add. The drop is accepted all
        // the same, and only the clean document shows that it did nothing; plain text below goes
        // the same way.
        data.setUrls({ QUrl(QStringLiteral("https://example.org/file.shk")) });
        const auto result = space.drop(&data, space.belowAllRows());
        QVERIFY(result.dropAccepted);
        QVERIFY(!space.document().isDirty());
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        QVERIFY(space.drop(&text, space.belowAllRows()).dropAccepted);
        QVERIFY(!space.document().isDirty());
    }

    void movesInsideTheWindowKeepTheBlockByteForByte()
    {
        Workspace space;
        // The whole block is compared after the move, archive date included, whereas a copy into
        // another window gets a new date.
        const auto before = blockOf(space.mirror / "A" / "x");
        std::unique_ptr<QMimeData> data(space.editing().outlineDragData({ space.node("A/x") }));
        const auto result = space.drop(data.get(), space.aboveRow("B/sub/"));
        QVERIFY(result.moveAccepted);
        QCOMPARE(result.action, Qt::MoveAction);
        QVERIFY(result.dropAccepted);
        QVERIFY(!fs::exists(space.mirror / "A" / "x"));
        QCOMPARE(blockOf(space.mirror / "B" / "x"), before);
        QVERIFY(space.node("B/x"));
        // The path name has to follow the new parent, not stay as it was when the node was under
        // A.
        QCOMPARE(QString::fromStdString(space.node("B/x")->pathName()), QStringLiteral("B/x"));
        QVERIFY(space.document().isDirty());
    }

    void movesIntoThemselvesOrTheirOwnFolderAreRefused()
    {
        Workspace space;
        // One drag serves three refusals, with the targets B, B/sub and the top level, where B
        // already is. A refused drop leaves its nodes in place, so the data can be used again.
        std::unique_ptr<QMimeData> folder(space.editing().outlineDragData({ space.node("B/") }));
        QVERIFY(!space.drop(folder.get(), space.aboveRow("B/sub/")).moveAccepted); // into itself
        QVERIFY(
            !space.drop(folder.get(), space.aboveRow("B/sub/z")).moveAccepted); // its sub-folder
        QVERIFY(!space.drop(folder.get(), space.belowAllRows()).moveAccepted); // top to top
        std::unique_ptr<QMimeData> file(space.editing().outlineDragData({ space.node("A/x") }));
        QVERIFY(!space.drop(file.get(), space.aboveRow("A/y")).moveAccepted); // its own folder
        QVERIFY(!space.document().isDirty());
        QVERIFY(fs::exists(space.mirror / "B" / "sub" / "z"));
    }

    void theWindowsOwnListCannotDropOnItsOutline()
    {
        Workspace space;
        std::unique_ptr<QMimeData> data(space.editing().listDragData({ QStringLiteral("t") }));
        QVERIFY(!space.drop(data.get(), space.aboveRow("A/y")).moveAccepted);
        // The refusal comes before any file is written out for the drag: no staging folder was
        // made. The cast is unchecked and relies on listDragData making an EntryDragMimeData.
        QVERIFY(!static_cast<EntryDragMimeData *>(data.get())->stagingFolder());
    }

    void copiesBetweenTwoWindowsKeepAllButTheArchiveDate()
    {
        // Both windows hold the same entries, each in a temporary folder of its own. The target
        // has a B at its top level too, but the drop goes into A, so no names clash.
        Workspace source("source-mirror");
        Workspace target;
        const auto before = nowSeconds();
        const auto sourceBlock = blockOf(source.mirror / "B" / "sub" / "z");
        std::unique_ptr<QMimeData> data(source.editing().outlineDragData({ source.node("B/") }));
        const auto result = target.drop(data.get(), target.aboveRow("A/y"));
        QCOMPARE(result.action, Qt::CopyAction);
        QVERIFY(result.dropAccepted);
        const auto copied = blockOf(target.mirror / "A" / "B" / "sub" / "z");
        // Both optionals must hold a block before the loop dereferences them.
        QVERIFY(copied && sourceBlock);
        QCOMPARE(copied->size(), std::size_t(64));
        // Bytes 10 to 17 hold the archive date, which the copy renews; the other 56 of the 64 must
        // match. Bytes 9 and 18 are the nearest ones still compared.
        for (std::size_t i = 0; i < 64; ++i) {
            if (i < 10 || i >= 18)
                QCOMPARE((*copied)[i], (*sourceBlock)[i]);
        }
        QVERIFY(archiveTimeOf(*copied) >= before);
        QVERIFY(target.node("A/B/sub/z"));
        // The source is untouched and stays clean.
        QVERIFY(source.node("B/sub/z"));
        QVERIFY(!source.document().isDirty());
        QCOMPARE(blockOf(source.mirror / "B" / "sub" / "z"), sourceBlock);
        QVERIFY(!static_cast<EntryDragMimeData *>(data.get())->stagingFolder());
    }

    void anotherWindowsListDropsThroughThePromisedRoute()
    {
        Workspace source("source-mirror");
        Workspace target;
        std::unique_ptr<QMimeData> data(
            source.editing().listDragData({ QStringLiteral("A/x"), QStringLiteral("B/sub/z") }));
        QVERIFY(data->hasUrls()); // it offers file names too; the promise wins
        const auto result = target.drop(data.get(), target.belowAllRows());
        QVERIFY(result.dropAccepted);
        // The entries arrive without their folders: A/x becomes x and B/sub/z becomes z, both at
        // the top level.
        QCOMPARE(contents(target.mirror / "x"), std::string("A/x"));
        QCOMPARE(contents(target.mirror / "z"), std::string("B/sub/z"));
        QVERIFY(target.node("x") && target.node("z"));
        QVERIFY(blockOf(target.mirror / "x")); // copied in with a block
        QVERIFY(!static_cast<EntryDragMimeData *>(data.get())->stagingFolder());
        // The target has only A, B and t at its top level, so x and z meet no duplicate.
        QCOMPARE(answers, 0);
    }

private:
    // How often the duplicate question was asked since init, and the answer it gives: true
    // replaces, false cancels.
    int answers = 0;
    bool replace = false;
};

// Makes a main with an application object, which the widgets need. As the class is declared in a
// .cpp file, its moc output has to be included after it.
QTEST_MAIN(EditingDropsTest)
#include "editingDropsTest.moc"
