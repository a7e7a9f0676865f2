// SPDX-License-Identifier: Apache-2.0
#pragma once

// While it lives, every line reported through base/Diagnostics.h is kept here instead of
// going to standard error; the sink before it comes back when it goes. One at a time.
#include "base/Diagnostics.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::test {

class DiagnosticsCapture {
public:
    DiagnosticsCapture()
    {
        clear();
        previous_ = diagnostics::setSink(&collect);
    }
    ~DiagnosticsCapture() { diagnostics::setSink(previous_); }
    DiagnosticsCapture(const DiagnosticsCapture &) = delete;
    DiagnosticsCapture &operator=(const DiagnosticsCapture &) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex());
        return store();
    }
    void clear()
    {
        std::lock_guard lock(mutex());
        store().clear();
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &store()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void collect(std::string_view line)
    {
        std::lock_guard lock(mutex());
        store().emplace_back(line);
    }

    diagnostics::Sink previous_ = nullptr;
};

} // namespace quillane::test
