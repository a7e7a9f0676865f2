// SPDX-License-Identifier: Apache-2.0
// quillane-tool recompress over every archive made here and every corpus archive: what comes out
// must list the same as what went in, fork for fork and byte for byte, and pass nulib2's integrity
// test.
#include "archive/PackrillArchive.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

// Archives that do not come through, and exactly why.
const std::map<std::string, std::string> kNotRoundTripped = {
    // A Binary II file whose members are two NuFX archives: NufxLib opens neither, so the
    // archive is refused with "This is a Binary II archive" and nothing is written.
    { "mislabeled_bny.shk", "NufxLib refuses it" },
};

// Fields that are the same record's by definition and must agree. Record indexes, compressed
// sizes and thread counts follow from writing the archive anew and are left out.
const char *const kFields[] = { "fileName", "separator", "fileType", "auxType", "access",
    "fileSysID", "fileSysInfo", "creationDateTime", "modificationDateTime", "archivedDateTime",
    "isDisk", "dataForkUncompressedSize", "resourceForkUncompressedSize", "diskUncompressedSize",
    "optionListSize", "optionListData", "comment" };

// NufxLib sets the storage type of every record it writes from the record's threads
// (Nu_UpdateStorageType, Nu_UpdateDiskImageFields): a disk image keeps a block size of 512 or
// 524 (anything up to 13 becomes 512), a record with a resource fork gets 5, a data fork
// 1/2/3 by its length (up to 512 bytes, below 128 KB, larger), a record without data threads 0.
unsigned storageTypeNufxLibWrites(const nlohmann::json &in)
{
    if (in["isDisk"].get<bool>()) {
        const unsigned given = in["storageType"];
        return given <= 13 ? 512 : given;
    }
    // An extended record stays one, also when its resource fork is empty.
    if (in["resourceForkUncompressedSize"].get<unsigned>() > 0 || in["storageType"] == 5)
        return 5;
    const unsigned data = in["dataForkUncompressedSize"];
    if (data <= 512)
        return 1; // our handle gives every record at least an empty data fork
    return data < 131072 ? 2 : 3;
}

struct Forks {
    std::vector<std::vector<std::uint8_t>> data, resource;
};

Forks readForks(const fs::path &path)
{
    Forks forks;
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path, &error);
    EXPECT_TRUE(archive) << error.message();
    if (!archive || !archive->readArchive(&error))
        return forks;
    auto items = archive->items(&error);
    if (!items)
        return forks;
    for (const auto &item : *items) {
        forks.data.push_back(
            archive->contentsOfDataForkForItem(item).value_or(std::vector<std::uint8_t> {}));
        forks.resource.push_back(
            archive->contentsOfResourceForkForItem(item).value_or(std::vector<std::uint8_t> {}));
    }
    return forks;
}

// Recompresses IN with the tool and compares what comes out with it.
void expectRecompressIsLossless(const fs::path &in)
{
    const std::string tool = binaryPath("quillane-tool").string();
    TempDir dir;
    const TemporaryTmpdir tmp(dir.path());
    const fs::path out = dir / "out.shk";
    const auto before = readFile(in);
    const CommandResult made
        = run({ tool, "recompress", in.string(), out.string(), "--compression", "3" });
    EXPECT_EQ(readFile(in), before) << "IN was changed";

    if (auto known = kNotRoundTripped.find(in.filename().string());
        known != kNotRoundTripped.end()) {
        EXPECT_EQ(made.exitCode, 1) << known->second;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
        return;
    }
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(made.err.empty()) << made.err;
    // The tool's own mirror is gone, and nothing but OUT was written next to it.
    EXPECT_TRUE(!fs::exists(dir / "Quillane") || fs::is_empty(dir / "Quillane"));

    const CommandResult listIn = run({ tool, "list", "--json", in.string() });
    const CommandResult listOut = run({ tool, "list", "--json", out.string() });
    ASSERT_EQ(listIn.exitCode, 0) << listIn.err;
    ASSERT_EQ(listOut.exitCode, 0) << listOut.err;
    const auto a = nlohmann::json::parse(listIn.out).at("records");
    const auto b = nlohmann::json::parse(listOut.out).at("records");
    ASSERT_EQ(a.size(), b.size());
    const Forks forksIn = readForks(in);
    const Forks forksOut = readForks(out);
    ASSERT_EQ(forksIn.data.size(), a.size());
    ASSERT_EQ(forksOut.data.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i]["fileName"].dump());
        for (const char *field : kFields)
            EXPECT_EQ(a[i][field], b[i][field]) << field;
        EXPECT_EQ(b[i]["storageType"].get<unsigned>(), storageTypeNufxLibWrites(a[i]))
            << "was " << a[i]["storageType"];
        EXPECT_TRUE(forksIn.data[i] == forksOut.data[i]) << "data fork or disk image differs";
        EXPECT_TRUE(forksIn.resource[i] == forksOut.resource[i]) << "resource fork differs";
    }
    if (onPath("nulib2")) {
        const CommandResult integrity = run({ "nulib2", "-i", out.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
    }
}

class RoundtripCorpus : public ::testing::TestWithParam<fs::path> { };

TEST_P(RoundtripCorpus, RecompressIsLossless)
{
    QUILLANE_REQUIRE_CORPUS();
    expectRecompressIsLossless(GetParam());
}

// The archives made here (nulib2's, our writer's in every format, the wrapped ones), so that a
// fresh clone without the corpus checks the same.
TEST(RoundtripMade, RecompressIsLossless)
{
    for (const fs::path &archive : madeArchives()) {
        SCOPED_TRACE(archiveLabel(archive));
        expectRecompressIsLossless(archive);
    }
}

std::string caseName(const ::testing::TestParamInfo<fs::path> &info)
{
    std::string name = std::to_string(info.index) + "_" + info.param.filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RoundtripCorpus, ::testing::ValuesIn(corpusArchives()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RoundtripCorpus);

} // namespace
} // namespace quillane::test
