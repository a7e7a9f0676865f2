// SPDX-License-Identifier: Apache-2.0
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quillane::test {

std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return { text.begin(), text.end() };
}

// An ASSERT returns from this function alone, so after a failure the caller carries on, in a test
// already marked as failed.
void makeArchive(const std::filesystem::path &path, const std::vector<RecordSpec> &records)
{
    Error error;
    auto archive = archive::PackrillArchive::create(path, &error);
    ASSERT_TRUE(archive) << error.message();
    ASSERT_TRUE(archive->setCompression(0, &error)) << error.message();
    for (const RecordSpec &spec : records) {
        core::PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileSysInfo = spec.fileSysInfo;
        // Derived from fileSysInfo, so the two cannot disagree within a record.
        item.separator = core::PackrillArchiveItem::separatorForFileSysInfo(spec.fileSysInfo);
        item.access = 0xE3;
        item.fileType = spec.fileType;
        item.auxType = spec.auxType;
        item.storageType = spec.storageType;
        item.creationDateTime = 1'000'000'000;
        item.modificationDateTime = 1'100'000'000;
        item.archivedDateTime = 1'200'000'000;
        item.optionListSize = static_cast<std::uint16_t>(spec.optionList.size());
        item.optionListData = spec.optionList;
        item.storedName = spec.name;
        item.fileName = spec.name;
        // Null means no resource fork, an empty span a fork of zero bytes. The span views the
        // vector inside spec, which outlives the call.
        std::optional<std::span<const std::uint8_t>> resource;
        if (spec.resource)
            resource = std::span<const std::uint8_t>(*spec.resource);
        std::uint32_t index = 0;
        ASSERT_TRUE(archive->addItemWithForks(item, spec.data, resource, &error, &index))
            << spec.name << ": " << error.message();
        if (spec.comment) {
            ASSERT_TRUE(
                archive->addComment(index, spec.comment->text, spec.comment->allocatedSize, &error))
                << error.message();
        }
    }
    ASSERT_TRUE(archive->flush(&error)) << error.message();
}

