// SPDX-License-Identifier: Apache-2.0
#pragma once

// A private folder (mode 0700) made for one fuzz input and removed with everything in it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace quillane::fuzz {

// Creation and removal are tied to the object's scope, so users must let go of the path before it
// ends. Copying is deleted because two owners would remove the same folder.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const char *prefix)
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real name only after success.
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "%s: no temporary folder\n", prefix);
            std::abort();
        }
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        // With an error_code, a failed removal doesn't throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace quillane::fuzz
