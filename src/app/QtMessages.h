// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace quillane::app {

// Sends Qt's own messages (warnings from widgets, plug-ins, style sheets) through the one
// diagnostics sink the rest of the program reports through, so that they land in the log file
// with everything else rather than wherever Qt would choose for a redirected standard error.
// Returns nothing; a fatal message still ends the program after it is written.
void routeQtMessagesToTheLog();

} // namespace quillane::app
