// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/item/ContentDigest.h"
#include "core/item/ForkSource.h"
#include "core/item/PackrillArchiveItem.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::archive {

struct CompressedFork; // see PieceCompression.h

using core::PackrillArchiveItem;

// Thread IDs: (class << 16) | kind.
inline constexpr std::uint32_t kDataForkThreadID = 0x20000;
inline constexpr std::uint32_t kDiskImageThreadID = 0x20001;
inline constexpr std::uint32_t kResourceForkThreadID = 0x20002;

// The comment thread of a record.
struct RecordComment {
    std::string text; // UTF-8, line breaks as "\n" (the archive holds Mac OS Roman with CR)
    std::uint32_t allocatedSize = 0; // room the thread reserves; at least the text's length
};

// One NuFX archive held open through NufxLib, for one open or one save of a document.
// Destroying it closes the archive; pending changes must have been flushed before.
class PackrillArchive final : public core::ForkSource {
public:
    // Opens the archive read-write, creating it when no file exists at the path. NufxLib's
    // temporary file is made next to it from the template pathName + ".XXXXXX".
    static std::unique_ptr<PackrillArchive> create(
        const std::filesystem::path &path, Error *error = nullptr);
    // Creates a new archive that its flush writes straight into the file at path (which must
    // not exist), with no copy renamed over it: no file of another name is made after this
    // returns but NufxLib's unused temporary file (template path + ".XXXXXX"), made here too.
    static std::unique_ptr<PackrillArchive> createInOneFile(
        const std::filesystem::path &path, Error *error = nullptr);
    // Opens an existing archive read-write so that a flush holding only changed record
    // attributes and new records writes them into the file itself: the headers in their
    // places, the records after the last one, the master header last. NufxLib's temporary
    // file (unused then) is made from the template workPath + ".XXXXXX". Anything heavier
    // (a deletion) must not be asked of it: NufxLib would then replace the file by a copy.
    static std::unique_ptr<PackrillArchive> openToUpdateInPlace(const std::filesystem::path &path,
        const std::filesystem::path &workPath, Error *error = nullptr);
    // Opens an existing archive (plain, Binary II or self-extracting) for reading only.
    static std::unique_ptr<PackrillArchive> openReadOnly(
        const std::filesystem::path &path, Error *error = nullptr);

    ~PackrillArchive() override;
    PackrillArchive(const PackrillArchive &) = delete;
    PackrillArchive &operator=(const PackrillArchive &) = delete;

    // Lists the record indexes in archive order.
    bool readArchive(Error *error = nullptr);
    // One item per listed record; on failure none, and the items made so far stay in
    // archiveItems().
    std::optional<std::vector<PackrillArchiveItem>> items(Error *error = nullptr);
    // The same into archiveItems() without a copy of the list.
    bool readItems(Error *error = nullptr);

    // A fork read whole, expanded; none for a missing or empty fork or on failure (logged).
    std::optional<std::vector<std::uint8_t>> contentsOfDataForkForItem(
        const PackrillArchiveItem &item) override;
    std::optional<std::vector<std::uint8_t>> contentsOfResourceForkForItem(
        const PackrillArchiveItem &item) override;
    // Expands the item's data fork (or disk image) into the open file descriptor, which is
    // left open: the library writes as it expands, so the fork is never whole in memory. The
    // file ends up as long as the fork (zeros where the data ran short, as in the fork read
    // whole); a fork that expands longer fails. An empty or missing fork writes nothing.
    // With digest, every byte written is also handed to it, in order.
    bool extractDataForkToFile(const PackrillArchiveItem &item, int descriptor,
        Error *error = nullptr, core::ContentDigester *digest = nullptr);
    // Expands every thread of the item's record that an open reads (forks or disk image, and
    // the comment) and drops the bytes; the library checks each thread's CRC on the way.
    // false, with the library's error, when one does not expand cleanly.
    bool verifyRecord(const PackrillArchiveItem &item, Error *error = nullptr);

    // Adds the mirror file at path as a new record described by item: its content as the
    // data fork (or disk image when storageType is 512 or 524), its "com.apple.ResourceFork"
    // attribute as the resource fork, and a whole option list from kOptionListAttribute when
    // the item's block could keep only part of it. Record names go in as Mac OS Roman.
    // The new record's index goes to *recordIndex when given.
    bool addItem(const PackrillArchiveItem &item, const std::filesystem::path &path,
        Error *error = nullptr, std::uint32_t *recordIndex = nullptr);
    // The same from bytes in memory. A record with both forks empty gets an empty data fork,
    // so that it is not dropped; a disk image must be a whole number of 512-byte blocks.
    bool addItemWithForks(const PackrillArchiveItem &item, std::span<const std::uint8_t> dataFork,
        std::optional<std::span<const std::uint8_t>> resourceFork, Error *error = nullptr,
        std::uint32_t *recordIndex = nullptr);

