// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

namespace quillane::document {

// The window-free part of the application's launch and shut-down, in the order the
// application calls it.
class Startup {
public:
    Startup() = delete;

    // Fills the process-wide default NuFX attribute block (ProDOS, "/", access 0xE3, archived
    // now). The settings' defaults need no step: Settings reads "defaultPrefs" for unset keys.
    static void applicationWillFinishLaunching();

    // Sends standard error to the log file. false when it stays where it was; *alert then holds
    // the texts of the alert to show (empty when only the log line was written).
    static bool applicationDidFinishLaunching(Error *alert = nullptr);

    static void applicationWillTerminate();
};

} // namespace quillane::document
