// SPDX-License-Identifier: Apache-2.0
#include "document/DiskImageEntries.h"

#include "core/convert/TypesConvert.h"
#include "core/item/NuFXAttributeBlock.h"
#include "document/Log.h"
#include "document/MirrorNames.h"
#include "document/MirrorWriter.h"
#include "document/WorkArea.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fstream>

namespace quillane::document {

namespace {

// Opens disk images found among a tree's files, hangs their contents below the file's node as
// further rows, and extracts single entries as host files on request. The attach methods collect
// the leaf files, open those that prove to be images, build rows with recordsForImage, link them
// with attachTo and keep the opened image in images_ under its tree path. Later queries go through
// split, which cuts a path into the image's key and the path inside it, so they work only after an
// attach. Extracted files gather in one work folder, made on first need and removed with the
// object.
constexpr std::uint16_t kFileSysProDOS = 1;
constexpr std::uint16_t kFileSysDOS33 = 2;

std::string formatText(const core::DiskListing &listing)
{
    return listing.fileSystem == core::DiskFileSystem::DOS33 ? core::dos33Text : core::proDOSText;
}

// The entry's path below the image: the volume, then its folders, each name made safe for a
// host file the way mirror names are.
std::string entryPath(const core::DiskListing &listing, std::size_t index)
{
    // For a file MEMO in folder LETTERS of volume WORK this gives "WORK/LETTERS/MEMO", and for the
    // folder itself "WORK/LETTERS/". recordsForImage keeps a folder's last slash, while
    // attachImage strips it for its lookup keys.
    std::string path = safeComponent(listing.volumeName);
    for (const auto &component : listing.pathComponents(index))
        path += "/" + safeComponent(component);
    if (listing.entries[index].isDirectory)
        path += '/';
    return path;
}

// A slash in the problem's text would read as a path separator: attachTo would look for a parent
// folder that does not exist and drop the row. With "|" in its place the text stays one component.
std::string problemRowName(const std::string &problem)
{
    std::string name = kDiskProblemPrefix + problem;
    for (char &c : name)
        if (c == '/')
            c = '|';
    return name;
}

// Links the flat records into a tree by path alone. The folders map is keyed with the trailing
// slash, as the folder records' own paths are, and holds borrowed pointers to nodes their parents
// own.
void attachTo(core::NUTreeObject &imageNode, const std::vector<core::NUTreeRecord> &records)
{
    imageNode.setIsLeaf(false);
    imageNode.setChildrenList(true);
    imageNode.setDiskImageRole(core::DiskImageRole::Image);
    // Records come a folder before its contents, so each parent exists when its member comes.
    std::unordered_map<std::string, core::NUTreeObject *> folders;
    const std::string base = imageNode.pathName() + "/";
    for (const core::NUTreeRecord &record : records) {
        auto node = std::make_unique<core::NUTreeObject>(record);
        node->setDiskImageRole(core::DiskImageRole::Inside);
        if (record.fileTypeText == "DIR") {
            // Folders of a volume show their own attributes, as files do.
            node->setAuxTypeText(record.auxTypeText);
            if (record.creationDate)
                node->setCreationDate(core::NUTreeRecord::dateString(*record.creationDate));
            if (record.modificationDate)
                node->setModificationDate(core::NUTreeRecord::dateString(*record.modificationDate));
            node->setCreationTime(record.creationDate);
            node->setModificationTime(record.modificationDate);
            node->setFileSystemTxt(record.format);
            node->setAccess(record.access);
        }
        // The parent is the path up to and including the slash before the last component.
        // "disk.po/WORK/LETTERS/" loses its last slash, then is cut to "disk.po/WORK/"; the
        // volume's "disk.po/WORK/" is cut to "disk.po/", which equals base and so goes directly
        // below the image.
        std::string parentPath = record.pathName;
        if (!parentPath.empty() && parentPath.back() == '/')
            parentPath.pop_back();
        parentPath = parentPath.substr(0, parentPath.rfind('/') + 1);
        core::NUTreeObject *parent = &imageNode;
        if (parentPath != base) {
            // A record whose parent was not placed is left out. If it is a folder it is not
            // entered in the map either, so its members drop out with it.
            const auto found = folders.find(parentPath);
            if (found == folders.end())
                continue;
            parent = found->second;
        }
        // Taken before the move, which leaves node empty; the map still needs the address.
        core::NUTreeObject *placed = node.get();
        parent->appendChildUnsorted(std::move(node));
        if (record.fileTypeText == "DIR")
            folders[record.pathName] = placed;
    }
    // Members were appended in record order, so one sort at the end orders all levels.
    imageNode.sortChildrenRecursively();
}

// Collects the leaves below a node, or the node itself when it is one. The pointers are borrowed,
// so the tree must outlive the list.
void visitFiles(core::NUTreeObject &node, std::vector<core::NUTreeObject *> &out)
{
    if (node.isLeaf()) {
        out.push_back(&node);
        return;
    }
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        visitFiles(*node.childAt(i), out);
}

} // namespace

// Files handed out by fileForEntry live in this folder and go with it, so callers must not use
// them after this object is gone.
DiskImageEntries::~DiskImageEntries()
{
    if (filesFolder_)
        WorkArea::removeWorkDirectory(*filesFolder_); // with its owner file
}

namespace {

bool fileIsDiskRecord(const std::filesystem::path &file)
{
    const auto block = platform::getExtendedAttribute(file, platform::kNuFXAttribute);
    return block && core::DiskImage::isDiskRecordBlock(*block);
}

} // namespace

// A disk record's layout follows from its byte count alone; another file needs a name and contents
// that suggest one, or it is no image. The layout is worked out in its own statement because the
// bytes are moved into open afterwards.
std::optional<core::DiskImage> DiskImageEntries::openImage(
    std::vector<std::uint8_t> bytes, const std::string &fileName, bool diskRecord)
{
    if (diskRecord) {
        auto layout = core::DiskImage::layoutForDiskRecord(bytes.size());
        return core::DiskImage::open(std::move(bytes), layout);
    }
    auto layout = core::DiskImage::layoutForFileName(fileName, bytes);
    if (!layout)
        return std::nullopt;
    return core::DiskImage::open(std::move(bytes), *layout);
}

// Runs the cheap tests first: size, then name, and the extended attribute only for a length in
// whole 512-byte blocks. A file of 1,535 bytes is refused at once; one of 1,536 goes on to the
// name test.
bool DiskImageEntries::looksLikeImageFile(const std::filesystem::path &file, std::uint64_t size)
{
    if (size < 3 * 512)
        return false;
    if (core::DiskImage::mayBeImageFile(file.filename().string(), size))
        return true;
    if (size % 512 != 0)
        return false;
    return fileIsDiskRecord(file);
}

std::optional<core::DiskImage> DiskImageEntries::openImageFile(const std::filesystem::path &file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size limit comes before the buffer is allocated, so a huge file is not read into memory.
    // ec is tested first because size means nothing after a failure.
    if (ec || size > core::kLargestProdosVolume + 65536 || !looksLikeImageFile(file, size))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    // A read that ends short, as when the file shrank after its size was taken, fails here and
    // gives no image.
    if (!in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return openImage(std::move(bytes), file.filename().string(), fileIsDiskRecord(file));
}

// The order of the rows matters to attachTo: the volume first, then the entries as listed, then
// the problems. All paths start with the image's own path, and folders are marked both by "DIR"
// and by a trailing slash.
std::vector<core::NUTreeRecord> DiskImageEntries::recordsForImage(
    const core::DiskImage &image, const std::string &imagePath)
{
    const core::DiskListing &listing = image.listing();
    const std::string format = formatText(listing);
    const std::string base = imagePath + "/";
    std::vector<core::NUTreeRecord> records;
    records.reserve(listing.entries.size() + listing.problems.size() + 1);
    core::NUTreeRecord volume;
    volume.pathName = base + safeComponent(listing.volumeName) + "/";
    volume.fileTypeText = "DIR";
    volume.auxTypeText = core::NUTreeRecord::auxTypeString(0);
    volume.creationDate = listing.creationDate;
    volume.modificationDate = listing.modificationDate;
    volume.format = format;
    volume.access = core::NUTreeRecord::convertAccess(listing.access);
    // Widened before multiplying, so the product is formed in 64 bits: 1,600 blocks give 819,200
    // bytes.
    volume.size = std::uint64_t(listing.totalBlocks) * 512;
    records.push_back(volume);
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const core::DiskEntry &e = listing.entries[i];
        core::NUTreeRecord record;
        record.pathName = base + entryPath(listing, i);
        record.fileTypeText
            = e.isDirectory ? "DIR" : core::NUTreeRecord::stringForFileType(e.fileType);
        record.auxTypeText = core::NUTreeRecord::auxTypeString(e.auxType);
        record.creationDate = e.creationDate;
        record.modificationDate = e.modificationDate;
        record.format = format;
        record.size = std::uint64_t(e.dataLength) + e.resourceLength;
        record.access = core::NUTreeRecord::convertAccess(e.access);
        records.push_back(std::move(record));
    }
    // Problem rows sit directly in the volume and keep an empty type text, by which fileRecords
    // tells them from files.
    for (const std::string &problem : listing.problems) {
        core::NUTreeRecord row;
        row.pathName = volume.pathName + problemRowName(problem);
        row.format = format;
        records.push_back(std::move(row));
    }
    return records;
}

void DiskImageEntries::attach(core::TreeRoots &roots, const std::filesystem::path &mirror)
{
    attach(roots,
        [&](const core::NUTreeObject &node) { return openImageFile(mirror / node.pathName()); });
}

// Starts afresh: images from an earlier attach are dropped. The files are collected before any
// image is attached, so rows added from an image are not themselves tried as images.
void DiskImageEntries::attach(core::TreeRoots &roots, const ImageOpener &open)
{
    images_.clear();
    std::vector<core::NUTreeObject *> files;
    for (auto &root : roots)
        visitFiles(*root, files);
    for (core::NUTreeObject *node : files)
        attachImage(*node, open);
}

// Unlike attach, keeps the images already open and looks only below the given nodes.
void DiskImageEntries::attachNew(
    const std::vector<core::NUTreeObject *> &nodes, const std::filesystem::path &mirror)
{
    std::vector<core::NUTreeObject *> files;
    for (core::NUTreeObject *node : nodes)
        visitFiles(*node, files);
    const ImageOpener open
        = [&](const core::NUTreeObject &node) { return openImageFile(mirror / node.pathName()); };
    for (core::NUTreeObject *node : files)
        attachImage(*node, open);
}

// A path ending in "/" also drops the images below it: "GAMES/" drops "GAMES/disk.po" but leaves
// "GAMES2/disk.po". Without the slash only an exact match goes.
void DiskImageEntries::forget(const std::string &pathName)
{
    std::erase_if(images_, [&](const auto &image) {
        return image.first == pathName
            || (!pathName.empty() && pathName.back() == '/' && image.first.starts_with(pathName));
    });
}

void DiskImageEntries::attachImage(core::NUTreeObject &node, const ImageOpener &open)
{
    if (node.size() < 3 * 512)
        return;
    auto image = open(node);
    if (!image)
        return;
    // Held on the heap, so the listing reference below stays valid when the pointer moves into
    // images_.
    auto opened = std::make_unique<Opened>(Opened { std::move(*image), {} });
    const core::DiskListing &listing = opened->image.listing();
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        std::string path = entryPath(listing, i);
        // Keys carry no trailing slash, to match what split returns for files and folders alike.
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        opened->entries.emplace(std::move(path), i);
    }
    attachTo(node, recordsForImage(opened->image, node.pathName()));
    images_[node.pathName()] = std::move(opened);
}

