// SPDX-License-Identifier: Apache-2.0
// Comments edited in More Info: the room kept, the Comment column, Undo and Redo, the saved
// archive (read back by us and tested by nulib2), texts an archive cannot hold, read-only
// entries; and the window's other new More Info fields.
#include "editingFixtures.h"

#include "app/info/MoreFileInfoWindowController.h"
#include "app/window/EntryCommands.h"
#include "app/window/EntryDetails.h"
#include "archive/PackrillArchive.h"
#include "document/MirrorAttributes.h"
#include "document/edit/CommentEditing.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace editing_test;
using quillane::app::EntryCommands;
using quillane::app::MoreFileInfoWindowController;

namespace {

// Finds the row again at each call, as an edit or a reload may have left earlier indexes out of
// date.
QString commentCell(Workspace &space, const QString &pathName)
{
    const QModelIndex index = space.index(pathName);
    return space.model()
        .index(index.row(), static_cast<int>(app::EntryColumn::Comment), index.parent())
        .data()
        .toString();
}

// Opens More Info on the entry and lets edit act on it before OK; answers whether the window
// accepted (closed with OK).
bool editInMoreInfo(Workspace &space, const QString &pathName,
    const std::function<void(MoreFileInfoWindowController &)> &edit)
{
    // Stays false if the runner is never called, so a More Info that did not open counts as not
    // accepted.
    bool accepted = false;
    EntryCommands::setMoreInfoRunner([&](MoreFileInfoWindowController &info) {
        edit(info);
        // As the user ends it: the OK button.
        info.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Read while the dialog still exists. A refused OK leaves the result at its initial value,
        // which equals Rejected.
        accepted = info.result() == QDialog::Accepted;
    });
    EntryCommands::moreFileInfo(*space.window, pathName);
    // The runner is static and refers to this call's locals, so it must not outlive the call.
    EntryCommands::setMoreInfoRunner({});
    return accepted;
}

} // namespace

