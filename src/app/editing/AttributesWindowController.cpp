// SPDX-License-Identifier: Apache-2.0
#include "app/editing/AttributesWindowController.h"

#include "app/AppDelegate.h"
#include "app/fields/HexField.h"
#include "core/convert/FileTypeNames.h"
#include "core/filetypes/AppleFileType.h"
#include "core/tree/NUTreeObject.h"
#include "document/edit/ArchiveEditor.h"
#include "ui_AttributesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillane::app {

using document::edit::AccessBit;
using document::edit::kAccessBits;

// Shows the attributes of one or more files as form fields and turns the fields back into a change
// to apply. load() must come first: it stores the editor and the files, reads each file's values
// from its mirror file and passes what they have in common to showSelection(). applyChanges()
// sends currentChange() to the editor, then reads the files again and refills the fields. A field
// without a common value is shown open, and an open field adds nothing to the change, so the two
// conversions have to agree on what open looks like.
AttributesWindowController::AttributesWindowController(QWidget *parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::AttributesWindow>())
{
    ui_->setupUi(this);
    // Item i is ProDOS file type i: all 256 texts are distinct (each holds its number).
    const core::AppleFileType *descriptions
        = AppDelegate::instance() ? AppDelegate::instance()->appleFTypes() : nullptr;
    // Static because descriptions may point at it; it is read from the resource once and serves
    // when there is no delegate or the delegate has no table.
    static const core::AppleFileType shipped = core::AppleFileType::fromResource();
    if (!descriptions)
        descriptions = &shipped;
    ui_->fileTypePullDown->clear();
    for (int type = 0; type < 256; ++type)
        ui_->fileTypePullDown->addItem(fileTypeItemText(type, descriptions));
    setUpTypeSearch();
    connect(
        ui_->applyButton, &QPushButton::clicked, this, &AttributesWindowController::applyChanges);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    for (auto bit : kAccessBits) {
        QCheckBox *box = accessCheckBox(bit);
        // A half-checked (mixed) box becomes a plain one as soon as the user decides.
        connect(box, &QCheckBox::clicked, box, [box] {
            // A click moves a mixed box to checked. Dropping the third state then makes further
            // clicks switch between checked and unchecked, so the user cannot return to mixed by
            // clicking.
            if (box->isTristate() && box->checkState() != Qt::PartiallyChecked)
                box->setTristate(false);
        });
    }
}

AttributesWindowController::~AttributesWindowController() = default;

QLabel *AttributesWindowController::pathNameField() const
{
    return ui_->pathNameField;
}
QComboBox *AttributesWindowController::fileTypePullDown() const
{
    return ui_->fileTypePullDown;
}
HexField *AttributesWindowController::auxTypeEditField() const
{
    return ui_->auxTypeEditField;
}
QPushButton *AttributesWindowController::applyButton() const
{
    return ui_->applyButton;
}

QCheckBox *AttributesWindowController::accessCheckBox(AccessBit bit) const
{
    switch (bit) {
    case AccessBit::Read:
        return ui_->readCheckBox;
    case AccessBit::Write:
        return ui_->writeCheckBox;
    case AccessBit::Invisible:
        return ui_->invisbleCheckBox;
    case AccessBit::Backup:
        return ui_->backupCheckBox;
    case AccessBit::Rename:
        return ui_->renameCheckBox;
    case AccessBit::Destroy:
        return ui_->destroyCheckBox;
    }
    // Reached only by a value outside the enumerators; callers here pass members of kAccessBits
    // and use the result without a null test.
    return nullptr;
}

QString AttributesWindowController::titleFor(const std::vector<core::NUTreeObject *> &nodes)
{
    if (nodes.size() == 1)
        return tr("File Attributes of \"%1\"")
            .arg(QString::fromStdString(core::lastPathComponent(nodes.front()->pathName())));
    return tr("File Attributes of %1 files").arg(nodes.size());
}

QString AttributesWindowController::fileTypeItemText(
    int fileType, const core::AppleFileType *descriptions)
{
    // Two hex digits, zero-filled, then upper case: 6 gives "$06" and 15 gives "$0f", then "$0F".
    const QString number = QStringLiteral("$%1").arg(fileType, 2, 16, QLatin1Char('0')).toUpper();
    // The mask keeps the table index within 0 to 255 for whatever number is passed.
    const QString name = QString::fromLatin1(core::gFileTypeNames[fileType & 0xFF]).trimmed();
    // A type without an abbreviation has its number as its table name, so the comparison avoids
    // showing "$XX  $XX".
    QString text = name == number ? number : name + QStringLiteral("  ") + number;
    if (descriptions) {
        // Asked with aux type 0, so the text describes the file type in general and not one of its
        // aux type variants.
        if (const auto description
            = descriptions->descriptionForFileType(static_cast<std::uint16_t>(fileType), 0);
            description && !description->empty())
            text += QStringLiteral(" \u2014 ") + QString::fromStdString(*description).trimmed();
    }
    return text;
}

