// SPDX-License-Identifier: Apache-2.0
// Arbitrary bytes through the salvage of a damaged archive: the record scanner over the bytes,
// the re-framed copy NufxLib reads, every damaged fork that is said to expand, the archive of
// the intact records, and the plug-ins' reader that falls back on the scanner. Besides crashes
// and sanitizer reports, these are faults: a scan result outside the data, a salvaged archive
// that does not read back intact, the input file changed, a file left behind.
// Built twice: fuzz_salvage takes the input as it is; fuzz_salvage_crc first puts the header
// CRCs right, so that mutated header fields pass the CRC test and reach the re-framing.

#include "TemporaryFolder.h"
#include "archive/salvage/ArchiveSalvage.h"
#include "reader/PackrillArchive.h"
#include "reader/RecordScanner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillane::archive::salvage::ArchiveSalvage;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz_salvage: %s\n", what.c_str());
    std::abort();
}

Bytes readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef QUILLANE_FUZZ_FIX_CRCS
std::uint16_t get16(const Bytes &b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// Every master and record header's CRC made to hold over what its fields claim.
void fixCrcs(Bytes &b)
{
    for (std::size_t at = 0; at + 8 <= b.size(); ++at) {
        if (b[at] != 0x4E || b[at + 1] != 0xF5 || b[at + 2] != 0x46)
            continue;
        std::size_t from = 0, to = 0, crcAt = 0;
        if (b[at + 3] == 0xE9 && at + 48 <= b.size() && b[at + 4] == 0x6C && b[at + 5] == 0xE5) {
            from = at + 8;
            to = at + 48;
            crcAt = at + 6;
        } else if (b[at + 3] == 0xD8 && at + 14 <= b.size()) {
            const std::size_t attrib = get16(b, at + 6);
            const std::size_t threads = std::min<std::size_t>(b[at + 10] | b[at + 11] << 8, 16);
            if (attrib < 58 || at + attrib > b.size())
                continue;
            const std::size_t nameLength = get16(b, at + attrib - 2) & 0x3FF;
            from = at + 6;
            to = std::min(b.size(), at + attrib + nameLength + 16 * threads);
            crcAt = at + 4;
        } else {
            continue;
        }
        const std::uint16_t crc = quillane::reader::nufxCrc16(
            std::span<const std::uint8_t>(b.data() + from, to - from));
        b[crcAt] = std::uint8_t(crc);
        b[crcAt + 1] = std::uint8_t(crc >> 8);
    }
}
#endif

// The folder this process's salvage copies go to: its own, made under $TMPDIR at start-up and
// then named by TMPDIR, so that other programs' copies (tests, other fuzz runs) are never
// counted as left behind by this one.
std::unique_ptr<quillane::fuzz::TemporaryFolder> &privateTemp()
{
    static std::unique_ptr<quillane::fuzz::TemporaryFolder> folder;
    return folder;
}

std::size_t salvageCopiesLeft()
{
    std::size_t count = 0;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(privateTemp()->path(), ec))
        count += entry.path().filename().string().rfind("quillane-salvage-", 0) == 0;
    if (ec)
        fail("the private temporary folder cannot be read");
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    privateTemp() = std::make_unique<quillane::fuzz::TemporaryFolder>("fuzz_salvage-tmp");
    ::setenv("TMPDIR", privateTemp()->path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes input(data, data + size);
#ifdef QUILLANE_FUZZ_FIX_CRCS
    fixCrcs(input);
#endif
    const auto scan = quillane::reader::scanRecords(
        quillane::reader::ByteView(std::span<const std::uint8_t>(input)));
    for (const auto &record : scan.records) {
        if (record.offset + record.available > input.size() || record.headerLength > record.length
            || record.available < record.headerLength)
            fail("a record outside the data");
    }
    for (const auto &stretch : scan.stretches) {
        if (stretch.offset + stretch.length > input.size() || stretch.length == 0)
            fail("a damaged stretch outside the data");
    }

    auto reader = quillane::reader::PackrillArchive::initWithData(input, {});
    if (reader)
        (void)reader->archiveItems();

    const std::size_t copiesBefore = salvageCopiesLeft();
    {
        quillane::fuzz::TemporaryFolder folder("fuzz_salvage");
        const fs::path in = folder.path() / "in.shk";
        {
            std::ofstream out(in, std::ios::binary);
            out.write(reinterpret_cast<const char *>(input.data()), std::streamsize(input.size()));
        }
        auto salvage = ArchiveSalvage::open(in);
        if (salvage) {
            for (const auto &record : salvage->records()) {
                if (record.damagedDataReadable && !salvage->damagedForks(record))
                    fail("damaged data said to expand does not");
            }
            const fs::path out = folder.path() / "out.shk";
            if (salvage->writeIntactRecords(out)) {
                auto again = ArchiveSalvage::open(out);
                if (!again || again->isDamaged() || again->intactCount() != salvage->intactCount())
                    fail("the archive of the intact records does not read back intact");
            } else if (salvage->intactCount() > 0) {
                fail("intact records could not be written");
            }
        }
        if (readAll(in) != input)
            fail("the damaged file was changed");
    }
    if (salvageCopiesLeft() != copiesBefore)
        fail("a re-framed copy was left behind");
    return 0;
}
