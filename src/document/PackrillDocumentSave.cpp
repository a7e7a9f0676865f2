// Saving: the archive is rebuilt from the mirror into a new file beside the original, which is
// replaced (by rename) only after that file is complete and on disk. A failure at any point,
// a crash or a kill leaves the original as it was.
#include "document/PackrillDocument.h"

#include "archive/PackrillArchive.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/Log.h"
#include "document/MirrorAttributes.h"
#include "document/Settings.h"
#include "document/WorkArea.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <span>
#include <thread>

namespace quillane::document {

namespace {

Error saveError(const std::filesystem::path &target, std::string reason)
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The archive \u201C" + target.filename().string() + "\u201D could not be saved",
        std::move(reason), "The archive on disk was not changed.", { "OK" } };
}

bool syncPath(const std::filesystem::path &path, bool directory)
{
    const int fd
        = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void removeQuietly(const std::filesystem::path &path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// NufxLib's own work files for an archive at path: path + ".XXXXXX".
void removeLibraryLeftovers(const std::filesystem::path &path)
{
    std::error_code ec;
    const std::string prefix = path.filename().string() + ".";
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(it->path(), ec);
    }
}

struct SaveEntry {
    std::filesystem::path path;
    std::string relative;
    std::optional<std::uint64_t> order;
};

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
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    ::close(fd);
    return bytes;
}

// Everything a record needs from its mirror file, read before its turn comes.
struct PreparedRecord {
    bool skip = false; // not a record: the file carries no NuFX attribute block
    std::string failure;
    core::PackrillArchiveItem item;
    std::vector<std::uint8_t> data;
    std::optional<std::vector<std::uint8_t>> resourceFork;
    std::optional<MirrorComment> comment;
};

PreparedRecord prepare(const SaveEntry &entry)
{
    PreparedRecord record;
    // One listing per file, so that absent attributes cost nothing more.
    const auto names = platform::listExtendedAttributes(entry.path);
    const auto has = [&](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!has(platform::kNuFXAttribute)) {
        record.skip = true;
        return record;
    }
    Error error;
    auto host = platform::fileAttributes(entry.path, &error);
    if (!host) {
        record.failure
            = error.message().empty() ? "its attributes cannot be read" : error.message();
        return record;
    }
    auto blockBytes = platform::getExtendedAttribute(entry.path, platform::kNuFXAttribute, &error);
    if (!blockBytes || blockBytes->empty()) {
        record.skip = !blockBytes.has_value() ? false : true;
        if (!record.skip)
            record.failure = "its NuFX attribute block cannot be read";
        return record;
    }
    std::array<std::uint8_t, core::kNuFXAttributeBlockSize> block {};
    std::copy_n(blockBytes->begin(), std::min(blockBytes->size(), block.size()), block.begin());

    core::PackrillArchiveItem &item = record.item;
    item.fileName = entry.relative;
    if (has(kRecordNameAttribute)) {
        if (auto recordName = readRecordNameAttribute(entry.path, entry.relative)) {
            item.fileName = *recordName;
            item.storedName = *recordName; // the record's own name, not to be re-joined
        }
    }
    item.setExtendedAttributes(block);
    const core::HfsCodes codes { host->hfsTypeCode, host->hfsCreatorCode };
    item.setAttributes({ codes, host->modificationDate, host->creationDate });
    if (has(core::kProdosTypesAttribute)) {
        if (auto kept = core::keptProdosTypes(entry.path, codes)) {
            item.fileType = kept->fileType;
            item.auxType = kept->auxType;
        }
    }
    if (item.optionListIsPartial() && has(core::kOptionListAttribute)) {
        if (auto list = platform::getExtendedAttribute(entry.path, core::kOptionListAttribute))
            item.restoreOptionList(*list);
    }
    std::string why;
    auto data = readContents(entry.path, &why);
    if (!data) {
        record.failure = "it cannot be read: " + why;
        return record;
    }
    record.data = std::move(*data);
    if (has(platform::kResourceForkAttribute)) {
        record.resourceFork
            = platform::getExtendedAttribute(entry.path, platform::kResourceForkAttribute, &error);
        if (!record.resourceFork) {
            record.failure = "its resource fork cannot be read: " + error.message();
            return record;
        }
    }
    if (has(kCommentAttribute))
        record.comment = readCommentAttribute(entry.path);
    return record;
}

