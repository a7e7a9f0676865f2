// SPDX-License-Identifier: Apache-2.0
// The open keeps each mirror file's attributes in one small native attribute, inside the
// file's inode; saves, copies out of the mirror and mirrors in the older layout (one native
// attribute per name) all read the same records from it.
#include "DocumentFixtures.h"

#include "document/PackrillDocument.h"
#include "document/edit/ItemCopy.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

#include <map>
#include <set>

using namespace quillane;
using namespace quillane::test;
namespace fs = std::filesystem;

namespace {

// Opens a made archive into a mirror and checks how the attributes of its files are stored, copied
// and saved. The fixture builds the archive from sampleRecords, opens it with doc_ and maps each
// file's path inside the mirror to its full path. The tests then look at the same files from two
// sides: the raw system calls show what is really on disk, and the platform layer shows what the
// rest of the program sees. Saved archives are read back and compared record by record.
constexpr long kExt4Magic = 0xEF53;

// The system call returns the names back to back, each ended by a zero byte, so the loop steps by
// length plus one: "user.a" and "user.bc" fill 15 bytes and start at 0 and 7. A failed call
// returns -1, the loop does not run and the set is empty.
std::set<std::string> rawNames(const fs::path &file)
{
    std::set<std::string> names;
    char buffer[4096];
    const ssize_t length = ::llistxattr(file.c_str(), buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
        names.insert(buffer + at);
        at += static_cast<ssize_t>(std::char_traits<char>::length(buffer + at)) + 1;
    }
    return names;
}

// The buffer has the largest size Linux allows for one attribute value, so a single call is
// enough. An attribute that is missing gives nullopt, one with an empty value gives an empty
// vector.
std::optional<std::vector<std::uint8_t>> rawValue(const fs::path &file, const std::string &name)
{
    std::vector<std::uint8_t> value(65536);
    const ssize_t got = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// Tries to set an attribute instead of looking at the file system's type, since mount options and
// the kernel also decide whether it works.
bool userAttributesWork(const fs::path &folder)
{
    const fs::path probe = folder / "probe";
    writeFile(probe, {});
    const bool ok = ::lsetxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return ok;
}

// Each record stands for one case of what must be kept: aux type, resource fork, comment, option
// list, repeated name. The colons separate folders, so "DOCS:README" becomes DOCS/README in the
// mirror.
std::vector<RecordSpec> sampleRecords()
{
    std::vector<RecordSpec> specs;
    // The reference returned points into the vector and the next add may move the elements, so use
    // it only within the same statement, as the calls below do.
    const auto add = [&specs](std::string name, std::string data, std::uint32_t type,
                         std::uint32_t aux) -> RecordSpec & {
        RecordSpec spec;
        spec.name = std::move(name);
        spec.data = bytesOf(data);
        spec.fileType = type;
        spec.auxType = aux;
        specs.push_back(std::move(spec));
        return specs.back();
    };
    add("DOCS:README", "plain text", 0x04, 0);
    add("BIN:PROG", "binary", 0x06, 0x2000);
    add("SYS:START", "system", 0xFF, 0x2000); // its codes lose the aux type: kept beside
    add("FORK:APP", "data of app", 0xB3, 0).resource = bytesOf("resource fork of app");
    // An empty comment is not the same as no comment; expectSameRecords compares has_value before
    // the text to tell them apart.
    add("NOTE", "with a comment", 0x04, 0).comment = archive::RecordComment { "", 200 };
    add("SAID", "with words", 0x04, 0).comment = archive::RecordComment { "a few words", 200 };
    add("OPT", "options", 0x04, 0).optionList = std::vector<std::uint8_t>(18, 0x5A);
    add("DUP", "first", 0x04, 0);
    add("DUP", "second of the same name", 0x04, 0);
    return specs;
}

// What a save gives back, compared field by field.
void expectSameRecords(const fs::path &a, const fs::path &b)
{
    const auto one = readBack(a), two = readBack(b);
    // Records are paired by position, so their order counts too. A different count must stop here,
    // or the loop could index past the end of the shorter list.
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        const auto &x = one[i], &y = two[i];
        SCOPED_TRACE(x.item.fileName);
        EXPECT_EQ(x.item.fileName, y.item.fileName);
        EXPECT_EQ(x.data, y.data);
        EXPECT_EQ(x.resource, y.resource);
        EXPECT_EQ(x.item.fileType, y.item.fileType);
        EXPECT_EQ(x.item.auxType, y.item.auxType);
        EXPECT_EQ(x.item.creationDateTime, y.item.creationDateTime);
        EXPECT_EQ(x.item.modificationDateTime, y.item.modificationDateTime);
        EXPECT_EQ(x.item.archivedDateTime, y.item.archivedDateTime);
        EXPECT_EQ(x.item.access, y.item.access);
        EXPECT_EQ(x.item.fileSysID, y.item.fileSysID);
        EXPECT_EQ(x.item.fileSysInfo, y.item.fileSysInfo);
        EXPECT_EQ(x.item.optionListData, y.item.optionListData);
        ASSERT_EQ(x.comment.has_value(), y.comment.has_value());
        if (x.comment) {
            EXPECT_EQ(x.comment->text, y.comment->text);
        }
    }
}

class PackedMirror : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on doc_
        // and files_ being filled.
        if (!userAttributesWork(dir_.path()))
            GTEST_SKIP() << "the temporary folder keeps no user attributes";
        specs_ = sampleRecords();
        makeArchive(archive_, specs_);
        Error error;
        ASSERT_TRUE(doc_.readFromURL(archive_, &error)) << error.message();
        const auto paths = doc_.absolutePathnamesOfItems();
        ASSERT_TRUE(paths);
        for (const auto &path : *paths) {
            // The listing holds folders as well, and only files stand for records.
            if (!fs::is_directory(path))
                files_[fs::relative(path, doc_.archiveInSituPath()).string()] = path;
        }
        // Nine records must give nine files; if the second DUP had replaced the first, there would
        // be eight.
        ASSERT_EQ(files_.size(), specs_.size());
    }

    TempDir dir_;
    // Members are built in the order declared and destroyed in reverse. dir_ has to come first
    // because tmpdir_ and archive_ take their paths from it, and doc_ is gone before the folder
    // is.
    TemporaryTmpdir tmpdir_ { dir_.path() };
    fs::path archive_ = dir_.path() / "sample.shk";
    std::vector<RecordSpec> specs_;
    document::PackrillDocument doc_;
    std::map<std::string, fs::path> files_; // mirror path -> file
};

