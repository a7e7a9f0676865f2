// SPDX-License-Identifier: Apache-2.0
// Opening an archive that NufxLib cannot read to the end. The intact records go into the mirror
// as usual; the damaged ones become rows of their own, and the document is read-only, so the
// damaged file is never written: only a new file, through saveIntactRecordsAs.
#include "archive/salvage/ArchiveSalvage.h"
#include "document/DamageReport.h"
#include "document/Log.h"
#include "document/MirrorNames.h"
#include "document/PackrillDocument.h"
#include "platform/WholeIO.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace quillane::document {

namespace fs = std::filesystem;
using archive::salvage::ArchiveSalvage;

namespace {

// The tree path of a damaged record: its own components where its header could be read, else
// its name as one component; never one that an intact record (or another damaged one) has.
std::string damagedPath(
    const std::string &name, std::optional<char> separator, std::set<std::string> &taken)
{
    std::vector<std::string> components = splitRecordName(name, separator);
    if (components.empty())
        components.push_back("record");
    std::string path;
    for (std::size_t i = 0; i < components.size(); ++i)
        path += (i ? "/" : "") + safeComponent(components[i]);
    std::string candidate = path;
    for (int n = 2; taken.count(candidate) || taken.count(candidate + "/"); ++n)
        candidate = path + "~" + std::to_string(n);
    taken.insert(candidate);
    return candidate;
}

} // namespace

bool PackrillDocument::readDamagedArchive(const fs::path &url, Error *error)
{
    Error salvageError;
    auto salvage = ArchiveSalvage::open(url, &salvageError);
    // Not an archive at all, or one that is not damaged after all (the first failure was of
    // another kind): the first error stands.
    // A file in which no record at all was found has nothing to show either.
    if (!salvage || !salvage->isDamaged() || salvage->records().empty())
        return false;
    clearMirror();
    writtenRecords_.clear();
    const auto items = salvage->intactItems();
    if (!items.empty() && !createArchiveInSituWithItems(*salvage->handle(), items, error)) {
        clearMirror();
        return false;
    }
    DamageReport report;
    report.intactRecords = salvage->intactCount();
    report.expectedRecords = salvage->expectedCount();
    report.problems = salvage->archiveProblems();
    report.joinedArchives = salvage->joinedArchives();
    std::set<std::string> taken;
    for (const auto &record : writtenRecords_)
        taken.insert(record.pathName);
    std::vector<core::NUTreeRecord> rows = writtenRecords_;
    for (const auto &record : salvage->records()) {
        if (record.intact)
            continue;
        DamagedEntry entry;
        entry.name = record.name;
        entry.reason = record.reason;
        entry.offset = record.offset;
        entry.length = record.length;
        entry.damagedDataReadable = record.damagedDataReadable;
        entry.wholeForks = record.wholeForks;
        entry.missingForks = record.missingForks;
        entry.cutOff = record.cutOff;
        std::optional<char> separator;
        core::NUTreeRecord row;
        if (const auto *item = salvage->itemFor(record)) {
            if (item->separator && item->separator->size() == 1)
                separator = (*item->separator)[0];
            row.fileTypeText = core::NUTreeRecord::stringForFileType(item->fileType);
            row.auxTypeText = core::NUTreeRecord::auxTypeString(item->auxType);
            row.format = core::NUTreeRecord::translateFileSysID(item->fileSysID);
            row.access = core::NUTreeRecord::convertAccess(item->access);
            if (item->modificationDateTime)
                row.modificationDate = item->modificationDateTime;
            if (item->creationDateTime)
                row.creationDate = item->creationDateTime;
        }
        entry.pathName = damagedPath(record.name, separator, taken);
        row.pathName = entry.pathName;
        row.damage = record.reason;
        rows.push_back(row);
        report.rows.push_back(row);
        report.damaged.push_back(std::move(entry));
    }
    for (const std::string &line : report.details())
        Log::line("Damaged archive " + url.string() + ": " + line);
    arrayOfRootObjects_.clear();
    if (auto roots = core::NUTree::buildFromRecords(rows))
        arrayOfRootObjects_ = std::move(*roots);
    writtenRecords_.clear();
    originalURL_ = url;
    isDirty_ = false;
    readOnly_ = true;
    damage_ = std::move(report);
    setError(error, {});
    return true;
}

bool PackrillDocument::saveIntactRecordsAs(const fs::path &out, Error *error) const
{
    std::error_code ec;
    if (fs::exists(out, ec) && fs::equivalent(out, originalURL_, ec)) {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The damaged archive itself cannot be the new archive.",
                "Choose another name: the damaged file is never written.", {}, { "OK" } });
        return false;
    }
    auto salvage = ArchiveSalvage::open(originalURL_, error);
    return salvage && salvage->writeIntactRecords(out, error);
}

std::optional<fs::path> PackrillDocument::extractDamagedEntry(
    const DamagedEntry &entry, const fs::path &folder, Error *error) const
{
    auto failure = [&](const std::string &why) -> std::optional<fs::path> {
        setError(error,
            { kCocoaErrorDomain, kFileWriteUnknownError,
                "The damaged data of \u201C" + entry.name + "\u201D could not be extracted.", why,
                {}, { "OK" } });
        return std::nullopt;
    };
    if (!entry.damagedDataReadable)
        return failure("Its data cannot be expanded at all.");
    auto salvage = ArchiveSalvage::open(originalURL_, error);
    if (!salvage)
        return std::nullopt;
    const auto &records = salvage->records();
    const auto record = std::find_if(
        records.begin(), records.end(), [&](const auto &r) { return r.offset == entry.offset; });
    if (record == records.end())
        return failure("The archive has changed since it was opened.");
    const auto forks = salvage->damagedForks(*record);
    if (!forks)
        return failure("Its data cannot be expanded.");
    // The last component of the record's name, made safe to be a file name here.
    const std::string leaf = fs::path(entry.pathName).filename().string();
    std::string base = safeComponent(leaf + kDamagedSuffix);
    std::error_code ec;
    fs::path target = folder / base;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
        target = folder / safeComponent(leaf + " " + std::to_string(n) + kDamagedSuffix);
    // O_EXCL: a name that appears meanwhile (or a planted link) is never written through.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(std::strerror(errno));
    const auto &bytes = forks->dataFork ? *forks->dataFork : std::vector<std::uint8_t> {};
    const bool written = platform::writeAll(fd, bytes);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        const std::string reason = std::strerror(written ? errno : writeErrno);
        ::unlink(target.c_str());
        return failure(reason);
    }
    if (forks->resourceFork && !forks->resourceFork->empty()
        && !platform::setExtendedAttribute(
            target, platform::kResourceForkAttribute, *forks->resourceFork))
        Log::line("The damaged resource fork of " + entry.name + " could not be kept");
    Log::line("Extracted the damaged data of " + entry.name + " as " + target.string());
    return target;
}

} // namespace quillane::document
