// SPDX-License-Identifier: Apache-2.0
// The preview window's choice of listing and tab style, one preview per file name, and the
// hexadecimal field.
#include "app/support/AppFixtures.h"
#include "support/TestSupport.h"

#include "app/fields/HexField.h"
#include "app/preview/PreviewWindowController.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/ArchiveTreeView.h"
#include "app/window/EntryCommands.h"
#include "app/window/NUWindowController.h"
#include "document/PackrillDocument.h"

#include <QAction>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;
// Makes the type known to QVariant, which is how QtTest carries the values of a column from the
// data function to the test.
Q_DECLARE_METATYPE(Bytes)

class PreviewWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listingByFileType_data()
    {
        QTest::addColumn<uint>("fileType");
        QTest::addColumn<uint>("auxType");
        QTest::addColumn<Bytes>("data");
        // Only a beginning is compared, so the rows stay valid if the rest of a listing is laid
        // out differently.
        QTest::addColumn<QString>("listingStart"); // start of the text tab's listing
        // True for the rows whose preview has a Hex tab beside the listing.
        QTest::addColumn<bool>("tabs");
        // Bit 7 cleared, CR kept in the listing.
        QTest::newRow("TXT") << 0x04u << 0u << test::bytes({ 0xC8, 0xC9, 0x8D })
                             << QStringLiteral("HI\r") << false;
        // Mac OS Roman as stored: $8E is e with acute accent.
        QTest::newRow("GWP") << 0x50u << 0x5445u << test::bytes({ 0x41, 0x8E })
                             << QStringLiteral("A\u00E9") << false;
        // The top bit must survive in this type: cleared, $8E would become the control character
        // $0E instead of a letter.
        QTest::newRow("SRC") << 0xB0u << 0u << test::bytes({ 0x41, 0x8E })
                             << QStringLiteral("A\u00E9") << false;
        // 10 PRINT "HI"
        QTest::newRow("BAS") << 0xFCu << 0x0801u
                             << test::bytes({ 0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22,
                                    0x00, 0x00, 0x00 })
                             << QStringLiteral(" 10  PRINT") << false;
        // The aux type is the address of the first byte, so the listing starts at $0300.
        QTest::newRow("BIN at its aux type")
            << 0x06u << 0x0300u << test::bytes({ 0xA9, 0x00, 0x60 }) << QStringLiteral("$0300:")
            << true;
        // The aux type is set to $0800 on purpose, to show that it is ignored for this type.
        QTest::newRow("SYS always at $2000")
            << 0xFFu << 0x0800u << test::bytes({ 0xA9, 0x00, 0x60 }) << QStringLiteral("$2000:")
            << true;
    }

    void listingByFileType()
    {
        QFETCH(uint, fileType);
        QFETCH(uint, auxType);
        QFETCH(Bytes, data);
        QFETCH(QString, listingStart);
        QFETCH(bool, tabs);
        test::TempDir dir;
        const fs::path file = dir / "THE.FILE";
        test::writeMirrorFile(file, { data, fileType, auxType });

        auto preview = PreviewWindowController::create(file, fileType, auxType);
        QVERIFY(preview);
        // Checks the listing as it is kept, with its CR characters, before the text view turns
        // them into line breaks.
        QVERIFY(QString::fromStdString(preview->txtListing()).startsWith(listingStart));
        QCOMPARE(preview->windowTitle(), QStringLiteral("THE.FILE"));
        QCOMPARE(preview->hasHexDump(), tabs);
        // isHidden() works although the preview is never shown here. A single tab needs no bar.
        QCOMPARE(preview->tabView()->tabBar()->isHidden(), !tabs);
        QCOMPARE(preview->tabView()->count(), tabs ? 2 : 1);
        // The text view shows each CR as a line break.
        QVERIFY(!preview->txtView()->toPlainText().contains(QLatin1Char('\r')));
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QCOMPARE(preview->txtView()->font().family(), fixed.family());
        QCOMPARE(preview->txtView()->font().pointSize(), PreviewWindowController::kFontPointSize);
        // Both rows with tabs hold the bytes A9 00 60. Sixteen bytes take 16 * 2 + 15 = 47
        // characters in the dump and these three take 8, so 39 spaces fill the line and 2 more
        // separate the text. With bit 7 cleared A9 is ")", 00 is shown as "." and 60 is "`".
        if (tabs) {
            // Cuts the four digits out of the listing's start: "$0300:" gives "0300". Both tabs
            // must use the same address.
            const QString address = listingStart.mid(1, 4);
            QVERIFY(preview->hexView()->toPlainText().startsWith(address + QLatin1Char(':')));
            // The window's dump has the bytes' text (bit 7 cleared, "." for control
            // characters) after them; the command line's has not.
            QCOMPARE(preview->hexView()->toPlainText(),
                address + QStringLiteral(":A9 00 60") + QString(47 - 8 + 2, QLatin1Char(' '))
                    + QStringLiteral(").`\n"));
            // Asks for the listing without a window, for the same file and types, to show that the
            // text column belongs to the window's dump alone.
            QVERIFY(!QString::fromStdString(
                *core::PreviewListing::forFile(file, fileType, auxType)->hexListing)
                         .contains(QStringLiteral(").`")));
            QCOMPARE(
                preview->hexView()->font().pointSize(), PreviewWindowController::kFontPointSize);
        }
        // Only the TXT row ends in a CR that can be compared as a whole text.
        if (fileType == 0x04)
            QCOMPARE(preview->txtView()->toPlainText(), QStringLiteral("HI\n"));
    }

    void noPreviewForOtherTypes()
    {
        test::TempDir dir;
        const fs::path file = dir / "PIC";
        // Three bytes are too few for a picture, and this type has no listing either, so nothing
        // is left to preview.
        test::writeMirrorFile(file, { test::bytes({ 1, 2, 3 }), 0xC1, 0 });
        QVERIFY(!PreviewWindowController::create(file, 0xC1, 0));
        // The type is one that has a listing, so it is the missing file that makes this fail.
        QVERIFY(!PreviewWindowController::create(dir / "MISSING", 0x04, 0));
    }

    void onePreviewPerFileName()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        // The files below are written into the mirror directory, so the test cannot go on without
        // one.
        QVERIFY(document->hasMirror());
        const fs::path mirror = document->archiveInSituPath();
        test::writeMirrorFile(mirror / "A" / "NOTES", { test::bytes({ 0xC1 }), 0x04, 0 });
        test::writeMirrorFile(mirror / "B" / "NOTES", { test::bytes({ 0xC2 }), 0x04, 0 });
        test::writeMirrorFile(mirror / "PROG", { test::bytes({ 0x60 }), 0x06, 0x2000 });
        test::writeMirrorFile(mirror / "PICTURE", { test::bytes({ 0 }), 0xC1, 0 });
        // Needed before the document is handed to the window, as the new files are not in the tree
        // yet.
        document->rebuildTree();
        NUWindowController window(std::move(document));

        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("A/NOTES")));
        QCOMPARE(window.previewWindows().size(), 1);
        // Same name in another folder: the open preview stands for it.
        QVERIFY(!EntryCommands::previewDocument(window, QStringLiteral("B/NOTES")));
        // False means that no new window was opened, even though a preview of this very file is
        // already showing.
        QVERIFY(!EntryCommands::previewDocument(window, QStringLiteral("A/NOTES")));
        QCOMPARE(window.previewWindows().size(), 1);
        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("PROG")));
        QVERIFY(!EntryCommands::previewDocument(window, QStringLiteral("PICTURE")));
        // The slash at the end names the folder itself, and a folder has no preview.
        QVERIFY(!EntryCommands::previewDocument(window, QStringLiteral("A/")));
        // NOTES and PROG; the refused calls in between have added nothing.
        QCOMPARE(window.previewWindows().size(), 2);
        QVERIFY(window.previewWindowTitled(QStringLiteral("PROG"))->hasHexDump());

        // Closing a preview lets the name be previewed again.
        window.previewWindowTitled(QStringLiteral("NOTES"))->close();
        // The window leaves the list some time after close() returns, so the event loop has to run
        // until the count drops.
        QTRY_COMPARE(window.previewWindows().size(), 1);
        // The title NOTES is free again, so the file of that name in the other folder can now be
        // shown.
        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("B/NOTES")));
    }

    void previewFromTheKeyboardAndTheMenu()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        const fs::path mirror = document->archiveInSituPath();
        test::writeMirrorFile(mirror / "HELLO", { test::bytes({ 0xC8, 0xC9 }), 0x04, 0 });
        test::writeMirrorFile(mirror / "PROG", { test::bytes({ 0x60 }), 0x06, 0x0300 });
        document->rebuildTree();
        NUWindowController window(std::move(document));
        window.show();
        ArchiveTreeView *view = window.nuOutlineView();
        // The space key acts on the current row of the view, so both the focus and the current
        // index are set before it is pressed.
        view->setFocus();
        view->setCurrentIndex(window.treeModel()->indexForPath(QStringLiteral("HELLO")));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(window.previewWindows().size(), 1);
        QVERIFY(window.previewWindowTitled(QStringLiteral("HELLO")));

        view->setCurrentIndex(window.treeModel()->indexForPath(QStringLiteral("PROG")));
        auto *item = window.findChild<QAction *>(QStringLiteral("previewItem"));
        // The action is found by its object name; this stops the test if it was renamed.
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        // Runs the action as choosing it in the menu would. It has to pick up the current row,
        // which was moved to PROG above.
        item->trigger();
        QCOMPARE(window.previewWindows().size(), 2);
        QVERIFY(window.previewWindowTitled(QStringLiteral("PROG"))->hasHexDump());
    }

    // The preview has no menu bar, so its own keys must close it.
    void keyboardClosesThePreview_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        // The platform's own Close key, whichever it is.
        QTest::newRow("Ctrl+W") << QKeySequence(QKeySequence::Close);
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    }

    void keyboardClosesThePreview()
    {
        QFETCH(QKeySequence, keys);
        auto document = std::make_unique<document::PackrillDocument>();
        test::writeMirrorFile(fs::path(document->archiveInSituPath()) / "PROG",
            { test::bytes({ 0x60 }), 0x06, 0x0300 });
        document->rebuildTree();
        NUWindowController window(std::move(document));
        window.show();
        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("PROG")));
        // Turns null by itself when the preview is deleted, so it can be tested safely after the
        // window has closed.
        QPointer<PreviewWindowController> preview
            = window.previewWindowTitled(QStringLiteral("PROG"));
        QVERIFY(preview);
        preview->activateWindow();
        // The preview must be the active window for its shortcuts to fire, and activation comes in
        // through the event loop.
        QVERIFY(QTest::qWaitForWindowActive(preview));
        // Sent to the text view, which normally holds the focus, so the keys must pass through it
        // to reach the window.
        QTest::keySequence(preview->txtView(), keys);
        QTRY_VERIFY(preview.isNull()); // closed and deleted
        QVERIFY(window.isVisible()); // the archive window stays
        QVERIFY(window.previewWindows().isEmpty());
    }

    void returnOpensFolders()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        test::writeMirrorFile(fs::path(document->archiveInSituPath()) / "DIR" / "F",
            { test::bytes({ 0xC1 }), 0x04, 0 });
        document->rebuildTree();
        NUWindowController window(std::move(document));
        window.show();
        ArchiveTreeView *view = window.nuOutlineView();
        // Folder paths end in a slash. Only DIR/F was written; the folder's own row comes from
        // that path.
        const QModelIndex folder = window.treeModel()->indexForPath(QStringLiteral("DIR/"));
        view->setCurrentIndex(folder);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(view->isExpanded(folder));
        // The same key folds the row up again, so Return switches between the two states.
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(!view->isExpanded(folder));
    }

    void hexFieldTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");
        // The letters stay as typed; the field does not change their case.
        QTest::newRow("four digits")
            << QStringLiteral("1aF0") << QStringLiteral("1aF0") << QString();
        // Too many digits is not treated as a wrong character, so the error stays empty.
        QTest::newRow("a fifth digit is refused silently")
            << QStringLiteral("12345") << QStringLiteral("1234") << QString();
        // The wrong character is dropped, while the digit typed before it stays.
        QTest::newRow("g is not hex") << QStringLiteral("1g") << QStringLiteral("1")
                                      << QStringLiteral("Must be a hexdecimal value");
        QTest::newRow("space is not hex")
            << QStringLiteral(" ") << QString() << QStringLiteral("Must be a hexdecimal value");
    }

    void hexFieldTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, error);
        HexField field;
        field.show();
        // Sends one key press per character, so the field judges each of them as it would for a
        // user. setText() would not take that route.
        QTest::keyClicks(&field, typed);
        QCOMPARE(field.text(), shown);
        QCOMPARE(field.lastError(), error);
    }

    void hexFieldValues()
    {
        HexField field;
        // Small values are filled up to four digits, with lower-case letters.
        field.setValue(10);
        QCOMPARE(field.text(), QStringLiteral("000a"));
        QCOMPARE(field.value(), std::optional<std::uint32_t>(10));
        // Needs five digits. The limit of four applies to typing, so a value set from code is
        // shown whole and not cut short.
        field.setValue(0x1FFFF);
        QCOMPARE(field.text(), QStringLiteral("1ffff"));
        // Upper case is read as well, although setValue() writes lower case.
        field.setText(QStringLiteral("000A"));
        QCOMPARE(field.value(), std::optional<std::uint32_t>(10));
        field.setText(QString());
        // An empty field has no value, which callers can tell apart from zero.
        QCOMPARE(field.value(), std::nullopt);
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
