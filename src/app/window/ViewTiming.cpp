// SPDX-License-Identifier: Apache-2.0
#include "app/window/ViewTiming.h"

#include "base/PhaseTiming.h"

#include <QAbstractItemView>
#include <QEvent>

#include <chrono>
#include <cstdio>

namespace quillane::app {

namespace {

// Set as the program's libraries load, before main: "since start" counts from about the
// moment the program was started.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();

void report(const char *name, const char *what, qint64 ns)
{
    char line[160];
    std::snprintf(line, sizeof line, "timing: %s %s %.1f ms", name, what, double(ns) / 1e6);
    diagnostics::report(line);
}

} // namespace

ViewTiming::ViewTiming(QAbstractItemView *view, const char *name)
    : QObject(view)
    , view_(view)
    , name_(name)
{
}

void ViewTiming::watch(QAbstractItemView *view, const char *name)
{
    if (!phaseTimingEnabled() || !view)
        return;
    auto *timing = new ViewTiming(view, name);
    view->installEventFilter(timing);
    view->viewport()->installEventFilter(timing);
}

void ViewTiming::inputArrived(QAbstractItemView *view)
{
    if (!view)
        return;
    if (auto *timing = view->findChild<ViewTiming *>(QString(), Qt::FindDirectChildrenOnly))
        timing->input_.start();
}

void ViewTiming::editStarted(QAbstractItemView *view)
{
    if (!view)
        return;
    if (auto *timing = view->findChild<ViewTiming *>(QString(), Qt::FindDirectChildrenOnly);
        timing && !timing->input_.isValid())
        timing->input_.start();
}

bool ViewTiming::eventFilter(QObject *watched, QEvent *event)
{
    // Wheel turns and clicks reach the viewport, keys the view (a shortcut such as Ctrl+Z as
    // its override event, before its action runs). A click counts too, so that an input that
    // needed no repaint is not measured up to the paint of a later click.
    const QEvent::Type type = event->type();
    const bool onView = watched == view_ || watched == view_->viewport();
    if (onView
        && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::Wheel
            || type == QEvent::MouseButtonPress)) {
        input_.start();
    } else if (watched == view_->viewport() && event->type() == QEvent::Paint) {
        // The paint runs after this filter returns; a queued call ends the measurement, so it
        // also counts whatever else the event loop did first (an upper bound).
        paint_.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                report(name_, "paint", paint_.nsecsElapsed());
                if (!painted_) {
                    painted_ = true;
                    report(name_, "first paint since start",
                        std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - programStart)
                            .count());
                }
                if (input_.isValid()) {
                    report(name_, "input to paint", input_.nsecsElapsed());
                    input_.invalidate();
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillane::app
