// SPDX-License-Identifier: Apache-2.0
#include "app/prefs/PreferencesWindowController.h"

#include "app/prefs/AdvancedPreferencesViewController.h"
#include "app/prefs/GeneralPreferencesViewController.h"

#include "ui_NUPreferences.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

namespace quillane::app {

namespace {
// A pane's own height is the one its layout was drawn with, but never less than it needs.
int ownHeight(QWidget *pane)
{
    const int designed = pane->property("designedHeight").toInt();
    return std::max(designed, pane->minimumSizeHint().height());
}
} // namespace

PreferencesWindowController::PreferencesWindowController(QWidget *parent)
    : QMainWindow(parent)
    , ui_(std::make_unique<Ui::NUPreferences>())
    , items_(new QActionGroup(this))
{
    ui_->setupUi(this);
    generalPreferences_ = new GeneralPreferencesViewController(ui_->contentArea);
    advancedPreferences_ = new AdvancedPreferencesViewController(ui_->contentArea);
    for (QWidget *pane : { static_cast<QWidget *>(generalPreferences_),
             static_cast<QWidget *>(advancedPreferences_) }) {
        pane->setProperty("designedHeight", pane->height());
        pane->hide();
    }
    // The panes were drawn for the English texts; a translation may need a wider window.
    if (QLayout *windowLayout = layout())
        windowLayout->activate();
    int widest = 0;
    for (QWidget *pane : { static_cast<QWidget *>(generalPreferences_),
             static_cast<QWidget *>(advancedPreferences_) })
        widest = std::max(widest, pane->minimumSizeHint().width());
    if (const int extra = widest - ui_->contentArea->width(); extra > 0)
        resize(width() + extra, height());
    ui_->contentArea->installEventFilter(this);
    items_->setExclusive(true);
    for (QAction *item : toolbarSelectableItems())
        items_->addAction(item);
    connect(items_, &QActionGroup::triggered, this,
        &PreferencesWindowController::changePreferencesPane);

    // Hidden on close, never destroyed: the same window comes back next time.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing stores nothing, as Cancel; the window has no menu bar that would carry Close.
    for (const QKeySequence &keys :
        { QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    QAction *first = toolbarSelectableItems().value(0);
    first->setChecked(true);
    selectPreferencesForItem(first, false);
}

PreferencesWindowController::~PreferencesWindowController() = default;

QList<QAction *> PreferencesWindowController::toolbarSelectableItems() const
{
    return ui_->toolbar->actions();
}

QWidget *PreferencesWindowController::contentArea() const
{
    return ui_->contentArea;
}

bool PreferencesWindowController::isAnimating() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void PreferencesWindowController::openWindow()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
    show();
    raise();
    activateWindow();
}

void PreferencesWindowController::showEvent(QShowEvent *event)
{
    // The panes show what is stored, not what was typed and cancelled last time.
    generalPreferences_->loadPreferences();
    advancedPreferences_->loadPreferences();
    QMainWindow::showEvent(event);
}

bool PreferencesWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_->contentArea && event->type() == QEvent::Resize && currentPane_)
        currentPane_->resize(ui_->contentArea->width(), currentPane_->height());
    return QMainWindow::eventFilter(watched, event);
}

void PreferencesWindowController::changePreferencesPane(QAction *item)
{
    selectPreferencesForItem(item, true);
}

void PreferencesWindowController::selectPreferencesForItem(QAction *item, bool animate)
{
    if (!item)
        return;
    QWidget *pane = item->property("tag").toInt() == 1
        ? static_cast<QWidget *>(advancedPreferences_)
        : static_cast<QWidget *>(generalPreferences_);
    item->setChecked(true);
    selectPreferences(pane, animate);
    setWindowTitle(item->text());
}

void PreferencesWindowController::selectPreferences(QWidget *pane, bool animate)
{
    if (animation_) {
        animation_->stop();
        delete animation_;
        animation_ = nullptr;
    }
    QWidget *content = ui_->contentArea;
    if (QLayout *windowLayout = layout())
        windowLayout->activate(); // the content area's size is only known once laid out
    const int contentHeight = content->height();
    const int paneHeight = ownHeight(pane);
    const int d = paneHeight - contentHeight;

    for (QWidget *child : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    currentPane_ = pane;

    // Qt's y is the top edge: keeping it while changing the height moves only the bottom.
    QRect frame = geometry();
    frame.setHeight(frame.height() + d);
    setMinimumHeight(0);
    if (animate && isVisible()) {
        animation_ = new QPropertyAnimation(this, "geometry", this);
        animation_->setDuration(150);
        animation_->setStartValue(geometry());
        animation_->setEndValue(frame);
        animation_->start();
    } else {
        setGeometry(frame);
        if (QLayout *windowLayout = layout())
            windowLayout->activate();
    }

    pane->setGeometry(0, 0, content->width(), paneHeight);
    pane->show();
}

} // namespace quillane::app
