// SPDX-License-Identifier: Apache-2.0
// quillane-tool add ARCHIVE FILE|FOLDER... [--into FOLDER] [--compression N] [--type TT]
//     [--aux AAAA] [--overwrite]
// Adds files and folders as a drop onto the archive window does (forks, Finder info and dates
// from AppleDouble companions and attributes), and files NuLib2 extracted under NAPS names
// ("NAME#ttaaaa", "...r" resource fork, "...i" disk image) as the record they came from.
// ARCHIVE is created when it does not exist.
#include "Arguments.h"
#include "Command.h"
#include "EditSession.h"
#include "Messages.h"
#include "NapsNames.h"

#include "core/convert/TypesConvert.h"
#include "core/names/StoredName.h"
#include "core/tree/KeptProdosTypes.h"
#include "core/tree/NUTreeObject.h"
#include "document/MirrorAttributes.h"
#include "document/MirrorNames.h"
#include "document/WorkArea.h"
#include "document/edit/AttributeBlock.h"
#include "document/edit/DiskImage.h"
#include "platform/FileAttributes.h"
#include "platform/FileOperations.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace quillane::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char *kUsage = "add [--into FOLDER] [--compression N] [--type TT] [--aux AAAA]"
                               " [--overwrite] [--] ARCHIVE FILE|FOLDER...";

// The staging folder the inputs are put together in before the drop; removed with the command.
class Staging {
public:
    Staging()
    {
        if (auto made = document::WorkArea::uniqueDirectoryInApplicationWorkDirectory())
            root_ = *made;
    }
    ~Staging()
    {
        if (!root_.empty())
            document::WorkArea::removeWorkDirectory(root_); // with its owner file
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;
    const fs::path &root() const { return root_; }

private:
    fs::path root_;
};

// One file of NuLib2's, or the two or three NAPS files of one record.
struct NapsGroup {
    std::optional<fs::path> data; // data fork or disk image
    std::optional<fs::path> resource;
    NapsName name;
};

// A staged file's name in the archive when NuLib2 wrote it with "%2F" for a "/" of the record
// name: the record name to give it, and the separator to give it under.
struct StagedName {
    fs::path relative; // below the staging folder, as staged
    std::string recordName; // components joined with ':'
};

class AddPlan {
public:
    AddPlan(const fs::path &staging, std::vector<std::string> &problems)
        : staging_(staging)
        , problems_(problems)
    {
    }

    // Puts the inputs (files, and folders with everything in them) into the staging folder,
    // together: the NAPS files of one record may be given as separate inputs.
    void stageInputs(const std::vector<std::string> &inputs)
    {
        std::vector<fs::path> sources;
        for (const std::string &input : inputs) {
            const fs::path clean = fs::path(input).lexically_normal();
            sources.push_back(clean.has_filename() ? clean : clean.parent_path());
        }
        stageFolderMembers(sources, staging_);
    }

