// SPDX-License-Identifier: Apache-2.0
#include "app/prefs/GeneralPreferencesViewController.h"

#include "document/Settings.h"

#include "ui_GeneralPreferences.h"

namespace quillane::app {

// Moves two settings between storage and a text field and a check box. The constructor connects
// the buttons, then loads the stored values; edits stay in the controls until Apply or OK runs
// savePreferences, which writes both settings together. Cancel writes nothing.
GeneralPreferencesViewController::GeneralPreferencesViewController(QWidget *parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::GeneralPreferences>())
{
    ui_->setupUi(this);
    connect(ui_->applyButton, &QPushButton::clicked, this,
        &GeneralPreferencesViewController::handleApplyButton);
    connect(ui_->cancelButton, &QPushButton::clicked, this,
        &GeneralPreferencesViewController::handleCancelButton);
    connect(ui_->okButton, &QPushButton::clicked, this,
        &GeneralPreferencesViewController::handleOKButton);
    loadPreferences();
}

GeneralPreferencesViewController::~GeneralPreferencesViewController() = default;

void GeneralPreferencesViewController::loadPreferences()
{
    // Each load and save makes its own Settings object, so the pane holds no copy of the values
    // besides its controls.
    const document::Settings settings;
    ui_->saveArchiveText->setText(settings.savedArchiveName());
    ui_->autoSaveCheckBox->setChecked(settings.autoOverWrite());
}

void GeneralPreferencesViewController::savePreferences()
{
    document::Settings settings;
    settings.setSavedArchiveName(ui_->saveArchiveText->text()); // stored as typed, empty too
    settings.setAutoOverWrite(ui_->autoSaveCheckBox->isChecked());
    settings.sync();
}

void GeneralPreferencesViewController::handleApplyButton()
{
    savePreferences();
}

void GeneralPreferencesViewController::handleCancelButton()
{
    // window() is the top-level window around this pane; closing the pane itself would leave that
    // window open.
    window()->close();
}

void GeneralPreferencesViewController::handleOKButton()
{
    savePreferences();
    window()->close();
}

} // namespace quillane::app
