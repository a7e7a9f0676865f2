// Arbitrary bytes as an archive file, opened through PackrillArchive the way the program opens
// one: read-write with NufxLib's temporary file beside it (and read-only), every record listed,
// every fork and comment read. Each input gets its own private folder, removed afterwards; an
// open that leaves a file or a descriptor behind is a fault like a crash.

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

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillane-nufx-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("no temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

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
    const std::size_t descriptorsBefore = openDescriptors();
    {
        TemporaryFolder folder;
        const std::string name = "archive.shk";
        const fs::path path = folder.path() / name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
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
        if (size > 0 && !sameContents(path, std::span<const std::uint8_t>(data, size)))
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
