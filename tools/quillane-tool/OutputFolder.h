// SPDX-License-Identifier: Apache-2.0
#pragma once

// Writing extracted files into a folder the user named, where nothing an archive says may put
// a file anywhere else: paths are joined from components that cannot climb ("..", "/"), and
// no folder on the way may be a symbolic link.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillane::tool {

class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path root);

    const std::filesystem::path &root() const { return root_; }

    // root / the components; empty when a component could leave the folder.
    std::filesystem::path join(const std::vector<std::string> &components) const;

    // Makes the folders from root down to `file`'s folder. false (with the reason) when one
    // cannot be made or something that is not a real folder (a file, a link) is in the way.
    bool makeParents(const std::filesystem::path &file, std::string &problem) const;

    // A new file with these bytes or the bytes of `source`, and the modification date (0: leave
    // it). Never follows a link and never replaces what is there: callers remove it first.
    static bool writeBytes(const std::filesystem::path &file, std::span<const std::uint8_t> bytes,
        std::int64_t modificationDate, std::string &problem);
    static bool copyContents(const std::filesystem::path &source, const std::filesystem::path &file,
        std::int64_t modificationDate, std::string &problem);

private:
    std::filesystem::path root_;
};

} // namespace quillane::tool
