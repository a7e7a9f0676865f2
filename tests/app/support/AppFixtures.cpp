// SPDX-License-Identifier: Apache-2.0
#include "app/support/AppFixtures.h"

#include "core/convert/TypesConvert.h"
#include "core/item/NuFXAttributeBlock.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/ArchiveFixtures.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <QtGlobal>
#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

namespace quillane::test {

namespace fs = std::filesystem;

namespace {
// The program never deletes work mirrors; CTest gives each test program a private TMPDIR in
// the build tree, which is emptied here so runs do not pile up mirrors. A TMPDIR elsewhere
// (a manual run) is left alone.
[[maybe_unused]] const bool gWorkAreaCleared = [] {
    // An unset TMPDIR comes back as null, so the pointer is tested before the search. The match
    // needs both slashes around app-home, which means a folder below it and not the folder itself.
    const char *tmp = std::getenv("TMPDIR");
    if (tmp && std::string_view(tmp).find("/app-home/") != std::string_view::npos) {
        // With an error_code, remove_all reports trouble without throwing. An exception here would
        // leave a static initializer and end the program before main.
        std::error_code ec;
        fs::remove_all(fs::path(tmp) / "Quillane", ec);
    }
    return true;
}();

// Run by hand rather than by CTest, a test program would read and write the user's own
// settings, log and work area (the preferences tests clear the whole settings store): give it
// a private home for the run instead, removed when it ends.
[[maybe_unused]] const bool gPrivateHome = [] {
    // This initializer runs after gWorkAreaCleared because it is defined later in the same file.
    // The order matters: the clearing above must see the TMPDIR the program was started with, not
    // the one set below.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && std::string_view(config).find("/app-home/") != std::string_view::npos)
        return false; // CTest's own
    // The string is static so that the exit handler, which cannot capture, can still name it.
    // mkdtemp replaces the six X characters in place, so afterwards home holds the real path.
    static std::string home = (fs::temp_directory_path() / "quillane-apptest-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return false;
    // The folders exist before the variables point at them. The last argument of setenv decides
    // about values already present: 1 replaces them, while 0 for QT_QPA_PLATFORM keeps a platform
    // chosen by whoever started the program.
    for (const char *sub : { "config", "state", "tmp" })
        fs::create_directories(fs::path(home) / sub);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ::setenv("QUILLANE_INSTANCE_NAME", fs::path(home).filename().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // atexit takes a plain function pointer, hence no capture. Registered after home was
    // constructed, the handler runs before that string is destroyed.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(home, ec);
    });
    return true;
}();
} // namespace

// Gives nothing both when there is no corpus and when it lacks this one file; a failing copy
// throws instead. Subfolders of relative are dropped, so "ciderpress2/dirhello.shk" becomes
// folder/dirhello.shk, and a second archive of the same file name replaces the first.
std::optional<fs::path> copyCorpusArchive(const std::string &relative, const fs::path &folder)
{
    const auto corpus = corpusDir();
    if (!corpus || !fs::exists(*corpus / relative))
        return std::nullopt;
    const fs::path target = folder / fs::path(relative).filename();
    fs::copy_file(*corpus / relative, target, fs::copy_options::overwrite_existing);
    // The copy can inherit read-only permissions from its source. Adding the owner's bits makes it
    // writable and leaves the other bits alone.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

namespace {
// One record of a made archive. Slashes in name separate folders, and size is the length of the
// generated data before the archive writer sees it.
struct MadeRecord {
    const char *name;
    std::uint32_t fileType, auxType;
    std::size_t size;
};

// A bulletin board's update: a text file at the top, a program and its help screens in a
// folder, a game's files two folders down, and documents (seven named *.Doc) in another tree.
// Types and sizes are the ones the window tests check (they match the corpus's
// shrinkitreader-asimov/Warp6Upd3.0.SHK, which the same tests open where it is present).
constexpr MadeRecord kBbsUpdateRecords[] = {
    { "READ.ME", 0x50, 0x5445, 3783 },
    { "WARP6.INFO/DOCS/Getting.Started", 0x04, 0, 2679 },
    { "WARP6.INFO/DOCS/Warp6.Doc", 0x04, 0, 1664 },
    { "WARP6.INFO/DOCS/Trouble.Doc", 0x04, 0, 797 },
    { "WARP6.INFO/DOCS/Sysop.Doc", 0x04, 0, 1161 },
    { "WARP6.INFO/DOCS/Modem.Doc", 0x04, 0, 1194 },
    { "WARP6.INFO/DOCS/Libraries.Doc", 0x04, 0, 1122 },
    { "WARP6.INFO/DOCS/Door.Doc", 0x04, 0, 340 },
    { "WARP6.INFO/DOCS/Drvr.Chngs.Doc", 0x04, 0, 351 },
    { "WARP6.INFO/DRIVERS/GS.LOADER", 0x06, 0x2000, 3238 },
    { "Update3.0/UPDATER", 0xFC, 0x0801, 5518 },
    { "Update3.0/HELP/F.DATA", 0x04, 0, 13 },
    { "Update3.0/HELP/TITLES", 0x04, 0, 212 },
    { "Update3.0/HELP/F1", 0x04, 0, 842 },
    { "Update3.0/HELP/F2", 0x04, 0, 2705 },
    { "Update3.0/HELP/F3", 0x04, 0, 2800 },
    { "Update3.0/HELP/F5", 0x04, 0, 1148 },
    { "Update3.0/HELP/F6", 0x04, 0, 421 },
    { "Update3.0/HELP/F7", 0x04, 0, 924 },
    { "Update3.0/HELP/F8", 0x04, 0, 2544 },
    { "Update3.0/HELP/F4", 0x04, 0, 915 },
    { "Update3.0/Doors/DOOR.MENU", 0x04, 0, 255 },
    { "Update3.0/Doors/BJ/BJ.SETUP", 0xFC, 0x0801, 234 },
    { "Update3.0/Doors/BJ/BJ.USERS", 0x04, 0x0011, 3414 },
};

// Types, names and sizes come from the table, but the contents are generated, even for the
// programs. Seeds count up from 40 in table order: READ.ME gets 40 and the 24th record, BJ.USERS,
// gets 63. Inserting a row therefore shifts the seed of each row after it.
bool writeBbsUpdate(const fs::path &path, std::string *why)
{
    std::vector<RecordCase> cases;
    unsigned seed = 40;
    for (const MadeRecord &record : kBbsUpdateRecords)
        cases.push_back(
            fileCase(record.name, record.fileType, record.auxType, textBytes(record.size, seed++)));
    return writeRecords(path.string(), cases, 2, why);
}

bool writeDirHello(const fs::path &path, std::string *why)
{
    const std::string hello = "Hello, world!\n";
    if (onPath("nulib2")) {
        TempDir files;
        fs::create_directories(files / "dir1" / "dir2");
        writeFile(files / "dir1" / "dir2" / "hello.txt", { hello.begin(), hello.end() });
        // The paths travel as $1 and $2, so the script needs no quoting of their contents; the
        // extra "sh" fills $0. Changing folder first lets nulib2 be given the relative name dir1.
        // It also means path must be absolute, or it would be resolved inside the temporary
        // folder. exec makes the exit code that of nulib2.
        const auto made = run({ "sh", "-c", "cd \"$1\" && exec nulib2 -a0r \"$2\" dir1", "sh",
            files.path().string(), path.string() });
        // Filled on success too, so the return value, not an empty text, tells whether it worked.
        if (why)
            *why = made.out + made.err;
        return made.exitCode == 0;
    }
    return writeRecords(path.string(),
        { fileCase("dir1/dir2/hello.txt", 0, 0, { hello.begin(), hello.end() }) }, 0, why);
}
} // namespace

bool isCorpusArchive(const std::string &name)
{
    // Looks at the prefix alone and not at the disk, so a misspelt prefix counts as a corpus name.
    return !name.starts_with("made:");
}

void addDirHelloRows()
{
    // Qt Test wants the column before the rows that fill it. A test run on these rows fetches
    // "name" and can hand it to QUILLANE_QREQUIRE_ARCHIVE, which skips the corpus row where that
    // file is absent.
    QTest::addColumn<QString>("name");
    QTest::newRow("nulib2's, made") << QStringLiteral("made:dirhello.shk");
    QTest::newRow("corpus") << QStringLiteral("ciderpress2/dirhello.shk");
}

std::optional<fs::path> copyTestArchive(const std::string &name, const fs::path &folder)
{
    if (isCorpusArchive(name))
        return copyCorpusArchive(name, folder);
    // Drops the five characters of "made:", so "made:dirhello.shk" selects "dirhello.shk" below.
    // The target keeps just the last path component, as with corpus copies.
    const std::string made = name.substr(5);
    const fs::path target = folder / fs::path(made).filename();
    std::string why;
    bool written = false;
    if (made == "bbs-update.shk")
        written = writeBbsUpdate(target, &why);
    else if (made == "dirhello.shk")
        written = writeDirHello(target, &why);
    else {
        // Exceptions from making or copying the archive become the reason text, so this branch
        // reports failure through written like the other two.
        try {
            fs::copy_file(madeArchive(made), target, fs::copy_options::overwrite_existing);
            written = true;
        } catch (const std::exception &problem) {
            why = problem.what();
        }
    }
    if (!written) {
        // The empty result carries no reason, so it is logged here. For a made name the macro in
        // the header then fails the test rather than skipping it.
        qWarning("could not make %s: %s", name.c_str(), why.c_str());
        return std::nullopt;
    }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

std::unique_ptr<document::PackrillDocument> openArchive(const fs::path &archive)
{
    auto document = std::make_unique<document::PackrillDocument>();
    Error error;
    // On failure the document is destroyed here and the error text is dropped; on success the
    // caller owns it.
    if (!document->readFromURL(archive, &error))
        return nullptr;
    return document;
}

void writeMirrorFile(const fs::path &path, const MirrorFile &file)
{
    fs::create_directories(path.parent_path());
    {
        // The inner scope flushes and closes the stream before the attributes are read and set on
        // the same path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(file.data.data()),
            static_cast<std::streamsize>(file.data.size()));
    }
    // The existing attributes are read, the two HFS codes replaced, and the whole set written
    // back, so the other values stay as they were read.
    const auto codes = core::TypesConvert::hfsCodesForFileType(file.fileType, file.auxType, 1);
    auto attributes = platform::fileAttributes(path);
    if (!attributes)
        throw std::runtime_error("no attributes for " + path.string());
    attributes->hfsTypeCode = codes.typeCode;
    attributes->hfsCreatorCode = codes.creatorCode;
    if (!platform::setFileAttributes(path, *attributes))
        throw std::runtime_error("cannot set attributes of " + path.string());
    // An empty fork writes no attribute at all, rather than one of length zero.
    if (!file.resourceFork.empty())
        platform::setExtendedAttribute(path, platform::kResourceForkAttribute, file.resourceFork);
    // The block is not given the file type, which is carried by the HFS codes above. The fixed
    // time, 2001-09-09 01:46:40 UTC, keeps the block the same from run to run.
    if (file.withBlock) {
        core::NuFXAttributeBlock block;
        block.fileSysID = file.fileSysID;
        block.fileSysInfo = '/';
        block.access = file.access;
        block.archiveWhen = core::UNIXTimeToDateTime(1'000'000'000);
        const auto encoded = block.encode();
        platform::setExtendedAttribute(path, platform::kNuFXAttribute, encoded);
    }
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    // Taking int lets callers list plain literals without casts. The cast keeps the low eight
    // bits, so 256 would become 0.
    std::vector<std::uint8_t> out;
    for (int value : values)
        out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

} // namespace quillane::test
