// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quillane::test {

// Puts the process into a POSIX time zone for the life of the object.
class LocalZone {
public:
    explicit LocalZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    std::optional<std::string> saved_;
};

// US Eastern rules written out, so no zone database is needed.
inline constexpr const char *kEasternZone = "EST5EDT,M3.2.0,M11.1.0";

} // namespace quillane::test
