// SPDX-License-Identifier: Apache-2.0
#include "app/editing/CleanWindowController.h"

#include "app/AppMenus.h"
#include "app/editing/ApplicationHistory.h"
#include "ui_CleanPanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

namespace quillane::app {

// Runs the Clean command on the GUI thread and keeps its panel responsive by handling events
// between entries. removeExtendedAttributes() asks for folders and passes them to cleanFolders(),
// whose callback lets the panel's input in and then reads stopRequested_. Stop, Escape and the
// close box merely set that flag; running_ keeps the panel open until the run has ended. What was
// removed is collected in a step that goes to the application's history.
CleanWindowController::CleanWindowController(QWidget *parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::CleanPanel>())
{
    ui_->setupUi(this);
    setModal(true);
    connect(ui_->stopButton, &QPushButton::clicked, this, &CleanWindowController::cancelOperation);
}

CleanWindowController::~CleanWindowController() = default;

CleanWindowController *CleanWindowController::cleanController()
{
    static CleanWindowController *panel = [] {
        auto *made = new CleanWindowController;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, &QObject::deleteLater);
        return made;
    }();
    return panel;
}

void CleanWindowController::cancelOperation()
{
    stopRequested_ = true;
}

void CleanWindowController::reject()
{
    // Escape lands here: the run stops; the panel itself is hidden when the run ends.
    cancelOperation();
    if (!running_)
        QDialog::reject();
}

void CleanWindowController::closeEvent(QCloseEvent *event)
{
    cancelOperation();
    // Refused during a run because cleanFolders() hides the panel itself once the cleaner has
    // returned.
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

std::vector<std::filesystem::path> CleanWindowController::chooseFolders(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Several folders at once needs the dialog's own views.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, tr("Clean"));
    // The views are children of Qt's own dialog and have to be found before exec(), since the file
    // mode alone allows just one folder.
    for (auto *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    std::vector<std::filesystem::path> folders;
    if (dialog.exec() != QDialog::Accepted)
        return folders;
    for (const QString &file : dialog.selectedFiles())
        folders.emplace_back(file.toStdString());
    return folders;
}

document::edit::Cleaner::Outcome CleanWindowController::cleanFolders(
    const std::vector<std::filesystem::path> &folders)
{
    // Set before the panel is shown, because processEvents() below can already deliver Escape or a
    // close.
    running_ = true;
    // Clears a request left from before, such as closing the panel while idle, which would
    // otherwise end this run at its first entry.
    stopRequested_ = false;
    show();
    raise();
    QCoreApplication::processEvents();
    // What the files lose is kept, so Edit > Undo Clean can give it back (a stopped run
    // included: the files cleaned so far).
    auto step = std::make_unique<document::edit::CleanStep>();
    auto outcome = document::edit::Cleaner::cleanFolders(
        folders,
        [this] {
            if (entryHook_)
                entryHook_();
            // The panel's own input, once per entry: that is where Escape and Stop arrive.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Read after the events were handled, so a click on Stop takes effect at this entry
            // and not one later.
            return !stopRequested_;
        },
        step.get());
    QCoreApplication::processEvents();
    running_ = false;
    hide();
    // A run that removed nothing leaves no step behind, so Undo does not offer an edit without
    // effect.
    if (!step->empty())
        ApplicationHistory::instance().push(std::move(step));
    return outcome;
}

void CleanWindowController::removeExtendedAttributes(QWidget *parent)
{
    const auto folders = chooseFolders(parent);
    if (folders.empty())
        return;
    cleanFolders(folders);
}

namespace {

const MenuExtension cleanItem { [](MenuPlace place, QMenu *menu, NUWindowController *) {
    if (place != MenuPlace::FileApplication)
        return;
    QAction *action = menu->addAction(CleanWindowController::tr("Clean…"));
    QObject::connect(action, &QAction::triggered, menu, [menu] {
        // The window is looked up when the item is triggered and becomes the parent of the folder
        // dialog.
        CleanWindowController::cleanController()->removeExtendedAttributes(menu->window());
    });
} };

} // namespace

} // namespace quillane::app
