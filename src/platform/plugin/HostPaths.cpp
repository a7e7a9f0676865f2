// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/HostPaths.h"

#include <string>

namespace quillane::plugin {

// Works out where the running program lies and which file an argument means, with an empty path as
// the answer when either cannot be told.
std::filesystem::path executableDirectory()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path {} : self.parent_path();
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::filesystem::path pathFromFileArgument(std::string_view argument)
{
    constexpr std::string_view scheme = "file://";
    if (argument.substr(0, scheme.size()) != scheme) {
        if (argument.find("://") != std::string_view::npos)
            return {};
        // A plain path is taken as it stands: "a%20b" is not decoded here.
        return std::filesystem::path(std::string(argument));
    }
    std::string_view rest = argument.substr(scheme.size());
    const std::size_t slash = rest.find('/'); // skip an authority such as "localhost"
    if (slash == std::string_view::npos)
        return {};
    // Keeps the slash, so "localhost/tmp/a" becomes "/tmp/a"; an empty authority has its slash at
    // 0 and loses nothing.
    rest = rest.substr(slash);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both digits must lie inside the text. A "%" without two hex digits after it is kept
        // literally, while "%20" gives 2 * 16 + 0 = 32, a space.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0
            && hexDigit(rest[i + 2]) >= 0) {
            const char c = static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            // An escaped "/" or NUL would change which file is meant: not a file URI.
            if (c == '/' || c == '\0')
                return {};
            path += c;
            // Together with the loop's own step this passes all three characters of the escape.
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

} // namespace quillane::plugin
