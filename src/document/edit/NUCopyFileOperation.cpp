// SPDX-License-Identifier: Apache-2.0
#include "document/edit/NUCopyFileOperation.h"

#include "document/edit/ItemCopy.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace quillane::document::edit {

NUCopyFileOperation::NUCopyFileOperation(std::filesystem::path sourcePathName,
    std::filesystem::path destPathName, QObject *context, ShowError showError)
    : sourcePathName_(std::move(sourcePathName))
    , destPathName_(std::move(destPathName))
    , context_(context)
    , showError_(std::move(showError))
{
}

void NUCopyFileOperation::run()
{
    Error error;
    if (copyItemAtPath(sourcePathName_, destPathName_, false, &error) || !showError_)
        return;
    QObject *context = context_.data();
    if (!context || context->thread() == QThread::currentThread()) {
        showError_(error);
        return;
    }
    QMetaObject::invokeMethod(
        context, [show = showError_, error] { show(error); }, Qt::QueuedConnection);
}

} // namespace quillane::document::edit
