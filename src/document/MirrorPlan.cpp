// SPDX-License-Identifier: Apache-2.0
#include "document/MirrorPlan.h"

#include "archive/PackrillArchive.h"
#include "document/MirrorNames.h"
#include "document/save/MirrorReach.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <numeric>

namespace quillane::document {

namespace {

// A file with both forks (its resource fork may be empty).
constexpr std::uint16_t kExtendedStorageType = 5;
// How many records are placed between two looks at the cancel flag (placing d's 100,000
// names takes a few tenths of a second).
constexpr std::size_t kPlacedBetweenChecks = 512;

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

// The display record NUTreeRecord::initWithPath reads from a mirror file written from this
// item: the exact types (kept on the file where its codes cannot hold them), the block's
// file system and access, both forks' length.
core::NUTreeRecord displayRecord(
    const core::PackrillArchiveItem &item, const std::string &relativePath)
{
    core::NUTreeRecord record;
    record.pathName = relativePath;
    record.fileTypeText = core::NUTreeRecord::stringForFileType(item.fileType);
    record.auxTypeText = core::NUTreeRecord::auxTypeString(item.auxType);
    const core::HostAttributes host = item.attributes();
    record.creationDate = host.creationDate;
    record.modificationDate = host.modificationDate;
    record.format = core::NUTreeRecord::translateFileSysID(item.fileSysID);
    // The forks as the open writes them: the data fork (or disk image) as long as its thread
    // expands to, the resource fork likewise.
    record.size
        = std::uint64_t(item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize)
        + item.resourceForkUncompressedSize;
    record.access = core::NUTreeRecord::convertAccess(item.access);
    return record;
}

// Mirror paths in the order a walk of the mirror meets them: component by component, each
// folder's members by name (byte order). As no component holds a "/" or a NUL, that is byte
// order with "/" below every other byte.
bool walkedBefore(const std::string &a, const std::string &b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        const unsigned x = a[i] == '/' ? 0u : static_cast<unsigned char>(a[i]);
        const unsigned y = b[i] == '/' ? 0u : static_cast<unsigned char>(b[i]);
        return x < y;
    }
    return a.size() < b.size();
}

} // namespace

std::optional<MirrorPlan> placeMirrorFiles(const std::filesystem::path &mirror,
    const std::vector<core::PackrillArchiveItem> &items, const std::atomic<bool> *cancel,
    const std::function<void(std::size_t, std::size_t)> &progress)
{
    MirrorPlan plan;
    MirrorNamePlanner planner;
    const std::string &root = mirror.native();
    // mirror / relative adds a "/" unless the mirror ends with one.
    const std::size_t rootBytes = root.size() + (root.empty() || root.back() != '/' ? 1 : 0);
    plan.order.reserve(items.size());
    plan.positions.reserve(items.size());
    plan.files.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % kPlacedBetweenChecks == 0) {
            if (progress)
                progress(0, items.size());
            if (cancelled(cancel))
                return std::nullopt;
        }
        const core::PackrillArchiveItem &item = items[i];
        std::string recordName = writableRecordName(item);
        auto placement = planner.place(splitRecordName(recordName, separatorChar(item)));
        if (recordName != item.fileName)
            plan.rewrite.insert(placement.relativePath);
        const std::string &relative = placement.relativePath;
        const std::size_t slash = relative.rfind('/');
        const std::size_t nameBytes
            = slash == std::string::npos ? relative.size() : relative.size() - slash - 1;
        if (!save::fitsPathLimit(rootBytes + relative.size(), nameBytes)) {
            plan.problems.push_back("\u201C" + item.fileName
                + "\u201D: its path in the work folder would be longer than the system allows ("
                + std::to_string(PATH_MAX) + " bytes)");
            continue;
        }
        MirrorFile file;
        file.recordName = std::move(recordName);
        file.renamed = placement.renamed;
        file.newFolders = placement.newFolders;
        plan.order.push_back(relative);
        plan.positions.push_back(i);
        file.relativePath = std::move(placement.relativePath);
        plan.files[i] = std::move(file);
    }
    return plan;
}

void completeMirrorFile(
    const std::filesystem::path &mirror, const core::PackrillArchiveItem &item, MirrorFile &file)
{
    file.file = mirror / file.relativePath;
    if (!item.isDisk && item.storageType == kExtendedStorageType
        && item.resourceForkUncompressedSize == 0)
        file.resourceFork.emplace(); // an extended file whose resource fork is empty
    file.host = item.attributes();
    file.types = { item.fileType, item.auxType };
    file.fileSysID = item.fileSysID;
    file.block = item.extendedAttributes();
    // NufxLib writes every disk image with its block size as storage type; a disk record
    // that says otherwise (2, seen in real archives) is kept as a disk image that way.
    if (item.isDisk && item.storageType != 512 && item.storageType != 524)
        core::writeLE16(file.block, core::nufxblock::kStorageTypeOffset, 512);
    file.overflowOptionList = item.overflowOptionList();
}

