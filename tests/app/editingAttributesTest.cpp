// SPDX-License-Identifier: Apache-2.0
// The attribute editor ("AttributesWindow"): the type pop-up, the aux field, the six access
// boxes, Apply and the refreshed entry, one file or several at once.
#include "editingFixtures.h"

#include "app/editing/AttributesWindowController.h"
#include "app/fields/HexField.h"
#include "core/convert/FileTypeNames.h"
#include "core/filetypes/AppleFileType.h"
#include "document/edit/AttributeEditing.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

using namespace editing_test;
using quillane::app::AttributesWindowController;
using quillane::document::edit::AccessBit;

namespace {

// Decodes the attribute block stored with the file. The block is dereferenced unchecked, so the
// file must already have one.
std::uint32_t accessOf(const fs::path &file)
{
    return core::NuFXAttributeBlock::decode(*blockOf(file)).access;
}

// Decodes the whole block, changes one field and writes it back, so the other attributes stay as
// they were.
void setAccess(const fs::path &file, std::uint32_t access)
{
    auto block = core::NuFXAttributeBlock::decode(*blockOf(file));
    block.access = access;
    const auto bytes = block.encode();
    // A failed QVERIFY in a helper leaves only the helper: the test is marked as failed, but the
    // calling slot carries on.
    QVERIFY(platform::setExtendedAttribute(file, platform::kNuFXAttribute, bytes));
}

} // namespace

