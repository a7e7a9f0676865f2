// SPDX-License-Identifier: Apache-2.0
#include "app/prefs/AdvancedPreferencesViewController.h"

#include "document/Settings.h"

#include "ui_AdvancedPreferences.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace quillane::app {

// Ties a grid of radio buttons to the stored compression setting. The constructor gives each
// button an id worked out from its grid cell, and that id is the number loaded and saved, so the
// buttons must be registered before loadPreferences looks one up. Apply and OK both go through
// savePreferences; Cancel only closes the window.
AdvancedPreferencesViewController::AdvancedPreferencesViewController(QWidget *parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::AdvancedPreferences>())
    , compressionMatrix_(new QButtonGroup(this))
{
    ui_->setupUi(this);
    // Each radio button's value comes from where the layout puts it, so the grid and the
    // stored numbers cannot drift apart.
    QGridLayout *grid = ui_->compressionMatrix;
    for (int i = 0; i < grid->count(); ++i) {
        auto *button = qobject_cast<QRadioButton *>(grid->itemAt(i)->widget());
        // Spacers and nested layouts have no widget, and other kinds of widget fail the cast; they
        // get no id.
        if (!button)
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Row 1, column 1 gets id 1 * 2 + 1 = 3; ids stay distinct only while the column is 0 or
        // 1.
        compressionMatrix_->addButton(button, row * 2 + column);
    }
    connect(ui_->applyButton, &QPushButton::clicked, this,
        &AdvancedPreferencesViewController::handleApplyButton);
    connect(ui_->cancelButton, &QPushButton::clicked, this,
        &AdvancedPreferencesViewController::handleCancelButton);
    connect(ui_->okButton, &QPushButton::clicked, this,
        &AdvancedPreferencesViewController::handleOKButton);
    loadPreferences();
}

AdvancedPreferencesViewController::~AdvancedPreferencesViewController() = default;

void AdvancedPreferencesViewController::loadPreferences()
{
    const document::Settings settings;
    // A stored number without a button yields null, and the current selection then stays as it
    // was.
    if (QAbstractButton *button = compressionMatrix_->button(settings.compressionFormat()))
        button->setChecked(true);
}

int AdvancedPreferencesViewController::selectedCompression() const
{
    return compressionMatrix_->checkedId();
}

void AdvancedPreferencesViewController::selectCell(int row, int column)
{
    if (QAbstractButton *button = compressionMatrix_->button(row * 2 + column))
        button->setChecked(true);
}

void AdvancedPreferencesViewController::savePreferences()
{
    const int value = selectedCompression();
    // With no button checked the id is -1, and the stored format is left alone.
    if (value < 0)
        return;
    document::Settings settings;
    settings.setCompressionFormat(value);
    settings.sync();
}

void AdvancedPreferencesViewController::handleApplyButton()
{
    savePreferences();
}

void AdvancedPreferencesViewController::handleCancelButton()
{
    window()->close();
}

void AdvancedPreferencesViewController::handleOKButton()
{
    savePreferences();
    window()->close();
}

} // namespace quillane::app
