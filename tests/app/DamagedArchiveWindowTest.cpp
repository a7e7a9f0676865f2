// SPDX-License-Identifier: Apache-2.0
// The window of a damaged archive made at test time (a flipped data bit in one record, the
// file cut off inside another): read-only, the intact records and a marked row per damaged
// one, the bar with its count and "Save Intact Records As…", More Info of a damaged row, and
// the damaged data extracted as "NAME (damaged)". The damaged file is never written.
#include "app/support/AppFixtures.h"
#include "support/ArchiveFixtures.h"
#include "support/TestSupport.h"

#include "app/window/ArchiveTreeModel.h"
#include "app/window/DamagedArchive.h"
#include "app/window/EntryColumns.h"
#include "app/window/FileListModel.h"
#include "app/window/NUWindowController.h"
#include "core/tree/NUTreeObject.h"
#include "document/PackrillDocument.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

// Exercises opening, showing, saving from and extracting from a damaged archive, through a real
// window and document. Before each test init() builds a fresh archive of five stored records with
// nulib2 and derives from it a copy with one bit flipped in TWO and the end cut off inside FOUR.
// The tests open either file, or one they build themselves, through openWindow(), then check the
// models, the bar and the extracted files against what init() kept. damagedBytes_ is the reference
// that shows the damaged file was not written to, and two_ is TWO's content with the same bit
// flipped.
class DamagedArchiveWindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced in each init(), so no test sees files that an earlier one wrote. The paths below
    // point into it and are valid only until then.
    std::unique_ptr<test::TempDir> temp_;
    fs::path intact_;
    fs::path damaged_;
    // The exact bytes written to damaged_, compared with the file again after every attempt to
    // save.
    std::vector<unsigned char> damagedBytes_;
    std::vector<unsigned char> two_; // TWO's content

    // Returns null when the document cannot be read, so callers check the window before using it.
    // Damage is no such failure: a damaged archive still has to give a window here.
    std::unique_ptr<NUWindowController> openWindow(
        const fs::path &archive, std::vector<Error> *errors)
    {
        auto document = std::make_unique<document::PackrillDocument>();
        Error error;
        if (!document->readFromURL(archive, &error)) {
            qWarning("%s", error.message().c_str());
            return nullptr;
        }
        auto window = std::make_unique<NUWindowController>(std::move(document));
        // The sink keeps the pointer, not a copy, so the vector must outlive the window. The tests
        // declare it first for that reason, as locals are destroyed in reverse order. With null,
        // errors are dropped.
        window->setErrorSink([errors](const Error &e) {
            if (errors)
                errors->push_back(e);
        });
        return window;
    }

    // Reads column 0 of the root rows in the order the model shows them, so a comparison with the
    // result checks the sorting as well as the names.
    std::vector<QString> topNames(const ArchiveTreeModel &model)
    {
        std::vector<QString> names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(model.index(row, 0).data().toString());
        return names;
    }

