// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillane::document::edit {

// The six ProDOS access bits the editor has a box for, in the order of its boxes.
enum class AccessBit : std::uint32_t {
    Read = 0x01,
    Write = 0x02,
    Invisible = 0x04,
    Backup = 0x20,
    Rename = 0x40,
    Destroy = 0x80,
};
inline constexpr std::array<AccessBit, 6> kAccessBits = { AccessBit::Read, AccessBit::Write,
    AccessBit::Invisible, AccessBit::Backup, AccessBit::Rename, AccessBit::Destroy };
inline constexpr std::uint32_t kEditableAccessMask = 0xE7;

// What the editor shows of one mirror file: its ProDOS type and aux type (from the HFS codes)
// and the access field of its NuFX attribute block (the default block's when it has none).
struct FileAttributeValues {
    std::uint32_t fileType = 0;
    std::uint32_t auxType = 0;
    std::uint32_t access = 0;
};

std::optional<FileAttributeValues> readAttributeValues(const std::filesystem::path &file);

// The editor's fields over one or several files: a field is empty where the files differ.
struct AttributeSelection {
    std::optional<std::uint32_t> fileType;
    std::optional<std::uint32_t> auxType;
    std::array<std::optional<bool>, 6> access {}; // by kAccessBits
};

AttributeSelection commonValues(const std::vector<FileAttributeValues> &files);

// What applying asks for: each empty field leaves every file's own value alone.
using AttributeChange = AttributeSelection;

// The new values of one file. The access field keeps only the six editable bits.
FileAttributeValues changedValues(
    const FileAttributeValues &current, const AttributeChange &change);

// Writes one file's new values. The HFS codes are rewritten only when the type or aux type
// really changes, so codes the ProDOS form cannot say (an HFS file's, a 'TEXT' file's own
// creator) survive an Apply that leaves the type alone. The access always goes back masked.
bool applyAttributeValues(const std::filesystem::path &file, const FileAttributeValues &before,
    const FileAttributeValues &after);

// Reads, changes and writes every file; answers how many were written.
std::size_t applyAttributeChange(
    const std::vector<std::filesystem::path> &files, const AttributeChange &change);

} // namespace quillane::document::edit
