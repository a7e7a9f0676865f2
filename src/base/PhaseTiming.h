// SPDX-License-Identifier: Apache-2.0
#pragma once

// Wall-clock timings of the steps of long work (save, window model build), reported as
// "timing: NAME 12.3 ms" lines (diagnostics::report) when the environment has QUILLANE_TIMING
// set. For measuring by hand and by the benchmark scripts; one clock read per step otherwise.

#include "base/Diagnostics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quillane {

inline bool phaseTimingEnabled()
{
    static const bool enabled = std::getenv("QUILLANE_TIMING") != nullptr;
    return enabled;
}

// Reports the time since it was made (or since the last step) under each step's name.
class PhaseTimer {
public:
    PhaseTimer()
        : last_(std::chrono::steady_clock::now())
    {
    }

    void step(const char *name)
    {
        const auto now = std::chrono::steady_clock::now();
        if (phaseTimingEnabled()) {
            const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
            char line[160];
            std::snprintf(line, sizeof line, "timing: %s %.1f ms", name, ms);
            diagnostics::report(line);
        }
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_;
};

} // namespace quillane