// The edits go in through More Info, as a user would make them, and are checked where they should
// arrive: the comment attribute of the mirror file, the Comment column, the undo steps and the
// saved archive. Each test that opens a window builds its own Workspace, so no edit carries over.
class CommentEditingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roomIsKeptUnlessTheTextNeedsMore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("room");
        QTest::newRow("shorter keeps the room") << "short" << 200 << 200;
        QTest::newRow("longer grows it") << QString(250, 'x') << 200 << 250;
        // In the "current" column -1 stands for no comment at all and is turned into nullopt
        // below. The room is then just the length of the text, 3 for "abc".
        QTest::newRow("no comment before") << "abc" << -1 << 3;
    }

    void roomIsKeptUnlessTheTextNeedsMore()
    {
        QFETCH(QString, text);
        QFETCH(int, current);
        QFETCH(int, room);
        const std::string utf8 = text.toStdString();
        QCOMPARE(document::edit::commentRoomFor(
                     utf8, current < 0 ? std::nullopt : std::optional<std::uint32_t>(current)),
            static_cast<std::uint32_t>(room));
    }

    void editingACommentIsAnUndoableEditOfTheArchive()
    {
        Workspace space;
        const fs::path file = space.mirror / "t";
        // Written straight to the file, behind the window's back, so the tree has to be reloaded
        // before the column can show it.
        QVERIFY(document::writeCommentAttribute(file, { "old", 100 }));
        space.reloadTree();
        QCOMPARE(commentCell(space, "t"), QStringLiteral("old"));

        QVERIFY(editInMoreInfo(space, "t", [](MoreFileInfoWindowController &info) {
            QCOMPARE(info.commentText(), QStringLiteral("old"));
            QVERIFY(!info.commentEdit()->isReadOnly());
            info.commentEdit()->setPlainText(QStringLiteral("first line\nsecond line"));
        }));
        // Read from the mirror file and not from the window, so this proves that the edit was
        // stored. The new text has 22 characters and fits in the 100 already there.
        auto comment = document::readCommentAttribute(file);
        QVERIFY(comment);
        QCOMPARE(comment->text, std::string("first line\nsecond line"));
        QCOMPARE(comment->allocatedSize, 100u); // the room stays
        QCOMPARE(commentCell(space, "t"), QStringLiteral("first line second line"));
        QVERIFY(space.document().isDirty());
        QVERIFY(space.window->isWindowModified());
        QVERIFY(space.editing().canUndo());
        QCOMPARE(space.editing().undoTitle(), QStringLiteral("Undo Edit Comment"));

        // Undo and Redo must change both the file's attribute and the column, so each step checks
        // the two.
        space.editing().undo();
        QCOMPARE(document::readCommentAttribute(file)->text, std::string("old"));
        QCOMPARE(commentCell(space, "t"), QStringLiteral("old"));
        space.editing().redo();
        QCOMPARE(
            document::readCommentAttribute(file)->text, std::string("first line\nsecond line"));
        QCOMPARE(commentCell(space, "t"), QStringLiteral("first line second line"));

        // OK without a change writes nothing and adds no step.
        space.document().setIsDirty(false);
        QVERIFY(editInMoreInfo(space, "t", [](MoreFileInfoWindowController &) {}));
        QVERIFY(!space.document().isDirty());
        QCOMPARE(space.editing().undoTitle(), QStringLiteral("Undo Edit Comment"));

        // A text longer than the room grows it.
        const QString longer(150, QLatin1Char('y'));
        QVERIFY(editInMoreInfo(space, "t",
            [&](MoreFileInfoWindowController &info) { info.commentEdit()->setPlainText(longer); }));
        // 150 characters do not fit in the room of 100, so the room becomes exactly 150.
        QCOMPARE(document::readCommentAttribute(file)->allocatedSize, 150u);
    }

    void aSavedCommentComesBackFromTheArchive()
    {
        Workspace space;
        QVERIFY(editInMoreInfo(space, "A/x", [](MoreFileInfoWindowController &info) {
            // This entry has no comment yet, and More Info shows that as an empty text.
            QCOMPARE(info.commentText(), QString());
            info.commentEdit()->setPlainText(QString::fromUtf8("Caf\u00e9 notes\nline two"));
        }));
        const fs::path archive = space.temp.path() / "SAVED.SHK";
        // Saving goes to the document's original URL, so it is pointed at a new file in the
        // temporary folder first.
        space.document().setOriginalURL(archive);
        Error error;
        QVERIFY2(space.document().saveDocument(3, &error), error.message().c_str());

        // Reads the file with the archive reader instead of the open document, so the comment can
        // only come from what was written. readArchive() comes before items().
        auto reading = archive::PackrillArchive::openReadOnly(archive);
        QVERIFY(reading && reading->readArchive());
        const auto items = reading->items();
        QVERIFY(items);
        bool found = false;
        for (const auto &item : *items) {
            // The record's name may use either separator between folder and file, so both
            // spellings are accepted.
            if (item.fileName != "A:x" && item.fileName != "A/x")
                continue;
            const auto comment = reading->commentForItem(item);
            QVERIFY(comment);
            QCOMPARE(comment->text, std::string("Caf\u00e9 notes\nline two"));
            found = true;
        }
        // The checks in the loop run only for a matching record; without this the test would pass
        // if there were none.
        QVERIFY(found);
        if (test::onPath("nulib2")) {
            const auto tested = test::run({ "nulib2", "-i", archive.string() });
            QCOMPARE(tested.exitCode, 0);
        }
    }

    void aTextTheArchiveCannotHoldIsRefused()
    {
        Workspace space;
        QVERIFY(document::writeCommentAttribute(space.mirror / "t", { "kept", 10 }));
        // Unlike the accented letter above, these characters cannot be stored in an archive's
        // comment.
        const bool accepted = editInMoreInfo(space, "t", [](MoreFileInfoWindowController &info) {
            info.commentEdit()->setPlainText(QString::fromUtf8("\u65e5\u672c"));
        });
        QVERIFY(!accepted); // the window stays open with the text
        // One error for the one refused OK. The old comment must survive and the document must
        // stay unmodified.
        QCOMPARE(space.errors.size(), std::size_t(1));
        QCOMPARE(document::readCommentAttribute(space.mirror / "t")->text, std::string("kept"));
        QVERIFY(!space.document().isDirty());
    }

    void readOnlyArchivesShowTheCommentWithoutEditing()
    {
        Workspace space;
        QVERIFY(document::writeCommentAttribute(space.mirror / "t", { "look", 10 }));
        space.document().setReadOnly(true);
        bool readOnly = false;
        QString shown;
        // Sets its own runner because OK is not pressed here; the values are copied out while the
        // dialog is at hand.
        EntryCommands::setMoreInfoRunner([&](MoreFileInfoWindowController &info) {
            readOnly = info.commentEdit()->isReadOnly();
            shown = info.commentText();
        });
        EntryCommands::moreFileInfo(*space.window, "t");
        EntryCommands::setMoreInfoRunner({});
        QVERIFY(readOnly);
        QCOMPARE(shown, QStringLiteral("look"));
    }

    // More Info's storage type, forks (packed and unpacked), compression and file system.
    void moreInfoShowsHowTheRecordIsStored()
    {
        Workspace space;
        test::MirrorFile forked = mirrorFile(std::string(700, 'd'), 0xB3, 0);
        // The two forks differ in length, 700 and 300 bytes, so a mix-up between them would show
        // in the texts below.
        forked.resourceFork.assign(300, 0x55);
        test::writeMirrorFile(space.mirror / "FORKED", forked);
        space.reloadTree();
        const fs::path archive = space.temp.path() / "STORED.SHK";
        space.document().setOriginalURL(archive);
        Error error;
        QVERIFY2(space.document().saveDocument(3, &error), error.message().c_str());
        // The packed sizes are taken from the archive opened again, so they describe the record as
        // it was written.
        auto reopened = test::openArchive(archive);
        QVERIFY(reopened);
        const auto forks = reopened->storedForks().at("FORKED");
        MoreFileInfoWindowController info(
            fs::path(reopened->archiveInSituPath()) / "FORKED", nullptr);
        // Until setStoredForks() is called the window knows only the mirror file, which says
        // nothing about how a record is packed.
        QCOMPARE(info.formatText(), QStringLiteral("Not saved yet"));
        info.setStoredForks(forks);
        QCOMPARE(
            info.dataForkText(), QStringLiteral("700 bytes, packed in %1").arg(forks.dataPacked));
        QCOMPARE(info.resourceForkText(),
            QStringLiteral("300 bytes, packed in %1").arg(forks.resourcePacked));
        // Proves that compression gained something, which the format name below relies on.
        QVERIFY(forks.dataPacked < 700);
        QCOMPARE(info.formatText(), QStringLiteral("LZW/2"));
        QCOMPARE(info.storageTypeText(), QStringLiteral("Extended (5): data and resource forks"));
        QCOMPARE(info.fileSystemIdentiferText(), QStringLiteral("ProDOS"));

        // A plain file: no resource fork.
        MoreFileInfoWindowController plain(fs::path(reopened->archiveInSituPath()) / "t", nullptr);
        plain.setStoredForks(reopened->storedForks().at("t"));
        QCOMPARE(plain.resourceForkText(), QStringLiteral("None"));
        // Called without a window: the block size and the disk image flag are enough to make the
        // name.
        QCOMPARE(MoreFileInfoWindowController::storageTypeName(512, true),
            QStringLiteral("Disk image, 512-byte blocks"));
    }
};

QTEST_MAIN(CommentEditingTest)
#include "CommentEditingTest.moc"