private Q_SLOTS:
    void init()
    {
        // The archive is made by the real tool, so without it on the path every test here is
        // skipped rather than failed.
        if (!test::onPath("nulib2"))
            QSKIP("nulib2 is not installed");
        temp_ = std::make_unique<test::TempDir>();
        const fs::path files = *temp_ / "files";
        fs::create_directories(files);
        // Each file is filled with the second letter of its name, which differs in all five (N, W,
        // H, O, I), so the contents of two records can't be mistaken for each other.
        for (const char *name : { "ONE", "TWO", "THREE", "FOUR", "FIVE" }) {
            std::vector<unsigned char> content(1500, static_cast<unsigned char>(name[1]));
            // Every seventh byte is a letter that changes with its position, so shifted data would
            // not compare equal. All bytes stay within A to Z, which matters for the ID search
            // below.
            for (std::size_t i = 0; i < content.size(); i += 7)
                content[i] = static_cast<unsigned char>('A' + i % 26);
            test::writeFile(files / name, content);
            if (std::string(name) == "TWO")
                two_ = content;
        }
        intact_ = *temp_ / "five.shk";
        // The -a0 switch adds without compression, so each file's bytes stand unchanged in the
        // archive and can be located by counting. Changing into the folder first keeps the stored
        // names free of a path.
        const auto made = test::run({ "sh", "-c",
            "cd '" + files.string() + "' && nulib2 -a0 '" + intact_.string()
                + "' ONE TWO THREE FOUR FIVE" });
        QCOMPARE(made.exitCode, 0);
        const auto bytes = test::readFile(intact_);
        // Records are stored: the second's data ends 1,500 bytes before the third's ID.
        std::vector<std::size_t> ids;
        // Looks for the four bytes that open a NuFX record. The archive's own header begins with
        // the same three bytes, so the fourth is needed to tell them apart. The file contents are
        // plain capitals and can't produce a false match.
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
            if (bytes[i] == 0x4E && bytes[i + 1] == 0xF5 && bytes[i + 2] == 0x46
                && bytes[i + 3] == 0xD8)
                ids.push_back(i);
        }
        // A check on the search itself: with one ID too many or too few, the offsets below would
        // damage the wrong record.
        QCOMPARE(ids.size(), std::size_t(5));
        // Keeps everything before the fourth record and its first 400 bytes, so FOUR is cut off
        // and FIVE is absent altogether.
        damagedBytes_.assign(bytes.begin(), bytes.begin() + long(ids[3] + 400));
        // TWO's 1,500 bytes end where THREE's ID begins, so 700 bytes before that ID is index 800
        // of its content. The length stays the same, so the records after it are still found at
        // their places.
        damagedBytes_[ids[2] - 700] ^= 0x02; // inside TWO's data
        // The same flip in the expected content: 1500 - 700 = 800, where the filler W (0x57)
        // becomes U (0x55).
        two_[1500 - 700] ^= 0x02;
        damaged_ = *temp_ / "damaged.shk";
        test::writeFile(damaged_, damagedBytes_);
    }

    // Opens the damaged file and follows the damage through the document, the bar, the tree and
    // the info text, then tries to save over it.
    void opensReadOnlyWithTheIntactRecordsAndAMarkedRowPerDamagedOne()
    {
        std::vector<Error> errors;
        auto window = openWindow(damaged_, &errors);
        QVERIFY(window);
        const auto &damage = window->document()->damage();
        QVERIFY(damage);
        QVERIFY(window->document()->isReadOnly());
        // A damaged archive counts as busy for as long as it is open, while an intact one does
        // not, as the last test checks.
        QVERIFY(window->isBusy());
        QVERIFY(window->windowTitle().contains(QStringLiteral("(read-only)")));

        QWidget *bar = DamagedArchive::bar(*window);
        QVERIFY(bar);
        auto *text = bar->findChild<QLabel *>(QStringLiteral("damagedArchiveText"));
        QVERIFY(text);
        // The 5 includes FIVE, although none of its bytes are left in the file. The 2 are ONE and
        // THREE.
        QCOMPARE(text->text(),
            QStringLiteral(
                "This archive is damaged: 2 of 5 records could be read. It was opened read-only."));
        auto *save = bar->findChild<QPushButton *>(QStringLiteral("saveIntactRecordsButton"));
        QVERIFY(save && save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Save Intact Records As\u2026"));

        ArchiveTreeModel &model = *window->treeModel();
        const std::vector<QString> names = topNames(model);
        // Sorted by name, not in archive order. FIVE has no row, since nothing of it is in the
        // file, and FOUR comes first, which is why row 0 stands for it further down.
        QCOMPARE(names, (std::vector<QString> { "FOUR", "ONE", "THREE", "TWO" }));
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            const core::NUTreeObject *node = model.nodeForIndex(index);
            const bool damaged
                = names[std::size_t(row)] == "TWO" || names[std::size_t(row)] == "FOUR";
            // Compared in both directions, so a mark on an intact record fails as well as a
            // missing one.
            QCOMPARE(node->isDamaged(), damaged);
            if (damaged)
                QVERIFY(
                    index.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Damaged: ")));
        }
        const core::NUTreeObject *four = model.nodeForIndex(model.index(0, 0));
        // The 400 is the number of bytes init() left of this record.
        QCOMPARE(four->damage(), std::string("cut off 400 bytes into the record"));
        QCOMPARE(
            model.index(0, int(EntryColumn::Type)).data().toString(), QStringLiteral("Damaged"));
        QCOMPARE(model.index(0, int(EntryColumn::Size)).data().toString(), QString()); // no file
        QVERIFY(!four->isMirrorFile());
        // Damage is looked up by path in the document's report, not through the tree node. TWO is
        // the opposite case to FOUR: its record is complete and only the checksum of its data is
        // wrong.
        const auto *entry = damage->entryForPath("TWO");
        QVERIFY(entry);
        QCOMPARE(entry->reason, std::string("data CRC mismatch in its data fork"));
        QVERIFY(entry->damagedDataReadable);
        const QString info = DamagedArchive::infoText(*entry);
        QVERIFY(info.contains(QStringLiteral("Damaged: data CRC mismatch in its data fork.")));
        QVERIFY(info.contains(QStringLiteral("TWO (damaged)")));
        // Damage is told by the bar and the rows, so opening such an archive must not also raise
        // an error.
        QVERIFY(errors.empty());
        // TWO's data can be read, but it must not land in the mirror, where it would pass for an
        // intact file.
        QVERIFY(!fs::exists(window->mirrorPath(QStringLiteral("TWO"))));

        // Saving the damaged archive itself is refused and changes nothing.
        window->document()->setIsDirty(true);
        Error saveError;
        // The document is marked as changed first, so the refusal is tested with a save pending.
        QVERIFY(!window->document()->saveDocument(0, &saveError));
        QCOMPARE(test::readFile(damaged_), damagedBytes_);
    }

    void listsTheDamagedRecordsInAllFilesMarkedAsInTheTree()
    {
        auto window = openWindow(damaged_, nullptr);
        QVERIFY(window);
        window->searchField()->setText(QStringLiteral("O")); // ONE, TWO, FOUR
        const FileListModel &list = *window->listModel();
        // Maps each name to its row, as the checks below look rows up by name and should not
        // depend on the list's order.
        std::map<QString, int> rows;
        for (int row = 0; row < list.rowCount(); ++row)
            rows[list.index(row, int(EntryColumn::Name)).data().toString()] = row;
        QCOMPARE(rows.size(), std::size_t(4));
        // Has to come before the lookups below: operator[] on a map adds a missing name with row
        // 0, and the checks would then read some other record.
        QVERIFY(rows.count(QStringLiteral("TWO")) && rows.count(QStringLiteral("FOUR")));
        const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        auto iconOf = [&](int row) {
            return list.index(row, int(EntryColumn::Name)).data(Qt::DecorationRole).value<QIcon>();
        };
        for (const auto &[name, row] : rows) {
            const bool damaged = name == QStringLiteral("TWO") || name == QStringLiteral("FOUR");
            const QString tip
                = list.index(row, int(EntryColumn::Name)).data(Qt::ToolTipRole).toString();
            QCOMPARE(tip.startsWith(QStringLiteral("Damaged: ")), damaged);
            // QIcon has no equality operator, so both icons are drawn at 16 pixels and compared as
            // images.
            QCOMPARE(
                iconOf(row).pixmap(16).toImage(), (damaged ? warning : file).pixmap(16).toImage());
            // A damaged record has no size to show, even TWO, whose data is all there. An intact
            // one must show some size.
            QCOMPARE(list.index(row, int(EntryColumn::Size)).data().toString().isEmpty(), damaged);
        }
        const int four = rows[QStringLiteral("FOUR")];
        QCOMPARE(
            list.index(four, int(EntryColumn::Type)).data().toString(), QStringLiteral("Damaged"));
        QCOMPARE(list.index(four, int(EntryColumn::Name)).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Damaged: cut off 400 bytes into the record"));
        // TWO's header was read: its type is its own.
        QCOMPARE(list.index(rows[QStringLiteral("TWO")], int(EntryColumn::Type)).data().toString(),
            QString::fromStdString(list.recordAt(rows[QStringLiteral("TWO")])->fileTypeText));
        // Without this the comparison above would also pass with both texts empty.
        QVERIFY(!list.recordAt(rows[QStringLiteral("TWO")])->fileTypeText.empty());
    }

    void opensJoinedArchivesWithTheRecordsOfBoth()
    {
        // Two archives one after the other: NufxLib alone reads only the first.
        std::vector<unsigned char> joined = test::readFile(intact_);
        const auto second = test::readFile(intact_);
        // The same archive twice, so each name occurs twice in the joined file.
        joined.insert(joined.end(), second.begin(), second.end());
        const fs::path path = *temp_ / "joined.shk";
        test::writeFile(path, joined);
        auto window = openWindow(path, nullptr);
        QVERIFY(window);
        // Nothing is damaged here, yet the file is opened read-only and shows the bar, with other
        // words.
        QVERIFY(window->document()->isReadOnly());
        QWidget *bar = DamagedArchive::bar(*window);
        QVERIFY(bar);
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("damagedArchiveText"))->text(),
            QStringLiteral(
                "This file holds 2 archives joined one after the other: all 10 records are "
                "shown. It was opened read-only."));
        const ArchiveTreeModel &model = *window->treeModel();
        // Two times five rows: records of the same name are kept apart, not merged.
        QCOMPARE(model.rowCount(), 10);
        for (int row = 0; row < model.rowCount(); ++row) {
            const core::NUTreeObject *node = model.nodeForIndex(model.index(row, 0));
            QVERIFY(!node->isDamaged());
            // Unlike a damaged record, each of these must have been unpacked into the mirror,
            // those of the second archive included.
            QVERIFY(fs::exists(window->mirrorPath(QString::fromStdString(node->pathName()))));
        }
        QCOMPARE(test::readFile(path), joined);
    }

    // Saves twice, once by a direct call and once through the button, with a refused attempt to
    // write over the damaged file in between.
    void savesTheIntactRecordsAsANewArchiveOnly()
    {
        std::vector<Error> errors;
        auto window = openWindow(damaged_, &errors);
        QVERIFY(window);
        const fs::path out = *temp_ / "intact.shk";
        QVERIFY(DamagedArchive::saveIntactRecords(*window, QString::fromStdString(out.string())));
        QVERIFY(errors.empty());
        // nulib2 is asked in place of our own reader: -i tests the integrity of the new archive
        // and -t lists its names, so the result is judged independently.
        const auto tested = test::run({ "nulib2", "-i", out.string() });
        QCOMPARE(tested.exitCode, 0);
        const auto listed = test::run({ "nulib2", "-t", out.string() });
        // ONE and THREE in archive order. Skipping empty parts drops the piece after the last line
        // break.
        QCOMPARE(QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts),
            QStringList({ "ONE", "THREE" }));
        QCOMPARE(test::readFile(damaged_), damagedBytes_);

        // The damaged file as the target: refused with an error, the file as it was.
        QVERIFY(
            !DamagedArchive::saveIntactRecords(*window, QString::fromStdString(damaged_.string())));
        // The list was empty after the first save, so this one error belongs to the refused save.
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(test::readFile(damaged_), damagedBytes_);

        // Through the button, with the panel answered.
        DamagedArchive::setSaveLocationProvider(
            [&](QWidget *, const QString &suggested) { return suggested; });
        // click() emits its signal before it returns, so the file can be looked for right after
        // it. The provider gives back the suggested path as it is.
        DamagedArchive::bar(*window)
            ->findChild<QPushButton *>(QStringLiteral("saveIntactRecordsButton"))
            ->click();
        // The suggestion is the damaged file's own folder and name, with "(intact)" put before the
        // extension.
        QVERIFY(fs::exists(*temp_ / "damaged (intact).shk"));
    }

    void extractsDamagedDataMarkedAsDamaged()
    {
        std::vector<Error> errors;
        auto window = openWindow(damaged_, &errors);
        QVERIFY(window);
        const auto *two = window->document()->damage()->entryForPath("TWO");
        QVERIFY(two);
        const fs::path folder = *temp_ / "out";
        fs::create_directories(folder);
        const auto written = DamagedArchive::extractDamaged(
            *window, *two, QString::fromStdString(folder.string()));
        QVERIFY(written);
        QCOMPARE(written->filename().string(), std::string("TWO (damaged)"));
        // The content comes out as it stands in the archive, with the flipped bit in it: nothing
        // is repaired or left out.
        QCOMPARE(test::readFile(*written), two_);
        const auto again = DamagedArchive::extractDamaged(
            *window, *two, QString::fromStdString(folder.string()));
        QVERIFY(again && *again != *written); // never over an earlier file
        const auto *four = window->document()->damage()->entryForPath("FOUR");
        // Only 400 bytes of FOUR are left and none of its data can be had, so the request has to
        // fail and report why.
        QVERIFY(four && !four->damagedDataReadable);
        QVERIFY(!DamagedArchive::extractDamaged(
            *window, *four, QString::fromStdString(folder.string())));
        // Exactly one error for the three calls, so the two extractions of TWO reported none.
        QCOMPARE(errors.size(), std::size_t(1));
    }

    void saysWhereARecordIsCutOffAndWhatBeforeTheCutIsWhole()
    {
        // PLAIN, then FORKED (stored; data fork, then resource fork), the file cut off 300
        // bytes into FORKED's resource fork.
        std::vector<test::RecordCase> cases;
        for (const char *name : { "PLAIN", "FORKED" }) {
            test::RecordCase c;
            c.label = c.storedName = name;
            c.item = test::fileItem(name, ':', 0x04, 0);
            c.data = test::textBytes(900, 3);
            // Only FORKED has a resource fork. Its noise is unlike the text of the data forks, so
            // searching for it finds the fork itself.
            if (std::string(name) == "FORKED")
                c.rsrc = test::noiseBytes(800, 5);
            cases.push_back(std::move(c));
        }
        const fs::path whole = *temp_ / "forked.shk";
        test::writeArchive(whole.string(), cases, 0);
        const auto bytes = test::readFile(whole);
        const std::vector<unsigned char> id { 0x4E, 0xF5, 0x46, 0xD8 };
        // The last record ID in the file opens FORKED. Finding it from the end steps over PLAIN's.
        const auto record = std::find_end(bytes.begin(), bytes.end(), id.begin(), id.end());
        const auto rsrc
            = std::search(bytes.begin(), bytes.end(), cases[1].rsrc->begin(), cases[1].rsrc->end());
        // Both searches must have succeeded before the next line adds 300 to an iterator, which
        // would be invalid at the end of the bytes.
        QVERIFY(record != bytes.end() && rsrc != bytes.end() && record < rsrc);
        // Keeps 300 of the fork's 800 bytes, so the data fork before it is complete.
        const std::vector<unsigned char> cut(bytes.begin(), rsrc + 300);
        const fs::path damaged = *temp_ / "forked-cut.shk";
        test::writeFile(damaged, cut);
        // The bytes left of the record itself: its header, 900 bytes of data fork and 300 of
        // resource fork. It is computed because the header's length is not fixed here.
        std::string held = std::to_string(cut.size() - std::size_t(record - bytes.begin()));
        // Adds thousands separators from the right: "1340" has 4 digits, so a comma goes in at
        // index 1, then at becomes 1 and the loop ends. The test for more than 3 also keeps the
        // subtraction from wrapping below zero.
        for (std::size_t at = held.size(); at > 3; at -= 3)
            held.insert(at - 3, ","); // "1,340"

        auto window = openWindow(damaged, nullptr);
        QVERIFY(window);
        const auto *entry = window->document()->damage()->entryForPath("FORKED");
        QVERIFY(entry);
        QVERIFY(entry->damagedDataReadable);
        const QString info = DamagedArchive::infoText(*entry);
        QVERIFY2(info.contains(QString::fromStdString("Damaged: cut off " + held
                     + " bytes into the record: its resource fork is missing (its data fork is "
                       "whole).")),
            qPrintable(info));
        QVERIFY2(info.contains(QString::fromStdString("The archive holds only its first " + held
                     + " bytes: it lacks its resource fork. What comes before the cut, its data "
                       "fork, is whole and can be extracted as “FORKED (damaged)”.")),
            qPrintable(info));
        // The word belongs to the text for a checksum mismatch, which would be wrong for a record
        // that is merely cut off.
        QVERIFY2(!info.contains(QStringLiteral("check")), qPrintable(info));

        const fs::path folder = *temp_ / "out";
        fs::create_directories(folder);
        const auto written = DamagedArchive::extractDamaged(
            *window, *entry, QString::fromStdString(folder.string()));
        QVERIFY(written);
        // The whole data fork and nothing of the 300 bytes of resource fork.
        QCOMPARE(test::readFile(*written), cases[1].data);
    }

    // Feeds made-up entries straight to infoText(), so each wording can be tested without an
    // archive damaged in just that way.
    void infoSaysWhatOfEachKindOfDamageCanBeHad()
    {
        struct Case {
            const char *label;
            document::DamagedEntry entry;
            // Each case also names a word that belongs to another kind of damage, so a text that
            // runs two explanations together fails.
            QString says, doesNotSay;
        };
        auto entry = [](bool readable, std::vector<std::string> whole,
                         std::vector<std::string> missing, bool cutOff) {
            document::DamagedEntry e;
            // The entry lies in a folder, yet the expected texts say only NAME: the extracted file
            // is called after the last part of the path.
            e.name = "DIR:NAME";
            e.pathName = "DIR/NAME";
            e.reason = "why";
            // Four digits, so that the texts must show the separator, as 1,234 and 5,678.
            e.offset = 1234;
            e.length = 5678;
            e.damagedDataReadable = readable;
            // The forks are passed in by value and moved on. Empty lists mean that no single fork
            // is known to be whole or missing, as with a checksum mismatch.
            e.wholeForks = std::move(whole);
            e.missingForks = std::move(missing);
            e.cutOff = cutOff;
            return e;
        };
        const std::vector<Case> cases {
            { "cut in the resource fork", entry(true, { "data fork" }, { "resource fork" }, true),
                "The archive holds only its first 5,678 bytes: it lacks its resource fork. What "
                "comes before the cut, its data fork, is whole and can be extracted as “NAME "
                "(damaged)”.",
                "check" },
            { "a fork that does not expand",
                entry(true, { "resource fork" }, { "data fork" }, false),
                "Its data fork cannot be read. Its resource fork is whole and can be extracted as "
                "“NAME (damaged)”.",
                "cut" },
            { "a CRC mismatch", entry(true, {}, {}, false),
                "Its data still expands, but does not match its check: it can be extracted as "
                "“NAME (damaged)”",
                "whole" },
            { "nothing readable", entry(false, {}, {}, false), "Nothing of it can be read.",
                "extracted" },
        };
        for (const Case &c : cases) {
            const QString info = DamagedArchive::infoText(c.entry);
            // The opening is the same for all kinds of damage. Only what follows the blank line
            // depends on the case.
            QVERIFY2(info.startsWith(QStringLiteral(
                         "Damaged: why.\nThe record starts at byte 1,234 of the archive.\n\n")),
                c.label);
            QVERIFY2(info.contains(c.says), qPrintable(QString::fromUtf8(c.label) + ": " + info));
            QVERIFY2(
                !info.contains(c.doesNotSay), qPrintable(QString::fromUtf8(c.label) + ": " + info));
        }
    }

    // The counterpart to the other tests: without damage there is no report, bar, title mark or
    // busy state, so none of them is simply always on.
    void anIntactArchiveHasNoBar()
    {
        auto window = openWindow(intact_, nullptr);
        QVERIFY(window);
        QVERIFY(!window->document()->damage());
        QVERIFY(!DamagedArchive::bar(*window));
        QVERIFY(!window->windowTitle().contains(QStringLiteral("read-only")));
        QVERIFY(!window->isBusy());
    }
};

// The class is declared in this source file and not in a header, so the code moc generates for it
// has to be included after it.
QTEST_MAIN(DamagedArchiveWindowTest)
#include "DamagedArchiveWindowTest.moc"
