// SPDX-License-Identifier: Apache-2.0
#include "support/MadeArchives.h"

#include "support/ArchiveFixtures.h"
#include "support/DiskImageBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace quillane::test {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kBinaryIIBlock = 128;
constexpr std::size_t kSelfExtractingStubSize = 12005;
constexpr std::size_t kSelfExtractingDecoyOffset = 911;

Bytes bytesOf(const std::vector<std::uint8_t> &from)
{
    return Bytes(from.begin(), from.end());
}

// Runs nulib2 in folder; the test that asked for the archives fails when it does.
void nulib2In(
    const fs::path &folder, const std::vector<std::string> &args, const std::string &input = {})
{
    std::vector<std::string> argv { "sh", "-c", "cd \"$1\" && shift && exec nulib2 \"$@\"", "sh",
        folder.string() };
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult result = run(argv, input);
    if (result.exitCode != 0)
        ADD_FAILURE() << "nulib2 failed making a fixture (" << args.front() << " " << args.at(1)
                      << "): " << result.out << result.err;
}

// Files for nulib2 to add: text with CR line ends, bytes of every value, an empty file, a
// folder two deep.
void writePlainFiles(const fs::path &files)
{
    fs::create_directories(files / "DOCS" / "OLD");
    writeFile(files / "READ.ME", bytesOf(textBytes(2500, 21)));
    Bytes every(1024);
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<unsigned char>(i * 7);
    writeFile(files / "BYTES", every);
    writeFile(files / "EMPTY", {});
    writeFile(files / "DOCS" / "LETTER", bytesOf(textBytes(9000, 22)));
    writeFile(files / "DOCS" / "OLD" / "NOISE", bytesOf(noiseBytes(3000, 23)));
}

void makeNulib2Archives(const fs::path &root)
{
    const fs::path out = root / "nulib2";
    const fs::path files = root / "work" / "plain";
    fs::create_directories(out);
    writePlainFiles(files);
    const std::vector<std::string> plain { "READ.ME", "BYTES", "EMPTY", "DOCS" };
    const auto add = [&](const std::string &command, const std::string &name) {
        std::vector<std::string> args { command, (out / name).string() };
        args.insert(args.end(), plain.begin(), plain.end());
        nulib2In(files, args);
    };
    add("-ar", "plain.shk"); // LZW/2; -r: the folders with what is in them
    add("-a0r", "stored.shk");
    add("-azr", "deflate.shk");
    add("-azzr", "bzip2.shk");

    // ProDOS types from NAME#ttaaaa, a resource fork from NAME#ttaaaar.
    const fs::path typed = root / "work" / "typed";
    fs::create_directories(typed);
    writeFile(typed / "PROG#062000", bytesOf(noiseBytes(1500, 24)));
    writeFile(typed / "HELLO#fc0801", bytesOf(textBytes(600, 25)));
    writeFile(typed / "FORKED#b3db07", bytesOf(noiseBytes(800, 26)));
    writeFile(typed / "FORKED#b3db07r", bytesOf(textBytes(4000, 27)));
    writeFile(typed / "ONLY.RSRC#c70000r", bytesOf(textBytes(700, 28)));
    nulib2In(typed,
        { "-ae", (out / "forks.shk").string(), "PROG#062000", "HELLO#fc0801", "FORKED#b3db07",
            "FORKED#b3db07r", "ONLY.RSRC#c70000r" });

    // One-line comments, read by nulib2 -c from its input.
    nulib2In(files, { "-ac", (out / "comments.shk").string(), "READ.ME", "BYTES" },
        "A comment on the text\nAnd one on the bytes\n");

    // A ProDOS 5.25" disk image stored as a disk record.
    const fs::path disk = root / "work" / "disk";
    fs::create_directories(disk);
    ProdosImageBuilder builder("MADE.DISK", 280);
    const int folder = builder.addFolder(0, "STUFF");
    builder.addFile(folder, { "NOTE", 0x04, 0, 0xC3, textBytes(700, 29) });
    builder.addFile(0, { "PROG", 0x06, 0x2000, 0xC3, noiseBytes(3000, 30) });
    const auto image = builder.build();
    writeFile(disk / "DISK.PO", bytesOf(image));
    nulib2In(disk, { "-ak", (out / "disk.shk").string(), "DISK.PO" });
}

void makeOwnArchives(const fs::path &root)
{
    const fs::path out = root / "ours";
    fs::create_directories(out);
    auto cases = allRecordCases();
    // The disk image as large as the smallest real one (a 5.25" disk), as a user would add it.
    for (RecordCase &c : cases) {
        if (c.label == "disk image") {
            c.item.auxType = 280;
            c.data = textBytes(280 * 512, 5);
        }
    }
    for (int format = 0; format <= 7; ++format)
        writeArchive((out / ("format-" + std::to_string(format) + ".shk")).string(), cases, format);
}

void makeWrappedArchives(const fs::path &root)
{
    const fs::path out = root / "wrapped";
    fs::create_directories(out);
    const Bytes archive = readFile(root / "nulib2" / "plain.shk");
    writeFile(out / "plain.bxy", binaryIIWrapped(archive));
    writeFile(out / "plain.sea", selfExtracting(archive));
    writeFile(out / "plain.bse", binaryIIWrapped(selfExtracting(archive)));
}

