// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/AttributeEditing.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class AttributesWindow;
}

namespace quillane::core {
class AppleFileType;
class NUTreeObject;
} // namespace quillane::core
namespace quillane::document::edit {
class ArchiveEditor;
}

namespace quillane::app {

class HexField;

// The attribute editor ("AttributesWindow"): ProDOS file type, aux type and the six access
// bits of one file, or of several at once. Where the files differ a field starts out open (no
// type chosen, an empty aux field, a half-checked box) and Apply leaves each file's own value
// there unless the user sets one.
class AttributesWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AttributesWindowController(QWidget *parent = nullptr);
    ~AttributesWindowController() override;

    // Loads the entries and runs the editor modally; returns when it is closed.
    void editAttributes(
        const std::vector<core::NUTreeObject *> &nodes, document::edit::ArchiveEditor &editor);
    // The loading half alone (the window is not shown).
    void load(
        const std::vector<core::NUTreeObject *> &nodes, document::edit::ArchiveEditor &editor);

    // Writes the window's values to the files and refreshes their entries. The window stays.
    void applyChanges();

    // What Apply would ask for, from the fields as they stand.
    document::edit::AttributeChange currentChange() const;

    QLabel *pathNameField() const;
    QComboBox *fileTypePullDown() const;
    HexField *auxTypeEditField() const;
    QCheckBox *accessCheckBox(document::edit::AccessBit bit) const;
    QPushButton *applyButton() const;

    static QString titleFor(const std::vector<core::NUTreeObject *> &nodes);

    // The pop-up's item for a ProDOS file type: its abbreviation, its number and the file type
    // descriptions' text for it ("BIN  $06 — Binary"); the number alone stands for a type
    // without an abbreviation, and a type without a description has none.
    static QString fileTypeItemText(int fileType, const core::AppleFileType *descriptions);

private:
    // Typing in the pop-up's field offers every type whose text holds what was typed; a text
    // that names no type is put back to the chosen type's when the field is left.
    void setUpTypeSearch();
    void showSelection(const document::edit::AttributeSelection &selection);

    std::unique_ptr<Ui::AttributesWindow> ui_;
    std::vector<core::NUTreeObject *> targetTreeNodes_;
    document::edit::ArchiveEditor *editor_ = nullptr;
};

} // namespace quillane::app