    // The same with the data fork (or disk image) read from the file at dataPath, dataSize bytes
    // long, by the library while it writes the archive: the fork is never held in memory.
    bool addItemWithDataFile(const PackrillArchiveItem &item, const std::filesystem::path &dataPath,
        std::uint64_t dataSize, std::optional<std::span<const std::uint8_t>> resourceFork,
        Error *error = nullptr, std::uint32_t *recordIndex = nullptr);

    // Whether the archive is NuFX alone in its file: no wrapper or other bytes before it.
    bool isPlainArchive() const;
    // Where a record's header (with its thread headers) lies in the file.
    struct HeaderPlace {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    std::optional<HeaderPlace> recordHeaderPlace(std::uint32_t recordIndex) const;
    // Gives an existing record the access, types and dates of item (written at the flush).
    // Refused (NeedsRewrite) when the record would also differ in what its header cannot
    // change in its place: its stored name, file-system info or option list, or when it is a
    // disk image.
    enum class AttributeUpdate { Updated, NeedsRewrite, Failed };
    AttributeUpdate updateRecordAttributes(
        std::uint32_t recordIndex, const PackrillArchiveItem &item, Error *error = nullptr);
    // The same update planned without NufxLib's list of every record: the header of the record
    // at `ordinal` (from 0) of the plain archive at path, which holds `records` records, found
    // by the project's own header reader and given the access, types and dates of item (its
    // storage type following its threads, its CRC anew) as that update writes it, and the
    // master header given the time of the change. NeedsRewrite as above, and also when the
    // reader declines the archive or the record's comment is not `comment`. Nothing is
    // written: the caller writes `after` over `before` at offset, then the master header.
    struct HeaderRewrite {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        std::vector<std::uint8_t> masterBefore;
        std::vector<std::uint8_t> masterAfter;
    };
    static AttributeUpdate planAttributeRewrite(const std::filesystem::path &path,
        std::uint32_t records, std::uint64_t ordinal, const PackrillArchiveItem &item,
        const std::optional<RecordComment> &comment, HeaderRewrite &rewrite);

    // The rebuild on save.
    bool deleteAllRecords(Error *error = nullptr);
    // Deletes every record but the listed ones (record indexes of this handle), which the
    // flush copies into the new archive as they are, compressed threads and CRCs included.
    bool deleteRecordsExcept(
        const std::vector<std::uint32_t> &keptRecordIndexes, Error *error = nullptr);
    // format 0..7: uncompressed, SQ, LZW/1, LZW/2, LZC12, LZC16, deflate, bzip2.
    bool setCompression(int format, Error *error = nullptr);
    // From now on, in deflate or bzip2, a data fork added from a file of at least
    // kPiecesFrom bytes is compressed at once on up to `threads` threads (see
    // PieceCompression.h) into a work file beside the archive's, which the flush copies in.
    void compressLargeForksInPieces(unsigned threads);
    static constexpr std::uint64_t kPiecesFrom = 8 << 20;
    // While the flag is set (from another thread), the flush stops and fails; the archive file
    // is left as it was. nullptr for none.
    void setAbortFlag(const std::atomic<bool> *flag);
    // Called during the flush each time the library has written a thread (a fork) it
    // compresses or stores; not for records it copies as they are. Empty for none.
    void setFlushProgress(std::function<void()> threadWritten);
    // Writes the pending changes; fails unless the library reports that the flush succeeded.
    bool flush(Error *error = nullptr);
    // Drops the pending changes unwritten (closing the library's archive writes them).
    void discardPendingChanges();

    // The record's comment, or none when it has no comment thread (or on failure, with error).
    std::optional<RecordComment> commentForItem(
        const PackrillArchiveItem &item, Error *error = nullptr);
    std::optional<RecordComment> commentForRecord(
        std::uint32_t recordIndex, Error *error = nullptr);
    // Adds a comment thread to a record (one just added, before the flush). allocatedSize
    // below the text's length is raised to it.
    bool addComment(std::uint32_t recordIndex, std::string_view utf8Text,
        std::uint32_t allocatedSize, Error *error = nullptr);

    const std::string &pathName() const { return pathName_; }
    const std::string &nufxWorkPath() const { return nufxWorkPath_; }
    const std::vector<PackrillArchiveItem> &archiveItems() const { return archiveItems_; }
    const std::vector<std::uint32_t> &recordIndexes() const { return recordIndexes_; }

    // Largest option list a record can carry (the reader's 256-byte attribute limit).
    static constexpr std::size_t kMaxOptionListSize = 196;

private:
    struct Library;
    explicit PackrillArchive(std::string pathName);
    void installProgressUpdater();
    // A data fork compressed in pieces into a work file: its name and what it holds.
    std::optional<std::pair<std::string, CompressedFork>> compressInPieces(
        const std::filesystem::path &dataPath);

    std::vector<PackrillArchiveItem> archiveItems_;
    std::vector<std::uint32_t> recordIndexes_;
    std::unique_ptr<Library> library_;
    std::string pathName_;
    std::string nufxWorkPath_;
};

} // namespace quillane::archive