// Reads the mirror files on a few threads ahead of the archive, which takes them in order:
// the reading is file-system calls, the adding compression, and the two overlap.
class SavePrefetcher {
public:
    explicit SavePrefetcher(const std::vector<SaveEntry> &entries)
        : entries_(entries)
        , slots_(entries.size())
    {
        // The date conversions call mktime/localtime_r, which set up the time zone on first use;
        // do that here, once, before the threads share it.
        tzset();
        // Two readers keep ahead of the archive; more only contend in the kernel (measured).
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~SavePrefetcher()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto &thread : threads_)
            thread.join();
    }
    SavePrefetcher(const SavePrefetcher &) = delete;
    SavePrefetcher &operator=(const SavePrefetcher &) = delete;

    PreparedRecord take(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_[index].has_value(); });
        PreparedRecord record = std::move(*slots_[index]);
        slots_[index].reset();
        consumed_ = index + 1;
        changed_.notify_all();
        return record;
    }

private:
    // How far the readers may run ahead of the archive.
    static constexpr std::size_t kAhead = 64;

    void work()
    {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopping_ || (next_ < entries_.size() && next_ < consumed_ + kAhead);
                });
                if (stopping_ || next_ >= entries_.size())
                    return;
                index = next_++;
            }
            PreparedRecord record = prepare(entries_[index]);
            std::lock_guard lock(mutex_);
            slots_[index] = std::move(record);
            changed_.notify_all();
        }
    }

    const std::vector<SaveEntry> &entries_;
    std::vector<std::optional<PreparedRecord>> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

bool PackrillDocument::saveDocument(Error *error)
{
    return saveDocument(Settings().compressionFormat(), error);
}