TEST_F(PackedMirror, EveryFileKeepsItsAttributesInOneNativeAttribute)
{
    struct statfs fsInfo { };
    ASSERT_EQ(::statfs(dir_.path().c_str(), &fsInfo), 0);
    const bool ext4 = fsInfo.f_type == kExt4Magic;
    for (const auto &[relative, file] : files_) {
        SCOPED_TRACE(relative);
        // Comparing the whole set also catches an attribute left behind under its own name.
        EXPECT_EQ(rawNames(file), std::set<std::string> { "user.org.quillane.Packed" });
        // Read through the layer under their own names, as the save and the window read them.
        const auto names = platform::listExtendedAttributes(file);
        EXPECT_NE(std::find(names.begin(), names.end(), platform::kNuFXAttribute), names.end());
        EXPECT_NE(
            std::find(names.begin(), names.end(), platform::kCreationDateAttribute), names.end());
        // The packed attribute is a matter of storage, so the layer must not list it beside the
        // names it holds.
        EXPECT_EQ(std::find(names.begin(), names.end(), "org.quillane.Packed"), names.end());
        // The layer gives the block back at its full 64 bytes, although the whole packed value of
        // a usual file is held to 52 below.
        EXPECT_EQ(platform::extendedAttributeSize(file, platform::kNuFXAttribute), 64u);
        // The usual files need no attribute block: their blocks are their data's alone.
        const bool usual = relative == "DOCS/README" || relative == "BIN/PROG"
            || relative == "FORK/APP" || relative == "NOTE" || relative == "DUP";
        struct stat st { };
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        if (ext4 && usual) {
            // st_blocks counts units of 512 bytes. The 10 bytes of DOCS/README round up to one
            // block of 4096; a separate attribute block would bring the file to 8192 and fail.
            EXPECT_LE(st.st_blocks * 512, (st.st_size + 4095) / 4096 * 4096)
                << "an attribute block of its own";
            EXPECT_LE(rawValue(file, "user.org.quillane.Packed")->size(), 52u);
        }
    }
    // The fork's companion carries the Finder info for other tools, as before.
    const auto companion = platform::readCompanion(files_.at("FORK/APP"));
    ASSERT_TRUE(companion && companion->entry(platform::AppleDouble::kFinderInfoEntry));
    const auto info
        = platform::getExtendedAttribute(files_.at("FORK/APP"), platform::kFinderInfoAttribute);
    ASSERT_TRUE(info);
    const auto &entry9 = *companion->entry(platform::AppleDouble::kFinderInfoEntry);
    // Only the first 32 bytes of the entry are the Finder info; an AppleDouble entry may go on
    // after them. The comparison also requires the attribute to be exactly 32 bytes long.
    EXPECT_EQ(std::vector<std::uint8_t>(entry9.begin(), entry9.begin() + 32), *info);
}

