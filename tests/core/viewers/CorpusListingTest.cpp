// SPDX-License-Identifier: Apache-2.0
// Every Applesoft program and machine-code file of an archive of programs made here and of the
// corpus archives (where present), extracted with Debian's nulib2 (which names each file
// NAME#ttaaaa), goes through the preview listings.
#include "core/viewers/PreviewListing.h"

#include "support/ArchiveFixtures.h"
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

// An Applesoft program as saved at $0801: each line's link to the next, its number, its
// tokens and text, a zero; then a zero link.
std::vector<std::uint8_t> applesoft(
    const std::vector<std::pair<unsigned, std::vector<std::uint8_t>>> &lines)
{
    std::vector<std::uint8_t> image;
    for (const auto &[number, body] : lines) {
        const std::size_t next = 0x0801 + image.size() + 4 + body.size() + 1;
        image.insert(image.end(),
            { std::uint8_t(next), std::uint8_t(next >> 8), std::uint8_t(number),
                std::uint8_t(number >> 8) });
        image.insert(image.end(), body.begin(), body.end());
        image.push_back(0);
    }
    image.insert(image.end(), { 0, 0 });
    return image;
}

std::vector<std::uint8_t> text(const std::string &s)
{
    return { s.begin(), s.end() };
}

// Programs of both kinds in one archive of our writer: Applesoft with PRINT/GOTO/REM/FOR
// lines (a REM holding a line feed, numbers up to 63999), machine code
// of 1 to 4000 bytes as BIN and SYS files.
fs::path writeProgramsArchive(const TempDir &dir)
{
    constexpr std::uint8_t kFor = 0x81, kNext = 0x82, kGoto = 0xAB, kRem = 0xB2, kPrint = 0xBA,
                           kTo = 0xC1;
    std::vector<RecordCase> cases;
    for (unsigned n = 0; n < 6; ++n) {
        std::vector<std::pair<unsigned, std::vector<std::uint8_t>>> lines;
        for (unsigned line = 0; line < 5 + n * 40; ++line) {
            std::vector<std::uint8_t> body;
            switch (line % 4) {
            case 0:
                body = { kPrint, '"', 'H', 'I', ' ', std::uint8_t('0' + n), '"' };
                break;
            case 1:
                body = { kFor, 'I', 0xD0, '1', kTo, '9', ':', kNext };
                break;
            case 2:
                body = { 'X', 0xD0, '2', ':', kGoto, '1', '0' };
                break;
            default:
                body = { kRem };
                for (auto c : text(" SEE\nBELOW"))
                    body.push_back(c);
                break;
            }
            lines.push_back({ 10 * line + (n == 5 ? 63999 - 10 * (5 + n * 40) : 0), body });
        }
        cases.push_back(fileCase("BASIC." + std::to_string(n), 0xFC, 0x0801, applesoft(lines)));
    }
    unsigned seed = 60;
    for (const std::size_t size : { 1, 2, 3, 255, 4000 }) {
        cases.push_back(
            fileCase("BIN." + std::to_string(size), 0x06, 0x0300, noiseBytes(size, seed++)));
        cases.push_back(
            fileCase("SYS." + std::to_string(size), 0xFF, 0x2000, noiseBytes(size, seed++)));
    }
    const fs::path archive = dir / "programs.shk";
    std::string why;
    if (!writeRecords(archive.string(), cases, 2, &why))
        ADD_FAILURE() << why;
    return archive;
}

// Extracts the made archive of programs and every corpus archive, each into its own folder,
// and collects the files of the wanted types.
std::vector<Extracted> extractCorpus(const TempDir &dir, std::initializer_list<std::uint32_t> types)
{
    std::vector<Extracted> files;
    int n = 0;
    std::vector<fs::path> archives = corpusArchives();
    archives.insert(archives.begin(), writeProgramsArchive(dir));
    for (const fs::path &archive : archives) {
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

// The corpus has more than 50 of each; the made archive 6 programs and 10 machine-code files.
std::size_t expectedAtLeast(std::size_t made)
{
    return corpusDir() ? 50 : made;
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
        if (!onPath("nulib2"))
            GTEST_SKIP() << "nulib2 is not installed";
    }
    TempDir dir;
};

TEST_F(CorpusListings, ApplesoftProgramsListEveryLineInOrder)
{
    const auto programs = extractCorpus(dir, { 0xFC });
    ASSERT_GE(programs.size(), expectedAtLeast(6));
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
    ASSERT_GE(binaries.size(), expectedAtLeast(10));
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
