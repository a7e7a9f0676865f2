// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillane::tool {

// While alive, standard error goes to /dev/null (the library and the document log there);
// set QUILLANE_TOOL_LOG=1 to see those lines.
class QuietLog {
public:
    QuietLog()
    {
        const char *wanted = std::getenv("QUILLANE_TOOL_LOG");
        if (wanted && *wanted && std::string(wanted) != "0")
            return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0) {
            if (null >= 0)
                ::close(null);
            return;
        }
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietLog() { restore(); }
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QuietLog(const QuietLog &) = delete;
    QuietLog &operator=(const QuietLog &) = delete;

private:
    int saved_ = -1;
};

} // namespace quillane::tool
