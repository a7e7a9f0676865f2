// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillane::document::edit {

// The 64-byte NuFX attribute block as the editing commands see it: read whole from a file,
// one or two fields changed, written back whole.
using AttributeBlock = std::array<std::uint8_t, 64>;

// The file's own block (a shorter value reads zero-filled), or nothing when it has none.
std::optional<AttributeBlock> readAttributeBlock(const std::filesystem::path &file);

// The file's block, or the process-wide default block when it has none.
AttributeBlock attributeBlockOrDefault(const std::filesystem::path &file);

bool writeAttributeBlock(
    const std::filesystem::path &file, const AttributeBlock &block, Error *error = nullptr);

bool hasAttributeBlock(const std::filesystem::path &file);

AttributeBlock defaultAttributeBlock();

std::uint16_t blockFileSysID(const AttributeBlock &block);
std::uint32_t blockAccess(const AttributeBlock &block);
std::uint16_t blockStorageType(const AttributeBlock &block);
void setBlockFileSysInfo(AttributeBlock &block, std::uint16_t info);
void setBlockAccess(AttributeBlock &block, std::uint32_t access);
void setBlockStorageType(AttributeBlock &block, std::uint16_t storageType);
// Archive date-time = now, in whole seconds.
void stampBlockArchiveDate(AttributeBlock &block);

} // namespace quillane::document::edit
