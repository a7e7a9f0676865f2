// SPDX-License-Identifier: Apache-2.0
#include "document/Startup.h"

#include "core/item/NuFXAttributeBlock.h"
#include "document/Log.h"

#include <ctime>

namespace quillane::document {

// Ties launch and shutdown to process-wide state: default attributes get the current time first,
// then the log file is opened, and closed at the end.
void Startup::applicationWillFinishLaunching()
{
    core::fillDefaultExtendedAttributes(static_cast<core::UnixTime>(std::time(nullptr)));
}

bool Startup::applicationDidFinishLaunching(Error *alert)
{
    return Log::openLogFile(alert);
}

void Startup::applicationWillTerminate()
{
    Log::closeLogFile();
}

} // namespace quillane::document
