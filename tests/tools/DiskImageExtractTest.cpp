// SPDX-License-Identifier: Apache-2.0
// quillane-tool extract with disk images: a file from inside an image by its path through
// the image, the image itself as one file.
#include "support/DiskImageBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

TEST(DiskImageExtract, FilesInsideAnImageByTheirPath)
{
    if (!onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    TempDir dir;
    setenv("TMPDIR", dir.path().c_str(), 1);
    ProdosImageBuilder builder("MYDISK", 280);
    const int folder = builder.addFolder(0, "STUFF");
    const std::vector<std::uint8_t> note(700, 'x');
    builder.addFile(folder, { "NOTE", 0x04, 0, 0xC3, note });
    const auto image = builder.build();
    fs::create_directories(dir / "files");
    writeFile(dir / "files" / "DISK.PO", std::vector<unsigned char>(image.begin(), image.end()));
    const fs::path archive = dir / "images.shk";
    ASSERT_EQ(run({ "sh", "-c",
                      "cd '" + (dir / "files").string() + "' && nulib2 -a '" + archive.string()
                          + "' DISK.PO" })
                  .exitCode,
        0);

    const fs::path out = dir / "out";
    const auto inside = run({ binaryPath("quillane-tool").string(), "extract", "-d", out.string(),
        archive.string(), "DISK.PO/MYDISK/STUFF/NOTE" });
    ASSERT_EQ(inside.exitCode, 0) << inside.err;
    std::optional<fs::path> written;
    for (const auto &entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
            written = entry.path();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->filename(), "NOTE");
    EXPECT_EQ(readFile(*written), std::vector<unsigned char>(note.begin(), note.end()));

    const fs::path whole = dir / "whole";
    const auto image1 = run({ binaryPath("quillane-tool").string(), "extract", "-d", whole.string(),
        archive.string(), "DISK.PO" });
    ASSERT_EQ(image1.exitCode, 0) << image1.err;
    ASSERT_TRUE(fs::is_regular_file(whole / "DISK.PO"));
    EXPECT_EQ(fs::file_size(whole / "DISK.PO"), image.size());
    unsetenv("TMPDIR");
}

} // namespace
} // namespace quillane::test
