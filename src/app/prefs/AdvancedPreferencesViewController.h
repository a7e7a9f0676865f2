// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace Ui {
class AdvancedPreferences;
}

namespace quillane::app {

// The Advanced pane: the compression of saved files as a two-column grid of radio buttons; the
// cell at row r, column c stands for the NuFX thread format r * 2 + c. Writes only that setting.
class AdvancedPreferencesViewController : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedPreferencesViewController(QWidget *parent = nullptr);
    ~AdvancedPreferencesViewController() override;

    void loadPreferences();
    void savePreferences();

    void handleApplyButton();
    void handleCancelButton();
    void handleOKButton();

    // The value of the selected cell (row * 2 + column), or -1 when none is selected.
    int selectedCompression() const;
    void selectCell(int row, int column);
    QButtonGroup *compressionMatrix() const { return compressionMatrix_; }
    Ui::AdvancedPreferences *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::AdvancedPreferences> ui_;
    QButtonGroup *compressionMatrix_;
};

} // namespace quillane::app
