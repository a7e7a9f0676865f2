// SPDX-License-Identifier: Apache-2.0
#include "app/editing/StagingArea.h"

#include "document/WorkArea.h"

#include <QCoreApplication>

#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quillane::app {

namespace {

// Guards both the list of folders and the flag in makeFolder. Every access to them must hold it.
std::mutex &lock()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<fs::path> &folders()
{
    static std::vector<fs::path> made;
    return made;
}

} // namespace

std::optional<fs::path> StagingArea::makeFolder()
{
    const fs::path folder = document::WorkArea::uniqueURLInApplicationWorkDirectory();
    std::error_code ec;
    // The result is also false when the folder already exists, so a folder that was not made here
    // is never recorded for removal.
    if (!fs::create_directories(folder, ec))
        return std::nullopt;
    std::lock_guard guard(lock());
    static bool connected = false;
    // The clean-up is connected once. Without an application object the flag stays false, and the
    // next call tries again.
    if (!connected && QCoreApplication::instance()) {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &StagingArea::removeAll);
        connected = true;
    }
    folders().push_back(folder);
    return folder;
}

void StagingArea::removeAll()
{
    std::lock_guard guard(lock());
    for (const auto &folder : folders()) {
        // With an error code, a folder that cannot be removed does not stop the others.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    folders().clear();
}

} // namespace quillane::app
