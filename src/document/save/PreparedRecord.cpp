// SPDX-License-Identifier: Apache-2.0
#include "document/save/PreparedRecord.h"

#include "core/tree/KeptProdosTypes.h"
#include "document/save/RecordLimits.h"
#include "platform/FileAttributes.h"
#include "platform/WholeIO.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace quillane::document::save {

namespace {

// The file's content whole; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readContents(
    const std::filesystem::path &path, std::string *why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info { };
    std::vector<std::uint8_t> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        bytes.resize(static_cast<std::size_t>(info.st_size));
    // Straight into the buffer; a file that grows meanwhile is read to its end all the same.
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + (1 << 16));
        const auto n = platform::readUpTo(fd, std::span(bytes).subspan(done));
        if (!n) {
            *why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        done += *n;
        if (done < bytes.size())
            break;
    }
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

// The names of a file's extended attributes, listed once, so that absent attributes cost
// nothing more.
class AttributeNames {
public:
    explicit AttributeNames(const std::filesystem::path &path)
        : names_(platform::listExtendedAttributes(path))
    {
    }
    bool has(std::string_view name) const
    {
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }

private:
    std::vector<std::string> names_;
};

// The record's header from the file's attributes: the NuFX block, the Finder's types and dates,
// the record's own name, kept ProDOS types and option list. False when the record cannot have
// one (record.skip or record.failure says why).
bool readHeaderAttributes(
    const SaveEntry &entry, const AttributeNames &names, PreparedRecord &record)
{
    Error error;
    auto host = platform::fileAttributes(entry.path, &error);
    if (!host) {
        record.failure
            = error.message().empty() ? "its attributes cannot be read" : error.message();
        return false;
    }
    auto blockBytes = platform::getExtendedAttribute(entry.path, platform::kNuFXAttribute, &error);
    if (!blockBytes || blockBytes->empty()) {
        record.skip = !blockBytes.has_value() ? false : true;
        if (!record.skip)
            record.failure = "its NuFX attribute block cannot be read";
        return false;
    }
    std::array<std::uint8_t, core::kNuFXAttributeBlockSize> block {};
    std::copy_n(blockBytes->begin(), std::min(blockBytes->size(), block.size()), block.begin());

    core::PackrillArchiveItem &item = record.item;
    item.fileName = entry.relative;
    if (names.has(kRecordNameAttribute)) {
        if (auto recordName = readRecordNameAttribute(entry.path, entry.relative)) {
            item.fileName = *recordName;
            item.storedName = *recordName; // the record's own name, not to be re-joined
        }
    }
    item.setExtendedAttributes(block);
    const core::HfsCodes codes { host->hfsTypeCode, host->hfsCreatorCode };
    item.setAttributes({ codes, host->modificationDate, host->creationDate });
    if (names.has(core::kProdosTypesAttribute)) {
        if (auto kept = core::keptProdosTypes(entry.path, codes)) {
            item.fileType = kept->fileType;
            item.auxType = kept->auxType;
        }
    }
    if (item.optionListIsPartial() && names.has(core::kOptionListAttribute)) {
        if (auto list = platform::getExtendedAttribute(entry.path, core::kOptionListAttribute))
            item.restoreOptionList(*list);
    }
    return true;
}

// The record's forks: a small content read whole, a large one only checked to be readable
// (the archive reads it from the file as it writes), and the resource fork. False when one
// cannot be read (record.failure says why).
bool readForks(const SaveEntry &entry, const AttributeNames &names, PreparedRecord &record)
{
    if (entry.size > kReadWholeUpTo) {
        // Checked now, so that a file that cannot be read fails the save before the build.
        const int fd = ::open(entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info { };
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            record.failure = "it cannot be read: " + std::string(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
        record.dataFromFile = true;
        record.dataSize = static_cast<std::uint64_t>(info.st_size);
    } else {
        std::string why;
        auto data = readContents(entry.path, &why);
        if (!data) {
            record.failure = "it cannot be read: " + why;
            return false;
        }
        record.data = std::move(*data);
        record.dataSize = record.data.size();
    }
    if (names.has(platform::kResourceForkAttribute)) {
        Error error;
        record.resourceFork
            = platform::getExtendedAttribute(entry.path, platform::kResourceForkAttribute, &error);
        if (!record.resourceFork) {
            record.failure = "its resource fork cannot be read: " + error.message();
            return false;
        }
    }
    return true;
}

} // namespace

PreparedRecord prepare(const SaveEntry &entry, bool contents)
{
    PreparedRecord record;
    if (entry.keptOrdinal)
        return record; // copied from the archive as it is
    const AttributeNames names(entry.path);
    if (!names.has(platform::kNuFXAttribute)) {
        record.skip = true;
        return record;
    }
    if (names.has(kExtraDataThreadsAttribute)) {
        // Only a copy of the record itself keeps its other data threads (gatherSave chooses
        // that for an unchanged record); writing it from the file would drop them.
        record.failure = "its record holds a second data thread, which only an unchanged "
                         "record saved into its own archive keeps; saving it would lose that "
                         "data (Revert to Saved, or remove the record)";
        return record;
    }
    if (!readHeaderAttributes(entry, names, record))
        return record;
    if (auto problem = recordLimitProblem(record.item, entry.size, 0)) {
        record.failure = *problem; // before reading what may not fit in memory either
        return record;
    }
    if (contents) {
        if (!readForks(entry, names, record))
            return record;
        if (auto problem = recordLimitProblem(record.item, record.dataSize,
                record.resourceFork ? record.resourceFork->size() : 0)) {
            record.failure = *problem;
            return record;
        }
    }
    if (names.has(kCommentAttribute))
        record.comment = readCommentAttribute(entry.path);
    if (contents && !record.dataFromFile) {
        std::optional<std::span<const std::uint8_t>> resourceFork;
        if (record.resourceFork)
            resourceFork = std::span<const std::uint8_t>(*record.resourceFork);
        record.digest = core::contentDigest(record.data, resourceFork);
    }
    return record;
}

} // namespace quillane::document::save