    const std::vector<fs::path> &stagedFiles() const { return stagedFiles_; }
    const std::vector<StagedName> &recordNames() const { return recordNames_; }
    std::vector<fs::path> topLevel() const
    {
        std::vector<fs::path> entries;
        for (const auto &entry : fs::directory_iterator(staging_))
            if (platform::isEntryName(entry.path().filename().string()))
                entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    // Members of one folder (or the inputs themselves), NAPS files grouped by record.
    void stageFolderMembers(const std::vector<fs::path> &members, const fs::path &into)
    {
        std::map<std::string, NapsGroup> groups;
        for (const fs::path &member : members) {
            const std::string name = member.filename().string();
            struct stat info { };
            if (::lstat(member.c_str(), &info) != 0) {
                problems_.push_back(member.string() + ": no such file or folder");
                continue;
            }
            if (!platform::isEntryName(name))
                continue; // hidden files and companions are never entries
            if (S_ISLNK(info.st_mode)) {
                problems_.push_back(member.string() + " is a symbolic link; add what it points to");
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                const fs::path folder = into / name;
                std::error_code ec;
                fs::create_directories(folder, ec);
                std::vector<fs::path> inside;
                for (const auto &entry : fs::directory_iterator(member, ec))
                    inside.push_back(entry.path());
                std::sort(inside.begin(), inside.end());
                stageFolderMembers(inside, folder);
                continue;
            }
            if (!S_ISREG(info.st_mode)) {
                problems_.push_back(member.string() + " is not a regular file");
                continue;
            }
            if (auto naps = parseNapsName(name)) {
                NapsGroup &group = groups[naps->name];
                (naps->fork == NapsFork::Resource ? group.resource : group.data) = member;
                if (naps->fork != NapsFork::Resource || !group.data)
                    group.name = *naps;
                continue;
            }
            const fs::path staged = into / name;
            Error error;
            if (!platform::copyItem(member, staged, &error)) {
                problems_.push_back(member.string() + ": " + error.message());
                continue;
            }
            stagedFiles_.push_back(staged);
        }
        for (auto &[key, group] : groups)
            stageNapsGroup(group, into);
    }

    void stageNapsGroup(const NapsGroup &group, const fs::path &into)
    {
        std::string name = group.name.name;
        const fs::path staged = into / name;
        const fs::path &source = group.data ? *group.data : *group.resource;
        std::string problem;
        if (group.data) {
            Error error;
            if (!platform::copyItem(*group.data, staged, &error)) {
                problems_.push_back(group.data->string() + ": " + error.message());
                return;
            }
        } else {
            std::ofstream(staged, std::ios::binary).close(); // a record with only a resource fork
        }
        if (group.resource) {
            std::ifstream in(*group.resource, std::ios::binary);
            const std::vector<std::uint8_t> fork(
                (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Error error;
            if (!in.good() && !in.eof()) {
                problems_.push_back(group.resource->string() + ": cannot be read");
                return;
            }
            if (!platform::setExtendedAttribute(
                    staged, platform::kResourceForkAttribute, fork, &error)) {
                problems_.push_back(group.resource->string() + ": " + error.message());
                return;
            }
            if (fork.empty())
                emptyResourceForks_.insert(staged);
        }
        auto attributes = platform::fileAttributes(staged);
        const auto sourceAttributes = platform::fileAttributes(source);
        if (!attributes || !sourceAttributes) {
            problems_.push_back(source.string() + ": its attributes cannot be read");
            return;
        }
        const auto codes
            = core::TypesConvert::hfsCodesForFileType(group.name.fileType, group.name.auxType, 1);
        attributes->hfsTypeCode = codes.typeCode;
        attributes->hfsCreatorCode = codes.creatorCode;
        attributes->modificationDate = sourceAttributes->modificationDate;
        attributes->creationDate = sourceAttributes->creationDate;
        platform::setFileAttributes(staged, *attributes);
        keptTypes_[staged] = { group.name.fileType, group.name.auxType };
        if (group.name.fork == NapsFork::DiskImage) {
            const auto geometry = document::edit::diskImageGeometry(attributes->size);
            if (!geometry) {
                problems_.push_back(source.string() + ": its size is no disk image's");
                return;
            }
            auto block = document::edit::defaultAttributeBlock();
            document::edit::setBlockStorageType(block, geometry->blockSize);
            document::edit::writeAttributeBlock(staged, block);
        }
        // "%2F" is a "/" of the record's own name, which no file name can hold: the file keeps
        // the name as NuLib2 wrote it, and is given its record name once it is in the mirror.
        const fs::path relative = staged.lexically_relative(staging_);
        if (relative.string().find("%2F") != std::string::npos
            || relative.string().find("%2f") != std::string::npos) {
            std::string recordName;
            for (const fs::path &component : relative) {
                std::string text = component.string();
                for (const char *escape : { "%2F", "%2f" }) {
                    for (auto at = text.find(escape); at != std::string::npos;
                         at = text.find(escape, at + 1))
                        text.replace(at, 3, "/");
                }
                recordName += (recordName.empty() ? "" : ":") + text;
            }
            recordNames_.push_back({ relative, recordName });
        }
        stagedFiles_.push_back(staged);
    }

public:
    // The exact types of staged NAPS files, kept once they are in the mirror.
    const std::map<fs::path, core::ProdosTypes> &keptTypes() const { return keptTypes_; }
    // Staged files with an empty resource fork, which a copy does not carry.
    bool hasEmptyResourceFork(const fs::path &staged) const
    {
        return emptyResourceForks_.count(staged) != 0;
    }

private:
    fs::path staging_;
    std::vector<std::string> &problems_;
    std::vector<fs::path> stagedFiles_;
    std::vector<StagedName> recordNames_;
    std::map<fs::path, core::ProdosTypes> keptTypes_;
    std::set<fs::path> emptyResourceForks_;
};

// The name a dropped file or folder gets in the archive: the drop's own naming, so that the
// added entries are found again below the target.
std::string archiveComponent(const std::string &name)
{
    return core::storedNameForComponent(name).name;
}

// The path below the target folder at which the drop puts a staged file.
std::string archivePathOf(const fs::path &relative)
{
    std::string path;
    for (const fs::path &component : relative)
        path += (path.empty() ? "" : "/") + archiveComponent(component.string());
    return path;
}

// The folder to add into (--into), made when the archive has none of that name yet; null, with
// the reason in *problem, when the name cannot be a folder's or names a file.
core::NUTreeObject *folderToAddInto(
    EditSession &session, const fs::path &archive, const std::string &into, std::string *problem)
{
    core::NUTreeObject *target = session.find(into);
    if (!target) {
        std::string relative = into;
        while (!relative.empty() && relative.back() == '/')
            relative.pop_back();
        for (const auto &component : document::splitRecordName(relative, '/')) {
            if (!platform::isEntryName(component) || component == "..") {
                *problem = archive.string() + ": \"" + into + "\" cannot be a folder's name";
                return nullptr;
            }
        }
        std::error_code ec;
        fs::create_directories(fs::path(session.document().archiveInSituPath()) / relative, ec);
        session.document().rebuildTree();
        target = session.find(relative);
    }
    if (!target || !isFolder(*target)) {
        *problem = archive.string() + ": " + into + " is not a folder of the archive";
        return nullptr;
    }
    return target;
}

// Every staged file must now be an entry: the entries, each given back an empty resource fork
// it came with and the ProDOS types its NAPS name gave; the paths not found go to *missing.
std::vector<core::NUTreeObject *> settleAddedFiles(EditSession &session, const AddPlan &plan,
    const fs::path &stagingRoot, const std::string &prefix, std::vector<std::string> *missing)
{
    std::vector<core::NUTreeObject *> added;
    for (const fs::path &staged : plan.stagedFiles()) {
        const std::string path = prefix + archivePathOf(staged.lexically_relative(stagingRoot));
        core::NUTreeObject *node = session.find(path);
        if (!node) {
            missing->push_back(path);
            continue;
        }
        added.push_back(node);
        const fs::path file = session.mirrorPath(*node);
        if (plan.hasEmptyResourceFork(staged)
            && !platform::extendedAttributeSize(file, platform::kResourceForkAttribute))
            platform::setExtendedAttribute(file, platform::kResourceForkAttribute, {});
        if (const auto kept = plan.keptTypes().find(staged); kept != plan.keptTypes().end()) {
            if (const auto host = platform::fileAttributes(file))
                core::keepProdosTypesIfLost(
                    file, { host->hfsTypeCode, host->hfsCreatorCode }, kept->second, 1);
        }
    }
    return added;
}

// The record names the staged files carry (their own separators), below the folder added into.
void writeRecordNames(EditSession &session, const AddPlan &plan, const std::string &prefix)
{
    for (const StagedName &named : plan.recordNames()) {
        const std::string relative = prefix + named.relative.string();
        const fs::path file = fs::path(session.document().archiveInSituPath()) / relative;
        std::string recordName = named.recordName;
        if (!prefix.empty()) {
            std::string folders = prefix.substr(0, prefix.size() - 1);
            for (char &c : folders)
                if (c == '/')
                    c = ':';
            recordName = folders + ":" + recordName;
        }
        auto block = document::edit::attributeBlockOrDefault(file);
        document::edit::setBlockFileSysInfo(block, ':');
        document::edit::writeAttributeBlock(file, block);
        document::writeRecordNameAttribute(file, relative, recordName);
    }
}

int runAdd(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args,
        { { "--into", true }, { "--compression", true }, { "--type", true }, { "--aux", true },
            { "--overwrite" } });
    std::string problem = parsed.problem;
    document::edit::AttributeChange change;
    if (problem.empty())
        change.fileType = hexOption(parsed, "--type", 0xFF, problem);
    if (problem.empty())
        change.auxType = hexOption(parsed, "--aux", 0xFFFF, problem);
    const auto compression = problem.empty() ? compressionArgument(parsed, problem) : std::nullopt;
    if (!problem.empty() || parsed.operands.size() < 2)
        return usageError(kUsage, problem);
    const fs::path archive = parsed.operands[0];

    EditSession session(parsed.has("--overwrite"));
    std::string message;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(archive, ec))) {
        if (!session.open(archive, message))
            return fail(message);
    } else if (!session.create(archive, message)) {
        return fail(message);
    }

