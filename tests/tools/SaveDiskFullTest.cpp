// SPDX-License-Identifier: Apache-2.0
// A save onto a disk that fills up: quillane-tool save fails with one line naming the cause
// ("No space left on device"), the archive stays byte for byte as it was, and nothing of the
// save is left beside it. The full disk is a small tmpfs mounted in a private mount namespace
// (unshare), so no root rights are needed and nothing stays mounted; where the system allows
// neither, the test says so and skips.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveDiskFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // Runs script in a mount namespace of its own, where it may mount a tmpfs; $1 is the test
    // folder, $2 quillane-tool. false when the system gives no such namespace.
    bool runPrivately(const std::string &script, CommandResult &result)
    {
        result = run({ "unshare", "--map-root-user", "--mount", "sh", "-c", script, "sh",
            dir_.path().string(), binaryPath("quillane-tool").string() });
        return result.exitCode != 127 && result.err.find("unshare:") == std::string::npos;
    }

    // An archive of three files of random bytes (nothing compresses), about 100 KB.
    fs::path makeArchive()
    {
        const fs::path files = dir_ / "files";
        fs::create_directories(files);
        std::mt19937 random(42);
        for (const auto &[name, size] : std::vector<std::pair<std::string, std::size_t>> {
                 { "A", 40000 }, { "B", 30000 }, { "C", 30000 } }) {
            std::vector<unsigned char> bytes(size);
            for (auto &byte : bytes)
                byte = static_cast<unsigned char>(random());
            writeFile(files / name, bytes);
        }
        const fs::path archive = dir_ / "a.shk";
        const auto made = run({ "sh", "-c",
            "cd '" + files.string() + "' && nulib2 -a '" + archive.string() + "' A B C" });
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        return archive;
    }

    TempDir dir_;
};

TEST_F(SaveDiskFull, TheSaveFailsWithOneMessageAndTheArchiveStaysAsItWas)
{
    if (!onPath("nulib2") || !onPath("unshare"))
        GTEST_SKIP() << "nulib2 and unshare are needed";
    CommandResult probe;
    if (!runPrivately(
            "mkdir -p \"$1/probe\" && mount -t tmpfs -o size=64k tmpfs \"$1/probe\"", probe)
        || probe.exitCode != 0)
        GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << probe.err;

    const fs::path archive = makeArchive();
    ASSERT_TRUE(fs::exists(archive));
    const auto archiveKB = (fs::file_size(archive) + 1023) / 1024;
    const auto opened = run({ binaryPath("quillane-tool").string(), "open", archive.string() });
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    std::string mirror = opened.out;
    while (!mirror.empty() && mirror.back() == '\n')
        mirror.pop_back();
    ASSERT_TRUE(fs::is_directory(mirror)) << mirror;

    struct Case {
        const char *label;
        unsigned percent; // of the archive's size: the disk's size
        bool sameArchive; // the archive saved is the one opened (changed in one file)
        bool fits;
        const char *says; // besides the system's reason
    };
    const Case cases[] = {
        { "no room for the working copy", 150, false, false, "The working copy could not be made" },
        { "room for the copy, not for the new archive", 215, false, false, "" },
        { "the archive opened, saved after a change", 215, true, false, "" },
        { "room enough", 450, false, true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path out = dir_ / "result";
        fs::remove_all(out);
        fs::create_directories(out);
        // Inside: mount the small disk, put a copy of the archive on it, save onto it, then
        // note what the save said and left while the disk is still there.
        std::string script
            = "set -u; d=\"$1\"; tool=\"$2\"; mkdir -p \"$d/disk\" && mount -t tmpfs -o size="
            + std::to_string(archiveKB * c.percent / 100)
            + "k tmpfs \"$d/disk\" || exit 90; cp \"$d/a.shk\" \"$d/disk/p.shk\" || exit 91; ";
        if (c.sameArchive)
            script += "m=$(\"$tool\" open \"$d/disk/p.shk\") || exit 92; "
                      "head -c 20000 /dev/urandom >> \"$m/B\" || exit 93; ";
        else
            script += "m='" + mirror + "'; ";
        script += "\"$tool\" save \"$m\" \"$d/disk/p.shk\" 2> \"$d/result/err\"; echo $? > "
                  "\"$d/result/rc\"; "
                  "cmp -s \"$d/a.shk\" \"$d/disk/p.shk\"; echo $? > \"$d/result/cmp\"; "
                  "ls -A \"$d/disk\" > \"$d/result/ls\"; "
                  "nulib2 -i \"$d/disk/p.shk\" > /dev/null 2>&1; echo $? > \"$d/result/test\"";
        CommandResult result;
        ASSERT_TRUE(runPrivately(script, result)) << result.err;
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

        const std::string rc = readText(out / "rc");
        const std::string err = readText(out / "err");
        EXPECT_EQ(readText(out / "ls"), "p.shk\n") << "left beside the archive";
        if (c.fits) {
            EXPECT_EQ(rc, "0\n") << err;
            EXPECT_EQ(readText(out / "test"), "0\n") << "nulib2 -i of the saved archive";
            continue;
        }
        EXPECT_EQ(rc, "1\n") << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(readText(out / "cmp"), "0\n") << "the archive changed: " << err;
    }
}

} // namespace
} // namespace quillane::test
