// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QObject>
#include <QRunnable>

#include <filesystem>
#include <functional>

namespace quillane::document::edit {

// Hands copy errors from the worker to the window. The worker emits copyFailed; the window's
// thread gets it through a queued connection made here with the window as the receiver. Qt
// drops that connection (and any error still queued) when the window goes, so the worker never
// reads anything of the window, and no error arrives for a window that is gone. Without a
// window, errors arrive on the thread that made the relay.
class CopyErrorRelay : public QObject {
    Q_OBJECT
public:
    using ShowError = std::function<void(const Error &)>;

    CopyErrorRelay(QObject *context, ShowError showError);

Q_SIGNALS:
    void copyFailed(const quillane::Error &error) const;
};

// One file copied out of the mirror on the window's worker: data fork, resource fork and
// file attributes, no NuFX attribute block. An error goes out through `relay` (none: not
// reported), handed over without waiting, so it appears after the drag-out ends. The relay
// must outlive the operation.
class NUCopyFileOperation : public QRunnable {
public:
    using ShowError = CopyErrorRelay::ShowError;

    NUCopyFileOperation(std::filesystem::path sourcePathName, std::filesystem::path destPathName,
        const CopyErrorRelay *relay);

    const std::filesystem::path &sourcePathName() const { return sourcePathName_; }
    const std::filesystem::path &destPathName() const { return destPathName_; }

    void run() override; // main

private:
    std::filesystem::path sourcePathName_;
    std::filesystem::path destPathName_;
    const CopyErrorRelay *relay_;
};

} // namespace quillane::document::edit
