// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

namespace quillane::app {

// Runs one piece of long work (opening or saving an archive) on a worker thread while the
// event loop goes on, and shows a busy progress dialog when the work takes longer than
// kProgressDelayMs. The completion runs on the thread that started the task.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressDelayMs = 500;

    // The task deletes itself after done() has run. parent (may be null) owns the dialog,
    // which is modal to that window only, so other windows stay usable.
    // With cancel, the dialog has a Cancel button that calls it (once, on this thread); the
    // work is expected to stop soon after and done() still runs.
    static BackgroundTask *run(QWidget *parent, const QString &label, std::function<void()> work,
        std::function<void()> done, std::function<void()> cancel = {});

    bool isRunning() const;
    QProgressDialog *progressDialog() const { return dialog_; }

Q_SIGNALS:
    void progressShown();
    void finished();

private:
    BackgroundTask(QWidget *parent, const QString &label, std::function<void()> done);
    void showProgress();
    void complete();

    QPointer<QWidget> parentWidget_;
    QString label_;
    std::function<void()> done_;
    std::function<void()> cancel_;
    QThread *thread_ = nullptr;
    QTimer *timer_ = nullptr;
    QProgressDialog *dialog_ = nullptr;
};

} // namespace quillane::app
