// SPDX-License-Identifier: Apache-2.0
#include "document/save/ArchiveFileKeeping.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::save {

namespace {

// The whole answer of a list or get call that reports its size first; nothing on failure.
template<typename Call> std::optional<std::vector<char>> readSized(Call call)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt; // else it grew meanwhile: ask again
    }
    return std::nullopt;
}

} // namespace

bool keepArchiveFileAttributes(
    const std::filesystem::path &archive, const std::filesystem::path &replacement)
{
    const auto names = readSized(
        [&](char *buffer, std::size_t size) { return ::listxattr(archive.c_str(), buffer, size); });
    if (!names)
        return errno == ENOTSUP || errno == ENOENT;
    bool all = true;
    for (std::size_t at = 0; at < names->size();) {
        const std::string name(names->data() + at);
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0)
            continue; // system and security attributes belong to the new file's place
        const auto value = readSized([&](char *buffer, std::size_t size) {
            return ::getxattr(archive.c_str(), name.c_str(), buffer, size);
        });
        if (!value
            || ::setxattr(replacement.c_str(), name.c_str(), value->data(), value->size(), 0) != 0)
            all = false;
    }
    return all;
}

} // namespace quillane::document::save
