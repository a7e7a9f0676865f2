// SPDX-License-Identifier: Apache-2.0
// The attribute editor ("AttributesWindow"): the type pop-up, the aux field, the six access
// boxes, Apply and the refreshed entry, one file or several at once.
#include "editingFixtures.h"

#include "app/editing/AttributesWindowController.h"
#include "app/fields/HexField.h"
#include "document/edit/AttributeEditing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>

using namespace editing_test;
using quillane::app::AttributesWindowController;
using quillane::document::edit::AccessBit;

namespace {

std::uint32_t accessOf(const fs::path &file)
{
    return core::NuFXAttributeBlock::decode(*blockOf(file)).access;
}

void setAccess(const fs::path &file, std::uint32_t access)
{
    auto block = core::NuFXAttributeBlock::decode(*blockOf(file));
    block.access = access;
    const auto bytes = block.encode();
    QVERIFY(platform::setExtendedAttribute(file, platform::kNuFXAttribute, bytes));
}

} // namespace

class EditingAttributesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePopUpHoldsTheTwoHundredFiftySixTypes()
    {
        AttributesWindowController editor;
        QComboBox *types = editor.fileTypePullDown();
        QCOMPARE(types->count(), 256);
        QSet<QString> titles;
        for (int i = 0; i < 256; ++i)
            titles.insert(types->itemText(i));
        QCOMPARE(titles.size(), 256);
        QCOMPARE(types->itemText(0), QStringLiteral("NON"));
        QCOMPARE(types->itemText(6), QStringLiteral("BIN"));
        QCOMPARE(types->itemText(0x0D), QStringLiteral("$0D"));
        QCOMPARE(types->itemText(0xA0), QStringLiteral("WP "));
    }

    void accessBoxes_data()
    {
        QTest::addColumn<uint>("stored");
        QTest::addColumn<uint>("written");
        QTest::newRow("$E3") << 0xE3u << 0xE3u;
        QTest::newRow("$FF loses bits 3 and 4") << 0xFFu << 0xE7u;
        QTest::newRow("high bits go") << 0x0001FF01u << 0x01u;
    }

    void accessBoxes()
    {
        QFETCH(uint, stored);
        QFETCH(uint, written);
        Workspace space;
        setAccess(space.mirror / "t", stored);
        AttributesWindowController editor;
        editor.load({ space.node("t") }, space.editing().editor());
        for (auto bit : document::edit::kAccessBits) {
            QCheckBox *box = editor.accessCheckBox(bit);
            QCOMPARE(
                box->checkState(), (stored & std::uint32_t(bit)) ? Qt::Checked : Qt::Unchecked);
            QVERIFY(!box->isTristate());
        }
        QCOMPARE(editor.windowTitle(), QStringLiteral("File Attributes of \"t\""));
        QCOMPARE(editor.pathNameField()->text(), QStringLiteral("t"));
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
        editor.auxTypeEditField()->clear();
        QTest::keyClicks(editor.auxTypeEditField(), QStringLiteral("20g"));
        QCOMPARE(
            editor.auxTypeEditField()->lastError(), QStringLiteral("Must be a hexdecimal value"));
        QTest::keyClicks(
            editor.auxTypeEditField(), QStringLiteral("001")); // a fifth digit is refused
        QCOMPARE(editor.auxTypeEditField()->text(), QStringLiteral("2000"));
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);

        const auto attributes = platform::fileAttributes(space.mirror / "A" / "y");
        QCOMPARE(attributes->hfsTypeCode, 0x70062000u);
        QCOMPARE(attributes->hfsCreatorCode, core::kCreatorPdos);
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
        setAccess(space.mirror / "A" / "x", 0xE3);
        setAccess(space.mirror / "A" / "y", 0xC1);
        AttributesWindowController editor;
        editor.load(
            { space.node("A/x"), space.node("A/y"), space.node("A/") }, space.editing().editor());
        QCOMPARE(editor.windowTitle(), QStringLiteral("File Attributes of 2 files"));
        QCOMPARE(editor.fileTypePullDown()->currentIndex(), -1); // BIN and TXT
        QVERIFY(editor.auxTypeEditField()->text().isEmpty()); // $2000 and $0000
        QCOMPARE(editor.accessCheckBox(AccessBit::Write)->checkState(), Qt::PartiallyChecked);
        QCOMPARE(editor.accessCheckBox(AccessBit::Read)->checkState(), Qt::Checked);
        QCOMPARE(editor.accessCheckBox(AccessBit::Destroy)->checkState(), Qt::Checked);

        // Read off for both; the mixed write box is set by a click.
        QTest::mouseClick(editor.accessCheckBox(AccessBit::Read), Qt::LeftButton);
        QCOMPARE(editor.accessCheckBox(AccessBit::Read)->checkState(), Qt::Unchecked);
        QTest::mouseClick(editor.applyButton(), Qt::LeftButton);
        QCOMPARE(accessOf(space.mirror / "A" / "x"), 0xE2u);
        QCOMPARE(accessOf(space.mirror / "A" / "y"), 0xC0u);
        QCOMPARE(platform::fileAttributes(space.mirror / "A" / "x")->hfsTypeCode, 0x70062000u);
        QCOMPARE(platform::fileAttributes(space.mirror / "A" / "y")->hfsTypeCode, core::kTypeTEXT);
        QCOMPARE(QString::fromStdString(space.node("A/x")->access()), QStringLiteral("dnb-w-"));

        // A type chosen for all of them.
        editor.fileTypePullDown()->setCurrentIndex(0xFC);
        editor.auxTypeEditField()->setText(QStringLiteral("0801"));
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
        EditingController::setAttributesRunner([&](AttributesWindowController &editor) {
            ++runs;
            title = editor.windowTitle();
        });
        space.view().selectionModel()->select(
            space.index("A/x"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        space.view().selectionModel()->select(
            space.index("t"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        space.editing().editSelectedAttributes();
        QCOMPARE(runs, 1);
        QCOMPARE(title, QStringLiteral("File Attributes of 2 files"));
        EditingController::setAttributesRunner({});
    }
};

QTEST_MAIN(EditingAttributesTest)
#include "editingAttributesTest.moc"
