// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillane::core {
class PackrillArchiveItem;
}

namespace quillane::document {

// The record's separator when it is one character, else none (one component).
std::optional<char> separatorChar(const core::PackrillArchiveItem &item);
// The record's name, or the name it is shown and saved under when NufxLib would refuse to
// write it back (empty, or starting with its separator); such a change is logged.
std::string writableRecordName(const core::PackrillArchiveItem &item);

// A record name cut at its separator; a name without a separator is one component.
std::vector<std::string> splitRecordName(std::string_view name, std::optional<char> separator);

// A component the host can hold as one name inside the mirror: not empty, not "." or "..", no
// "/" or NUL, not hidden (a leading "." would hide it and "._" names are AppleDouble
// companions), at most 253 bytes (so that its companion's "._" name fits the host's 255).
// Anything else is escaped with "%XX"; such names are given
// back from the record name kept on the mirror file.
std::string safeComponent(std::string_view component);
bool isSafeComponent(std::string_view component);

// A mirror name as users see it: the escapes safeComponent makes for characters a host name
// cannot hold ("%2F" for a "/" of the record's own name, "%2E" for a leading ".") shown as
// those characters. displayedPath does it for each "/"-separated component of a mirror path
// (a trailing "/" of a folder stays).
std::string displayedComponent(std::string_view mirrorName);
std::string displayedPath(std::string_view mirrorPath);

// The name's numbered variant n ("NAME~2"), shortened where the number would not fit.
std::string numberedVariant(const std::string &name, unsigned n);

// Chooses the mirror paths of one archive's records, in archive order, so that every record
// gets its own file inside the mirror: unsafe components are escaped, and a path already taken
// by an earlier record (a duplicate name, or a file where a folder is needed and the reverse)
// gets a numbered variant ("NAME~2", its name shortened where the number would not fit)
// instead of replacing it.
class MirrorNamePlanner {
public:
    struct Placement {
        std::string relativePath; // "/"-joined, every component safe
        bool renamed = false; // differs from the record's own components joined by "/"
        // The innermost folders of its path that no earlier record needs (they come last in
        // the path: every folder inside a new one is new too).
        std::size_t newFolders = 0;
    };

    Placement place(const std::vector<std::string> &components);

private:
    enum class Kind { File, Folder };
    // A folder of the last record placed: its component, the record's own path and the mirror
    // path up to it, and whether anything up to it was renamed.
    struct Level {
        std::string component;
        std::string original;
        std::string mirror;
        bool renamed = false;
    };
    std::string freeVariant(const std::string &parent, const std::string &name, Kind kind);
    std::unordered_map<std::string, Kind> used_;
    // Folder renames already chosen: a later record under the same original folder follows.
    std::unordered_map<std::string, std::string> folderRenames_;
    // Records come folder by folder: the folders a record shares with the one before lie where
    // they were placed then (a folder's place never changes once chosen).
    std::vector<Level> lastFolders_;
};

} // namespace quillane::document
