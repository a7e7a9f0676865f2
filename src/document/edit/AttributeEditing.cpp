// SPDX-License-Identifier: Apache-2.0
#include "document/edit/AttributeEditing.h"

#include "core/tree/KeptProdosTypes.h"

#include "core/convert/TypesConvert.h"
#include "document/edit/AttributeBlock.h"
#include "platform/FileAttributes.h"

namespace quillane::document::edit {

namespace {

// The editor speaks ProDOS: types are read and written as file system 1, as on every
// mirror file the editor is offered.
constexpr std::uint16_t kEditorFileSystem = 1;

} // namespace

std::optional<FileAttributeValues> readAttributeValues(const std::filesystem::path &file)
{
    const auto types = core::exactProdosTypes(file, kEditorFileSystem);
    // Without readable types there is nothing to edit, and applyAttributeChange passes over the
    // file.
    if (!types)
        return std::nullopt;
    FileAttributeValues values;
    values.fileType = types->fileType;
    values.auxType = types->auxType;
    values.access = blockAccess(attributeBlockOrDefault(file));
    return values;
}

AttributeSelection commonValues(const std::vector<FileAttributeValues> &files)
{
    AttributeSelection common;
    // No files means every field stays empty; it also guards front(), which must not be called on
    // an empty vector.
    if (files.empty())
        return common;
    const auto &first = files.front();
    // Compares each file with the first through the given field, so a single file always agrees
    // with itself and fills every field.
    auto same = [&](auto field) {
        for (const auto &values : files) {
            if (field(values) != field(first))
                return false;
        }
        return true;
    };
    if (same([](const FileAttributeValues &v) { return v.fileType; }))
        common.fileType = first.fileType;
    if (same([](const FileAttributeValues &v) { return v.auxType; }))
        common.auxType = first.auxType;
    // Access is compared bit by bit, not as a number. For 0xC3 and 0x21, Read is on in both and
    // Invisible off in both, so these two are set; the other four differ and stay empty.
    for (std::size_t i = 0; i < kAccessBits.size(); ++i) {
        const auto bit = static_cast<std::uint32_t>(kAccessBits[i]);
        if (same([bit](const FileAttributeValues &v) { return (v.access & bit) != 0; }))
            common.access[i] = (first.access & bit) != 0;
    }
    return common;
}

FileAttributeValues changedValues(const FileAttributeValues &current, const AttributeChange &change)
{
    FileAttributeValues next = current;
    if (change.fileType)
        next.fileType = *change.fileType;
    if (change.auxType)
        next.auxType = *change.auxType;
    // Built up from zero, so bits without a box drop out. With 0xC3 and only Write asked off, the
    // result is 0xC1.
    std::uint32_t access = 0;
    for (std::size_t i = 0; i < kAccessBits.size(); ++i) {
        const auto bit = static_cast<std::uint32_t>(kAccessBits[i]);
        const bool on = change.access[i] ? *change.access[i] : (current.access & bit) != 0;
        if (on)
            access |= bit;
    }
    next.access = access;
    return next;
}

bool applyAttributeValues(const std::filesystem::path &file, const FileAttributeValues &before,
    const FileAttributeValues &after)
{
    bool ok = true;
    if (before.fileType != after.fileType || before.auxType != after.auxType) {
        // Checked before anything is written, so a file whose attributes cannot be read is left
        // entirely as it was.
        if (!platform::fileAttributes(file))
            return false;
        ok = core::setExactProdosTypes(file, { after.fileType, after.auxType }, kEditorFileSystem);
    }
    // The rest of the block is carried over; a file without one gains the default block here, even
    // when no value changed.
    auto block = attributeBlockOrDefault(file);
    setBlockAccess(block, after.access & kEditableAccessMask);
    // The write stands first so that access is stored even when setting the types failed; the
    // answer is still false then.
    return writeAttributeBlock(file, block) && ok;
}

std::size_t applyAttributeChange(
    const std::vector<std::filesystem::path> &files, const AttributeChange &change)
{
    std::size_t written = 0;
    for (const auto &file : files) {
        // Each file starts from its own values, so fields left empty in the change keep their
        // differences between files.
        const auto before = readAttributeValues(file);
        if (!before)
            continue;
        // Counts only files where both parts succeeded; a failure does not stop the files after
        // it.
        if (applyAttributeValues(file, *before, changedValues(*before, change)))
            ++written;
    }
    return written;
}

} // namespace quillane::document::edit
