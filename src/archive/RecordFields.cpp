// SPDX-License-Identifier: Apache-2.0
#include "archive/RecordFields.h"

#include "core/convert/MacRoman.h"

#include <algorithm>
#include <cstring>

namespace quillane::archive {

namespace {

// Turns thread descriptions, length fields, dates and comment bytes taken from NuFX records into
// the values an archive item shows. The functions keep no state between calls and do not call one
// another. Only setThreadFields uses the lookup below, which returns the first thread with an id
// or null, so a later duplicate never supplies a size.
const ThreadFields *firstThread(std::span<const ThreadFields> threads, std::uint32_t id)
{
    const auto found = std::find_if(
        threads.begin(), threads.end(), [&](const ThreadFields &t) { return t.id == id; });
    return found == threads.end() ? nullptr : &*found;
}

constexpr std::uint32_t kDataClass = 2;

} // namespace

// The two format fields are added to, not reset, so values already in item carry over. A disk
// image takes precedence over forks, whose size fields are then left as they were.
void setThreadFields(PackrillArchiveItem &item, std::span<const ThreadFields> threads)
{
    item.totalThreads = static_cast<std::uint32_t>(threads.size());
    const ThreadFields *disk = firstThread(threads, kDiskImageThreadID);
    const ThreadFields *data = firstThread(threads, kDataForkThreadID);
    const ThreadFields *resource = firstThread(threads, kResourceForkThreadID);
    item.isDisk = disk != nullptr;
    if (disk) {
        item.diskUncompressedSize = disk->actualEof;
        item.diskCompressedSize = disk->compressedEof;
    } else {
        item.dataForkUncompressedSize = data ? data->eof : 0;
        item.dataForkCompressedSize = data ? data->compressedEof : 0;
        item.resourceForkUncompressedSize = resource ? resource->eof : 0;
        item.resourceForkCompressedSize = resource ? resource->compressedEof : 0;
    }
    std::uint32_t dataThreads = 0;
    for (const ThreadFields &thread : threads) {
        const std::uint32_t id = thread.id;
        // Bit n is set for format n, so formats 2 and 3 together give 0xC.
        if (id == kDataForkThreadID || id == kResourceForkThreadID || id == kDiskImageThreadID)
            item.forkThreadFormats |= std::uint16_t(1u << (thread.format & 0xF));
        if (id >> 16 == kDataClass)
            ++dataThreads;
        if ((id == kDataForkThreadID || id == kDiskImageThreadID) && item.dataThreadFormat < 0)
            item.dataThreadFormat = static_cast<std::int16_t>(thread.format & 0xF);
    }
    // Threads already accounted for: two data forks and a resource fork make 3 data threads with 2
    // held, so 1 extra. With a disk image only that one is held. The comparison below keeps the
    // unsigned subtraction from wrapping.
    const std::uint32_t held = disk ? 1 : (data ? 1 : 0) + (resource ? 1 : 0);
    item.extraDataThreads = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(dataThreads > held ? dataThreads - held : 0, 0xFFFF));
}

std::uint32_t diskImageLength(
    std::uint32_t extraType, std::uint16_t storageType, std::uint16_t fileSysID)
{
    constexpr std::uint16_t kDos33FileSystem = 2;
    // Small storage types are ShrinkIt 3.0.1's storage type in place of the block size, and
    // 280 blocks of 256 bytes from DOS 3.3 an old GS/ShrinkIt's 140 KB floppy.
    if (storageType <= 13
        || (storageType == 256 && extraType == 280 && fileSysID == kDos33FileSystem))
        return extraType * 512;
    // Here storageType really is the block size: 1600 blocks of 512 bytes give 819200.
    return extraType * storageType;
}

core::UnixTime unixTimeOfRecordDate(const core::DateTimeRecord &when)
{
    static const core::DateTimeRecord none {};
    if (when == none)
        return 0;
    return core::DateTimeToUNIXTime(when);
}

std::string commentText(const std::vector<std::uint8_t> &bytes)
{
    std::string raw(bytes.begin(), bytes.end());
    // Whatever follows the first NUL is dropped before conversion, so it never reaches the text.
    if (const auto nul = raw.find('\0'); nul != std::string::npos)
        raw.resize(nul);
    std::string text = core::macRomanToUtf8(raw);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // CR LF loses its CR and a lone CR becomes LF, so "a\r\r\nb" ends as "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                text.erase(i, 1);
            else
                text[i] = '\n';
        }
    }
    return text;
}

} // namespace quillane::archive
