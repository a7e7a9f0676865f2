// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QPointer>
#include <QRunnable>

#include <filesystem>
#include <functional>

class QObject;

namespace quillane::document::edit {

// One file copied out of the mirror on the window's worker: data fork, resource fork and
// file attributes, no NuFX attribute block. An error goes to showError on the thread of
// `context` (the window), handed over without waiting, so it appears after the drag-out ends.
class NUCopyFileOperation : public QRunnable {
public:
    using ShowError = std::function<void(const Error &)>;

    NUCopyFileOperation(std::filesystem::path sourcePathName, std::filesystem::path destPathName,
        QObject *context, ShowError showError);

    const std::filesystem::path &sourcePathName() const { return sourcePathName_; }
    const std::filesystem::path &destPathName() const { return destPathName_; }

    void run() override; // main

private:
    std::filesystem::path sourcePathName_;
    std::filesystem::path destPathName_;
    QPointer<QObject> context_;
    ShowError showError_;
};

} // namespace quillane::document::edit
