// SPDX-License-Identifier: Apache-2.0
#include "platform/TreeRemoval.h"
#include "support/TestSupport.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillane;
namespace fs = std::filesystem;

namespace {

// A chain of folders whose full path is longer than PATH_MAX, made one level at a time.
void makeDeepTree(const fs::path &top, int levels)
{
    // Every call in this helper names a single 200-byte component relative to an open folder. The
    // path handed to the kernel stays short this way, where the full path would fail with
    // ENAMETOOLONG once past PATH_MAX.
    ASSERT_EQ(::mkdir(top.c_str(), 0700), 0);
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const std::string name(200, 'n');
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0700), 0);
        const int file = ::openat(folder, "file", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
        // The next level is opened before its parent is closed, because openat resolves the name
        // through the parent's descriptor. One folder descriptor is carried from level to level,
        // whatever the depth.
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    ::close(folder);
}

TEST(TreeRemoval, RemovesATreeDeeperThanPathMax)
{
    test::TempDir dir;
    // With PATH_MAX at 4096 this makes 40 levels of 201 bytes each, slash included: about 8040
    // bytes of path, nearly twice the limit.
    makeDeepTree(dir / "deep", 2 * PATH_MAX / 200);
    std::error_code ec;
    EXPECT_TRUE(platform::removeTree((dir / "deep").c_str()));
    EXPECT_FALSE(fs::exists(dir / "deep"));
}

TEST(TreeRemoval, FilesLinksReadOnlyFoldersAndNothing)
{
    test::TempDir dir;
    fs::create_directories(dir / "t" / "locked" / "inner");
    test::writeFile(dir / "t" / "locked" / "inner" / "f", { 1 });
    test::writeFile(dir / "outside", { 2 });
    fs::create_symlink(dir / "outside", dir / "t" / "link");
    fs::create_directory_symlink(dir.path(), dir / "t" / "locked" / "up");
    // Permissions are taken away from the inside out: once "locked" has none, an ordinary user can
    // no longer reach "inner" to change it.
    fs::permissions(dir / "t" / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(dir / "t" / "locked", fs::perms::none);
    EXPECT_TRUE(platform::removeTree((dir / "t").c_str()));
    EXPECT_FALSE(fs::exists(dir / "t"));
    EXPECT_TRUE(fs::exists(dir / "outside")); // links are removed, not followed

    EXPECT_TRUE(platform::removeTree((dir / "outside").c_str()));
    EXPECT_FALSE(fs::exists(dir / "outside"));
    // A path that does not exist counts as removed, so callers need no check beforehand.
    EXPECT_TRUE(platform::removeTree((dir / "missing").c_str()));
}

} // namespace