void AttributesWindowController::setUpTypeSearch()
{
    QComboBox *types = ui_->fileTypePullDown;
    // Has to come before the completer and line edit calls below: a combo box has a line edit only
    // while it is editable.
    types->setEditable(true);
    // Enter must not add the typed text as a new item, because an item's index is its file type.
    types->setInsertPolicy(QComboBox::NoInsert);
    auto *completer = new QCompleter(types->model(), types);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(types->maxVisibleItems());
    types->setCompleter(completer);
    types->lineEdit()->setPlaceholderText(tr("Type to search"));
    // A pick from the offered types chooses it.
    connect(completer, qOverload<const QString &>(&QCompleter::activated), types,
        [types](const QString &text) {
            // The item texts are distinct, so an exact match finds the one index, and with it the
            // type, that was picked.
            const int index = types->findText(text, Qt::MatchExactly);
            if (index >= 0)
                types->setCurrentIndex(index);
        });
    // Leaving the field with a text that is no type's puts the chosen type's back.
    connect(types->lineEdit(), &QLineEdit::editingFinished, types, [types] {
        // With no type chosen the index is -1 and the field is emptied, which brings the
        // placeholder back.
        const int index = types->currentIndex();
        const QString shown = index >= 0 ? types->itemText(index) : QString();
        if (types->lineEdit()->text() != shown)
            types->lineEdit()->setText(shown);
    });
}

void AttributesWindowController::load(
    const std::vector<core::NUTreeObject *> &nodes, document::edit::ArchiveEditor &editor)
{
    // Neither the editor nor the nodes are owned here; both must stay alive for as long as
    // applyChanges() can be called.
    editor_ = &editor;
    targetTreeNodes_.clear();
    // Null entries and folders are dropped, so a selection of one folder and two files loads two
    // targets.
    for (auto *node : nodes) {
        if (node && !node->hasChildrenList())
            targetTreeNodes_.push_back(node);
    }
    QStringList paths;
    for (auto *node : targetTreeNodes_)
        paths << QString::fromStdString(node->pathName());
    ui_->pathNameField->setText(paths.join(QStringLiteral("\n")));
    setWindowTitle(titleFor(targetTreeNodes_));
    if (targetTreeNodes_.size() == 1)
        setWindowFilePath(
            QString::fromStdString(editor.mirrorPathOf(*targetTreeNodes_.front()).string()));

    std::vector<document::edit::FileAttributeValues> values;
    // A file whose attributes cannot be read adds no values and so has no say in what counts as
    // common, but it stays a target of Apply.
    for (auto *node : targetTreeNodes_) {
        if (auto read = document::edit::readAttributeValues(editor.mirrorPathOf(*node)))
            values.push_back(*read);
    }
    showSelection(document::edit::commonValues(values));
}

void AttributesWindowController::showSelection(const document::edit::AttributeSelection &selection)
{
    // Index -1 stands for differing types and also for a type of 256 or more, which has no item.
    // currentChange() then leaves the file type unset, so Apply does not cut a large value down to
    // one in the list.
    ui_->fileTypePullDown->setCurrentIndex(
        selection.fileType && *selection.fileType < 256 ? int(*selection.fileType) : -1);
    if (selection.auxType) {
        // Four hex digits, zero-filled: 0x1F is shown as "001F".
        ui_->auxTypeEditField->setText(QString::asprintf("%04X", unsigned(*selection.auxType)));
        ui_->auxTypeEditField->setPlaceholderText({});
    } else {
        ui_->auxTypeEditField->clear();
        ui_->auxTypeEditField->setPlaceholderText(tr("mixed"));
    }
    for (std::size_t i = 0; i < kAccessBits.size(); ++i) {
        QCheckBox *box = accessCheckBox(kAccessBits[i]);
        const auto &state = selection.access[i];
        // Also clears the third state that an earlier mixed selection left on the box.
        box->setTristate(!state.has_value());
        box->setCheckState(!state ? Qt::PartiallyChecked : *state ? Qt::Checked : Qt::Unchecked);
    }
}

document::edit::AttributeChange AttributesWindowController::currentChange() const
{
    document::edit::AttributeChange change;
    // The index is the type itself: item 6 becomes file type 6, and -1 sets nothing.
    if (ui_->fileTypePullDown->currentIndex() >= 0)
        change.fileType = std::uint32_t(ui_->fileTypePullDown->currentIndex());
    change.auxType = ui_->auxTypeEditField->value();
    for (std::size_t i = 0; i < kAccessBits.size(); ++i) {
        const auto state = accessCheckBox(kAccessBits[i])->checkState();
        // access[i] stays unset for a half-checked box, which keeps each file's own bit.
        if (state != Qt::PartiallyChecked)
            change.access[i] = state == Qt::Checked;
    }
    return change;
}

void AttributesWindowController::applyChanges()
{
    if (!editor_ || targetTreeNodes_.empty())
        return;
    editor_->applyAttributes(targetTreeNodes_, currentChange());
    // Show what the files hold now, so a second Apply starts from the truth.
    std::vector<document::edit::FileAttributeValues> values;
    for (auto *node : targetTreeNodes_) {
        if (auto read = document::edit::readAttributeValues(editor_->mirrorPathOf(*node)))
            values.push_back(*read);
    }
    showSelection(document::edit::commonValues(values));
}

void AttributesWindowController::editAttributes(
    const std::vector<core::NUTreeObject *> &nodes, document::edit::ArchiveEditor &editor)
{
    load(nodes, editor);
    // Nothing but folders or nulls was passed, so no empty dialog is opened.
    if (targetTreeNodes_.empty())
        return;
    exec();
}

} // namespace quillane::app
