// SPDX-License-Identifier: Apache-2.0
#include "app/LaunchWindow.h"

#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/DocumentController.h"
#include "app/RecentDocuments.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane::app {

// Lays out a start window with New and Open buttons above a list of recent archives, and passes
// what the user picks to AppDelegate. The list is rebuilt from RecentDocuments at every show
// event, and each row carries its full path, which openRecentItem() hands on for opening. Closing
// the window quits the program when DocumentController has neither a window nor an archive being
// opened.
LaunchWindow::LaunchWindow(QWidget *parent)
    : QMainWindow(parent)
    , recent_(new QListWidget)
{
    setWindowTitle(QStringLiteral("Quillane"));
    setObjectName(QStringLiteral("LaunchWindow"));
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icons/quillane-128.png")).pixmap(64, 64));
    header->addWidget(icon);
    auto *title = new QLabel(
        QStringLiteral("<b>Quillane</b><br>") + tr("Apple II NuFX (ShrinkIt) archives"));
    header->addWidget(title, 1);
    layout->addLayout(header);

    auto *buttons = new QHBoxLayout;
    auto *newButton = new QPushButton(tr("New Archive…"));
    auto *openButton = new QPushButton(tr("Open Archive…"));
    buttons->addWidget(newButton);
    buttons->addWidget(openButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(tr("Recent archives:")));
    layout->addWidget(recent_, 1);
    setCentralWidget(central);
    resize(460, 340);

    connect(newButton, &QPushButton::clicked, this, [] { AppDelegate::instance()->newDocument(); });
    connect(
        openButton, &QPushButton::clicked, this, [] { AppDelegate::instance()->openDocument(); });
    connect(recent_, &QListWidget::itemActivated, this, &LaunchWindow::openRecentItem);
    // The null controller marks a window without an archive, so no Archive menu is made.
    AppMenus::install(this, nullptr);
}

void LaunchWindow::refreshRecent()
{
    recent_->clear();
    for (const QString &path : RecentDocuments::paths()) {
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), recent_);
        // Rows show only the file name; the tooltip tells apart two archives of the same name in
        // different folders.
        item->setToolTip(path);
        // openRecentItem() reads the path from this role, so both must use the same one.
        item->setData(Qt::UserRole, path);
    }
}

void LaunchWindow::openRecentItem(QListWidgetItem *item)
{
    if (item)
        AppDelegate::instance()->openFiles({ item->data(Qt::UserRole).toString() });
}

void LaunchWindow::showEvent(QShowEvent *event)
{
    refreshRecent();
    QMainWindow::showEvent(event);
}

void LaunchWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    AppDelegate *delegate = AppDelegate::instance();
    // An archive still being read has no window yet, so an empty list alone is not enough: without
    // isBusy(), closing this window during an opening would quit before the archive appears.
    if (delegate && delegate->documents() && delegate->documents()->windows().isEmpty()
        && !delegate->documents()->isBusy())
        delegate->quit();
}

} // namespace quillane::app