bool PackrillDocument::saveDocument(int compressionFormat, Error *error)
{
    std::filesystem::path target = originalURL_;
    std::error_code ec;
    if (target.empty()) {
        setError(error, saveError("archive", "The document has no file to be saved to"));
        return false;
    }
    // Replace the file a link points to, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (compressionFormat < 0 || compressionFormat > 7) {
        setError(error,
            saveError(target,
                "The compression " + std::to_string(compressionFormat) + " is not one of 0 to 7"));
        return false;
    }
    if (archiveInSituPath_.empty() || !std::filesystem::is_directory(archiveInSituPath_, ec)) {
        Log::line("Archive-in-situ does not exists or is not a directory\n");
        setError(error, saveError(target, "Its work folder " + archiveInSituPath_ + " is missing"));
        return false;
    }
    const auto paths = absolutePathnamesOfItems();
    if (!paths) {
        setError(
            error, saveError(target, "Its work folder " + archiveInSituPath_ + " cannot be read"));
        return false;
    }

    // The files to store: regular files that carry a NuFX attribute block, in the order of the
    // archive they came from, then those added since in walk order.
    const auto order = readRecordOrder(archiveInSituPath_);
    std::vector<SaveEntry> entries;
    for (const auto &path : *paths) {
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::is_regular_file(status))
            continue;
        auto relative = core::relativeMirrorPath(path, archiveInSituPath_);
        if (!relative)
            continue;
        std::optional<std::uint64_t> position;
        if (auto found = order.find(*relative); found != order.end())
            position = found->second;
        entries.push_back({ path, *relative, position });
    }
    std::stable_sort(entries.begin(), entries.end(), [](const SaveEntry &a, const SaveEntry &b) {
        if (a.order.has_value() != b.order.has_value())
            return a.order.has_value();
        return a.order && *a.order < *b.order;
    });

    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        setError(error, saveError(target, "The folder " + folder.string() + " does not exist"));
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        setError(error, saveError(target, "The folder " + folder.string() + " is not writable"));
        return false;
    }
    if (std::filesystem::is_directory(target, ec)) {
        setError(error, saveError(target, target.string() + " is a folder"));
        return false;
    }
    const std::filesystem::path temporary = folder
        / ("." + target.filename().string() + ".saving-"
            + WorkArea::globallyUniqueString().substr(0, 8));
    auto cleanUp = [&] {
        removeQuietly(temporary);
        removeLibraryLeftovers(temporary);
    };

    // The new archive is built in a copy of the old one, so that what lies around its records
    // (a Binary II or self-extracting wrapper, the master header's creation date) is kept; the
    // original stays untouched until the rename below. A copy NufxLib cannot update is dropped
    // and the archive is written afresh.
    Error archiveError;
    std::unique_ptr<archive::PackrillArchive> archive;
    if (std::filesystem::is_regular_file(target, ec)
        && std::filesystem::copy_file(target, temporary, ec) && !ec) {
        archive = archive::PackrillArchive::create(temporary, &archiveError);
        if (archive && !archive->deleteAllRecords(&archiveError))
            archive.reset();
        if (!archive) {
            Log::line("Rebuilding " + target.string() + " afresh: " + archiveError.message());
            cleanUp();
        }
    }
    if (!archive)
        archive = archive::PackrillArchive::create(temporary, &archiveError);
    if (!archive) {
        cleanUp();
        setError(error, saveError(target, archiveError.message()));
        return false;
    }
    if (!archive->setCompression(compressionFormat, &archiveError)) {
        archive.reset();
        cleanUp();
        setError(error, saveError(target, archiveError.message()));
        return false;
    }

    std::vector<std::pair<std::string, std::string>> failures; // file, why
    std::size_t added = 0;
    SavePrefetcher prefetcher(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PreparedRecord record = prefetcher.take(i);
        if (record.skip)
            continue;
        if (!record.failure.empty()) {
            failures.emplace_back(entries[i].relative, record.failure);
            continue;
        }
        Error fileError;
        std::optional<std::span<const std::uint8_t>> resourceSpan;
        if (record.resourceFork)
            resourceSpan = std::span<const std::uint8_t>(*record.resourceFork);
        std::uint32_t recordIndex = 0;
        if (!archive->addItemWithForks(
                record.item, record.data, resourceSpan, &fileError, &recordIndex)) {
            failures.emplace_back(entries[i].relative, fileError.message());
            continue;
        }
        ++added;
        if (record.comment
            && !archive->addComment(
                recordIndex, record.comment->text, record.comment->allocatedSize, &fileError))
            failures.emplace_back(entries[i].relative, "its comment: " + fileError.message());
    }
    // NufxLib neither writes nor reads an archive without records: saving an empty mirror would
    // destroy the archive, so it is refused and the old file stays.
    if (failures.empty() && added == 0) {
        archive.reset();
        cleanUp();
        setError(error,
            saveError(
                target, "It holds no files, and an archive without records cannot be written"));
        return false;
    }
    if (!failures.empty()) {
        archive.reset();
        cleanUp();
        std::string reason = failures.size() == 1 ? "This file cannot be added: "
                                                  : "These files cannot be added: ";
        for (std::size_t i = 0; i < failures.size(); ++i)
            reason += (i ? "; " : "") + failures[i].first + " (" + failures[i].second + ")";
        for (const auto &[file, why] : failures)
            Log::line("Error encountered: " + why + " when adding " + file
                + " to the archive:" + target.string());
        setError(error, saveError(target, reason));
        return false;
    }
    if (!archive->flush(&archiveError)) {
        archive.reset();
        cleanUp();
        setError(error, saveError(target, archiveError.message()));
        return false;
    }
    archive.reset(); // closes the archive: the file is complete

    if (!std::filesystem::is_regular_file(temporary, ec)) {
        cleanUp();
        setError(error, saveError(target, "The library wrote no archive"));
        return false;
    }
    struct stat original { };
    if (::stat(target.c_str(), &original) == 0)
        ::chmod(temporary.c_str(), original.st_mode & 07777);
    if (!syncPath(temporary, false)) {
        cleanUp();
        setError(error,
            saveError(target,
                "The new archive could not be written to disk: "
                    + std::string(std::strerror(errno))));
        return false;
    }
    // rename() replaces the original in one step: a reader sees the old or the new archive.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        cleanUp();
        setError(error, saveError(target, "The new archive could not replace the old one: " + why));
        return false;
    }
    removeLibraryLeftovers(temporary);
    syncPath(folder, true);
    isDirty_ = false;
    return true;
}

} // namespace quillane::document