// Tries each prefix that ends before a slash, shortest first. With "A/disk.po" open,
// "A/disk.po/WORK/MEMO" fails on "A", then gives "A/disk.po" and "WORK/MEMO". The image's own
// path, with or without a trailing slash, gives nothing.
std::optional<std::pair<std::string, std::string>> DiskImageEntries::split(
    const std::string &pathName) const
{
    if (images_.empty())
        return std::nullopt;
    for (std::size_t slash = pathName.find('/'); slash != std::string::npos;
         slash = pathName.find('/', slash + 1)) {
        const std::string prefix = pathName.substr(0, slash);
        if (images_.count(prefix)) {
            std::string rest = pathName.substr(slash + 1);
            while (!rest.empty() && rest.back() == '/')
                rest.pop_back();
            if (rest.empty())
                return std::nullopt;
            return std::pair { prefix, rest };
        }
    }
    return std::nullopt;
}

// True for problem rows too, since only the image's prefix is checked, not whether the entry
// exists.
bool DiskImageEntries::isInsideImage(const std::string &pathName) const
{
    return split(pathName).has_value();
}

// The pointer is borrowed and ends when the image is forgotten, replaced or cleared by a new
// attach.
const core::DiskImage *DiskImageEntries::imageAt(const std::string &imagePath) const
{
    const auto found = images_.find(imagePath);
    return found == images_.end() ? nullptr : &found->second->image;
}

