// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/Cleaner.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class CleanPanel;
}

namespace quillane::app {

// The Clean command and its panel ("CleanPanel"): every file below the chosen folders loses
// its NuFX attribute block. The panel is modal while the run goes on and handles its own
// input between entries; Escape, Stop or closing it stops the run after the current entry.
class CleanWindowController : public QDialog {
    Q_OBJECT
public:
    explicit CleanWindowController(QWidget *parent = nullptr);
    ~CleanWindowController() override;

    // The one panel of the process, made on first use.
    static CleanWindowController *cleanController();

    // The whole command: the folder chooser (prompt "Clean"), then the run.
    void removeExtendedAttributes(QWidget *parent = nullptr);
    // The run over folders already chosen.
    document::edit::Cleaner::Outcome cleanFolders(
        const std::vector<std::filesystem::path> &folders);

    // Asks for folders (several allowed, no files); empty when cancelled.
    static std::vector<std::filesystem::path> chooseFolders(QWidget *parent);

    // Called after every entry of a run, before the panel's input is handled (tests use it).
    void setEntryHook(std::function<void()> hook) { entryHook_ = std::move(hook); }
    bool isRunning() const { return running_; }

    void cancelOperation();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::CleanPanel> ui_;
    std::function<void()> entryHook_;
    bool running_ = false;
    bool stopRequested_ = false;
};

} // namespace quillane::app
