// SPDX-License-Identifier: Apache-2.0
#include "app/BackgroundTask.h"

#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace quillane::app {

// Runs a caller's function on a QThread and brings control back to the starting thread to clean up
// and report. run() wires the thread's finished signal and a one-shot timer to the new task before
// it starts the thread; a dialog appears only if the timer fires while the work still runs. Worker
// and dialog share a Progress object of atomics, which report() writes and showPart() polls.
// complete() then removes the dialog, frees the thread, calls done and schedules the task's
// deletion.
BackgroundTask::BackgroundTask(QWidget *parent, const QString &label, std::function<void()> done)
    : parentWidget_(parent)
    , label_(label)
    , done_(std::move(done))
{
}

BackgroundTask *BackgroundTask::run(QWidget *parent, const QString &label,
    std::function<void()> work, std::function<void()> done, std::function<void()> cancel,
    std::shared_ptr<Progress> progress)
{
    auto *task = new BackgroundTask(parent, label, std::move(done));
    task->cancel_ = std::move(cancel);
    task->progress_ = std::move(progress);
    task->thread_ = QThread::create(std::move(work));
    task->thread_->setObjectName(QStringLiteral("quillane-background"));
    // The thread's finished signal arrives queued here, on the starting thread.
    connect(task->thread_, &QThread::finished, task, &BackgroundTask::complete);
    task->timer_ = new QTimer(task);
    task->timer_->setSingleShot(true);
    connect(task->timer_, &QTimer::timeout, task, &BackgroundTask::showProgress);
    task->timer_->start(kProgressDelayMs);
    task->thread_->start();
    return task;
}

bool BackgroundTask::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void BackgroundTask::showProgress()
{
    // The timeout can be handled after the work has ended but before the queued complete(); no
    // dialog is made then.
    if (!isRunning())
        return;
    dialog_ = new QProgressDialog(label_, QString(), 0, 0, parentWidget_);
    dialog_->setWindowTitle(QStringLiteral("Quillane"));
    if (cancel_) {
        dialog_->setCancelButtonText(tr("Cancel"));
        connect(dialog_, &QProgressDialog::canceled, this, [this] {
            if (!cancel_)
                return;
            // Emptied before the call, so a second canceled signal finds nothing to run.
            auto cancel = std::move(cancel_);
            cancel_ = nullptr;
            dialog_->setLabelText(tr("Cancelling…"));
            dialog_->setCancelButton(nullptr);
            cancel();
        });
    } else {
        dialog_->setCancelButton(nullptr);
    }
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setWindowModality(parentWidget_ ? Qt::WindowModal : Qt::NonModal);
    if (progress_) {
        showPart();
        auto *parts = new QTimer(dialog_);
        connect(parts, &QTimer::timeout, this, &BackgroundTask::showPart);
        parts->start(kPartIntervalMs);
    }
    dialog_->show();
    Q_EMIT progressShown();
}

void BackgroundTask::showPart()
{
    const std::optional<int> part = progress_ ? progress_->permille() : std::nullopt;
    if (!dialog_ || !part)
        return;
    // The dialog starts with the range 0 to 0, which Qt draws as a busy indicator; the first known
    // total switches it to thousandths.
    if (dialog_->maximum() != 1000)
        dialog_->setRange(0, 1000);
    dialog_->setValue(*part);
}

void BackgroundTask::Progress::report(std::size_t done, std::size_t total)
{
    total_.store(total, std::memory_order_relaxed);
    // Several threads report: the largest part wins.
    std::size_t seen = done_.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this value is stored or a larger one
    // is found: with 300 stored, report(200, …) leaves 300.
    while (done > seen && !done_.compare_exchange_weak(seen, done, std::memory_order_relaxed)) { }
}

std::optional<int> BackgroundTask::Progress::permille() const
{
    const std::size_t total = total_.load(std::memory_order_relaxed);
    if (total == 0)
        return std::nullopt;
    // Clamped so that a done above total still gives 1000; 3 of 8 gives 3000 / 8 = 375.
    const std::size_t done = std::min(done_.load(std::memory_order_relaxed), total);
    return static_cast<int>(done * 1000 / total);
}

void BackgroundTask::complete()
{
    timer_->stop();
    // finished is emitted just before the thread really ends, and deleting a QThread that still
    // runs aborts the program.
    thread_->wait();
    if (dialog_) {
        dialog_->close();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    delete thread_;
    thread_ = nullptr;
    if (done_)
        done_();
    Q_EMIT finished();
    deleteLater();
}

} // namespace quillane::app
