// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/convert/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::document {

// The tree an open of the archive shows (planMirror's names, NUTree's order), worked out from
// the record headers alone for a listing of it, and held compactly: a node is a few numbers,
// its name a slice of one buffer, and each folder's members are sorted once. Only what a
// listing shows is kept: no mirror plan, no tree objects. Archives whose files may be disk
// images are left to readArchiveTree (their contents come from their data).
class CompactTree {
public:
    enum class Read {
        done,
        failed, // a record cannot be placed (its path would be too long): an open tells
        notForHeaders, // the header walk declines the archive (damage, a compressed comment)
        hasImages, // a file may be a disk image
    };
    static Read read(
        const std::filesystem::path &archive, std::optional<CompactTree> &tree, Error *error);

    // What a file's row shows, as the record gives it.
    struct File {
        std::uint32_t fileType = 0;
        std::uint32_t auxType = 0;
        core::UnixTime created = 0;
        core::UnixTime modified = 0;
        std::uint64_t size = 0; // both forks (a disk image's length for a disk record)
        std::uint32_t access = 0;
        std::uint16_t fileSysID = 0;
    };
    // One node as a walk meets it. The views last until the visitor returns.
    struct Entry {
        std::string_view pathName; // the mirror's path; a folder's ends in "/"
        std::string_view fileName; // its last component
        std::string_view displayedPath; // as the window shows it (displayedPath)
        std::string_view displayedName;
        std::size_t depth = 0;
        const File *file = nullptr; // none for a folder
    };
    using Visit = std::function<void(const Entry &)>;
    // Every node in the window's order, a folder before its members; leave after a folder's
    // members.
    void walk(const Visit &enter, const Visit &leave) const;

    bool empty() const { return nodes_.empty(); }

private:
    friend class CompactTreeBuilder;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    struct Node {
        std::uint32_t parent = kNone;
        std::uint32_t nameAt = 0;
        std::uint32_t file = kNone; // into files_; none for a folder
        std::uint16_t nameLength = 0;
    };
    std::string_view nameOf(const Node &node) const
    {
        return std::string_view(names_).substr(node.nameAt, node.nameLength);
    }
    std::vector<Node> nodes_;
    std::vector<File> files_;
    std::string names_;
    // Each node's members, sorted: members_[firstMember_[n] .. firstMember_[n + 1]); the top
    // level is the node count's slot.
    std::vector<std::uint32_t> firstMember_;
    std::vector<std::uint32_t> members_;
};

} // namespace quillane::document
