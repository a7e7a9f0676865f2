// SPDX-License-Identifier: Apache-2.0
// A mirror file's creation: the folders a record is the first to need are made before it,
// missing ones above are made on the way (another thread may make them first), and a file
// already there is never written over.
#include "DocumentFixtures.h"

#include "document/MirrorWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillane;
namespace fs = std::filesystem;

TEST(MirrorWriter, AFileIsMadeWithTheFoldersItNeedsAndNeverOverAnother)
{
    test::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "HAVE/SUB");
    test::writeFile(root / "HAVE/FILE", test::bytesOf("kept"));
    struct Case {
        const char *path;
        std::size_t newFolders; // as the plan counts them
        bool made;
    };
    const Case cases[] = {
        { "TOP", 0, true }, // no folder
        { "A/B/C/f", 3, true }, // every folder new, made before the file
        { "A/B/C/g", 0, true }, // in folders another record made
        { "A/B/D/h", 1, true },
        { "HAVE/SUB/i", 1, true }, // counted new but already there (made elsewhere)
        { "X/Y/Z/j", 1, true }, // its outer folders not made yet (by a record on another thread)
        { "P/Q/k", 0, true }, // written alone, no count: everything missing is made
        { "A/B/C/f", 0, false }, // taken: refused, not replaced
        { "HAVE/FILE", 0, false }, { "HAVE/FILE/l", 0, false }, // a file where a folder would be
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        const int fd = document::MirrorWriter::createFile(root / c.path, &why, c.newFolders);
        EXPECT_EQ(fd >= 0, c.made) << why;
        if (fd < 0) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(::write(fd, c.path, 1), 1);
        EXPECT_EQ(::close(fd), 0);
        EXPECT_TRUE(fs::is_regular_file(root / c.path));
    }
    EXPECT_EQ(test::readFile(root / "HAVE/FILE"), test::bytesOf("kept"));
    EXPECT_EQ(test::readFile(root / "A/B/C/f"), test::bytesOf("A"));
}
