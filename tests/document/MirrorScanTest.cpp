// SPDX-License-Identifier: Apache-2.0
// The save's one walk of the mirror finds the files the document's own listing finds, in the
// same order, with each file's companion, however the walk is split over threads.

#include "DocumentFixtures.h"

#include "document/PackrillDocument.h"
#include "document/save/MirrorReach.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;
using namespace quillane::test;
namespace fs = std::filesystem;

namespace {

// The regular files of the document's listing, relative to the mirror, in its order.
std::vector<std::string> listedFiles(const fs::path &mirror)
{
    document::PackrillDocument document(mirror);
    std::vector<std::string> files;
    const auto paths = document.absolutePathnamesOfItems();
    EXPECT_TRUE(paths);
    for (const fs::path &path : paths.value_or(std::vector<fs::path> {})) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(path.lexically_relative(mirror).string());
    }
    return files;
}

} // namespace

TEST(MirrorScan, FindsWhatTheListingFindsInItsOrderWithCompanions)
{
    // Each layout splits differently: several folders on top (split below the top), one
    // folder on top (split one level further down), and files only (no split).
    const std::vector<std::vector<std::string>> layouts {
        { "B/Z", "B/A/2", "A/X", "A/Y/1", "A/Y/0", "TOP", "C/D/E/F", ".hidden/SEEN", "a/low" },
        { "VOL/B/1", "VOL/A/2", "VOL/A/1", "VOL/C", "VOL/D/E/3", "ALONE" },
        { "ONE", "TWO", "THREE" },
    };
    for (const auto &layout : layouts) {
        TempDir dir;
        const fs::path mirror = dir / "mirror";
        fs::create_directories(mirror);
        for (const std::string &file : layout) {
            fs::create_directories((mirror / file).parent_path());
            writeFile(mirror / file, bytesOf(file));
        }
        // Not files of the mirror: the mirror's own hidden files, links, companions.
        writeFile(mirror / ".QuillaneOpenState", bytesOf("state"));
        fs::create_symlink(mirror / layout.front(), mirror / "LINK");
        const fs::path withCompanion = mirror / layout.back();
        writeFile(withCompanion.parent_path() / ("._" + withCompanion.filename().string()),
            bytesOf("companion"));

        const auto scan = document::save::scanMirror(mirror);
        EXPECT_TRUE(scan.unreachable.empty());
        std::vector<std::string> found;
        for (const auto &file : scan.files) {
            found.push_back(file.relative);
            struct stat info { };
            ASSERT_EQ(::lstat((mirror / file.relative).c_str(), &info), 0) << file.relative;
            EXPECT_EQ(file.info.st_ino, info.st_ino) << file.relative;
            EXPECT_EQ(file.companion.has_value(), mirror / file.relative == withCompanion)
                << file.relative;
        }
        EXPECT_EQ(found, listedFiles(mirror));
        EXPECT_EQ(found.size(), layout.size());
    }
}
