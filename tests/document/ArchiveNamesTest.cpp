// SPDX-License-Identifier: Apache-2.0
#include "document/ArchiveNames.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillane::document;
using quillane::test::TempDir;

// Checks how a new archive gets its name and where a new document may be saved. One pair of
// functions joins a base name, a number and ".nxa", and looks for the first number not yet taken
// in a folder. newDocumentTarget swaps the chosen extension for nxa, then returns the path or
// refuses with a filled-in Error. The tests work in temporary folders and also confirm that
// choosing a path leaves the disk unchanged.
TEST(ArchiveNames, NameAndFirstFreePath)
{
    EXPECT_EQ(makeArchiveName("Untitled", 3), "Untitled3.nxa");
    EXPECT_EQ(makeArchiveName("Archive", 12), "Archive12.nxa");
    TempDir dir;
    quillane::test::writeFile(dir / "Archive1.nxa", {});
    quillane::test::writeFile(dir / "Archive2.nxa", {});
    EXPECT_EQ(makeArchivePathName(dir.path(), "Archive"), dir / "Archive3.nxa");
    // The path is only computed, so a second call before a file is created there would find the
    // same name.
    EXPECT_FALSE(std::filesystem::exists(dir / "Archive3.nxa"));
}

TEST(ArchiveNames, NewDocumentTargetTakesTheExtensionNxa)
{
    TempDir dir;
    EXPECT_EQ(newDocumentTarget(dir / "Disk.2mg", false), dir / "Disk.nxa");
    // A name without an extension gains one, where "Disk.2mg" has its own replaced.
    EXPECT_EQ(newDocumentTarget(dir / "Notes", false), dir / "Notes.nxa");
}

TEST(ArchiveNames, ExistingTargetNeedsAutoOverWrite)
{
    TempDir dir;
    // The clash is with Disk.nxa, the name after the extension changes, not with the Disk.2mg that
    // is passed in. Three bytes of content let the last check notice a truncated file.
    quillane::test::writeFile(dir / "Disk.nxa", { 1, 2, 3 });
    quillane::Error error;
    EXPECT_FALSE(newDocumentTarget(dir / "Disk.2mg", false, &error));
    EXPECT_EQ(error.description, "The file already exists at the selected destination.");
    EXPECT_EQ(error.recoverySuggestion,
        "Your preference is not to overwrite existing files.Use the General Preferences Window to "
        "change it.");
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, 512);
    EXPECT_EQ(error.recoveryOptions, std::vector<std::string> { "OK" });
    EXPECT_EQ(newDocumentTarget(dir / "Disk.2mg", true, &error), dir / "Disk.nxa");
    // Nothing is written before the first save.
    EXPECT_EQ(quillane::test::readFile(dir / "Disk.nxa").size(), 3u);
}

TEST(ArchiveNames, FolderMustBeWritable)
{
    // Permission bits do not stop root from writing, so the refusal could not be provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root can write to every folder";
    TempDir dir;
    std::filesystem::create_directory(dir / "ro");
    chmod((dir / "ro").c_str(), 0555);
    quillane::Error error;
    // Overwriting is allowed here, which leaves the folder's permissions as the reason for the
    // refusal.
    EXPECT_FALSE(newDocumentTarget(dir / "ro" / "X", true, &error));
    EXPECT_EQ(
        error.description, "The file couldn\u2019t be saved because the volume is read-only.");
    EXPECT_EQ(error.recoverySuggestion, "Try saving the file to a writable volume.");
    chmod((dir / "ro").c_str(), 0755);
}
