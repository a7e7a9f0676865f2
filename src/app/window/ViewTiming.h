// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QAbstractItemView;

namespace quillane::app {

// With QUILLANE_TIMING set, reports for a view how long each paint of its rows takes and how
// long it takes from a key press (shortcuts included), a click, a wheel turn or a search keystroke
// until the rows are painted ("timing: NAME paint 3.1 ms", "timing: NAME input to paint 12.4 ms"),
// and once how long after the program started its rows were first painted. Measuring only: it
// changes nothing the view does. Does nothing (and is not installed) otherwise.
class ViewTiming : public QObject {
    Q_OBJECT
public:
    // Installs one on view when timing is on; the view owns it.
    static void watch(QAbstractItemView *view, const char *name);
    // Starts an input-to-paint measurement for view by hand (a search keystroke arrives in
    // another widget).
    static void inputArrived(QAbstractItemView *view);
    // An edit of what the view shows begins: a measurement starts unless one from a key or a
    // click is already running (an edit that a dialog's button started is timed from here).
    static void editStarted(QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ViewTiming(QAbstractItemView *view, const char *name);

    QAbstractItemView *view_;
    const char *name_;
    QElapsedTimer paint_;
    QElapsedTimer input_;
    bool painted_ = false;
};

} // namespace quillane::app