std::optional<std::vector<core::NUTreeRecord>> displayRecords(
    const std::vector<core::PackrillArchiveItem> &items, const MirrorPlan &plan,
    const std::atomic<bool> *cancel)
{
    std::vector<std::size_t> walk(plan.order.size());
    std::iota(walk.begin(), walk.end(), std::size_t(0));
    std::sort(walk.begin(), walk.end(),
        [&](std::size_t a, std::size_t b) { return walkedBefore(plan.order[a], plan.order[b]); });
    std::vector<core::NUTreeRecord> records;
    records.reserve(walk.size());
    for (std::size_t k = 0; k < walk.size(); ++k) {
        if (k % kPlacedBetweenChecks == 0 && cancelled(cancel))
            return std::nullopt;
        records.push_back(displayRecord(items[plan.positions[walk[k]]], plan.order[walk[k]]));
    }
    return records;
}

MirrorPlan planMirror(
    const std::filesystem::path &mirror, const std::vector<core::PackrillArchiveItem> &items)
{
    MirrorPlan plan = std::move(*placeMirrorFiles(mirror, items));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (plan.files[i])
            completeMirrorFile(mirror, items[i], *plan.files[i]);
    }
    plan.records = std::move(*displayRecords(items, plan));
    return plan;
}

std::optional<std::string> writeMirrorFile(archive::PackrillArchive &archive,
    const core::PackrillArchiveItem &item, MirrorFile &file, core::ContentDigest *digest,
    std::optional<MirrorStamp> *stamp)
{
    const auto problem
        = [&](const std::string &what) { return "\u201C" + item.fileName + "\u201D: " + what; };
    // The small threads first: nothing is made for a record whose resource fork or comment
    // cannot be read.
    if (item.resourceForkUncompressedSize > 0) {
        file.resourceFork = archive.contentsOfResourceForkForItem(item);
        if (!file.resourceFork)
            return problem("its resource fork could not be read");
    }
    Error commentError;
    if (auto comment = archive.commentForItem(item, &commentError)) {
        file.commentText = comment->text;
        file.commentAllocatedSize = comment->allocatedSize;
    } else if (commentError.code != 0) {
        return problem("its comment could not be read: " + commentError.message());
    }
    // A record with neither fork still gets its (empty) file, so that a save keeps it.
    std::string why;
    const int fd = MirrorWriter::createFile(file.file, &why, file.newFolders);
    if (fd < 0)
        return MirrorWriter::problemText(
            file, "the file " + file.file.string() + " could not be written: " + why);
    const std::uint32_t expected
        = item.isDisk ? item.diskUncompressedSize : item.dataForkUncompressedSize;
    Error forkError;
    core::ContentDigester digester;
    const bool expanded
        = expected == 0 || archive.extractDataForkToFile(item, fd, &forkError, &digester);
    if (!expanded) {
        ::close(fd);
        return problem(
            item.isDisk ? "its disk image could not be read" : "its data fork could not be read");
    }
    if (digest) {
        std::optional<std::span<const std::uint8_t>> resourceFork;
        if (file.resourceFork)
            resourceFork = std::span<const std::uint8_t>(*file.resourceFork);
        *digest = digester.finish(resourceFork);
    }
    // Set through the descriptor: the path is not looked up again for each.
    auto attributesProblem = MirrorWriter::writeAttributes(file, fd);
    // Only a resource fork makes a companion: no other can be there, since mirror names never
    // begin with ".". Without one the file's own stamp is all there is, final here.
    std::optional<FileStamp> ownStamp;
    if (!attributesProblem && stamp && !file.resourceFork) {
        struct stat info { };
        if (::fstat(fd, &info) == 0)
            ownStamp = fileStampOf(info);
    }
    if (::close(fd) != 0)
        return MirrorWriter::problemText(file,
            "the file " + file.file.string() + " could not be written: " + std::strerror(errno));
    if (attributesProblem)
        return attributesProblem;
    if (stamp && file.resourceFork)
        *stamp = mirrorStamp(file.file);
    else if (stamp && ownStamp)
        *stamp = MirrorStamp { *ownStamp, {} };
    return std::nullopt;
}

} // namespace quillane::document
