// SPDX-License-Identifier: Apache-2.0
// quillane-tool extract with disk images: a file from inside an image by its path through
// the image, the image itself as one file.
#include "support/NulibTree.h"
#include "support/ToolTest.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

using DiskImageExtract = ToolTest;

TEST_F(DiskImageExtract, FilesInsideAnImageByTheirPath)
{
    QUILLANE_REQUIRE_NULIB2();
    const fs::path archive = nulib2ArchiveOfADiskFile(dir_.path());
    ASSERT_FALSE(archive.empty());
    const std::vector<unsigned char> note(700, 'x');

    const fs::path out = dir_ / "out";
    const auto inside
        = tool({ "extract", "-d", out.string(), archive.string(), "DISK.PO/MYDISK/STUFF/NOTE" });
    ASSERT_EQ(inside.exitCode, 0) << inside.err;
    std::optional<fs::path> written;
    for (const auto &entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
            written = entry.path();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->filename(), "NOTE");
    EXPECT_EQ(readFile(*written), note);

    const fs::path whole = dir_ / "whole";
    const auto image = tool({ "extract", "-d", whole.string(), archive.string(), "DISK.PO" });
    ASSERT_EQ(image.exitCode, 0) << image.err;
    ASSERT_TRUE(fs::is_regular_file(whole / "DISK.PO"));
    EXPECT_EQ(fs::file_size(whole / "DISK.PO"), 280u * 512);
}

} // namespace
} // namespace quillane::test
