// SPDX-License-Identifier: Apache-2.0
// Arbitrary bytes as an archive file, opened through PackrillArchive the way the program opens
// one: read-write with NufxLib's temporary file beside it (and read-only), every record listed,
// every fork and comment read. Each input gets its own private folder, removed afterwards; an
// open that leaves a file or a descriptor behind is a fault like a crash.

#include "TemporaryFolder.h"
#include "archive/PackrillArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace {

using quillane::archive::PackrillArchive;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz_archive: %s\n", what.c_str());
    std::abort();
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// The names in a folder other than the one expected there.
std::vector<std::string> strayFiles(const fs::path &folder, const std::string &expected)
{
    std::vector<std::string> stray;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name != expected)
            stray.push_back(name);
    }
    return stray;
}

bool sameContents(const fs::path &path, std::span<const std::uint8_t> expected)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == expected.size()
        && std::equal(bytes.begin(), bytes.end(), expected.begin(),
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

void readEverything(PackrillArchive &archive)
{
    if (!archive.readArchive())
        return;
    const auto items = archive.items();
    if (!items)
        return;
    for (const auto &item : *items) {
        (void)archive.contentsOfDataForkForItem(item);
        (void)archive.contentsOfResourceForkForItem(item);
        quillane::Error error;
        (void)archive.commentForItem(item, &error);
    }
}

#ifdef QUILLANE_FUZZ_FIX_CRCS
// The header CRCs stop almost every mutated header before NufxLib looks at its fields, so this
// variant of the target puts right the CRCs of the master header and of every record header
// it can walk to, first in a plain archive. Body CRCs are left alone: the expanders run
// before they are checked.
std::uint16_t crc16(const std::uint8_t *bytes, std::size_t length)
{
    std::uint16_t crc = 0;
    while (length--) {
        crc ^= static_cast<std::uint16_t>(*bytes++ << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::uint32_t le(const std::vector<std::uint8_t> &b, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | b[at + i];
    return value;
}

void putCrc(std::vector<std::uint8_t> &b, std::size_t at, std::size_t from, std::size_t to)
{
    const std::uint16_t crc = crc16(b.data() + from, to - from);
    b[at] = static_cast<std::uint8_t>(crc);
    b[at + 1] = static_cast<std::uint8_t>(crc >> 8);
}

void fixHeaderCrcs(std::vector<std::uint8_t> &b)
{
    constexpr std::uint8_t kMaster[] = { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
    constexpr std::uint8_t kRecord[] = { 0x4E, 0xF5, 0x46, 0xD8 };
    // The first master header followed by a record (a self-extracting stub holds a decoy).
    auto master = b.begin();
    for (;; ++master) {
        master = std::search(master, b.end(), std::begin(kMaster), std::end(kMaster));
        if (b.end() - master < 52)
            return;
        if (std::equal(std::begin(kRecord), std::end(kRecord), master + 48))
            break;
    }
    std::size_t at = static_cast<std::size_t>(master - b.begin());
    putCrc(b, at + 6, at + 8, at + 48);
    const std::uint32_t records = le(b, at + 8, 4);
    at += 48;
    for (std::uint32_t r = 0; r < records && r < 1000; ++r) {
        if (b.size() - at < 58
            || !std::equal(std::begin(kRecord), std::end(kRecord), b.begin() + at))
            return;
        const std::size_t attribCount = le(b, at + 6, 2);
        const std::size_t threads = le(b, at + 10, 4);
        if (attribCount < 58 || threads > 64 || b.size() - at < attribCount)
            return;
        const std::size_t nameLength = le(b, at + attribCount - 2, 2);
        const std::size_t end = at + attribCount + nameLength + 16 * threads;
        if (end > b.size())
            return;
        putCrc(b, at + 4, at + 6, end);
        std::size_t data = 0;
        for (std::size_t t = 0; t < threads; ++t)
            data += le(b, end - 16 * (threads - t) + 12, 4);
        if (data > b.size() - end)
            return;
        at = end + data;
    }
}
#endif

// The wrapper reports failed fork reads on std::cerr; thousands of them per second only slow
// the search down. Sanitizer reports go to the C stream and are not affected.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static NullBuffer discard;
    if (!std::getenv("QUILLANE_FUZZ_VERBOSE"))
        std::cerr.rdbuf(&discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
#ifdef QUILLANE_FUZZ_FIX_CRCS
    std::vector<std::uint8_t> fixed(data, data + size);
    fixHeaderCrcs(fixed);
    bytes = fixed;
    // QUILLANE_FUZZ_WRITE_ARCHIVE=path keeps the archive as written, to report a finding.
    if (const char *keep = std::getenv("QUILLANE_FUZZ_WRITE_ARCHIVE"))
        std::ofstream(keep, std::ios::binary)
            .write(
                reinterpret_cast<const char *>(fixed.data()), static_cast<std::streamsize>(size));
#endif
    const std::size_t descriptorsBefore = openDescriptors();
    {
        quillane::fuzz::TemporaryFolder folder("quillane-nufx");
        const std::string name = "archive.shk";
        const fs::path path = folder.path() / name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(
                reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(size));
            if (!out)
                fail("cannot write the archive");
        }

        if (auto archive = PackrillArchive::create(path)) {
            readEverything(*archive);
        }
        // A zero-length file is taken for a new archive, which NufxLib removes again when
        // nothing was added; anything else must be left as it was found, and alone.
        for (const auto &stray : strayFiles(folder.path(), name))
            fail("the read-write open left " + stray + " beside the archive");
        if (size > 0 && !sameContents(path, bytes))
            fail("the read-write open changed the archive");

        if (size > 0) {
            if (auto archive = PackrillArchive::openReadOnly(path)) {
                if (archive->readArchive())
                    (void)archive->items();
            }
        }
    }
    const std::size_t descriptorsAfter = openDescriptors();
    if (descriptorsAfter != descriptorsBefore)
        fail("open descriptors went from " + std::to_string(descriptorsBefore) + " to "
            + std::to_string(descriptorsAfter));
    return 0;
}
