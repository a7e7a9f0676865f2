// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::platform {

// An AppleDouble version 2 file: the companion "._NAME" that carries a file's resource fork
// and Finder info on file systems without forks. See docs/formats/appledouble.md.
class AppleDouble {
public:
    static constexpr std::uint32_t kMagic = 0x00051607;
    static constexpr std::uint32_t kVersion = 0x00020000;
    static constexpr std::uint32_t kResourceForkEntry = 2;
    static constexpr std::uint32_t kFileDatesEntry = 8;
    static constexpr std::uint32_t kFinderInfoEntry = 9;
    // Our own entry (IDs from 0x80000000 are free for applications): attributes the file
    // system would not keep, as a list of names and values.
    static constexpr std::uint32_t kAttributesEntry = 0x8051554C;

    struct Entry {
        std::uint32_t id = 0;
        std::vector<std::uint8_t> data;
    };

    // nullopt for bytes that are no AppleDouble (or AppleSingle-shaped) file or whose entries
    // do not lie inside it.
    static std::optional<AppleDouble> parse(std::span<const std::uint8_t> bytes);
    // Where each entry lies in a file.
    struct Descriptor {
        std::uint32_t id = 0;
        std::uint64_t offset = 0, length = 0;
    };
    // The checked index of a file of fileSize bytes from its first bytes (header and
    // descriptors); entries with ID 0 and repeated IDs are left out.
    static std::optional<std::vector<Descriptor>> readDescriptors(
        std::span<const std::uint8_t> head, std::uint64_t fileSize);
    // How many first bytes readDescriptors needs, from at least the 26-byte header.
    static std::size_t indexSize(std::span<const std::uint8_t> header);

    // Finder info first and the resource fork last, as other writers lay them out.
    std::vector<std::uint8_t> serialize() const;

    bool empty() const { return entries_.empty(); }
    const std::vector<Entry> &entries() const { return entries_; }
    const std::vector<std::uint8_t> *entry(std::uint32_t id) const;
    void setEntry(std::uint32_t id, std::vector<std::uint8_t> data);
    bool removeEntry(std::uint32_t id);

    // Our attribute list (kAttributesEntry).
    std::optional<std::vector<std::uint8_t>> attribute(std::string_view name) const;
    std::vector<std::string> attributeNames() const;
    void setAttribute(std::string_view name, std::span<const std::uint8_t> value);
    bool removeAttribute(std::string_view name);

    // Creation date from the file dates entry (seconds since 1970), when there is one.
    std::optional<std::int64_t> creationDate() const;

private:
    std::vector<Entry> entries_;
};

// "dir/._NAME" for "dir/NAME".
std::filesystem::path companionPath(const std::filesystem::path &path);

// A name of the form "._NAME".
bool isCompanionName(std::string_view fileName);

// The companion of a file: nullopt with no error when there is none; nullopt with an error
// when it cannot be read or is damaged. Never follows a symbolic link.
std::optional<AppleDouble> readCompanion(const std::filesystem::path &path, Error *error = nullptr);

// One entry, or its length, without loading the rest of the companion (a large resource fork
// is not read to find the Finder info). nullopt with no error when there is no such entry.
std::optional<std::vector<std::uint8_t>> readCompanionEntry(
    const std::filesystem::path &path, std::uint32_t id, Error *error = nullptr);
std::optional<std::size_t> companionEntrySize(
    const std::filesystem::path &path, std::uint32_t id, Error *error = nullptr);
std::vector<std::uint32_t> companionEntryIds(
    const std::filesystem::path &path, Error *error = nullptr);

// Replaces the first bytes of an entry in place, for the Finder info of a companion that also
// holds a large fork. false (nothing written) when there is no such entry or it is shorter.
bool overwriteCompanionEntryStart(
    const std::filesystem::path &path, std::uint32_t id, std::span<const std::uint8_t> data);

// Writes the companion whole (through a temporary file in the same folder), or removes it when
// it holds no entries.
bool writeCompanion(
    const std::filesystem::path &path, const AppleDouble &companion, Error *error = nullptr);

} // namespace quillane::platform
