// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMainWindow>

class QListWidget;
class QListWidgetItem;

namespace quillane::app {

// The window Quillane shows while no archive is open, so the menus and recent archives stay
// within reach on desktops without a global menu bar. Closing it while no archive window is
// open quits the program.
class LaunchWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LaunchWindow(QWidget *parent = nullptr);

    void refreshRecent();
    QListWidget *recentList() const { return recent_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void openRecentItem(QListWidgetItem *item);

    QListWidget *recent_;
};

} // namespace quillane::app