// Gives an empty vector when the archive cannot be opened, read or listed, so check the size
// before indexing into the result.
std::vector<RecordRead> readBack(const std::filesystem::path &path)
{
    std::vector<RecordRead> out;
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path, &error);
    EXPECT_TRUE(archive) << error.message();
    if (!archive || !archive->readArchive(&error))
        return out;
    auto items = archive->items(&error);
    EXPECT_TRUE(items) << error.message();
    if (!items)
        return out;
    for (const auto &item : *items) {
        RecordRead record;
        record.item = item;
        // A fork that yields no contents becomes an empty vector, and from then on looks the same
        // as an empty fork.
        record.data
            = archive->contentsOfDataForkForItem(item).value_or(std::vector<std::uint8_t> {});
        record.resource
            = archive->contentsOfResourceForkForItem(item).value_or(std::vector<std::uint8_t> {});
        record.comment = archive->commentForItem(item, &error);
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<std::string> recordNames(const std::filesystem::path &path)
{
    std::vector<std::string> names;
    for (const auto &record : readBack(path))
        names.push_back(record.item.fileName);
    return names;
}

namespace {

// Little-endian, built from the highest byte down: 34 12 with size 2 gives 0x1234. A size above 4
// would not fit the result, and at() throws when the field runs past the end.
std::uint32_t le(const std::vector<std::uint8_t> &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// CRC-16 with the polynomial 0x1021, seed 0: the one of NuFX headers.
std::uint16_t crc16(const std::uint8_t *data, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Bytes enter at the top, and the polynomial is applied when a 1 is shifted out. The
        // single byte 0x01 becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth gives
        // 0x1021.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

struct RecordPlace {
    std::size_t start = 0; // of "NuFX"
    std::size_t threads = 0; // of the first thread header
    std::uint32_t threadCount = 0;
};

// Where each record of a bare archive (no wrapper) begins and where its thread headers are.
std::vector<RecordPlace> recordPlaces(const std::vector<std::uint8_t> &bytes)
{
    std::vector<RecordPlace> places;
    const std::uint32_t total = le(bytes, 8, 4);
    std::size_t at = 48; // after the master header
    for (std::uint32_t r = 0; r < total; ++r) {
        RecordPlace place;
        place.start = at;
        // attribCount is the length of the header up to the name, and its last two bytes hold the
        // name's length. With attribCount 58 and a one-letter name, a record at 48 has its thread
        // headers at 48 + 58 + 1 = 107.
        const std::uint32_t attribCount = le(bytes, at + 6, 2);
        const std::uint32_t nameLength = le(bytes, at + attribCount - 2, 2);
        place.threadCount = le(bytes, at + 10, 4);
        place.threads = at + attribCount + nameLength;
        std::size_t next = place.threads + 16 * std::size_t(place.threadCount);
        // Thread data follows the headers in one run. The compressed size is what a thread takes
        // up in the file; the uncompressed one would miss the next record wherever the two differ.
        for (std::uint32_t t = 0; t < place.threadCount; ++t)
            next += le(bytes, place.threads + 16 * t + 12, 4); // comp_thread_eof
        places.push_back(place);
        at = next;
    }
    return places;
}

} // namespace

bool makeSecondDataThread(const std::filesystem::path &path, std::size_t ordinal)
{
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    static const std::uint8_t masterId[] = { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 }; // "NuFile"
    // The size test comes first so that the comparison has six bytes to look at and the record
    // count can be read. A wrapped archive starts with other bytes and is refused.
    if (bytes.size() < 48 || !std::equal(std::begin(masterId), std::end(masterId), bytes.begin()))
        return false;
    const auto places = recordPlaces(bytes);
    if (ordinal >= places.size())
        return false;
    const RecordPlace &place = places[ordinal];
    bool changed = false;
    for (std::uint32_t t = 0; t < place.threadCount; ++t) {
        const std::size_t header = place.threads + 16 * t;
        // A thread header has its class at 0 and its kind at 4; class 2 is data. Clearing the low
        // byte is enough, since the match has shown the high one to be zero.
        if (le(bytes, header, 2) == 0x0002 && le(bytes, header + 4, 2) == 0x0002) {
            bytes[header + 4] = 0; // kind: resource fork -> data fork
            changed = true;
            break;
        }
    }
    if (!changed)
        return false;
    bytes[place.start + 30] = 1; // storage type 1 (low byte first)
    bytes[place.start + 31] = 0;
    const std::size_t end = place.threads + 16 * std::size_t(place.threadCount);
    // Has to follow the edits above, which lie in the range it covers: from the byte after the CRC
    // field, 6 into the record, to the end of the thread headers. Thread data is not part of it.
    const std::uint16_t crc = crc16(bytes.data() + place.start + 6, end - place.start - 6);
    bytes[place.start + 4] = static_cast<std::uint8_t>(crc & 0xFF);
    bytes[place.start + 5] = static_cast<std::uint8_t>(crc >> 8);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(
        reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Reads the thread headers straight from the bytes and does not look for the master ID, so it
// needs a bare archive. A record with one data fork gives 1, and 2 once makeSecondDataThread has
// changed it.
std::vector<std::size_t> dataForkThreadCounts(const std::filesystem::path &path)
{
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::size_t> counts;
    for (const RecordPlace &place : recordPlaces(bytes)) {
        std::size_t count = 0;
        for (std::uint32_t t = 0; t < place.threadCount; ++t) {
            const std::size_t header = place.threads + 16 * t;
            count += le(bytes, header, 2) == 0x0002 && le(bytes, header + 4, 2) == 0x0000;
        }
        counts.push_back(count);
    }
    return counts;
}

} // namespace quillane::test