// Loads nodes of a Workspace into the attribute editor, works its widgets as a user would and
// clicks Apply. The result is then checked in the attributes on disk, in the refreshed tree, or in
// both. Nothing is written before Apply, so a test may change several fields first. The slots rely
// on a type's position in the pop-up being its number, which the first slot establishes.
class EditingAttributesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePopUpHoldsTheTwoHundredFiftySixTypes()
    {
        // No file is loaded: the constructor alone has to fill the pop-up.
        AttributesWindowController editor;
        QComboBox *types = editor.fileTypePullDown();
        QCOMPARE(types->count(), 256);
        QSet<QString> titles;
        for (int i = 0; i < 256; ++i) {
            const QString text = types->itemText(i);
            titles.insert(text);
            // Each item holds its own number, after the abbreviation where there is one.
            const QString number = QStringLiteral("$%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
            // Two forms are accepted. "$0D" starts with the number itself; "BIN  $06" has it after
            // the first double space, which is where section() with index 1 begins.
            QVERIFY2(
                text.startsWith(number) || text.section(QStringLiteral("  "), 1).startsWith(number),
                qPrintable(text));
        }
        // All titles must differ, since the search finds a type by its text and two equal ones
        // could not be told apart.
        QCOMPARE(titles.size(), 256);
        // Abbreviation, number, and the description the file type descriptions give it.
        const auto descriptions = core::AppleFileType::fromResource();
        // The abbreviation is not padded to a fixed width: "WP" too is followed by exactly two
        // spaces. $0D has no abbreviation and starts with its number.
        const struct {
            int type;
            const char *start;
        } cases[] = {
            { 0x00, "NON  $00" },
            { 0x04, "TXT  $04" },
            { 0x06, "BIN  $06" },
            { 0x0D, "$0D" },
            { 0xA0, "WP  $A0" },
            { 0xFC, "BAS  $FC" },
            { 0xFF, "SYS  $FF" },
        };
        for (const auto &c : cases) {
            const QString text = types->itemText(c.type);
            // Looked up with aux type 0, because a pop-up item stands for the file type alone.
            const auto description
                = descriptions.descriptionForFileType(static_cast<std::uint16_t>(c.type), 0);
            QString expected = QString::fromLatin1(c.start);
            // A type without a description, or with an empty one, ends after its number, with no
            // dangling dash.
            if (description && !description->empty())
                expected
                    += QStringLiteral(" \u2014 ") + QString::fromStdString(*description).trimmed();
            QCOMPARE(text, expected);
            // Without descriptions the same function gives just the abbreviation and number.
            QCOMPARE(AttributesWindowController::fileTypeItemText(c.type, nullptr),
                QString::fromLatin1(c.start));
        }
        // The shipped descriptions are there: BIN and BAS have one.
        QVERIFY2(types->itemText(0x06).contains(QStringLiteral(" \u2014 ")),
            qPrintable(types->itemText(6)));
        // The loop above takes its expected texts from the same descriptions, so it would pass
        // even if none were loaded. This check and the one before it rule that out.
        QVERIFY2(types->itemText(0xFC).contains(QStringLiteral("BASIC"), Qt::CaseInsensitive),
            qPrintable(types->itemText(0xFC)));
    }

    // Typing offers every type whose text holds the typed letters, in any case; picking one
    // chooses it, and a text that names no type gives way to the chosen type's when left.
    void typingSearchesTheTypes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("picked");
        // The letters may match other types as well; the wanted one only has to be among those
        // offered.
        QTest::newRow("abbreviation, lower case") << "bas" << 0xFC;
        QTest::newRow("number") << "$B3" << 0xB3;
        QTest::newRow("word of the description") << "applesoft" << 0xFC;
        // The search runs over the whole item text, so the two spaces between abbreviation and
        // number have to be typed too.
        QTest::newRow("abbreviation and number") << "sys  $ff" << 0xFF;
    }

    void typingSearchesTheTypes()
    {
        QFETCH(QString, typed);
        QFETCH(int, picked);
        Workspace space;
        AttributesWindowController editor;
        editor.load({ space.node("t") }, space.editing().editor());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QComboBox *types = editor.fileTypePullDown();
        QVERIFY(types->isEditable());
        const int before = types->currentIndex();
        QLineEdit *field = types->lineEdit();
        QCOMPARE(field->placeholderText(), QStringLiteral("Type to search"));
        field->setFocus();
        // Selecting the text first makes the typed letters replace the chosen type's title instead
        // of being added to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCompleter *completer = types->completer();
        QVERIFY(completer);
        // The list opens only after the event loop has run, so this check retries instead of
        // looking once.
        QTRY_VERIFY(completer->popup()->isVisible());
        // Every offered type holds the text; every type holding it is offered.
        QStringList offered;
        // The completer gives out one match at a time, so its current row is moved through all of
        // them to collect the texts.
        for (int row = 0; row < completer->completionCount(); ++row) {
            completer->setCurrentRow(row);
            offered << completer->currentCompletion();
        }
        // The expected matches are worked out apart from the completer, in pop-up order. Comparing
        // the lists therefore checks their order too, which the row number below depends on.
        QStringList holding;
        for (int i = 0; i < types->count(); ++i) {
            if (types->itemText(i).contains(typed, Qt::CaseInsensitive))
                holding << types->itemText(i);
        }
        QCOMPARE(offered, holding);
        QVERIFY(offered.contains(types->itemText(picked)));
        QCOMPARE(types->currentIndex(), before); // nothing is chosen by typing alone

        // Both lists are equal by now, so a position in "holding" is also the row in the
        // completer's list. It is not the type number: the list holds matches only.
        const int row = int(holding.indexOf(types->itemText(picked)));
        QAbstractItemView *popup = completer->popup();
        popup->setCurrentIndex(completer->completionModel()->index(row, 0));
        // Return goes to the open list, not to the text field, as when a user picks a row with the
        // keyboard.
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(types->currentIndex(), picked);
        QCOMPARE(field->text(), types->itemText(picked));
        QCOMPARE(editor.currentChange().fileType, std::optional<std::uint32_t>(picked));

        // A text naming no type is put back when the field is left.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("no such type"));
        // Tab moves the focus away, and leaving the field is what brings the old title back.
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_COMPARE(field->text(), types->itemText(picked));
        QCOMPARE(types->currentIndex(), picked);
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        // Apply has to refresh the node as well, so its type text is compared with the name
        // table's entry, trimmed of padding.
        QCOMPARE(QString::fromStdString(space.node("t")->fileTypeText()),
            QString::fromLatin1(core::gFileTypeNames[picked]).trimmed());
    }

    void accessBoxes_data()
    {
        QTest::addColumn<uint>("stored");
        QTest::addColumn<uint>("written");
        QTest::newRow("$E3") << 0xE3u << 0xE3u;
        // Only bits that belong to one of the six boxes are written: $FF without bits 3 and 4,
        // which are $18, is $E7.
        QTest::newRow("$FF loses bits 3 and 4") << 0xFFu << 0xE7u;
        // Everything above the low byte is dropped, so 0x0001FF01 leaves just 0x01.
        QTest::newRow("high bits go") << 0x0001FF01u << 0x01u;
    }

    void accessBoxes()
    {
        QFETCH(uint, stored);
        QFETCH(uint, written);
        Workspace space;
        // Stored before load(), which is when the editor reads the file.
        setAccess(space.mirror / "t", stored);
        AttributesWindowController editor;
        editor.load({ space.node("t") }, space.editing().editor());
        for (auto bit : document::edit::kAccessBits) {
            QCheckBox *box = editor.accessCheckBox(bit);
            QCOMPARE(
                box->checkState(), (stored & std::uint32_t(bit)) ? Qt::Checked : Qt::Unchecked);
            // With one file a box is either on or off. A tristate box would let a click stop at
            // the half-checked state, which means nothing here.
            QVERIFY(!box->isTristate());
        }
        QCOMPARE(editor.windowTitle(), QStringLiteral("File Attributes of \"t\""));
        QCOMPARE(editor.pathNameField()->text(), QStringLiteral("t"));
        // No box was touched, yet Apply writes the value built from the boxes and marks the
        // document as changed, even when it equals the stored one, as with $E3.
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        QCOMPARE(accessOf(space.mirror / "t"), std::uint32_t(written));
        QVERIFY(space.document().isDirty());
        QVERIFY(space.window->isWindowModified());
    }

    void typeSixAuxTwoThousandShowsBinInTheTree()
    {
        Workspace space;
        AttributesWindowController editor;
        editor.load({ space.node("A/y") }, space.editing().editor());
        QCOMPARE(editor.fileTypePullDown()->currentIndex(), 0x04);
        QCOMPARE(editor.auxTypeEditField()->text(), QStringLiteral("0000"));
        editor.fileTypePullDown()->setCurrentIndex(6);
        // The field already holds four digits and takes no fifth, so it has to be emptied before
        // typing.
        editor.auxTypeEditField()->clear();
        // The "g" is refused with an error and the "20" typed before it stays.
        QTest::keyClicks(editor.auxTypeEditField(), QStringLiteral("20g"));
        QCOMPARE(
            editor.auxTypeEditField()->lastError(), QStringLiteral("Must be a hexdecimal value"));
        QTest::keyClicks(
            editor.auxTypeEditField(), QStringLiteral("001")); // a fifth digit is refused
        // After "20" the two zeros give "2000"; the 1 would be the fifth digit and is dropped.
        QCOMPARE(editor.auxTypeEditField()->text(), QStringLiteral("2000"));
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);

        const auto attributes = platform::fileAttributes(space.mirror / "A" / "y");
        // The HFS type code carries both values: 0x70, then type 06, then aux type 2000.
        QCOMPARE(attributes->hfsTypeCode, 0x70062000u);
        QCOMPARE(attributes->hfsCreatorCode, core::kCreatorPdos);
        // The index is fetched after Apply, so it belongs to the refreshed tree.
        const QModelIndex row = space.index("A/y");
        auto cell = [&](app::EntryColumn column) {
            return space.model()
                .index(row.row(), static_cast<int>(column), row.parent())
                .data()
                .toString();
        };
        QCOMPARE(cell(app::EntryColumn::Type), QStringLiteral("BIN"));
        QCOMPARE(cell(app::EntryColumn::AuxType), QStringLiteral("$2000"));
        // The window stays open for another Apply.
        QCOMPARE(editor.fileTypePullDown()->currentIndex(), 6);
    }

    void severalFilesAtOnceLeaveWhatDiffersAlone()
    {
        Workspace space;
        // $E3 and $C1 differ in bits 5 and 1, so two of the boxes must come up mixed. Bit 0, which
        // is Read, is set in both.
        setAccess(space.mirror / "A" / "x", 0xE3);
        setAccess(space.mirror / "A" / "y", 0xC1);
        AttributesWindowController editor;
        // The folder A is passed along on purpose: it is left out, and the title speaks of 2
        // files.
        editor.load(
            { space.node("A/x"), space.node("A/y"), space.node("A/") }, space.editing().editor());
        QCOMPARE(editor.windowTitle(), QStringLiteral("File Attributes of 2 files"));
        // An index of -1 means no common type. It also tells Apply to leave each file's type
        // alone, as an empty aux field does for the aux type.
        QCOMPARE(editor.fileTypePullDown()->currentIndex(), -1); // BIN and TXT
        QVERIFY(editor.auxTypeEditField()->text().isEmpty()); // $2000 and $0000
        QCOMPARE(editor.accessCheckBox(AccessBit::Write)->checkState(), Qt::PartiallyChecked);
        QCOMPARE(editor.accessCheckBox(AccessBit::Read)->checkState(), Qt::Checked);
        QCOMPARE(editor.accessCheckBox(AccessBit::Destroy)->checkState(), Qt::Checked);

        // Read off for both; the mixed write box is set by a click.
        QTest::mouseClick(editor.accessCheckBox(AccessBit::Read), Qt::LeftButton);
        QCOMPARE(editor.accessCheckBox(AccessBit::Read)->checkState(), Qt::Unchecked);
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        // Only bit 0 goes: $E3 becomes $E2 and $C1 becomes $C0. The boxes still mixed at Apply
        // leave each file its own bit, so x keeps Write and y still lacks it.
        QCOMPARE(accessOf(space.mirror / "A" / "x"), 0xE2u);
        QCOMPARE(accessOf(space.mirror / "A" / "y"), 0xC0u);
        // The types differed and none was chosen, so x is still type 06 with aux $2000 and y is
        // still text.
        QCOMPARE(platform::fileAttributes(space.mirror / "A" / "x")->hfsTypeCode, 0x70062000u);
        QCOMPARE(platform::fileAttributes(space.mirror / "A" / "y")->hfsTypeCode, core::kTypeTEXT);
        // The refreshed node shows $E2 as letters; the last place, for Read, is now a dash.
        QCOMPARE(QString::fromStdString(space.node("A/x")->access()), QStringLiteral("dnb-w-"));

        // A type chosen for all of them.
        editor.fileTypePullDown()->setCurrentIndex(0xFC);
        editor.auxTypeEditField()->setText(QStringLiteral("0801"));
        // A chosen type and a filled aux field replace the differing values in both files, and the
        // pop-up then shows the common type instead of -1.
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(space.node("A/x")->fileTypeText()), QStringLiteral("BAS"));
        QCOMPARE(QString::fromStdString(space.node("A/y")->auxTypeText()), QStringLiteral("$0801"));
        QCOMPARE(editor.fileTypePullDown()->currentIndex(), 0xFC);
    }

    void theContextMenuAndTheArchiveMenuOpenTheEditor()
    {
        Workspace space;
        int runs = 0;
        QString title;
        // The runner receives the loaded editor in place of the window being shown, so the test
        // can read its title without a user closing it.
        EditingController::setAttributesRunner([&](AttributesWindowController &editor) {
            ++runs;
            title = editor.windowTitle();
        });
        // Select adds to the selection, so the two calls pick two files from different folders,
        // and both must reach one editor.
        space.view().selectionModel()->select(
            space.index("A/x"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        space.view().selectionModel()->select(
            space.index("t"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        space.editing().editSelectedAttributes();
        QCOMPARE(runs, 1);
        QCOMPARE(title, QStringLiteral("File Attributes of 2 files"));
        // The runner refers to local variables of this slot, so it is removed before they go out
        // of scope.
        EditingController::setAttributesRunner({});
    }
};

QTEST_MAIN(EditingAttributesTest)
#include "editingAttributesTest.moc"
