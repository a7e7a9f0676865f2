// SPDX-License-Identifier: Apache-2.0
// The outline's context menu with its enabling table, removal of clicked versus selected rows,
// the Delete key, and disk images.
#include "editingFixtures.h"

#include "app/preview/PreviewWindowController.h"
#include "document/edit/ContextMenuRules.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

using namespace editing_test;
using quillane::document::edit::ContextCommand;

namespace {

// Maps each action's tag to its enabled state. Separators are skipped because an action without
// data would read as tag 0 and add an entry. Two actions with the same tag would collapse into
// one, so the size of the map counts distinct tags.
QMap<int, bool> enabling(QMenu &menu)
{
    QMap<int, bool> tags;
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator())
            tags[action->data().toInt()] = action->isEnabled();
    }
    return tags;
}

// Finds an action by its tag rather than its label, so rewording a menu item does not disturb the
// tests. Returns null when the menu has no such command.
QAction *actionTagged(QMenu &menu, ContextCommand tag)
{
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator() && action->data().toInt() == static_cast<int>(tag))
            return action;
    }
    return nullptr;
}

// Makes the given paths the whole selection: what was selected before is cleared first, so an
// empty list leaves nothing selected. The Rows flag widens each index to its full row. Folders are
// named with a trailing slash, as in "B/".
void selectRows(Workspace &space, const QStringList &pathNames)
{
    auto *selection = space.view().selectionModel();
    selection->clearSelection();
    for (const QString &pathName : pathNames)
        selection->select(
            space.index(pathName), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class EditingCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The question is set statically, outside any one window, so it is set again before each
        // test and each data row. Answering false keeps a run from waiting for a person.
        EditingController::setDuplicateQuestion([] { return false; });
    }

    void theMenusEnablingTable_data()
    {
        QTest::addColumn<QString>("clicked"); // "" is the empty space below the rows
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<bool>>("expected"); // tags 1 to 5
        QTest::newRow("empty space") << QString() << QStringList() << QList<bool> { 0, 0, 0, 0, 1 };
        QTest::newRow("a folder") << "A/" << QStringList() << QList<bool> { 0, 0, 0, 1, 1 };
        QTest::newRow("a file") << "t" << QStringList() << QList<bool> { 1, 1, 1, 1, 0 };
        // The clicked row belongs to the selection, so the menu speaks for both rows and just tag
        // 4 stays enabled.
        QTest::newRow("one of several selected")
            << "A/x" << QStringList { "A/x", "t" } << QList<bool> { 0, 0, 0, 1, 0 };
        // The clicked row lies outside the selection, so the two selected rows do not matter and
        // the result equals that of a single file.
        QTest::newRow("a file beside a selection")
            << "A/y" << QStringList { "A/x", "t" } << QList<bool> { 1, 1, 1, 1, 0 };
    }

    void theMenusEnablingTable()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, selected);
        QFETCH(QList<bool>, expected);
        Workspace space;
        selectRows(space, selected);
        // The empty path from the data table becomes a point below the last row, where no entry is
        // hit.
        const QPoint point = clicked.isEmpty() ? space.belowAllRows() : space.onRow(clicked);
        // The caller owns the returned menu, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(space.editing().contextMenuFor(point));
        const auto tags = enabling(*menu);
        // Checked before the loop because value() answers false for an absent tag, which would
        // pass for a disabled command.
        QCOMPARE(tags.size(), 5);
        // Tags count from 1 and the list from 0, so tag 4 is compared with expected[3].
        for (int tag = 1; tag <= 5; ++tag)
            QCOMPARE(tags.value(tag), expected[tag - 1]);
    }

    void previewActsOnTheClickedRowNotTheSelection()
    {
        Workspace space;
        // A different row is selected on purpose: the window title "t" below can then come only
        // from the click.
        selectRows(space, { "A/y" });
        std::unique_ptr<QMenu> menu(space.editing().contextMenuFor(space.onRow("t"))); // BAS
        actionTagged(*menu, ContextCommand::Preview)->trigger();
        QCOMPARE(space.window->previewWindows().size(), 1);
        QCOMPARE(space.window->previewWindows().front()->windowTitle(), QStringLiteral("t"));
        // The same name again opens nothing more.
        actionTagged(*menu, ContextCommand::Preview)->trigger();
        QCOMPARE(space.window->previewWindows().size(), 1);
    }

    // Remove has two cases. A click on t, outside the selection, takes t alone and leaves A/x and
    // A/y. A click on A/y, inside the selection, takes both selected rows. Each case is checked in
    // the tree and in the mirror folder, since the two must stay in step.
    void removeTakesTheClickedRowUnlessItIsSelected()
    {
        Workspace space;
        selectRows(space, { "A/x", "A/y" });
        std::unique_ptr<QMenu> menu(space.editing().contextMenuFor(space.onRow("t")));
        actionTagged(*menu, ContextCommand::Remove)->trigger();
        QVERIFY(!space.node("t"));
        QVERIFY(!fs::exists(space.mirror / "t"));
        QVERIFY(space.node("A/x") && space.node("A/y"));
        QVERIFY(space.document().isDirty());

        // Selected anew so that this half does not depend on what the first removal left selected.
        selectRows(space, { "A/x", "A/y" });
        menu.reset(space.editing().contextMenuFor(space.onRow("A/y")));
        actionTagged(*menu, ContextCommand::Remove)->trigger();
        QVERIFY(!space.node("A/x") && !space.node("A/y"));
        QVERIFY(!fs::exists(space.mirror / "A" / "x") && !fs::exists(space.mirror / "A" / "y"));
        // The folder stays even though both of its files named here are gone.
        QVERIFY(space.node("A/"));
    }

    void theDeleteKeyRemovesTheSelection()
    {
        Workspace space;
        // A folder and a file together, so the key has to handle both kinds in one go.
        selectRows(space, { "B/", "t" });
        space.view().setFocus();
        QTest::keyClick(&space.view(), Qt::Key_Delete);
        QVERIFY(!space.node("B/") && !space.node("t"));
        // The folder goes from disk together with what it holds, such as B/sub/z.
        QVERIFY(!fs::exists(space.mirror / "B"));
        QVERIFY(space.node("A/x"));
        QCOMPARE(space.childNames(QString()), QStringList({ "A" }));
    }

    void diskImages_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("storageType");
        QTest::addColumn<QString>("auxText");
        // A size is accepted here when it divides into whole blocks, and the aux type is the block
        // count in hexadecimal. 143360 / 512 = 280 = $0118, and 146720 / 524 is 280 as well, so
        // these two rows differ only in storage type. 819200 / 512 = 1600 = $0640. 143359 is no
        // multiple of either block size and adds nothing.
        QTest::newRow("140K, 512") << qulonglong(143360) << true << 512 << "$0118";
        QTest::newRow("one byte short") << qulonglong(143359) << false << 0 << "";
        QTest::newRow("140K, 524") << qulonglong(146720) << true << 524 << "$0118";
        QTest::newRow("800K") << qulonglong(819200) << true << 512 << "$0640";
    }

    void diskImages()
    {
        QFETCH(qulonglong, size);
        QFETCH(bool, added);
        QFETCH(int, storageType);
        QFETCH(QString, auxText);
        Workspace space;
        const fs::path image = space.outside("disk.po");
        writeOutsideFile(image, "");
        // Stretches the empty file to the wanted length. Its contents are just zeros, so the
        // outcome rests on the size.
        fs::resize_file(image, size);
        // Taken before the command runs, to show that adding an image leaves the user's own file
        // without new attributes.
        const auto attributesBefore = platform::listExtendedAttributes(image);
        // Emptied so that a URL found later must have been put there by the command.
        QGuiApplication::clipboard()->clear();

        EditingController::setImageChooser(
            [&](QWidget *) { return QString::fromStdString(image.string()); });
        // The click is on a folder row, so the new entry is expected inside it, as A/disk.po.
        std::unique_ptr<QMenu> menu(space.editing().contextMenuFor(space.onRow("A/")));
        actionTagged(*menu, ContextCommand::AddDiskImage)->trigger();

        QCOMPARE(platform::listExtendedAttributes(image), attributesBefore);
        QVERIFY(!blockOf(image));
        NUTreeObject *entry = space.node("A/disk.po");
        // One check serves both outcomes: an entry must exist exactly when the data row says it
        // was added.
        QCOMPARE(entry != nullptr, added);
        if (!added) {
            // A refused image must leave the document unmodified as well as the tree.
            QVERIFY(!space.document().isDirty());
            return;
        }
        QCOMPARE(QString::fromStdString(entry->auxTypeText()), auxText);
        // The block is read from the copy in the mirror. The chosen image outside was shown above
        // to have none.
        const auto block
            = core::NuFXAttributeBlock::decode(*blockOf(space.mirror / "A" / "disk.po"));
        QCOMPARE(int(block.storageType), storageType);
        // The clipboard must hold the path of the image the user chose, not that of its copy in
        // the mirror.
        const QList<QUrl> clip = QGuiApplication::clipboard()->mimeData()->urls();
        QCOMPARE(clip.size(), 1);
        QCOMPARE(clip.front().toLocalFile().toStdString(), image.string());
        QVERIFY(space.document().isDirty());
        // The aux type column shows the block count.
        const QModelIndex row = space.index("A/disk.po");
        // Takes the entry's row and parent but moves to the aux type column, so the displayed text
        // is checked apart from the node's own text.
        QCOMPARE(space.model()
                     .index(row.row(), static_cast<int>(app::EntryColumn::AuxType), row.parent())
                     .data()
                     .toString(),
            auxText);
    }

    void aDiskImageAtTheTopLevelWhenNoRowWasClicked()
    {
        Workspace space;
        const fs::path image = space.outside("top.dsk");
        writeOutsideFile(image, "");
        fs::resize_file(image, 143360);
        EditingController::setImageChooser(
            [&](QWidget *) { return QString::fromStdString(image.string()); });
        // With no row under the click there is no folder to add to, so the entry goes to the top
        // level under its bare name.
        std::unique_ptr<QMenu> menu(space.editing().contextMenuFor(space.belowAllRows()));
        actionTagged(*menu, ContextCommand::AddDiskImage)->trigger();
        QVERIFY(space.node("top.dsk"));
    }
};

QTEST_MAIN(EditingCommandsTest)
#include "editingCommandsTest.moc"
