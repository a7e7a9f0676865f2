// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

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
    static constexpr int kPartIntervalMs = 200;

    // How far the work has got: report() from any of the work's threads, as often as it
    // likes (it only stores); the dialog shows the largest part done every few tenths of a
    // second, and stays a busy indicator until a total is known.
    class Progress {
    public:
        void report(std::size_t done, std::size_t total);
        // done of total in thousandths; nothing while no total is known.
        std::optional<int> permille() const;

    private:
        std::atomic<std::size_t> done_ = 0;
        std::atomic<std::size_t> total_ = 0;
    };

    // The task deletes itself after done() has run. parent (may be null) owns the dialog,
    // which is modal to that window only, so other windows stay usable.
    // With cancel, the dialog has a Cancel button that calls it (once, on this thread); the
    // work is expected to stop soon after and done() still runs. With progress, the dialog
    // shows what the work reports there.
    static BackgroundTask *run(QWidget *parent, const QString &label, std::function<void()> work,
        std::function<void()> done, std::function<void()> cancel = {},
        std::shared_ptr<Progress> progress = {});

    bool isRunning() const;
    QProgressDialog *progressDialog() const { return dialog_; }

Q_SIGNALS:
    void progressShown();
    void finished();

private:
    BackgroundTask(QWidget *parent, const QString &label, std::function<void()> done);
    void showProgress();
    void showPart();
    void complete();

    QPointer<QWidget> parentWidget_;
    QString label_;
    std::function<void()> done_;
    std::function<void()> cancel_;
    std::shared_ptr<Progress> progress_;
    QThread *thread_ = nullptr;
    QTimer *timer_ = nullptr;
    QProgressDialog *dialog_ = nullptr;
};

} // namespace quillane::app
