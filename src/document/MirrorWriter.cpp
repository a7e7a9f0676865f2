// SPDX-License-Identifier: Apache-2.0
#include "document/MirrorWriter.h"

#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorAttributes.h"
#include "platform/FileAttributes.h"
#include "platform/WholeIO.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace quillane::document {

namespace {

constexpr std::size_t kMaxQueuedBytes = 64 * 1024 * 1024;
// Few enough that a cancelled open stops writing soon after (the reading loop sees the request).
constexpr std::size_t kMaxQueuedFiles = 512;

std::size_t bytesOf(const MirrorFile &file)
{
    return (file.dataFork ? file.dataFork->size() : 0)
        + (file.resourceFork ? file.resourceFork->size() : 0);
}

// Writes the whole buffer to a new file. Every record has a path of its own, so a file that is
// already there means the file system folds names together (case-insensitive): that is
// reported rather than one record overwriting another.
bool writeFileContents(
    const std::filesystem::path &path, const std::vector<std::uint8_t> *bytes, std::string *why)
{
    const int fd = MirrorWriter::createFile(path, why);
    if (fd < 0)
        return false;
    if (bytes && !platform::writeAll(fd, *bytes)) {
        *why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// The folder that holds path, and those missing above it. A folder already there counts as
// made: records on other threads make folders at the same time.
bool makeFolderOf(std::string path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos)
        return false;
    path.resize(slash);
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT || !makeFolderOf(path))
        return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// The innermost `count` folders of the path of a file, outermost first. A failure is left to
// the file's own creation, which says why (or makes what is missing above).
void makeInnerFolders(std::string path, std::size_t count)
{
    std::vector<std::size_t> slashes;
    for (std::size_t at = path.size(); slashes.size() < count;) {
        at = at == 0 ? std::string::npos : path.rfind('/', at - 1);
        if (at == std::string::npos || at == 0)
            return;
        slashes.push_back(at);
    }
    for (auto slash = slashes.rbegin(); slash != slashes.rend(); ++slash) {
        path[*slash] = '\0';
        const bool made = ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
        path[*slash] = '/';
        if (!made)
            return;
    }
}

} // namespace

MirrorWriter::MirrorWriter()
    // Writing a mirror file waits on the file system far more than it computes (measured:
    // eight writers open an archive of 21,000 small records in a fifth of the time one takes,
    // twelve no faster), so there are more writers than a small machine has cores.
    : queue_(
        8, kMaxQueuedBytes,
        [this](MirrorFile &file) {
            if (auto problem = write(file)) {
                std::lock_guard lock(mutex_);
                problems_.push_back(std::move(*problem));
            }
        },
        kMaxQueuedFiles)
{
}

MirrorWriter::~MirrorWriter()
{
    finish();
}

void MirrorWriter::add(MirrorFile file)
{
    const std::size_t size = bytesOf(file);
    queue_.push(std::move(file), size);
}

std::vector<std::string> MirrorWriter::finish()
{
    queue_.finish();
    std::lock_guard lock(mutex_);
    return problems_;
}

void MirrorWriter::cancel()
{
    queue_.cancel();
}

int MirrorWriter::createFile(
    const std::filesystem::path &path, std::string *why, std::size_t newFolders)
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const std::string &text = path.native();
    if (newFolders > 0)
        makeInnerFolders(text, newFolders);
    int fd = ::open(text.c_str(), kFlags, 0644);
    // A folder another record makes (on another thread, maybe not yet), or one of a file
    // written alone: the missing folders are made on the way.
    if (fd < 0 && errno == ENOENT && makeFolderOf(text))
        fd = ::open(text.c_str(), kFlags, 0644);
    if (fd < 0)
        *why = errno == EEXIST ? "another record already has this name on this file system"
                               : std::strerror(errno);
    return fd;
}

std::string MirrorWriter::problemText(const MirrorFile &job, const std::string &what)
{
    return "\u201C" + job.recordName + "\u201D: " + what;
}

std::optional<std::string> MirrorWriter::write(const MirrorFile &job)
{
    // A record with neither fork still gets its (empty) file, so that a save keeps it.
    std::string why;
    if (!writeFileContents(job.file, job.dataFork ? &*job.dataFork : nullptr, &why))
        return problemText(job, "the file " + job.file.string() + " could not be written: " + why);
    return writeAttributes(job);
}

std::optional<std::string> MirrorWriter::writeAttributes(const MirrorFile &job, int descriptor)
{
    platform::FileAttributes attributes;
    attributes.hfsTypeCode = job.host.codes.typeCode;
    attributes.hfsCreatorCode = job.host.codes.creatorCode;
    attributes.modificationDate = job.host.modificationDate;
    attributes.creationDate = job.host.creationDate;
    // Every attribute of the record in one call, so that they go together into one small native
    // attribute (kept inside the file's inode) instead of one attribute block per file.
    std::vector<platform::NamedAttributeValue> more;
    more.push_back({ platform::kNuFXAttribute, job.block });
    const auto kept = core::keptProdosTypesValue(job.host.codes, job.types, job.fileSysID);
    if (kept)
        more.push_back({ core::kProdosTypesAttribute, *kept });
    if (job.overflowOptionList)
        more.push_back({ core::kOptionListAttribute, *job.overflowOptionList });
    std::vector<std::uint8_t> comment;
    if (job.commentText) {
        comment = commentAttributeValue({ *job.commentText, job.commentAllocatedSize });
        more.push_back({ kCommentAttribute, comment });
    }
    std::vector<std::uint8_t> recordName;
    if (job.renamed) {
        recordName = recordNameAttributeValue(job.relativePath, job.recordName);
        more.push_back({ kRecordNameAttribute, recordName });
    }
    Error error;
    // The file was made just now and mirror names never begin with ".", so no companion holds
    // older values: what the file system keeps natively goes straight to it. Time 0 is NuFX's
    // "no date"; it comes back as 0, not as the moment of writing.
    bool written = platform::setAttributesOfNewFile(descriptor, job.file, attributes, more, &error);
    // The fork goes to the companion, which takes the Finder info along for other tools.
    if (written && job.resourceFork)
        written = platform::setExtendedAttribute(
            job.file, platform::kResourceForkAttribute, *job.resourceFork, &error);
    if (!written)
        return problemText(job,
            "its attributes could not be kept on " + job.file.string()
                + (error.description.empty() ? std::string() : ": " + error.message()));
    return std::nullopt;
}

} // namespace quillane::document
