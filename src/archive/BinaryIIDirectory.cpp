// SPDX-License-Identifier: Apache-2.0
#include "archive/BinaryIIDirectory.h"

#include "core/convert/MacRoman.h"

#include <array>
#include <fstream>
#include <optional>
#include <string>

namespace quillane::archive {

namespace {

// Walks the chain of 128-byte headers in a Binary II file and turns it into a list of entries.
// listBinaryIIEntries does the walk: it reads a header, has headerFault check it, decodes it
// through entryOf and itemOf, then uses the length in that header to find the next one. The first
// fault ends the walk and drops the entries gathered so far. listBinaryII runs the same walk and
// keeps just the items.
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kMaxFileName = 64;

Error badArchive(const std::string &reason)
{
    Error e;
    e.domain = kCocoaErrorDomain;
    e.code = 259; // the file is not in a format this program reads
    e.description = "The Binary II archive is damaged.";
    e.failureReason = reason;
    return e;
}

// A ProDOS date word (yyyyyyym mmmddddd) and time word (000hhhhh 00mmmmmm).
core::UnixTime prodosTime(std::uint16_t date, std::uint16_t time)
{
    // With a zero date the month and day below would wrap from 0 to 255.
    if (date == 0)
        return 0;
    // The record counts months and days from 0, the date word from 1: 0xC799 gives year 99, month
    // 11 and day 24, which is 25 December 1999.
    core::DateTimeRecord record;
    record.year = std::uint8_t((date >> 9) & 0x7F); // 0-39 stand for 2000-2039, as in NuFX
    record.month = std::uint8_t(((date >> 5) & 0x0F) - 1);
    record.day = std::uint8_t((date & 0x1F) - 1);
    record.hour = std::uint8_t((time >> 8) & 0x1F);
    record.minute = std::uint8_t(time & 0x3F);
    return core::DateTimeToUNIXTime(record);
}

using EntryHeader = std::array<std::uint8_t, kBlockSize>;

// Why a header read whole cannot be an entry's: no signature, or a name of no or too many
// characters.
std::optional<std::string> headerFault(const EntryHeader &raw)
{
    if (raw[0] != 0x0A || raw[1] != 0x47 || raw[2] != 0x4C || raw[18] != 0x02)
        return "An entry header has no Binary II signature.";
    // The upper limit also keeps itemOf inside the header: a name starts at byte 24, so 64
    // characters end before byte 88.
    const std::size_t nameLength = raw[23];
    if (nameLength == 0 || nameLength > kMaxFileName)
        return "An entry has a name of " + std::to_string(nameLength) + " characters.";
    return std::nullopt;
}

std::uint32_t entryEof(const EntryHeader &raw)
{
    // The low three bytes lie together and the high one far behind them: 00 02 00 at 20 with 01 at
    // 116 makes 0x01000200.
    return std::uint32_t(raw[20]) | std::uint32_t(raw[21]) << 8 | std::uint32_t(raw[22]) << 16
        | std::uint32_t(raw[116]) << 24;
}

// The item a header describes, as the recordIndex-th entry listed.
core::PackrillArchiveItem itemOf(const EntryHeader &raw, std::uint32_t recordIndex)
{
    core::PackrillArchiveItem item;
    const std::size_t nameLength = raw[23];
    // The length byte is used as it stands, so headerFault must have passed this header first.
    item.fileName
        = core::macRomanToUtf8(std::string(raw.begin() + 24, raw.begin() + 24 + long(nameLength)));
    item.access = raw[3] | (raw[111] << 8);
    item.fileType = raw[4] | (raw[112] << 8);
    item.auxType = std::uint32_t(raw[5]) | std::uint32_t(raw[6]) << 8
        | std::uint32_t(raw[109]) << 16 | std::uint32_t(raw[110]) << 24;
    item.storageType = raw[7];
    item.modificationDateTime
        = prodosTime(std::uint16_t(raw[10] | raw[11] << 8), std::uint16_t(raw[12] | raw[13] << 8));
    item.creationDateTime
        = prodosTime(std::uint16_t(raw[14] | raw[15] << 8), std::uint16_t(raw[16] | raw[17] << 8));
    const std::uint32_t eof = entryEof(raw);
    // Both sizes take the stored length, even for a squeezed entry, because nothing is expanded
    // here.
    item.dataForkUncompressedSize = eof;
    item.dataForkCompressedSize = eof;
    item.totalThreads = 1;
    item.fileSysID = raw[121] == 0 ? 1 : 0; // OS type 0 is ProDOS or SOS
    item.fileSysInfo = '/';
    item.separator = "/";
    item.recordIndex = recordIndex;
    return item;
}

// The entry whose header starts at offset, its data right behind the header.
BinaryIIEntry entryOf(const EntryHeader &raw, std::uint64_t offset, std::uint32_t recordIndex)
{
    constexpr std::uint8_t kDirectoryStorage = 0x0D;
    constexpr std::uint8_t kSqueezed = 0x80;
    constexpr std::uint8_t kEncrypted = 0x40;
    BinaryIIEntry entry;
    entry.item = itemOf(raw, recordIndex);
    entry.dataOffset = offset + kBlockSize;
    entry.length = entryEof(raw);
    entry.isDirectory = raw[7] == kDirectoryStorage;
    entry.isSqueezed = (raw[125] & kSqueezed) != 0;
    entry.isEncrypted = (raw[125] & kEncrypted) != 0;
    return entry;
}

} // namespace

std::optional<std::vector<core::PackrillArchiveItem>> listBinaryII(
    const std::filesystem::path &path, Error *error)
{
    auto entries = listBinaryIIEntries(path, error);
    if (!entries)
        return std::nullopt;
    std::vector<core::PackrillArchiveItem> items;
    // The entries are local and dropped on return, so their items can be moved out.
    for (auto &entry : *entries)
        items.push_back(std::move(entry.item));
    return items;
}

std::optional<std::vector<BinaryIIEntry>> listBinaryIIEntries(
    const std::filesystem::path &path, Error *error)
{
    setError(error, {});
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, badArchive("The file could not be opened."));
        return std::nullopt;
    }
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(path, ec);
    std::vector<BinaryIIEntry> items;
    std::uint64_t offset = 0;
    // Starts at 1 so that the first header is always read; an empty file therefore fails as cut
    // short.
    int toFollow = 1;
    bool first = true;
    while (toFollow > 0) {
        std::array<std::uint8_t, kBlockSize> raw {};
        // ec comes first because fileSize means nothing when the size could not be read.
        if (ec || offset + kBlockSize > fileSize || !in.seekg(std::streamoff(offset))
            || !in.read(reinterpret_cast<char *>(raw.data()), kBlockSize)) {
            setError(error, badArchive("An entry header is cut short."));
            return std::nullopt;
        }
        if (const auto fault = headerFault(raw)) {
            setError(error, badArchive(*fault));
            return std::nullopt;
        }
        const bool phantom = raw[124] != 0; // a header that only carries data for other programs
        // A phantom is left out of the list and takes no index, but the walk still steps over its
        // data.
        if (!phantom)
            items.push_back(entryOf(raw, offset, std::uint32_t(items.size())));

        // The entry's data is padded to whole blocks.
        const std::uint64_t eof = entryEof(raw);
        // A length of 300 takes 3 blocks, so the offset moves by 128 + 384 = 512; a length of 0
        // moves it by the header alone. The sum is done in 64 bits, so a length near 4 GB does not
        // wrap.
        offset += kBlockSize + (eof + kBlockSize - 1) / kBlockSize * kBlockSize;
        const int follow = raw[127];
        // The first header has no earlier count to be held against. After it 3 may be followed by
        // 2 or 1 but not by 3, and as the count is one byte, a walk reads at most 256 headers.
        if (!first && follow >= toFollow) {
            setError(error, badArchive("The count of entries to follow does not go down."));
            return std::nullopt;
        }
        first = false;
        toFollow = follow;
    }
    // Empty, rather than nothing, when every header was a phantom.
    return items;
}

} // namespace quillane::archive
