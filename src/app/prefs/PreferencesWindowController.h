// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QPropertyAnimation;

namespace Ui {
class NUPreferences;
}

namespace quillane::app {

class GeneralPreferencesViewController;
class AdvancedPreferencesViewController;

// The preferences window: a toolbar with one item per pane; each pane has its own Apply,
// Cancel and OK. Made once per run; closing it only hides it.
class PreferencesWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit PreferencesWindowController(QWidget *parent = nullptr);
    ~PreferencesWindowController() override;

    GeneralPreferencesViewController *generalPreferences() const { return generalPreferences_; }
    AdvancedPreferencesViewController *advancedPreferences() const { return advancedPreferences_; }

    // Centred on the screen and shown, unless it is already visible.
    void openWindow();

    // Shows the pane of a toolbar item (tag 0 General, 1 Advanced); the title becomes its label.
    void selectPreferencesForItem(QAction *item, bool animate);
    // Replaces the content with the pane; the window grows or shrinks by the difference of
    // heights from its bottom edge, so the title bar stays put.
    void selectPreferences(QWidget *pane, bool animate);
    QList<QAction *> toolbarSelectableItems() const;
    QWidget *currentPane() const { return currentPane_; }
    QWidget *contentArea() const;
    bool isAnimating() const;

protected:
    void showEvent(QShowEvent *event) override;
    // Keeps the shown pane as wide as the content area (the window may grow for longer texts).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changePreferencesPane(QAction *item);

    std::unique_ptr<Ui::NUPreferences> ui_;
    GeneralPreferencesViewController *generalPreferences_;
    AdvancedPreferencesViewController *advancedPreferences_;
    QActionGroup *items_;
    QWidget *currentPane_ = nullptr;
    QPropertyAnimation *animation_ = nullptr;
};

} // namespace quillane::app
