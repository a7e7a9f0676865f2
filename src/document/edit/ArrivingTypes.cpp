// SPDX-License-Identifier: Apache-2.0
#include "document/edit/ArrivingTypes.h"

#include "core/convert/TypesConvert.h"
#include "core/diskimage/DiskDevice.h"
#include "core/diskimage/DiskImage.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/edit/AttributeBlock.h"
#include "document/edit/EditLog.h"
#include "document/edit/ItemCopy.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quillane::document::edit {

namespace {

// Finder info with a type or creator code, or a NuFX block: the file says what it is.
bool carriesAppleAttributes(const fs::path &file)
{
    // The block's presence alone decides here; its content is not looked at.
    if (platform::getExtendedAttribute(file, platform::kNuFXAttribute))
        return true;
    const auto attributes = platform::fileAttributes(file);
    // Attributes that cannot be read count as the file's own, so a file in doubt is never typed
    // from its name.
    return !attributes || attributes->hfsTypeCode != 0 || attributes->hfsCreatorCode != 0;
}

// Holds the whole file in memory. An empty file gives an empty vector, which callers can tell from
// nothing, the answer for a file that does not open.
std::optional<std::vector<std::uint8_t>> readBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Rewrites a DOS-order 140K image in ProDOS block order, in place; the file's attributes stay.
bool rewriteInProdosOrder(const fs::path &copy, const std::vector<std::uint8_t> &bytes)
{
    const core::DiskDevice device(bytes, core::SectorOrder::DOS);
    std::vector<std::uint8_t> ordered;
    // All blocks are gathered in memory before the copy is opened, so a block that cannot be read
    // leaves the file untouched. A 140K image is 143,360 bytes, or 280 blocks of 512.
    ordered.reserve(bytes.size());
    core::DiskBlock block;
    for (std::uint32_t i = 0; i < device.blockCount(); ++i) {
        if (!device.readBlock(i, block))
            return false;
        ordered.insert(ordered.end(), block.begin(), block.end());
    }
    // Taken before the write, because writing changes the modification date that the last step
    // puts back.
    const auto attributes = platform::fileAttributes(copy);
    // Opening for both reading and writing keeps the existing file and its length; output mode
    // alone would truncate it, and a missing file is not created.
    std::fstream out(copy, std::ios::binary | std::ios::in | std::ios::out);
    if (!out || !attributes)
        return false;
    out.write(reinterpret_cast<const char *>(ordered.data()),
        static_cast<std::streamsize>(ordered.size()));
    // Closing flushes what is still buffered, so the check after it also catches a write that
    // fails only at the end.
    out.close();
    if (!out)
        return false;
    return platform::setFileAttributes(copy, *attributes); // the dates the copy was given
}

// The text after the last dot in lower case: "GAME.DSK" gives "dsk". A name without a dot, or
// ending in one, gives an empty string.
std::string lowerExtension(const std::string &name)
{
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes of a UTF-8 name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Where the image's blocks must be reordered first: DOS order for ".do", what the volume found
// says for ".dsk" (nullopt when neither order reads a volume: the order is not known).
std::optional<core::SectorOrder> imageOrder(
    const std::string &name, const std::vector<std::uint8_t> &bytes, bool fromNaps)
{
    // Asked before the extension, so a NAPS disk record is taken as ProDOS order whatever its name
    // ends in.
    if (fromNaps)
        return core::SectorOrder::ProDOS; // NuLib2 writes a disk record's blocks as they are
    const std::string extension = lowerExtension(name);
    if (extension == "po")
        return core::SectorOrder::ProDOS;
    if (extension == "do")
        return core::SectorOrder::DOS;
    const auto layout = core::DiskImage::layoutForFileName(name, bytes);
    if (!layout)
        return std::nullopt;
    // The order comes from the opened image rather than from the layout guessed by name, and an
    // image that does not open has no known order.
    const auto image = core::DiskImage::open(bytes, *layout);
    if (!image)
        return std::nullopt;
    return image->order();
}

void applyDiskImageTypes(
    const fs::path &source, const fs::path &copy, const core::TypesFromName &types)
{
    const std::string name = source.filename().string();
    // The table's name differs from the file's own only where a suffix was taken off, which marks
    // a NAPS name.
    const bool fromNaps = types.name != name;
    // The name is judged from the source but the bytes come from the copy, the only file changed
    // here.
    const auto bytes = readBytes(copy);
    const auto geometry = bytes ? diskImageGeometry(bytes->size()) : std::nullopt;
    const auto order = bytes ? imageOrder(name, *bytes, fromNaps) : std::nullopt;
    if (!geometry || !order) {
        logLine("\u201C" + name
            + "\u201D is kept as a file: its block order is not known (Add "
              "Disk Image stores it as a disk)");
        // A NAPS name still states a type and aux type, so the plain file gets those; a ".dsk"
        // kept as a file gets none.
        if (fromNaps)
            core::setExactProdosTypes(copy, { types.fileType, types.auxType });
        return;
    }
    // Reordering comes before marking: if it fails, the copy is never marked as a disk image. An
    // order is only known when the bytes were read, so they can be used here.
    if (*order == core::SectorOrder::DOS && !rewriteInProdosOrder(copy, *bytes)) {
        logLine("Error: \u201C" + name + "\u201D could not be put in ProDOS block order");
        return;
    }
    if (markAsDiskImage(copy, *geometry))
        logLine("\u201C" + name + "\u201D is stored as a disk image");
}

// Where the fork letter of a NAPS name goes: just after the hexadecimal digits of its suffix.
std::optional<std::size_t> napsForkLetterAt(const std::string &name)
{
    // The last '#' counts, since the name proper may hold others. In "PIC#c10000r" it is at 3, the
    // digits fill 4 to 9 and the answer is 10. Without a fork letter the answer can equal the
    // name's length.
    const auto hash = name.rfind('#');
    if (hash == std::string::npos)
        return std::nullopt;
    std::size_t at = hash + 1;
    while (at < name.size() && std::isxdigit(static_cast<unsigned char>(name[at])))
        ++at;
    return at;
}

bool isRegularFile(const fs::path &path)
{
    // The link itself is examined, so a symbolic link to a file is not regular; a missing path
    // answers false through the error code instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

} // namespace

std::optional<fs::path> dataFileOfForkFile(const fs::path &file)
{
    const std::string name = file.filename().string();
    const auto naps = core::parseNapsName(name);
    const auto at = napsForkLetterAt(name);
    if (!naps || naps->fork != core::NapsFork::Resource || !at)
        return std::nullopt;
    // Drops just the fork letter and keeps what follows it: "PIC#c10000r" gives "PIC#c10000". The
    // path is only built; whether such a file exists is not checked.
    return file.parent_path() / (name.substr(0, *at) + name.substr(*at + 1));
}

std::optional<fs::path> forkFileOfDataFile(const fs::path &file)
{
    const std::string name = file.filename().string();
    const auto naps = core::parseNapsName(name);
    const auto at = napsForkLetterAt(name);
    if (!naps || naps->fork != core::NapsFork::Data || !at)
        return std::nullopt;
    // The reverse step: an "r" is put in right after the digits, so "PIC#c10000" gives
    // "PIC#c10000r".
    return file.parent_path() / (name.substr(0, *at) + "r" + name.substr(*at));
}

bool joinsAsResourceFork(const fs::path &forkFile, const fs::path &dataFile)
{
    // Paths are compared as written, so both must spell their folder the same way. A name that is
    // no resource fork yields nothing, which equals no path.
    if (!isRegularFile(forkFile) || dataFileOfForkFile(forkFile) != dataFile)
        return false;
    const auto types = typesForArrivingFile(dataFile);
    // A differing name means the data file has a NAPS suffix; a disk image is stored as a disk and
    // takes no resource fork.
    return types && !types->diskImage && types->name != dataFile.filename().string();
}

bool joinResourceFork(const fs::path &forkFile, const fs::path &copy)
{
    // An empty fork file is still handed on, as an empty value. The fork file itself stays where
    // it is.
    const auto bytes = readBytes(forkFile);
    if (bytes && platform::setExtendedAttribute(copy, platform::kResourceForkAttribute, *bytes)) {
        logLine("\u201C" + forkFile.filename().string()
            + "\u201D is stored as the resource fork of \u201C" + copy.filename().string()
            + "\u201D");
        return true;
    }
    logLine("Error: \u201C" + forkFile.filename().string()
        + "\u201D could not be stored as a resource fork");
    return false;
}

std::optional<core::TypesFromName> typesForArrivingFile(const fs::path &source)
{
    std::error_code ec;
    // Links are not followed, so a link to a file gets no types from its name.
    if (!fs::is_regular_file(fs::symlink_status(source, ec)) || carriesAppleAttributes(source))
        return std::nullopt;
    const auto size = fs::file_size(source, ec);
    if (ec)
        return std::nullopt;
    // The table gets the size as well as the name, but no folder.
    return core::typesFromName(source.filename().string(), size);
}

std::string arrivingName(const fs::path &source, const std::string &name)
{
    if (name != source.filename().string())
        return name; // a name the caller chose
    const auto types = typesForArrivingFile(source);
    // A shortened name that is not acceptable as an entry name is dropped in favour of the full
    // one, suffix included.
    return types && isSafeEntryName(types->name) ? types->name : name;
}

void applyArrivingTypes(
    const fs::path &source, const fs::path &copy, const core::TypesFromName &types)
{
    // Disk images need their block order settled first, so they take their own path and the types
    // are not simply set.
    if (types.diskImage) {
        applyDiskImageTypes(source, copy, types);
        return;
    }
    if (!core::setExactProdosTypes(copy, { types.fileType, types.auxType }))
        logLine("Error: the types of \u201C" + copy.filename().string() + "\u201D were not set");
}

bool markAsDiskImage(const fs::path &copy, const DiskImageGeometry &geometry)
{
    // Starting from the file's own block keeps its other fields.
    AttributeBlock block = attributeBlockOrDefault(copy);
    // In NuFX the storage type of a disk record holds its block size.
    setBlockStorageType(block, geometry.blockSize);
    // The block goes first; if it cannot be written, the type codes are left alone.
    if (!writeAttributeBlock(copy, block))
        return false;
    // The type code holds 16 bits of aux type; a larger count would spill into the file type
    // byte, so such an image keeps aux type 0 there and its size tells the block count.
    const std::uint32_t auxType = geometry.blockCount <= 0xFFFF ? geometry.blockCount : 0;
    auto attributes = platform::fileAttributes(copy);
    if (!attributes)
        return false;
    // File type 0 with the block count as aux type: 280 blocks give 0x0118, 65,535 still fit, and
    // 65,536 give 0.
    const auto codes = core::TypesConvert::hfsCodesForFileType(0, auxType, 1);
    attributes->hfsTypeCode = codes.typeCode;
    attributes->hfsCreatorCode = codes.creatorCode;
    return platform::setFileAttributes(copy, *attributes);
}

} // namespace quillane::document::edit
