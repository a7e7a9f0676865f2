// SPDX-License-Identifier: Apache-2.0
// Every Applesoft program and machine-code file of the corpus archives, extracted with
// Debian's nulib2 (which names each file NAME#ttaaaa), goes through the preview listings.
#include "core/viewers/PreviewListing.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using quillane::core::PreviewListing;
using namespace quillane::test;

namespace {

struct Extracted {
    fs::path path;
    std::uint32_t fileType;
    std::uint32_t auxType;
};

// Extracts every archive into its own folder and collects the files of the wanted types.
std::vector<Extracted> extractCorpus(const TempDir &dir, std::initializer_list<std::uint32_t> types)
{
    std::vector<Extracted> files;
    int n = 0;
    for (const fs::path &archive : corpusArchives()) {
        const fs::path into = dir / std::to_string(n++);
        fs::create_directory(into);
        run({ "sh", "-c", "cd \"$1\" && exec nulib2 -x -e \"$2\" >/dev/null 2>&1", "sh",
            into.string(), archive.string() });
    }
    const std::regex suffix("#([0-9a-f]{2})([0-9a-f]{4})$");
    for (const auto &entry : fs::recursive_directory_iterator(dir.path())) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !std::regex_search(name, m, suffix))
            continue;
        const auto type = static_cast<std::uint32_t>(std::stoul(m[1].str(), nullptr, 16));
        if (std::find(types.begin(), types.end(), type) != types.end())
            files.push_back({ entry.path(), type,
                static_cast<std::uint32_t>(std::stoul(m[2].str(), nullptr, 16)) });
    }
    std::ranges::sort(files, {}, &Extracted::path);
    return files;
}

// The lines a program's link chain holds, followed independently of the lister.
std::size_t chainLength(const std::vector<unsigned char> &image)
{
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos + 2 <= image.size() && lines <= image.size();) {
        const unsigned link = image[pos] | (image[pos + 1] << 8);
        if (link == 0)
            break;
        ++lines;
        pos = link - 0x0801;
    }
    return lines;
}

class CorpusListings : public testing::Test {
protected:
    void SetUp() override
    {
        if (!corpusDir())
            GTEST_SKIP() << "../shared/corpus is not present; corpus tests skipped";
        if (!onPath("nulib2"))
            GTEST_SKIP() << "nulib2 is not installed";
    }
    TempDir dir;
};

TEST_F(CorpusListings, ApplesoftProgramsListEveryLineInOrder)
{
    const auto programs = extractCorpus(dir, { 0xFC });
    ASSERT_GE(programs.size(), 50u);
    const std::regex lineHead("^ ([0-9]+) ");
    for (const Extracted &program : programs) {
        const auto image = readFile(program.path);
        const auto listing
            = PreviewListing::forFile(program.path, program.fileType, program.auxType);
        ASSERT_TRUE(listing.has_value()) << program.path;
        EXPECT_FALSE(listing->hasHexDump);
        const std::string &text = listing->txtListing;
        ASSERT_FALSE(text.empty()) << program.path;
        EXPECT_EQ(text.back(), '\n');
        // Line numbers of real programs rise, and every line of the chain is listed. Lines are
        // counted by their heads, as REM text may hold line feeds of its own.
        std::vector<unsigned long> numbers;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, lineHead))
                numbers.push_back(std::stoul(m[1].str()));
        }
        EXPECT_TRUE(std::ranges::is_sorted(numbers, std::less_equal<>())) << program.path;
        EXPECT_GE(numbers.size(), chainLength(image)) << program.path;
    }
}

TEST_F(CorpusListings, MachineCodeDisassemblesEveryByte)
{
    const auto binaries = extractCorpus(dir, { 0x06, 0xFF });
    ASSERT_GE(binaries.size(), 50u);
    const std::regex address(R"(^\$([0-9A-F]{4,8}):   ((?:[0-9A-F]{2} ?){1,3}) +\S)");
    for (const Extracted &binary : binaries) {
        const auto bytes = readFile(binary.path);
        const auto listing = PreviewListing::forFile(binary.path, binary.fileType, binary.auxType);
        ASSERT_TRUE(listing.has_value()) << binary.path;
        ASSERT_TRUE(listing->hasHexDump);
        const std::uint32_t start = binary.fileType == 0xFF ? 0x2000 : binary.auxType;
        // Each line's address is the previous one plus the bytes it showed; all bytes shown.
        std::uint64_t expected = start;
        std::istringstream lines(listing->txtListing);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(line, m, address)) << binary.path << ": " << line;
            ASSERT_EQ(std::stoull(m[1].str(), nullptr, 16), expected)
                << binary.path << ": " << line;
            expected += (m[2].str().size() + 1) / 3;
        }
        EXPECT_EQ(expected, start + bytes.size()) << binary.path;
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(*listing->hexListing, '\n')),
            (bytes.size() + 15) / 16)
            << binary.path;
    }
}

} // namespace