TEST_F(PackedMirror, ACopyOutOfTheMirrorCarriesTheUsualAttributes)
{
    // Dragged out or extracted: other programs find the Finder info where they look for it.
    const fs::path desk = dir_.path() / "desk";
    fs::create_directories(desk);
    for (const auto *relative : { "BIN/PROG", "FORK/APP" }) {
        SCOPED_TRACE(relative);
        const fs::path from = files_.at(relative), to = desk / from.filename();
        Error error;
        ASSERT_TRUE(document::edit::copyItemAtPath(from, to, false, &error)) << error.message();
        EXPECT_EQ(rawNames(to).count("user.org.quillane.Packed"), 0u);
        // Read with the raw call on purpose: going through the layer would not show that the copy
        // has a native attribute of this name.
        EXPECT_EQ(rawValue(to, "user.com.apple.FinderInfo"),
            platform::getExtendedAttribute(from, platform::kFinderInfoAttribute));
        EXPECT_EQ(platform::fileAttributes(to)->creationDate,
            platform::fileAttributes(from)->creationDate);
        // BIN/PROG was made without a resource fork, so for it this checks that the copy does not
        // gain one.
        EXPECT_EQ(platform::getExtendedAttribute(to, platform::kResourceForkAttribute),
            platform::getExtendedAttribute(from, platform::kResourceForkAttribute));
    }
}

TEST_F(PackedMirror, AMirrorInTheOlderLayoutSavesTheSameArchive)
{
    Error error;
    const fs::path fromPacked = dir_.path() / "from-packed.shk";
    // Sends the save to a new file, so that archive_ stays as it was made and can be compared with
    // the result.
    doc_.setOriginalURL(fromPacked);
    ASSERT_TRUE(doc_.saveDocument(3, &error)) << error.message();
    expectSameRecords(archive_, fromPacked);

    // Every file rewritten the way earlier versions kept it: one native attribute per name.
    for (const auto &[relative, file] : files_) {
        SCOPED_TRACE(relative);
        // All values are collected before anything is removed, because taking away the packed
        // attribute takes away every value kept in it.
        std::map<std::string, std::vector<std::uint8_t>> values;
        for (const auto &name : platform::listExtendedAttributes(file)) {
            // The resource fork is not rewritten as a native attribute; the records compared at
            // the end show that the save still finds it.
            if (name != platform::kResourceForkAttribute)
                values[name] = *platform::getExtendedAttribute(file, name);
        }
        ASSERT_EQ(::lremovexattr(file.c_str(), "user.org.quillane.Packed"), 0);
        for (const auto &[name, value] : values) {
            // The layer's names come without the "user." prefix that Linux requires for these
            // attributes.
            const std::string native = "user." + name;
            ASSERT_EQ(::lsetxattr(file.c_str(), native.c_str(), value.data(), value.size(), 0), 0);
            // With the packed attribute gone, the value can only come from the attribute just
            // written.
            EXPECT_EQ(platform::getExtendedAttribute(file, name), value);
        }
        EXPECT_EQ(rawNames(file).count("user.com.apple.NuFX"), 1u);
    }
    const fs::path fromOld = dir_.path() / "from-old.shk";
    doc_.setOriginalURL(fromOld);
    ASSERT_TRUE(doc_.saveDocument(3, &error)) << error.message();
    // from-packed.shk has already matched the first archive, so a match here ties both layouts to
    // the records the test began with.
    expectSameRecords(fromPacked, fromOld);
}

} // namespace
