// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::platform {

// Several small attributes of one file kept in a single native attribute of ours,
// "user.org.quillane.Packed", so that a work-mirror file's Finder info, NuFX block, creation
// date and comment fit in the room ext4 has inside the inode (about 90 bytes) instead of
// taking a 4 KB attribute block each. The attribute layer reads and writes through it: every
// value still goes by its own name, and the packed attribute's name is never listed.
//
// Layout: a version byte (1), then entries, each a tag byte, a length byte and that many bytes.
// Tags 1-5 stand for names the mirror gives every file; their values are shortened where they
// have their usual size (the Finder info, NuFX block and kept types lose their zero tail, the
// creation date its leading zero bytes, the comment's 4-byte size its zero tail) and come back
// at full size. Tag 0 carries any other name: a name length byte, the name, the value.
// Entries are kept sorted by tag, then name, so one set of values always gives the same bytes.
inline constexpr const char *kPackedAttribute = "org.quillane.Packed";

class PackedAttributes {
public:
    // Whether a value of this name and size can go into a pack (it fits an entry, and a
    // shortened value comes back as it was).
    static bool canHold(std::string_view name, std::size_t size);

    // nullopt for bytes that are not a pack of a version this code reads.
    static std::optional<PackedAttributes> decode(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;

    const std::vector<std::uint8_t> *find(std::string_view name) const;
    // false (and nothing changes) when canHold says no.
    bool set(std::string_view name, std::span<const std::uint8_t> value);
    bool remove(std::string_view name);

    bool empty() const { return values_.empty(); }
    std::vector<std::string> names() const;
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> &values() const
    {
        return values_;
    }

private:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> values_; // in entry order
};

} // namespace quillane::platform