// TMPDIR as the test program started: tests point TMPDIR at folders of their own, which go
// when they end, and the made archives must outlive the test that first asked for them.
const fs::path &startingTemp()
{
    static const fs::path temp = fs::temp_directory_path();
    return temp;
}
[[maybe_unused]] const bool gStartingTempNoted = !startingTemp().empty();

// The folder, removed when the test program ends.
struct MadeFolder {
    TempDir dir { startingTemp() };
    MadeFolder()
    {
        makeOwnArchives(dir.path());
        if (onPath("nulib2")) {
            makeNulib2Archives(dir.path());
            makeWrappedArchives(dir.path());
        }
        fs::remove_all(dir.path() / "work");
    }
};

} // namespace

Bytes binaryIIWrapped(const Bytes &archive)
{
    Bytes out(kBinaryIIBlock, 0);
    const std::size_t size = archive.size();
    const std::size_t blocks = (size + 511) / 512;
    out[0] = 0x0A;
    out[1] = 0x47;
    out[2] = 0x4C;
    out[3] = 0xE3; // access: destroy, rename, write, read
    out[4] = 0xE0; // file type LBR, aux type $8002: a NuFX archive
    out[5] = 0x02;
    out[6] = 0x80;
    out[7] = 0x01; // storage type
    out[8] = static_cast<unsigned char>(blocks);
    out[9] = static_cast<unsigned char>(blocks >> 8);
    out[10] = 0x5A; // 2022-10-26 16:40, modification and creation
    out[11] = 0x2D;
    out[12] = 40;
    out[13] = 16;
    std::copy_n(out.begin() + 10, 4, out.begin() + 14);
    out[18] = 0x02; // Binary II's ID byte
    out[20] = static_cast<unsigned char>(size);
    out[21] = static_cast<unsigned char>(size >> 8);
    out[22] = static_cast<unsigned char>(size >> 16);
    const std::string name = "MADE.BXY";
    out[23] = static_cast<unsigned char>(name.size());
    std::copy(name.begin(), name.end(), out.begin() + 24);
    out[114] = static_cast<unsigned char>(blocks >> 16);
    out[115] = static_cast<unsigned char>(blocks >> 24);
    out[116] = static_cast<unsigned char>(size >> 24);
    out[126] = 0x01; // version
    out[127] = 0; // no files follow
    out.insert(out.end(), archive.begin(), archive.end());
    out.resize(kBinaryIIBlock + (size + kBinaryIIBlock - 1) / kBinaryIIBlock * kBinaryIIBlock, 0);
    return out;
}

Bytes selfExtracting(const Bytes &archive)
{
    Bytes out(kSelfExtractingStubSize, 0xEA);
    // The three bytes a GS/ShrinkIt stub starts with, which is how NufxLib knows one.
    out[0] = 0xA2;
    out[1] = 0x2E;
    out[2] = 0x00;
    // Its copy of the master ID followed by a record ID, at the place the real stub has one.
    const Bytes decoy { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5, 0x4E, 0xF5, 0x46, 0xD8 };
    std::copy(decoy.begin(), decoy.end(), out.begin() + kSelfExtractingDecoyOffset);
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

const fs::path &madeArchivesDir()
{
    static const std::unique_ptr<MadeFolder> folder = std::make_unique<MadeFolder>();
    return folder->dir.path();
}

std::vector<fs::path> madeArchives()
{
    std::vector<fs::path> archives;
    for (const auto &entry : fs::recursive_directory_iterator(madeArchivesDir()))
        if (entry.is_regular_file())
            archives.push_back(entry.path());
    std::ranges::sort(archives);
    return archives;
}

fs::path madeArchive(const std::string &relative)
{
    const fs::path path = madeArchivesDir() / relative;
    if (!fs::is_regular_file(path))
        throw std::runtime_error(
            "no made archive " + relative + (onPath("nulib2") ? "" : " (nulib2 is not installed)"));
    return path;
}

std::optional<fs::path> caseArchive(const std::string &name)
{
    if (name.starts_with("made:"))
        return madeArchive(name.substr(5));
    const auto corpus = corpusDir();
    if (!corpus || !fs::is_regular_file(*corpus / name))
        return std::nullopt;
    return *corpus / name;
}

std::vector<fs::path> testArchives()
{
    auto archives = madeArchives();
    const auto corpus = corpusArchives();
    archives.insert(archives.end(), corpus.begin(), corpus.end());
    return archives;
}

std::string archiveLabel(const fs::path &archive)
{
    const fs::path made = archive.lexically_relative(madeArchivesDir());
    if (!made.empty() && *made.begin() != "..")
        return "made/" + made.string();
    if (const auto corpus = corpusDir()) {
        const fs::path inCorpus = archive.lexically_relative(*corpus);
        if (!inCorpus.empty() && *inCorpus.begin() != "..")
            return inCorpus.string();
    }
    return archive.filename().string();
}

} // namespace quillane::test
