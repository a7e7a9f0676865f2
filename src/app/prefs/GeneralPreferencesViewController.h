// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class GeneralPreferences;
}

namespace quillane::app {

// The General pane: the base name of automatically named archives and whether a new archive
// may replace an existing file. Writes only its own two settings.
class GeneralPreferencesViewController : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPreferencesViewController(QWidget *parent = nullptr);
    ~GeneralPreferencesViewController() override;

    // Puts the stored values into the controls (the window does this each time it opens).
    void loadPreferences();
    void savePreferences();

    void handleApplyButton();
    void handleCancelButton();
    void handleOKButton();

    Ui::GeneralPreferences *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::GeneralPreferences> ui_;
};

} // namespace quillane::app
