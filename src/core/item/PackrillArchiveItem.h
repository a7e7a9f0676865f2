// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/convert/DateTime.h"
#include "core/convert/TypesConvert.h"
#include "core/item/NuFXAttributeBlock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::core {

class ForkSource;

// The attributes a mirror file keeps on the host itself.
struct HostAttributes {
    HfsCodes codes;
    UnixTime modificationDate = 0; // seconds since 1970
    UnixTime creationDate = 0;
    friend bool operator==(const HostAttributes &, const HostAttributes &) = default;
};

// One archive record's attributes, as read from an archive or rebuilt from a mirror file.
class PackrillArchiveItem {
public:
    PackrillArchiveItem() = default;

    std::uint32_t fileType = 0; // for file system 5 (HFS) the type code
    std::uint32_t auxType = 0; // for file system 5 the creator code
    UnixTime creationDateTime = 0;
    UnixTime modificationDateTime = 0;
    std::uint16_t fileSysID = 0;
    std::uint16_t fileSysInfo = 0; // the path separator character
    std::uint32_t access = 0;
    std::uint16_t storageType = 0; // for a disk image the block size
    UnixTime archivedDateTime = 0;
    std::uint16_t optionListSize = 0;
    std::vector<std::uint8_t> optionListData;
    std::uint32_t totalThreads = 0;
    bool isDisk = false;
    std::string fileName; // UTF-8
    std::optional<std::string> separator; // ":", "/" or "\\"
    // The name exactly as the record stores it, when it must go back unchanged (a component
    // holding "/" under another separator); used on adding instead of joining fileName.
    std::optional<std::string> storedName;
    std::uint32_t diskCompressedSize = 0;
    // Bit f set when a fork or disk thread of the record is stored in thread format f (0-7).
    std::uint16_t forkThreadFormats = 0;
    // Data threads beyond the ones a file holds (its first data fork and first resource fork,
    // or its first disk image): a second data fork, say. Nothing but the record itself can
    // keep them.
    std::uint16_t extraDataThreads = 0;
    // The thread format (0-7) of the data fork, or of the disk image of a disk record; -1
    // for a record with neither.
    std::int16_t dataThreadFormat = -1;
    std::uint32_t diskUncompressedSize = 0;
    std::uint32_t dataForkCompressedSize = 0;
    std::uint32_t dataForkUncompressedSize = 0;
    std::uint32_t resourceForkUncompressedSize = 0;
    std::uint32_t resourceForkCompressedSize = 0;
    std::uint32_t recordIndex = 0;
    ForkSource *owner = nullptr; // not owned; unset for items made on save

    // Forward to the owner; none without an owner or for an empty fork.
    std::optional<std::vector<std::uint8_t>> contentsOfDataFork() const;
    std::optional<std::vector<std::uint8_t>> contentsOfResourceFork() const;

    // Host type/creator codes and dates; depend on fileSysID, so set the block first.
    HostAttributes attributes() const;
    void setAttributes(const HostAttributes &attributes);

    // The NuFX attribute block. A list longer than the block's 44 bytes keeps its true size
    // there; the whole list goes in kOptionListAttribute (see fullOptionList).
    NuFXAttributeBytes extendedAttributes() const;
    void setExtendedAttributes(std::span<const std::uint8_t> block);

    // The whole option list when it does not fit the block, for kOptionListAttribute; else none.
    std::optional<std::vector<std::uint8_t>> overflowOptionList() const;
    // Takes back a whole list read from kOptionListAttribute when it belongs to the block that
    // was set: same size and the same first 44 bytes. Answers whether it was taken.
    bool restoreOptionList(std::span<const std::uint8_t> fullList);
    // Whether the item has fewer option list bytes than its size says.
    bool optionListIsPartial() const { return optionListData.size() < optionListSize; }

    // ":" for 0x3A, "/" for 0x2F, "\\" for 0x5C; none for any other value.
    static std::optional<std::string> separatorForFileSysInfo(std::uint16_t fileSysInfo);
};

} // namespace quillane::core
