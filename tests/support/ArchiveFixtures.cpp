// SPDX-License-Identifier: Apache-2.0
#include "support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quillane::test {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

// Makes the test records for archive tests and writes them to disk. The byte makers supply
// contents that are the same on every run for the same size and seed, fileItem() supplies the
// attributes, and allRecordCases() or fileCase() joins both into cases that also hold the name
// expected on reading back. writeRecords() then puts a list of cases into a new archive and
// reports the first error, and writeArchive() turns that result into a GoogleTest check.
std::vector<std::uint8_t> textBytes(std::size_t size, unsigned seed)
{
    static const std::string words[]
        = { "10 PRINT ", "HELLO ", "GOTO 10\r", "APPLE ", "][ ", "SHRINKIT " };
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    // Whole words are added until the size is reached or passed, and the resize below cuts the
    // last one. A size of 0 gives an empty vector.
    while (out.size() < size) {
        const std::string &w = words[rng() % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> noiseBytes(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    // Keeps the low 8 bits of each number, which gives data with hardly any repetition for a
    // compressor to use.
    for (auto &b : out)
        b = std::uint8_t(rng());
    return out;
}

// The values wrap at 256: byte 13 is 0xFB and byte 14 is 0x02. As 7 is odd, no value comes back
// within 256 bytes, so a shifted or shortened list can't pass for the right one.
std::vector<std::uint8_t> optionList(std::size_t size)
{
    std::vector<std::uint8_t> list(size);
    for (std::size_t i = 0; i < size; ++i)
        list[i] = std::uint8_t(0xA0 + i * 7);
    return list;
}

// The three dates differ from each other, so a field stored in the place of another shows up. The
// name keeps "/" between its components, whatever separator fileSysInfo holds.
PackrillArchiveItem fileItem(const std::string &name, std::uint16_t fileSysInfo,
    std::uint32_t fileType, std::uint32_t auxType)
{
    PackrillArchiveItem item;
    item.fileName = name;
    item.fileSysID = 1;
    item.fileSysInfo = fileSysInfo;
    item.fileType = fileType;
    item.auxType = auxType;
    item.access = 0xE3;
    item.creationDateTime = 1000000000; // 2001-09-09
    item.modificationDateTime = 1234567890; // 2009-02-13
    item.archivedDateTime = 1700000000; // 2023-11-14
    return item;
}

namespace {
std::string joined(std::string name, char separator)
{
    std::replace(name.begin(), name.end(), '/', separator);
    return name;
}
} // namespace

std::vector<RecordCase> allRecordCases()
{
    std::vector<RecordCase> cases;
    auto add = [&](std::string label, PackrillArchiveItem item, std::vector<std::uint8_t> data,
                   std::optional<std::vector<std::uint8_t>> rsrc, char separator) {
        // Has to be worked out before the next statement moves the item away, name included.
        const std::string stored = joined(item.fileName, separator);
        cases.push_back(
            { std::move(label), std::move(item), std::move(data), std::move(rsrc), stored });
    };

    add("data fork", fileItem("HELLO", ':', 0xFC, 0x0801), textBytes(3000, 1), std::nullopt, ':');
    add("both forks", fileItem("FOLDER/BOTH.FORKS", ':', 0xB3, 0xDB07), noiseBytes(700, 2),
        textBytes(5000, 3), ':');
    add("resource fork only", fileItem("RSRC.ONLY", ':', 0xC7, 0), {}, textBytes(900, 4), ':');
    add("empty forks", fileItem("EMPTY", ':', 0x04, 0), {}, std::nullopt, ':');
    add("empty data, empty resource", fileItem("EMPTY.BOTH", ':', 0x06, 0x2000), {},
        std::vector<std::uint8_t> {}, ':');

    // For a disk image the aux type is the number of blocks and the storage type the block size,
    // so the data must be exactly 16 * 512 = 8192 bytes long.
    PackrillArchiveItem disk = fileItem("DISK.IMAGE", ':', 0, 16);
    disk.storageType = 512;
    std::vector<std::uint8_t> image = textBytes(16 * 512, 5);
    // Block 2, bytes 1024 to 1535, becomes noise, so one image holds blocks that compress well and
    // one that hardly does. The temporary vector lives until the end of the statement, long enough
    // for the copy.
    std::copy_n(noiseBytes(512, 6).begin(), 512, image.begin() + 1024);
    add("disk image", disk, image, std::nullopt, ':');

    // A 3.5" image of 524-byte blocks (tags kept), as some IIgs tools write them.
    PackrillArchiveItem tagged = fileItem("TAGGED.DISK", ':', 0, 280);
    tagged.storageType = 524;
    add("disk image, 524-byte blocks", tagged, noiseBytes(280 * 524, 9), std::nullopt, ':');

    for (const std::size_t size : { std::size_t(18), std::size_t(44), std::size_t(60) }) {
        PackrillArchiveItem item = fileItem("OPTIONS." + std::to_string(size), ':', 0x50, 0x5445);
        // The size field and the length of the data are set separately and must agree.
        item.optionListSize = std::uint16_t(size);
        item.optionListData = optionList(size);
        add("option list " + std::to_string(size), item, textBytes(200 + size, unsigned(size)),
            textBytes(64, 7), ':');
    }

    add("separator slash", fileItem("DIR/SUB/SLASH", '/', 0x04, 0), textBytes(100, 8), std::nullopt,
        '/');
    add("separator backslash", fileItem("DIR/SUB/BACKSLASH", '\\', 0x04, 0), textBytes(100, 9),
        std::nullopt, '\\');
    // The item states no separator, and the name is expected back with ":" all the same:
    // "DIR:NONE".
    add("separator none", fileItem("DIR/NONE", 0, 0x04, 0), textBytes(100, 10), std::nullopt, ':');

    PackrillArchiveItem undated = fileItem("NO.DATES", ':', 0x04, 0);
    // Time 0 stands for no date here, not for a day in 1970.
    undated.creationDateTime = undated.modificationDateTime = undated.archivedDateTime = 0;
    add("no dates", undated, textBytes(40, 12), std::nullopt, ':');

    // é (0x8E), Ω (0xBD), ™ (0xAA), ƒ (0xC4), fi ligature (0xDE): all Mac OS Roman.
    add("Mac OS Roman name",
        fileItem("Caf\u00e9 \u03a9/R\u00e9sum\u00e9\u2122 \u0192\ufb01", ':', 0x04, 0),
        textBytes(300, 11), std::nullopt, ':');
    return cases;
}

RecordCase fileCase(const std::string &name, std::uint32_t fileType, std::uint32_t auxType,
    std::vector<std::uint8_t> data, std::optional<std::vector<std::uint8_t>> rsrc)
{
    return { name, fileItem(name, ':', fileType, auxType), std::move(data), std::move(rsrc),
        joined(name, ':') };
}

bool writeRecords(
    const std::string &path, const std::vector<RecordCase> &cases, int format, std::string *why)
{
    Error error;
    auto handle = PackrillArchive::create(path, &error);
    // Runs only if the archive could be created. If either step fails, the loop is skipped and the
    // reason carries no case label.
    bool written = handle && handle->setCompression(format, &error);
    std::string failed;
    for (auto c = cases.begin(); written && c != cases.end(); ++c) {
        std::optional<std::span<const std::uint8_t>> rsrc;
        // An empty resource fork is passed as a present span of length 0, and a missing one as no
        // span, so the two remain different cases.
        if (c->rsrc)
            rsrc = std::span<const std::uint8_t>(*c->rsrc);
        written = handle->addItemWithForks(c->item, c->data, rsrc, &error);
        if (!written)
            failed = c->label + ": ";
    }
    // Flushes only when every record went in. After a failure the first error is kept, and failed
    // names the case it belongs to.
    written = written && handle->flush(&error);
    if (!written && why)
        *why = failed + error.message();
    return written;
}

void writeArchive(const std::string &path, const std::vector<RecordCase> &cases, int format)
{
    std::string why;
    // An expectation and not an assertion, so the calling test goes on after a failure and its
    // later checks still run.
    EXPECT_TRUE(writeRecords(path, cases, format, &why)) << path << ": " << why;
}

} // namespace quillane::test
