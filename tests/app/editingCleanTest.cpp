// SPDX-License-Identifier: Apache-2.0
// The Clean command and its panel ("CleanPanel"): files at every depth lose only their NuFX
// attribute block; Escape or closing the panel stops the run.
#include "editingFixtures.h"

#include "app/editing/CleanWindowController.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "app/AppMenus.h"

using namespace editing_test;
using quillane::app::CleanWindowController;

namespace {

// Writes one file through the mirror writer, so it starts with the NuFX block that the tests later
// look for with blockOf. The fork is empty unless the caller passes one.
void fileWithBlock(const fs::path &path, const std::vector<std::uint8_t> &fork = {})
{
    test::MirrorFile file = mirrorFile("data", 0xFF, 0);
    file.resourceFork = fork;
    test::writeMirrorFile(path, file);
}

} // namespace

class EditingCleanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nestedFoldersWithCompanionsAndHiddenFiles()
    {
        test::TempDir dir;
        const fs::path root = dir.path() / "chosen";
        // The one file with a resource fork, so the run has something besides the block that it
        // could wrongly drop.
        fileWithBlock(root / "top", test::bytes({ 5, 6, 7 }));
        fileWithBlock(root / "a" / "b" / "deep");
        fileWithBlock(root / "a" / ".hidden");
        writeOutsideFile(root / "a" / "plain", "no block");
        // Read before the run, because the comparison further down needs the type code as it stood
        // while the block was still present.
        const auto typeBefore = platform::fileAttributes(root / "top")->hfsTypeCode;

        CleanWindowController panel;
        const auto outcome = panel.cleanFolders({ root });
        QVERIFY(!outcome.stopped);
        // The three are top, deep and .hidden. The file named plain has no block and so does not
        // count.
        QCOMPARE(outcome.filesCleaned, std::size_t(3));
        QVERIFY(!blockOf(root / "top"));
        QVERIFY(!blockOf(root / "a" / "b" / "deep"));
        QVERIFY(!blockOf(root / "a" / ".hidden"));
        QCOMPARE(platform::getExtendedAttribute(root / "top", platform::kResourceForkAttribute),
            std::optional<std::vector<std::uint8_t>>(test::bytes({ 5, 6, 7 })));
        QCOMPARE(platform::fileAttributes(root / "top")->hfsTypeCode, typeBefore);
        // The companion must survive the walk as a file of its own, not be tidied away with the
        // block.
        QVERIFY(fs::exists(root / "._top"));
        QCOMPARE(contents(root / "a" / "plain"), std::string("no block"));
        QVERIFY(!panel.isVisible());
    }

    void escapeStopsTheRunAfterTheCurrentEntry()
    {
        test::TempDir dir;
        for (int i = 0; i < 5; ++i)
            fileWithBlock(dir.path() / "one" / ("f" + std::to_string(i)));
        fileWithBlock(dir.path() / "two" / "g");
        CleanWindowController panel;
        int entries = 0;
        // cleanFolders returns only when the run has ended, so the hook is the test's way to act
        // while it is under way. A failed check in here leaves just the lambda, not the test.
        panel.setEntryHook([&] {
            if (++entries == 1) {
                QVERIFY(panel.isVisible());
                QVERIFY(panel.isModal());
                QTest::keyClick(&panel, Qt::Key_Escape);
            }
        });
        const auto outcome = panel.cleanFolders({ dir.path() / "one", dir.path() / "two" });
        QVERIFY(outcome.stopped);
        QCOMPARE(entries, 1);
        QCOMPARE(outcome.entriesWalked, std::size_t(1));
        // Zero is accepted as well as one, since the single entry walked need not be a file that
        // carries a block.
        QVERIFY(outcome.filesCleaned <= 1);
        int stillMarked = 0;
        for (int i = 0; i < 5; ++i)
            stillMarked += blockOf(dir.path() / "one" / ("f" + std::to_string(i))) ? 1 : 0;
        // With one file cleaned four of the five must still be marked, with none cleaned all five.
        QCOMPARE(stillMarked, 5 - int(outcome.filesCleaned));
        // The stop covers the rest of the folder list too, not just the folder being walked.
        QVERIFY(blockOf(dir.path() / "two" / "g"));
        QVERIFY(!panel.isVisible());
    }

    void closingThePanelStopsTheRunToo()
    {
        test::TempDir dir;
        fileWithBlock(dir.path() / "one" / "f1");
        fileWithBlock(dir.path() / "one" / "f2");
        CleanWindowController panel;
        panel.setEntryHook([&] { panel.close(); });
        const auto outcome = panel.cleanFolders({ dir.path() / "one" });
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.entriesWalked, std::size_t(1));
        // A new run starts afresh.
        panel.setEntryHook({});
        // The same panel is used again, so the earlier stop must not carry over. The hook had to
        // be emptied first, or it would close the panel and stop this run as well.
        QVERIFY(!panel.cleanFolders({ dir.path() / "one" }).stopped);
        QVERIFY(!blockOf(dir.path() / "one" / "f1") && !blockOf(dir.path() / "one" / "f2"));
    }

    void theCommandIsInTheFileMenu()
    {
        QMainWindow window;
        app::AppMenus::install(&window, nullptr);
        bool found = false;
        // findChildren searches the whole object tree below the window, so the action is found
        // however deeply its menu is nested.
        for (QAction *action : window.findChildren<QAction *>())
            found = found || action->text() == QStringLiteral("Clean…");
        QVERIFY(found);
    }
};

QTEST_MAIN(EditingCleanTest)
#include "editingCleanTest.moc"
