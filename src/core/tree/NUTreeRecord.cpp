// SPDX-License-Identifier: Apache-2.0
#include "core/tree/NUTreeRecord.h"

#include "core/convert/FileTypeNames.h"
#include "core/convert/TypesConvert.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/KeptProdosTypes.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace quillane::core {

namespace {

// Turns one host file of the work mirror into the texts, dates and size of a display row.
// initWithPath drives it: relativeMirrorPath settles whether the entry belongs to the mirror, then
// the host attributes, the NuFX block and exactProdosTypes supply raw codes, and the static
// converters turn those into text. The converters share no state, so each can be called on its
// own.
constexpr std::uint32_t kDirectoryFileType = 0x0F;

} // namespace

// The comparison is on text alone, with no normalising and no links resolved, so both paths must
// be spelled the same way.
std::optional<std::string> relativeMirrorPath(
    const std::filesystem::path &path, const std::filesystem::path &directory)
{
    // A plain prefix test: an entry must lie below the mirror itself, not merely contain its
    // path somewhere in its own.
    std::string dir = directory.string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string full = path.string();
    // The separator test keeps out a sibling with a longer name: for the mirror "/work/m",
    // "/work/m2/a" matches all seven characters but has "2" where the slash must be. The size test
    // comes first so that the index lies within the text.
    if (full.size() <= dir.size() || full.compare(0, dir.size(), dir) != 0
        || full[dir.size()] != '/')
        return std::nullopt;
    std::string relative = full.substr(dir.size() + 1);
    // initWithPath adds a folder's slash itself, so none may be left here.
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    if (relative.empty())
        return std::nullopt;
    return relative;
}

std::optional<NUTreeRecord> NUTreeRecord::initWithPath(
    const std::filesystem::path &path, const std::filesystem::path &directory)
{
    auto relative = relativeMirrorPath(path, directory);
    if (!relative)
        return std::nullopt;
    auto host = platform::fileAttributes(path);
    if (!host)
        return std::nullopt;

    NUTreeRecord record;
    record.pathName = *relative;
    // Stays 0 without a readable NuFX block, and goes to exactProdosTypes like that.
    std::uint16_t fileSysID = 0;
    // The text convertAccess gives for 0xE3, kept when there is no block to read.
    record.access = "dnb-wr";
    record.format = unknownText;
    // One listing, so that attributes the file lacks cost no look-up each.
    const auto names = platform::listExtendedAttributes(path);
    const auto has = [&](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto size = has(platform::kNuFXAttribute)
        ? platform::extendedAttributeSize(path, platform::kNuFXAttribute)
        : std::nullopt;
    if (size && *size > 0) {
        // Fields that a block shorter than 64 bytes does not reach read as zero.
        std::array<std::uint8_t, 64> block {};
        if (auto bytes = platform::getExtendedAttribute(path, platform::kNuFXAttribute)) {
            std::copy_n(bytes->begin(), std::min(bytes->size(), block.size()), block.begin());
            fileSysID = readLE16(block, nufxblock::kFileSysIDOffset);
            record.access = convertAccess(readLE32(block, nufxblock::kAccessOffset));
            record.format = translateFileSysID(fileSysID);
        }
    }
    const HfsCodes codes { host->hfsTypeCode, host->hfsCreatorCode };
    ProdosTypes types = exactProdosTypes(path, codes, fileSysID, has(kProdosTypesAttribute));
    // Comes after exactProdosTypes so that a folder shows the directory type whatever its codes
    // say; its aux type is kept.
    if (host->isDirectory) {
        record.pathName += '/';
        types.fileType = kDirectoryFileType;
    }
    record.fileTypeText = stringForFileType(types.fileType);
    record.auxTypeText = auxTypeString(types.auxType);
    record.creationDate = host->creationDate;
    record.modificationDate = host->modificationDate;
    record.size = host->isDirectory ? 0 : host->size;
    // The resource fork counts towards a file's size: 1000 bytes with a fork of 286 show as 1286.
    if (!host->isDirectory && has(platform::kResourceForkAttribute)) {
        auto forkSize = platform::extendedAttributeSize(path, platform::kResourceForkAttribute);
        if (forkSize && *forkSize > 0)
            record.size += *forkSize;
    }
    return record;
}

std::string NUTreeRecord::stringForFileType(std::uint32_t fileType)
{
    return fileTypeName(fileType);
}

// Each right has a fixed column, in table order, with "-" where its bit is clear: 0x21 gives
// "--b--r". Other bits are ignored.
std::string NUTreeRecord::convertAccess(std::uint32_t access)
{
    static constexpr struct {
        std::uint32_t bit;
        char letter;
    } kLetters[] = { { 0x80, 'd' }, { 0x40, 'n' }, { 0x20, 'b' }, { 0x04, 'i' }, { 0x02, 'w' },
        { 0x01, 'r' } };
    std::string text;
    for (const auto &letter : kLetters)
        text += (access & letter.bit) ? letter.letter : '-';
    return text;
}

std::string NUTreeRecord::translateFileSysID(std::uint32_t fileSysID)
{
    switch (fileSysID) {
    case 1:
        return proDOSText;
    case 2:
        return dos33Text;
    case 4:
        return pascalText;
    case 5:
        return hfsText;
    default:
        return unknownText;
    }
}

std::string NUTreeRecord::auxTypeString(std::uint32_t auxType)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%04X", auxType);
    return text;
}

std::string NUTreeRecord::dateString(UnixTime time)
{
    // Time 0 is how a record without a date comes into the mirror: it shows no date.
    if (time == 0)
        return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return {};
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 0, 5 prints as 2024-01-05.
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

} // namespace quillane::core