// Rebuilds the rows from the open images rather than reading the tree, and leaves out folders and
// problem rows.
std::vector<core::NUTreeRecord> DiskImageEntries::fileRecords() const
{
    std::vector<core::NUTreeRecord> records;
    for (const auto &[path, opened] : images_)
        for (auto &record : recordsForImage(opened->image, path))
            if (record.pathName.back() != '/' && !record.fileTypeText.empty())
                records.push_back(std::move(record));
    return records;
}

// Made on the first call and reused. After a failure the member stays empty, so the next call
// tries again.
const std::filesystem::path *DiskImageEntries::filesFolder()
{
    if (!filesFolder_)
        filesFolder_ = WorkArea::uniqueDirectoryInApplicationWorkDirectory();
    return filesFolder_ ? &*filesFolder_ : nullptr;
}

// Returns nothing without setting an error when the path is outside the images or names no entry;
// a missing work folder or a failed write does set one.
std::optional<std::filesystem::path> DiskImageEntries::fileForEntry(
    const std::string &pathName, Error *error)
{
    const auto parts = split(pathName);
    if (!parts)
        return std::nullopt;
    const auto &[imagePath, rest] = *parts;
    Opened &opened = *images_.at(imagePath);
    const core::DiskListing &listing = opened.image.listing();
    const std::filesystem::path *folder = filesFolder();
    if (!folder) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The file could not be read from the disk image.", "No work folder could be made",
                {}, { "OK" } });
        return std::nullopt;
    }
    // Every component is a safe mirror name, so the file stays inside the folder.
    const std::filesystem::path file = *folder / imagePath / rest;
    std::error_code ec;
    const auto volume = safeComponent(listing.volumeName);
    // The volume is not among the listing's entries, so it must be handled before the lookup. For
    // it, as for a folder below, only the directory is made, not its contents.
    if (rest == volume) {
        std::filesystem::create_directories(file, ec);
        return file;
    }
    const auto found = opened.entries.find(rest);
    if (found == opened.entries.end())
        return std::nullopt; // an error row
    const core::DiskEntry &entry = listing.entries[found->second];
    if (entry.isDirectory) {
        std::filesystem::create_directories(file, ec);
        return file;
    }
    // A copy from an earlier call is returned as it is, without reading the image again.
    if (std::filesystem::exists(file, ec))
        return file;
    std::string problem;
    MirrorFile job;
    job.file = file;
    job.recordName = pathName;
    job.relativePath = rest;
    job.dataFork = opened.image.readFork(found->second, core::DiskFork::Data, &problem);
    if (entry.hasResourceFork)
        job.resourceFork = opened.image.readFork(found->second, core::DiskFork::Resource, &problem);
    // A reading problem is only logged; the file is still written with what readFork returned.
    if (!problem.empty())
        Log::line(pathName + ": " + problem);
    const std::uint16_t fileSysID
        = listing.fileSystem == core::DiskFileSystem::DOS33 ? kFileSysDOS33 : kFileSysProDOS;
    job.host.codes
        = core::TypesConvert::hfsCodesForFileType(entry.fileType, entry.auxType, fileSysID);
    // An entry without a date passes 0 to the writer.
    job.host.creationDate = entry.creationDate.value_or(0);
    job.host.modificationDate = entry.modificationDate.value_or(0);
    job.types = { entry.fileType, entry.auxType };
    job.fileSysID = fileSysID;
    core::NuFXAttributeBlock block;
    block.fileSysID = fileSysID;
    block.fileSysInfo = '/';
    block.access = entry.access;
    block.storageType = entry.storageType;
    job.block = block.encode();
    if (auto why = MirrorWriter::write(job)) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The file could not be read from the disk image.", *why, {}, { "OK" } });
        // A partly written file left here would pass the existence test above and be returned as
        // complete by the next call.
        std::filesystem::remove(file, ec);
        return std::nullopt;
    }
    return file;
}

} // namespace quillane::document
