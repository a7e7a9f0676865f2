// SPDX-License-Identifier: Apache-2.0
#include "core/item/PackrillArchiveItem.h"

#include "core/item/ForkSource.h"

#include <algorithm>

namespace quillane::core {

// Maps one record's fields to and from the forms a mirror file can hold, and passes fork reads on
// to the owner. The host side carries type codes and dates, the encoded NuFX block carries further
// attributes, and an option list too long for that block travels separately. When an item is
// rebuilt, setExtendedAttributes has to come first, since it supplies the file system ID that
// setAttributes converts with and the list size that restoreOptionList checks against.
std::optional<std::vector<std::uint8_t>> PackrillArchiveItem::contentsOfDataFork() const
{
    if (!owner)
        return std::nullopt;
    return owner->contentsOfDataForkForItem(*this);
}

std::optional<std::vector<std::uint8_t>> PackrillArchiveItem::contentsOfResourceFork() const
{
    if (!owner)
        return std::nullopt;
    return owner->contentsOfResourceForkForItem(*this);
}

HostAttributes PackrillArchiveItem::attributes() const
{
    HostAttributes result;
    result.codes = TypesConvert::hfsCodesForFileType(fileType, auxType, fileSysID);
    result.modificationDate = modificationDateTime;
    result.creationDate = creationDateTime;
    return result;
}

void PackrillArchiveItem::setAttributes(const HostAttributes &attributes)
{
    // The conversion takes fileSysID as it stands, so a block set afterwards would not redo these
    // types.
    const ProdosTypes types = TypesConvert::osxFileAttributes(attributes.codes, fileSysID);
    fileType = types.fileType;
    auxType = types.auxType;
    modificationDateTime = attributes.modificationDate;
    creationDateTime = attributes.creationDate;
}

std::optional<std::string> PackrillArchiveItem::separatorForFileSysInfo(std::uint16_t fileSysInfo)
{
    switch (fileSysInfo) {
    case 0x3A:
        return ":";
    case 0x2F:
        return "/";
    case 0x5C:
        return "\\";
    default:
        return std::nullopt;
    }
}

NuFXAttributeBytes PackrillArchiveItem::extendedAttributes() const
{
    NuFXAttributeBlock block;
    block.fileSysID = fileSysID;
    block.fileSysInfo = fileSysInfo;
    block.access = access;
    block.storageType = storageType;
    block.archiveWhen = UNIXTimeToDateTime(archivedDateTime);
    block.optionListSize = optionListSize;
    block.optionList = optionListData;
    return block.encode();
}

void PackrillArchiveItem::setExtendedAttributes(std::span<const std::uint8_t> bytes)
{
    const NuFXAttributeBlock block = NuFXAttributeBlock::decode(bytes);
    fileSysID = block.fileSysID;
    fileSysInfo = block.fileSysInfo;
    // A value with no known separator leaves the previous one unchanged.
    if (auto sep = separatorForFileSysInfo(fileSysInfo))
        separator = *sep;
    access = block.access;
    storageType = block.storageType;
    archivedDateTime = DateTimeToUNIXTime(block.archiveWhen);
    optionListSize = block.optionListSize;
    optionListData = block.optionList;
}

std::optional<std::vector<std::uint8_t>> PackrillArchiveItem::overflowOptionList() const
{
    // A size of 44 fits the block and gives none; a size of 60 with only 44 bytes held also gives
    // none, so a cut list is not passed off as whole.
    if (optionListSize <= nufxblock::kOptionListCapacity || optionListData.size() < optionListSize)
        return std::nullopt;
    return std::vector<std::uint8_t>(
        optionListData.begin(), optionListData.begin() + optionListSize);
}

bool PackrillArchiveItem::restoreOptionList(std::span<const std::uint8_t> fullList)
{
    if (optionListSize <= nufxblock::kOptionListCapacity || fullList.size() != optionListSize)
        return false;
    // Compares just the bytes already held: with 44 held and 60 given, the first 44 must match.
    // The min keeps the comparison inside both lists.
    const std::size_t known = std::min(optionListData.size(), fullList.size());
    if (!std::equal(optionListData.begin(), optionListData.begin() + known, fullList.begin()))
        return false;
    optionListData.assign(fullList.begin(), fullList.end());
    return true;
}

} // namespace quillane::core
