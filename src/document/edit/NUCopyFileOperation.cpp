// SPDX-License-Identifier: Apache-2.0
#include "document/edit/NUCopyFileOperation.h"

#include "document/edit/ItemCopy.h"

namespace quillane::document::edit {

// Runs one file copy as a pool task and routes its failure to a callback: run() emits the relay's
// signal, and the queued connection made here calls the callback later. An empty callback leaves
// the signal unconnected.
CopyErrorRelay::CopyErrorRelay(QObject *context, ShowError showError)
{
    if (!showError)
        return;
    connect(
        this, &CopyErrorRelay::copyFailed, context ? context : this,
        [show = std::move(showError)](const Error &error) { show(error); }, Qt::QueuedConnection);
}

NUCopyFileOperation::NUCopyFileOperation(std::filesystem::path sourcePathName,
    std::filesystem::path destPathName, const CopyErrorRelay *relay)
    : sourcePathName_(std::move(sourcePathName))
    , destPathName_(std::move(destPathName))
    , relay_(relay)
{
}

void NUCopyFileOperation::run()
{
    Error error;
    if (copyItemAtPath(sourcePathName_, destPathName_, false, &error) || !relay_)
        return;
    // The queued connection copies the error, so this local may end with run().
    Q_EMIT relay_->copyFailed(error);
}

} // namespace quillane::document::edit
