// SPDX-License-Identifier: Apache-2.0
#include "document/edit/EditLog.h"

#include "document/Log.h"

namespace quillane::document::edit {

// Passes edit messages on to Log::line, so callers need only this header.
void logLine(const std::string &line)
{
    Log::line(line);
}

} // namespace quillane::document::edit
