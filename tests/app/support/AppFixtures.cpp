// SPDX-License-Identifier: Apache-2.0
#include "app/support/AppFixtures.h"

#include "core/convert/TypesConvert.h"
#include "core/item/NuFXAttributeBlock.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/TestSupport.h"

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
    const char *tmp = std::getenv("TMPDIR");
    if (tmp && std::string_view(tmp).find("/app-home/") != std::string_view::npos) {
        std::error_code ec;
        fs::remove_all(fs::path(tmp) / "Quillane", ec);
    }
    return true;
}();

// Run by hand rather than by CTest, a test program would read and write the user's own
// settings, log and work area (the preferences tests clear the whole settings store): give it
// a private home for the run instead, removed when it ends.
[[maybe_unused]] const bool gPrivateHome = [] {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && std::string_view(config).find("/app-home/") != std::string_view::npos)
        return false; // CTest's own
    static std::string home = (fs::temp_directory_path() / "quillane-apptest-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return false;
    for (const char *sub : { "config", "state", "tmp" })
        fs::create_directories(fs::path(home) / sub);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ::setenv("QUILLANE_INSTANCE_NAME", fs::path(home).filename().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(home, ec);
    });
    return true;
}();
} // namespace

std::optional<fs::path> copyCorpusArchive(const std::string &relative, const fs::path &folder)
{
    const auto corpus = corpusDir();
    if (!corpus || !fs::exists(*corpus / relative))
        return std::nullopt;
    const fs::path target = folder / fs::path(relative).filename();
    fs::copy_file(*corpus / relative, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

std::unique_ptr<document::PackrillDocument> openArchive(const fs::path &archive)
{
    auto document = std::make_unique<document::PackrillDocument>();
    Error error;
    if (!document->readFromURL(archive, &error))
        return nullptr;
    return document;
}

void writeMirrorFile(const fs::path &path, const MirrorFile &file)
{
    fs::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(file.data.data()),
            static_cast<std::streamsize>(file.data.size()));
    }
    const auto codes = core::TypesConvert::hfsCodesForFileType(file.fileType, file.auxType, 1);
    auto attributes = platform::fileAttributes(path);
    if (!attributes)
        throw std::runtime_error("no attributes for " + path.string());
    attributes->hfsTypeCode = codes.typeCode;
    attributes->hfsCreatorCode = codes.creatorCode;
    if (!platform::setFileAttributes(path, *attributes))
        throw std::runtime_error("cannot set attributes of " + path.string());
    if (!file.resourceFork.empty())
        platform::setExtendedAttribute(path, platform::kResourceForkAttribute, file.resourceFork);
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
    std::vector<std::uint8_t> out;
    for (int value : values)
        out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

} // namespace quillane::test
