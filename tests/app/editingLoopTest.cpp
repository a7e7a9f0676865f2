// SPDX-License-Identifier: Apache-2.0
// The whole loop in a window over an archive nulib2 wrote (made here, and the corpus's where it
// is present): open, drop a folder in, move an entry, edit a
// type, remove one, save; then the saved archive is checked with nulib2 and quillane-tool.
#include "editingFixtures.h"

#include "app/editing/AttributesWindowController.h"
#include "app/editing/EntryDragMimeData.h"
#include "app/fields/HexField.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

using namespace editing_test;

// One long test in which each step works on what the step before left behind, so the steps cannot
// be reordered freely. Every data row starts with a new archive, document and window.
class EditingLoopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this first and then calls the test once for each row; the row's name column is
    // fetched there.
    void openDropMoveEditRemoveSave_data() { test::addDirHelloRows(); }

    void openDropMoveEditRemoveSave()
    {
        QFETCH(QString, name);
        if (!test::onPath("nulib2"))
            QSKIP("nulib2 is not installed");
        test::TempDir dir;
        std::optional<fs::path> archive;
        QUILLANE_QREQUIRE_ARCHIVE(name.toStdString(), dir.path(), archive);
        auto document = test::openArchive(*archive);
        QVERIFY(document);
        std::unique_ptr<NUWindowController> window(new NUWindowController(std::move(document)));
        std::vector<std::string> errors;
        window->setErrorSink([&](const Error &error) { errors.push_back(error.message()); });
        window->resize(800, 600);
        window->show();
        window->nuOutlineView()->expandAll();
        auto &model = *window->treeModel();
        auto &view = *window->nuOutlineView();
        auto &editing = *EditingController::of(window.get());
        // Looks the path up anew at each call. Nodes should not be kept from one step to the next,
        // since every edit changes the tree.
        auto node = [&](const QString &pathName) {
            return model.nodeForIndex(model.indexForPath(pathName));
        };
        // Enter first: the platform sends moves and the drop to the widget a drag entered.
        auto send = [&](const QMimeData *data, const QPoint &point) {
            QDragEnterEvent enter(
                point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &enter);
            QDragMoveEvent move(
                point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &move);
            QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &drop);
            return drop.isAccepted();
        };
        // The rest depends on this entry: it is the one moved, edited and looked for in the saved
        // archive.
        QVERIFY(node("dir1/dir2/hello.txt"));

        // A folder from outside, dropped between the rows of dir1.
        writeOutsideFile(dir.path() / "desk" / "D" / "f", "to be removed");
        test::MirrorFile program = mirrorFile(std::string(200, '\x60'), 0x06, 0x2000);
        program.withBlock = false;
        // Four bytes, which come back as the resource fork's size of 4 in the listing at the end.
        program.resourceFork = test::bytes({ 'r', 's', 'r', 'c' });
        test::writeMirrorFile(dir.path() / "desk" / "D" / "sub" / "g", program);
        auto folder = uriList({ dir.path() / "desk" / "D" });
        // One pixel below the top of dir2's row is the gap above it, and that gap belongs to dir1.
        // The folder therefore lands in dir1 and not in dir2.
        const QRect dir2Row = view.visualRect(model.indexForPath(QStringLiteral("dir1/dir2/")));
        QVERIFY(send(folder.get(), QPoint(dir2Row.center().x(), dir2Row.top() + 1)));
        view.expandAll();
        QVERIFY(node("dir1/D/sub/g"));

        // hello.txt moved to the top level.
        std::unique_ptr<QMimeData> moving(editing.outlineDragData({ node("dir1/dir2/hello.txt") }));
        // Near the viewport's bottom edge, below the last row, which stands for the top level. The
        // move leaves dir1/dir2 without a file.
        QVERIFY(send(moving.get(), QPoint(10, view.viewport()->height() - 3)));
        QVERIFY(node("hello.txt"));

        // Its type edited to BIN $2000.
        {
            // The block ends the editor's life before the tree changes again, as it was loaded
            // with a pointer to a node.
            app::AttributesWindowController editor;
            editor.load({ node("hello.txt") }, editing.editor());
            // Row 6 of the list is BIN: the text checked below and the 0x06 in the saved record
            // both confirm it. The auxiliary type is typed in hexadecimal, so "2000" becomes
            // 0x2000, which is 8192.
            editor.fileTypePullDown()->setCurrentIndex(6);
            editor.auxTypeEditField()->setText(QStringLiteral("2000"));
            QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        }
        QCOMPARE(QString::fromStdString(node("hello.txt")->fileTypeText()), QStringLiteral("BIN"));

        // D/f removed with the Delete key.
        view.selectionModel()->clearSelection();
        view.selectionModel()->select(model.indexForPath(QStringLiteral("dir1/D/f")),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(&view, Qt::Key_Delete);
        QVERIFY(!node("dir1/D/f"));
        QVERIFY(window->isWindowModified());

        // Set up before the save starts, so that the signal cannot be missed. The save ends after
        // saveDocument has returned, hence the wait of up to 20 seconds.
        QSignalSpy saved(window.get(), &NUWindowController::documentSaved);
        window->saveDocument();
        QVERIFY(saved.wait(20000));
        // The signal's first argument tells whether the save succeeded; its arrival alone does
        // not.
        QCOMPARE(saved.front().front().toBool(), true);
        QVERIFY(errors.empty());

        const auto integrity = test::run({ "nulib2", "-i", archive->string() });
        QCOMPARE(integrity.exitCode, 0);
        fs::path tool;
        // binaryPath throws when the tool was not built. The test is then skipped from here on,
        // after nulib2 has already checked the archive.
        try {
            tool = test::binaryPath("quillane-tool");
        } catch (const std::runtime_error &) {
            QSKIP("quillane-tool is not built");
        }
        const auto json = test::run({ tool.string(), "list", "--json", archive->string() });
        QCOMPARE(json.exitCode, 0);
        std::map<std::string, nlohmann::json> byName;
        const auto listing = nlohmann::json::parse(json.out);
        for (const auto &record : listing.at("records")) {
            std::string name = record.at("fileName");
            // A separator that is not a string counts as empty, and the name is then left as it
            // is.
            const std::string separator
                = record.at("separator").is_string() ? std::string(record.at("separator")) : "";
            // Turns a record's name into the path form used above: with ":" as separator,
            // "dir1:D:sub:g" becomes "dir1/D/sub/g".
            for (auto &c : name) {
                if (!separator.empty() && c == separator[0])
                    c = '/';
            }
            byName[name] = record;
        }
        // Two files are left: the moved hello.txt and the dropped g. D/f was removed, and the
        // emptied dir1/dir2 leaves no record of its own.
        QCOMPARE(byName.size(), std::size_t(2));
        // Looked for first, because indexing the map with a missing name would add an empty entry
        // instead of failing here.
        QVERIFY(byName.count("hello.txt"));
        QCOMPARE(int(byName["hello.txt"].at("fileType")), 0x06);
        QCOMPARE(int(byName["hello.txt"].at("auxType")), 0x2000);
        QVERIFY(byName.count("dir1/D/sub/g"));
        QCOMPARE(int(byName["dir1/D/sub/g"].at("resourceForkUncompressedSize")), 4);
        QCOMPARE(int(byName["dir1/D/sub/g"].at("auxType")), 0x2000);
        // Hidden while the document still backs the views; the window and its document are
        // destroyed when the function ends.
        window->hide();
    }
};

QTEST_MAIN(EditingLoopTest)
#include "editingLoopTest.moc"
