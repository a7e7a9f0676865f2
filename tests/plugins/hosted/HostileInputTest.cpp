// SPDX-License-Identifier: Apache-2.0
// The plug-in hosts given what is not an archive file: each answers quietly and at once.

#include "reader/NufxBuilder.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace quillane;
using nlohmann::json;

namespace {

std::string host(const char *name)
{
    return (std::filesystem::path(QUILLANE_HOST_BUILD_DIR) / name).string();
}

// A host that hangs is killed after this long (exit 124), so a hang fails instead of stalling.
std::vector<std::string> bounded(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), { "timeout", "30" });
    return argv;
}

class HostileInput : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo((dir_ / "fifo.shk").c_str(), 0600), 0);
        inputs_ = { dir_ / "fifo.shk", "/dev/zero", "/proc/self/mem", dir_.path(),
            dir_ / "missing.shk" };
    }
    test::TempDir dir_;
    std::vector<std::filesystem::path> inputs_;
};

TEST_F(HostileInput, TheImporterSetsNothing)
{
    for (const auto &input : inputs_) {
        SCOPED_TRACE(input.string());
        // A folder or a missing file is named as such (the host checks it first); the rest
        // are files that hold no archive. Either way: an answer at once, never a hang or abort.
        const bool named = input == dir_.path() || input == dir_ / "missing.shk";
        const auto plain = test::run(bounded({ host("quillane-mdimport"), input.string() }));
        if (named) {
            EXPECT_EQ(plain.exitCode, 1) << plain.err;
        } else {
            ASSERT_EQ(plain.exitCode, 0) << plain.err;
            EXPECT_EQ(json::parse(plain.out), json::object());
        }

        const json request = { { "path", input.string() }, { "mimetype", "application/x-nufx" } };
        const auto kde
            = test::run(bounded({ host("quillane-mdimport"), "--kfilemetadata" }), request.dump());
        EXPECT_NE(kde.exitCode, 124) << kde.err;
        const json answer = json::parse(kde.out);
        EXPECT_EQ(answer["status"], named ? "ERROR" : "OK");
        if (!named) {
            EXPECT_EQ(answer["properties"], json::object());
        }
    }
}

TEST_F(HostileInput, NoPreviewPage)
{
    for (const auto &input : inputs_) {
        SCOPED_TRACE(input.string());
        const auto result = test::run(
            bounded({ host("quillane-quicklook"), input.string(), "-o", (dir_ / "out").string() }));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "index.html"));
    }
}

TEST(HostileRequest, AnEndlessRequestIsRefused)
{
    // stdin from a device that never ends must not grow without bound.
    const auto result = test::run(
        { "sh", "-c", "timeout 30 \"$0\" --kfilemetadata < /dev/zero", host("quillane-mdimport") });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(json::parse(result.out)["status"], "ERROR");
}

TEST(HostileRequest, APaddedArchiveIsListed)
{
    test::TempDir dir;
    const auto path = dir / "padded.shk";
    using namespace test::nufx;
    const Bytes bytes = archive({ namedFile("FIRST"), namedFile("SECOND") });
    test::writeFile(path, bytes);
    std::filesystem::resize_file(path, bytes.size() + (1ull << 30)); // a hole, no disk space
    const auto result = test::run(bounded({ host("quillane-mdimport"), path.string() }));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        json::parse(result.out)["com_vantrelle_Quillane_ItemNames"], json({ "FIRST", "SECOND" }));
}

TEST(QuickLookOutput, ALinkStandingAtThePageIsReplacedNotWrittenThrough)
{
    test::TempDir dir;
    test::writeFile(dir / "a.shk", test::nufx::archive({ test::nufx::namedFile("A") }));
    std::filesystem::create_directory(dir / "out");
    test::writeFile(dir / "victim", { 'k', 'e', 'e', 'p' });
    std::filesystem::create_symlink(dir / "victim", dir / "out" / "index.html");
    const auto result = test::run(
        { host("quillane-quicklook"), (dir / "a.shk").string(), "-o", (dir / "out").string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readFile(dir / "victim"), (std::vector<unsigned char> { 'k', 'e', 'e', 'p' }));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "out" / "index.html"));
    const auto page = test::readFile(dir / "out" / "index.html");
    EXPECT_NE(std::string(page.begin(), page.end()).find("<td>A</td>"), std::string::npos);
}

} // namespace
