// SPDX-License-Identifier: Apache-2.0
// The more-info window: file system names, archived date, description, title, missing files.
#include "app/support/AppFixtures.h"
#include "support/TestSupport.h"

#include "app/info/MoreFileInfoWindowController.h"
#include "core/filetypes/AppleFileType.h"

#include "core/tree/NUTreeRecord.h"

#include <QLabel>
#include <QtTest>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

// Opens a MoreFileInfoWindowController on mirror files written into a temporary directory and
// compares the texts it shows. The path and a pointer to the file type database, which may be
// null, are the two inputs; the archive's own facts, such as the file system ID, have to come from
// the mirror file. The window is built after the file is written, except where the missing file is
// itself the case under test. The test functions share no state, as each makes its own directory
// and window, so they can run in whatever order QtTest is given.
class MoreInfoWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileSystemNames_data()
    {
        // QFETCH looks columns up by these names and types while the test runs, so a renamed
        // column fails at run time and not when compiling.
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("name");
        // IDs 0, 9, 14 and 0xFFFF all answer "Reserved": the gaps in the list and a value beyond
        // its end share one fallback. 0xFFFF is also the largest ID that survives the 16-bit cast
        // in fileSystemNames().
        const std::pair<uint, const char *> table[] = { { 0, "Reserved" }, { 1, "ProDOS/SOS" },
            { 2, "DOS 3.3" }, { 3, "DOS 3.2" }, { 4, "Apple II Pascal" }, { 5, "Macintosh HFS" },
            { 6, "Macintosh MFS" }, { 7, "Lisa File System" }, { 8, "Apple CP/M" },
            { 9, "Reserved" }, { 10, "MS-DOS" }, { 11, "High Sierra" }, { 12, "ISO 9660" },
            { 13, "AppleShare" }, { 14, "Reserved" }, { 0xFFFF, "Reserved" } };
        // The row is named after the ID, so a failure report says which ID broke, for example
        // 65535 for the last one.
        for (const auto &[id, name] : table)
            QTest::addRow("%u", id) << id << QString::fromLatin1(name);
    }

    void fileSystemNames()
    {
        QFETCH(uint, id);
        QFETCH(QString, name);
        QCOMPARE(MoreFileInfoWindowController::formatOfFileSysId(id), name);
        // The window shows the File System column's name of the block's ID, and the full
        // name in the field's tooltip.
        test::TempDir dir;
        // The braces fill the fields in order, so the fourth value has to be given to reach the ID
        // in fifth place. Braces refuse a silent narrowing from uint, hence the cast.
        test::writeMirrorFile(
            dir / "FILE", { test::bytes({ 1 }), 0x04, 0, 0xE3, static_cast<std::uint16_t>(id) });
        // The constructor is not told the ID, so the label and tooltip below can be right only if
        // the ID was read back from the file.
        MoreFileInfoWindowController window(dir / "FILE", nullptr);
        QCOMPARE(window.fileSystemIdentiferText(),
            QString::fromStdString(core::NUTreeRecord::translateFileSysID(id)));
        // The label is found by its object name. Renaming it in the form makes findChild() return
        // null, and this line would then crash instead of failing.
        QCOMPARE(window.findChild<QLabel *>("fileSystemIdentiferText")->toolTip(), name);
    }

    void fieldsOfAFile()
    {
        test::TempDir dir;
        test::writeMirrorFile(dir / "STARTUP", { test::bytes({ 1, 2 }), 0xFC, 0x0801 });
        // Declared before the window, which is handed its address, so that it is destroyed after
        // the window.
        const core::AppleFileType fileTypes = core::AppleFileType::fromResource();
        MoreFileInfoWindowController window(dir / "STARTUP", &fileTypes);
        QCOMPARE(window.windowTitle(), QStringLiteral("STARTUP More Info"));
        QCOMPARE(window.fileNameText(), QStringLiteral("STARTUP"));
        // The fixture archives its files at 1,000,000,000 seconds after 1970.
        QCOMPARE(window.whenArchivedText(),
            MoreFileInfoWindowController::standardDateText(1'000'000'000));
        // Day and hour are left open because the text carries a time zone offset: 1,000,000,000
        // seconds is 01:46:40 UTC on 9 September 2001, which is still 8 September west of the
        // Atlantic.
        QVERIFY(
            QRegularExpression(QStringLiteral("^2001-09-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$"))
                .match(window.whenArchivedText())
                .hasMatch());
        // The expected text is taken from the same database, so the test holds whether or not the
        // database has an entry for this type.
        const auto expected = fileTypes.descriptionForFileType(0xFC, 0x0801);
        QCOMPARE(window.descriptionText(),
            expected ? QString::fromStdString(*expected)
                     : QStringLiteral("No description available"));
        // An empty entry in the database would pass the comparison above; this line rules it out.
        QVERIFY(!window.descriptionText().isEmpty());
    }

    void noDatabaseMeansNoDescription()
    {
        test::TempDir dir;
        test::writeMirrorFile(dir / "F", { test::bytes({ 1 }), 0x04, 0 });
        // The file exists here, so the fallback text appears. For a missing file the description
        // stays empty, as missingFileLeavesFieldsEmpty() checks.
        MoreFileInfoWindowController window(dir / "F", nullptr);
        QCOMPARE(window.descriptionText(), QStringLiteral("No description available"));
    }

    void missingFileLeavesFieldsEmpty()
    {
        test::TempDir dir;
        // GONE is never written. The title still carries the name because the path is enough for
        // it, while the fields that describe a stored file stay empty.
        MoreFileInfoWindowController window(dir / "GONE", nullptr);
        QCOMPARE(window.fileNameText(), QString());
        QCOMPARE(window.whenArchivedText(), QString());
        QCOMPARE(window.fileSystemIdentiferText(), QString());
        QCOMPARE(window.descriptionText(), QString());
        QCOMPARE(window.windowTitle(), QStringLiteral("GONE More Info"));
    }
};

QTEST_MAIN(MoreInfoWindowTest)
#include "MoreInfoWindowTest.moc"
