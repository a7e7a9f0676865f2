// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/NUCopyFileOperation.h"

#include <QThreadPool>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillane::document::edit {

// The window's operation queue: one worker, one job at a time. Destroying it cancels what is
// still queued and waits for the running job. Errors reach showError on the thread of
// `context` (the window) through a queued signal, never once the window is gone.
class CopyJobQueue {
public:
    CopyJobQueue(QObject *context, NUCopyFileOperation::ShowError showError);
    ~CopyJobQueue();
    CopyJobQueue(const CopyJobQueue &) = delete;
    CopyJobQueue &operator=(const CopyJobQueue &) = delete;

    // Queues one job and returns at once.
    void addCopy(const std::filesystem::path &source, const std::filesystem::path &destination);
    // Waits until every queued job has run.
    void waitUntilAllOperationsAreFinished();

    // The list's drag-out: each file of the mirror (by pathName) into destFolder under its
    // last component, one job after the other, each waited for. Answers the names.
    std::vector<std::string> copyEntries(const std::string &mirrorRoot,
        const std::vector<std::string> &pathNames, const std::filesystem::path &destFolder);

    QThreadPool &pool() { return pool_; }

private:
    std::unique_ptr<CopyErrorRelay> relay_; // declared first: goes after the pool's last job
    QThreadPool pool_;
};

} // namespace quillane::document::edit
