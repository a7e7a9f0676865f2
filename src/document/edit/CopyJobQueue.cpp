// SPDX-License-Identifier: Apache-2.0
#include "document/edit/CopyJobQueue.h"

#include "document/edit/ItemCopy.h"

namespace quillane::document::edit {

// Runs file copies one after the other on a pool limited to one worker. addCopy() only queues a
// job, while copyEntries() queues and waits entry by entry, so it blocks its caller until the last
// one is done. The jobs share one error relay, which must outlive them.
CopyJobQueue::CopyJobQueue(QObject *context, NUCopyFileOperation::ShowError showError)
    : relay_(std::make_unique<CopyErrorRelay>(context, std::move(showError)))
{
    pool_.setMaxThreadCount(1);
}

CopyJobQueue::~CopyJobQueue()
{
    // clear() drops only jobs that have not started; a running one still uses relay_ and has to be
    // waited for.
    pool_.clear();
    pool_.waitForDone();
}

void CopyJobQueue::addCopy(
    const std::filesystem::path &source, const std::filesystem::path &destination)
{
    pool_.start(new NUCopyFileOperation(source, destination, relay_.get()));
}

void CopyJobQueue::waitUntilAllOperationsAreFinished()
{
    pool_.waitForDone();
}

std::vector<std::string> CopyJobQueue::copyEntries(const std::string &mirrorRoot,
    const std::vector<std::string> &pathNames, const std::filesystem::path &destFolder)
{
    std::vector<std::string> names;
    for (const auto &pathName : pathNames) {
        const std::string name = std::filesystem::path(pathName).filename().string();
        if (!isSafeEntryName(name))
            continue;
        // Joined as plain strings, so one side must bring the separator: "/m" and "/A/B" give
        // "/m/A/B".
        addCopy(std::filesystem::path(mirrorRoot + pathName), destFolder / name);
        waitUntilAllOperationsAreFinished();
        names.push_back(name);
    }
    return names;
}

} // namespace quillane::document::edit