    core::NUTreeObject *target = nullptr;
    std::string prefix;
    if (const auto into = parsed.value("--into"); into && !into->empty() && *into != "/") {
        target = folderToAddInto(session, archive, *into, &message);
        if (!target)
            return fail(message);
        prefix = entryName(*target) + "/";
    }

    Staging staging;
    if (staging.root().empty())
        return fail("no work folder could be made to put the files together in");
    std::vector<std::string> problems;
    AddPlan plan(staging.root(), problems);
    plan.stageInputs({ parsed.operands.begin() + 1, parsed.operands.end() });
    if (!problems.empty())
        return fail(problems.front()
            + (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "")
            + "; nothing was added");
    const std::vector<fs::path> entries = plan.topLevel();
    if (entries.empty())
        return fail("nothing to add (hidden files and companions are never entries)");

    if (!session.editor().handleDropsFromFinder(entries, target)) {
        if (session.delegate().askedAboutDuplicates() && !parsed.has("--overwrite")) {
            std::vector<std::string> names;
            for (const fs::path &entry : entries) {
                if (session.find(prefix + entry.filename().string()))
                    names.push_back(prefix + entry.filename().string());
            }
            return fail(archive.string() + ": already in the archive: " + nameList(names)
                + " (use --overwrite to replace; nothing was added)");
        }
        return fail(archive.string() + ": the files could not be added (nothing was saved)");
    }

    std::vector<std::string> missing;
    const std::vector<core::NUTreeObject *> added
        = settleAddedFiles(session, plan, staging.root(), prefix, &missing);
    if (!missing.empty())
        return fail(
            archive.string() + ": could not add " + nameList(missing) + " (nothing was saved)");
    writeRecordNames(session, plan, prefix);
    if ((change.fileType || change.auxType)
        && session.applyAttributes(added, change) != added.size())
        return fail(archive.string()
            + ": the types of the added files could not be set (nothing was saved)");

    if (!session.save(*compression, message))
        return fail(message);
    return 0;
}

const Registration reg { { "add", kUsage, runAdd,
    "Adds files and folders (with everything in them) to ARCHIVE, creating it when it does not\n"
    "exist, as a drop onto the archive window does: forks, Finder info (type and creator) and\n"
    "dates come from AppleDouble companions (\"._NAME\") and attributes. Files NuLib2 wrote with\n"
    "nulib2 -xe (NAME#ttaaaa, NAME#ttaaaar for the resource fork, NAME#ttaaaai for a disk image)\n"
    "come back as the record they were, named NAME, with that file type and aux type (also\n"
    "NuLib2's long form NAME#ttttttttaaaaaaaa, eight hexadecimal digits each). Names are\n"
    "stored as the window stores them: a character Mac OS Roman lacks becomes its closest\n"
    "form, or \"_\".\n"
    "  --into FOLDER      add into this folder of the archive (made when missing)\n"
    "  --type TT          ProDOS file type of every added file (hexadecimal)\n"
    "  --aux AAAA         ProDOS aux type of every added file (hexadecimal)\n"
    "  --overwrite        replace entries of the same name (otherwise exit 1, naming them)\n"
    "  --compression N    0 to 7 (default: the \"compressionFormat\" setting)" } };

} // namespace

} // namespace quillane::tool
