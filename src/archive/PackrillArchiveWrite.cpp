// SPDX-License-Identifier: Apache-2.0
// Adding records and the rebuild on save.
#include "archive/HeaderListing.h"
#include "archive/NUError.h"
#include "archive/NufxHandles.h"
#include "archive/PackrillArchive.h"
#include "archive/PieceCompression.h"
#include "base/Diagnostics.h"
#include "core/convert/MacRoman.h"
#include "platform/WholeIO.h"
#include "reader/Crc16.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <span>

namespace quillane::archive {

namespace {

// Builds the errors that this code raises on its own. They share the domain and the code's message
// with errors from library calls, so a caller can treat both alike; only the description is
// written for the case.
Error archiveError(int code, std::string description)
{
    Error e;
    e.domain = kNufxErrorDomain;
    e.code = code;
    e.description = std::move(description);
    e.failureReason = NUError::messageForCode(code);
    return e;
}

// Time 0 is "no date" (see items()): an all-zero record.
NuDateTime toNuDateTime(core::UnixTime time)
{
    if (time == 0)
        return NuDateTime {};
    // The fields are copied by name, not as a block, because the two records are separate types.
    // New records, attribute updates and planned header rewrites all get their dates here, so the
    // same time is stored the same way on each path.
    const core::DateTimeRecord r = core::UNIXTimeToDateTime(time);
    NuDateTime when {};
    when.second = r.second;
    when.minute = r.minute;
    when.hour = r.hour;
    when.year = r.year;
    when.day = r.day;
    when.month = r.month;
    when.extra = r.filler;
    when.weekDay = r.weekDay;
    return when;
}

// Handed to the library with each copied buffer. It has to be std::free because makeBufferSource
// takes the copy from std::malloc.
NuResult freeBuffer(NuArchive *, void *args)
{
    std::free(args);
    return kNuOK;
}

// The stored name and the file-system info that goes with it. The item's "/"-separated path
// is joined with the separator its file-system info names; for any other value with ":", and
// then the record must say ":" too, or the library would refuse it (0) or read the name back
// in other pieces. A one-part name keeps a file-system info of its own.
std::pair<std::string, std::uint16_t> storageName(const PackrillArchiveItem &item)
{
    const auto named = PackrillArchiveItem::separatorForFileSysInfo(item.fileSysInfo);
    const char separator = named ? (*named)[0] : ':';
    std::uint16_t fileSysInfo = item.fileSysInfo;
    // A stored name goes back as it stands, with no separator replaced; only a file-system info of
    // 0 is changed, to ":".
    if (item.storedName)
        return { *item.storedName, fileSysInfo == 0 ? std::uint16_t(':') : fileSysInfo };
    // With info 0, "A/B" is stored as "A:B" with ":" as its info. With a nonzero info that names
    // no separator, "README" keeps that info, since there is nothing to split, while "A/B" gets
    // ":".
    if (!named && (fileSysInfo == 0 || item.fileName.find('/') != std::string::npos))
        fileSysInfo = ':';
    std::string joined = item.fileName;
    std::replace(joined.begin(), joined.end(), '/', separator);
    return { joined, fileSysInfo };
}

} // namespace

// Makes a data source over a private copy of the bytes, so the caller's buffer may go away before
// the archive is flushed. otherLen is passed on unchanged: 0 for forks, the reserved room for
// comments.
NuError makeBufferSource(
    std::span<const std::uint8_t> bytes, std::uint32_t otherLen, DataSourcePtr &out)
{
    NuDataSource *source = nullptr;
    // An empty span gets a source with no buffer and no free callback, so there is nothing to
    // allocate or release.
    if (bytes.empty()) {
        const NuError err = NuCreateDataSourceForBuffer(
            kNuThreadFormatUncompressed, otherLen, nullptr, 0, 0, nullptr, &source);
        out.reset(source);
        return err;
    }
    auto *copy = static_cast<std::uint8_t *>(std::malloc(bytes.size()));
    if (!copy)
        return kNuErrMalloc;
    std::memcpy(copy, bytes.data(), bytes.size());
    const NuError err = NuCreateDataSourceForBuffer(
        kNuThreadFormatUncompressed, otherLen, copy, 0, long(bytes.size()), freeBuffer, &source);
    // No source took over the copy, so freeBuffer will not be called for it and it is freed here.
    // After success the copy belongs to the source and must not be freed by this function.
    if (err != kNuErrNone) {
        std::free(copy);
        return err;
    }
    out.reset(source);
    return kNuErrNone;
}

namespace {

// The size of a disk image's blocks as stored: NufxLib stores an image only when its length
// is block count x block size, so 524-byte blocks fall back to 512 when they do not divide it.
// Nothing, with the error, when neither does or the image comes with a resource fork.
std::optional<std::uint32_t> diskImageBlockSize(const PackrillArchiveItem &item,
    std::uint64_t dataSize, const std::optional<std::span<const std::uint8_t>> &resourceFork,
    Error *error)
{
    // The caller asks only for a storage type of 512 or 524, so the remainder below never divides
    // by zero. For example, 819200 bytes marked 524 leave a remainder of 188, so the size falls
    // back to 512, which gives exactly 1600 blocks.
    std::uint32_t blockSize = item.storageType;
    if (dataSize % blockSize != 0)
        blockSize = 512;
    // Reached with a remainder only when 512 does not divide the length either. A length of 0
    // passes, as zero blocks.
    if (dataSize % blockSize != 0) {
        setError(error,
            archiveError(kNuErrBadData,
                "The disk image \"" + item.fileName + "\" is not a whole number of "
                    + std::to_string(item.storageType) + "-byte blocks."));
        return std::nullopt;
    }
    // A resource fork that is present but empty is let through here; addForkThreads then leaves it
    // out, as it does for every disk image.
    if (resourceFork && !resourceFork->empty()) {
        setError(error,
            archiveError(kNuErrBadData,
                "The disk image \"" + item.fileName + "\" cannot have a resource fork."));
        return std::nullopt;
    }
    return blockSize;
}

// The option list the record gets: what the item carries of it (a shorter list than its size
// says is logged). Nothing, with the error, when it is longer than a record holds.
std::optional<std::vector<std::uint8_t>> storedOptionList(
    const PackrillArchiveItem &item, Error *error)
{
    // The smaller of the stated size and the bytes held is taken, so the range cannot run past the
    // data. A stated size of 40 with 32 bytes held gives 32 bytes and a log line, not an error.
    std::vector<std::uint8_t> optionList(item.optionListData.begin(),
        item.optionListData.begin()
            + std::min<std::size_t>(item.optionListSize, item.optionListData.size()));
    if (optionList.size() < item.optionListSize)
        diagnostics::report("Option list of " + item.fileName + " holds only "
            + std::to_string(optionList.size()) + " of its " + std::to_string(item.optionListSize)
            + " bytes");
    if (optionList.size() > PackrillArchive::kMaxOptionListSize) {
        setError(error,
            archiveError(kNuErrInvalidArg,
                "The option list of \"" + item.fileName + "\" is "
                    + std::to_string(optionList.size()) + " bytes long; a record can hold at most "
                    + std::to_string(PackrillArchive::kMaxOptionListSize) + "."));
        return std::nullopt;
    }
    return optionList;
}

// The record header NufxLib writes; the pointers refer to nameMOR and optionList.
NuFileDetails recordDetails(const PackrillArchiveItem &item, const std::string &nameMOR,
    std::uint16_t fileSysInfo, const std::vector<std::uint8_t> &optionList, std::uint64_t dataSize,
    std::optional<std::uint32_t> diskBlockSize)
{
    // The result only borrows the name and the option list. Both must stay alive and unchanged
    // until NuAddRecord has returned, which is why addRecord keeps them in its own locals.
    NuFileDetails details {};
    details.threadID = diskBlockSize ? kNuThreadIDDiskImage : kNuThreadIDDataFork;
    details.origName = nameMOR.c_str();
    details.storageNameMOR = nameMOR.c_str();
    details.fileSysID = static_cast<NuFileSysID>(item.fileSysID);
    details.fileSysInfo = fileSysInfo;
    details.access = item.access;
    details.fileType = item.fileType;
    // For a disk image the extra type holds the block count and the storage type the block size:
    // 819200 bytes in 512-byte blocks give 1600 and 512. The item's own aux type is not stored
    // then.
    details.extraType = diskBlockSize ? std::uint32_t(dataSize / *diskBlockSize) : item.auxType;
    details.storageType = diskBlockSize ? std::uint16_t(*diskBlockSize) : item.storageType;
    details.createWhen = toNuDateTime(item.creationDateTime);
    details.modWhen = toNuDateTime(item.modificationDateTime);
    details.archiveWhen = toNuDateTime(item.archivedDateTime);
    // The narrowing loses nothing, since storedOptionList has refused lists longer than 196 bytes.
    details.optionSize = static_cast<std::uint16_t>(optionList.size());
    details.optionList = optionList.empty() ? nullptr : optionList.data();
    return details;
}

// The threads of the new record `index`: the disk image, or the data fork (also an empty one
// when there is no resource fork, since NufxLib drops a record without threads at flush) and
// the resource fork.
NuError addForkThreads(NuArchive *archive, NuRecordIdx index, bool diskImage,
    std::uint64_t dataSize, const std::function<NuError(DataSourcePtr &)> &makeData,
    const std::optional<std::span<const std::uint8_t>> &resourceFork)
{
    // Makes the source, then adds it as a thread. Until NuAddThread succeeds the DataSourcePtr
    // owns the source, so each early return frees it; after success the pointer must let go, or
    // the source would be freed twice.
    auto addThread = [&](NuThreadID threadID, const auto &make) {
        DataSourcePtr source;
        NuError result = make(source);
        if (result != kNuErrNone)
            return result;
        NuThreadIdx threadIndex = 0;
        result = NuAddThread(archive, index, threadID, source.get(), &threadIndex);
        if (result == kNuErrNone)
            (void)source.release(); // NufxLib owns it now
        return result;
    };
    // An empty resource fork is still a fork: the record stays an extended one.
    const bool hasResourceFork = resourceFork.has_value() && !diskImage;
    // Dereferences the optional fork, so it may run only when hasResourceFork is true.
    const auto resourceSource
        = [&](DataSourcePtr &out) { return makeBufferSource(*resourceFork, 0, out); };
    NuError err = kNuErrNone;
    // With no data bytes, a record that has a resource fork gets that thread alone, and one
    // without gets an empty data fork. A disk image gets its image thread whatever its length.
    if (diskImage)
        err = addThread(kNuThreadIDDiskImage, makeData);
    else if (dataSize > 0 || !hasResourceFork)
        err = addThread(kNuThreadIDDataFork, makeData);
    // Skipped after a failure, so the first error is the one returned and addRecord can withdraw
    // the record.
    if (err == kNuErrNone && hasResourceFork)
        err = addThread(kNuThreadIDRsrcFork, resourceSource);
    return err;
}

// A new record with its threads; the data fork's (or disk image's) source comes from
// makeData, dataSize bytes long.
bool addRecord(NuArchive *archive, const PackrillArchiveItem &item, std::uint64_t dataSize,
    const std::function<NuError(DataSourcePtr &)> &makeData,
    std::optional<std::span<const std::uint8_t>> resourceFork, Error *error,
    std::uint32_t *recordIndex)
{
    // The name, block size and option list are checked before NuAddRecord, so an item refused for
    // one of them leaves nothing pending in the archive.
    setError(error, {});
    const bool diskImage = item.storageType == 512 || item.storageType == 524;
    const auto [name, fileSysInfo] = storageName(item);
    const auto nameMOR = core::utf8ToMacRoman(name);
    // The name travels on as a C string, so an embedded NUL would cut it short. It is refused, as
    // are an empty name and one with characters that Mac OS Roman lacks.
    if (!nameMOR || nameMOR->empty() || nameMOR->find('\0') != std::string::npos) {
        setError(error,
            archiveError(kNuErrInvalidArg,
                "The name \"" + item.fileName + "\" cannot be stored in a NuFX archive."));
        return false;
    }
    // Stays empty for ordinary files; recordDetails takes a value here as the sign of a disk
    // image.
    std::optional<std::uint32_t> blockSize;
    if (diskImage) {
        blockSize = diskImageBlockSize(item, dataSize, resourceFork, error);
        if (!blockSize)
            return false;
    }
    const auto optionList = storedOptionList(item, error);
    if (!optionList)
        return false;

    const NuFileDetails details
        = recordDetails(item, *nameMOR, fileSysInfo, *optionList, dataSize, blockSize);
    NuRecordIdx index = 0;
    NuError err = NuAddRecord(archive, &details, &index);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    err = addForkThreads(archive, index, diskImage, dataSize, makeData, resourceFork);
    if (err != kNuErrNone) {
        NuDeleteRecord(archive, index); // leave no half record pending
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    // Written only once the record and its threads are in, so on failure the caller's variable
    // keeps its old value.
    if (recordIndex)
        *recordIndex = index;
    return true;
}

} // namespace

// Both forks are copied while addRecord runs, so the spans need to stay valid only for the length
// of this call.
bool PackrillArchive::addItemWithForks(const PackrillArchiveItem &item,
    std::span<const std::uint8_t> dataFork,
    std::optional<std::span<const std::uint8_t>> resourceFork, Error *error,
    std::uint32_t *recordIndex)
{
    return addRecord(
        library_->archive, item, dataFork.size(),
        [&](DataSourcePtr &out) { return makeBufferSource(dataFork, 0, out); }, resourceFork, error,
        recordIndex);
}

bool PackrillArchive::addItemWithDataFile(const PackrillArchiveItem &item,
    const std::filesystem::path &dataPath, std::uint64_t dataSize,
    std::optional<std::span<const std::uint8_t>> resourceFork, Error *error,
    std::uint32_t *recordIndex)
{
    // Thread lengths are 32-bit fields. Refusing larger files here also keeps the later narrowing
    // of dataSize from losing bits.
    if (dataSize > 0xFFFFFFFFu) {
        setError(error,
            archiveError(kNuErrInvalidArg,
                "The file \"" + item.fileName + "\" is larger than a NuFX thread can hold."));
        return false;
    }
    const bool diskImage = item.storageType == 512 || item.storageType == 524;
    // The number of threads and the format are looked at for each added file, so
    // compressLargeForksInPieces and setCompression must be called before the files they are meant
    // for. The size limit is 8 MiB, or 8388608 bytes, inclusive.
    if (library_->pieceThreads > 1 && !diskImage && dataSize >= kPiecesFrom
        && compressesInPieces(library_->compression)) {
        // No result is not an error here: control falls through to the plain path below, where the
        // library compresses the file itself.
        if (const auto piece = compressInPieces(dataPath)) {
            const NuThreadFormat format
                = library_->compression == 6 ? kNuThreadFormatDeflate : kNuThreadFormatBzip2;
            // The record is still described by the expanded length. The source names the format
            // its bytes are already in and their expanded length, so the library copies them
            // instead of compressing them again.
            return addRecord(
                library_->archive, item, dataSize,
                [&](DataSourcePtr &out) {
                    NuDataSource *source = nullptr;
                    NuError err
                        = NuCreateDataSourceForFile(format, std::uint32_t(piece->second.dataSize),
                            piece->first.c_str(), false, &source);
                    out.reset(source);
                    // The library sees only compressed bytes here and cannot work out the checksum
                    // of the expanded fork, so it is given the one found while compressing.
                    if (err == kNuErrNone)
                        err = NuDataSourceSetRawCrc(source, piece->second.crc);
                    return err;
                },
                resourceFork, error, recordIndex);
        }
    }
    // The library opens and reads the file during the flush, so it must stay in place with the
    // same content until then. An empty file is not opened at all and gets a buffer source
    // instead.
    return addRecord(
        library_->archive, item, dataSize,
        [&](DataSourcePtr &out) {
            if (dataSize == 0)
                return makeBufferSource({}, 0, out);
            NuDataSource *source = nullptr;
            const NuError err = NuCreateDataSourceForFile(
                kNuThreadFormatUncompressed, 0, dataPath.c_str(), false, &source);
            out.reset(source);
            return err;
        },
        resourceFork, error, recordIndex);
}

std::optional<std::pair<std::string, CompressedFork>> PackrillArchive::compressInPieces(
    const std::filesystem::path &dataPath)
{
    // Named as the library names its own work file, so that what a killed save leaves is
    // found and removed as that is.
    std::string name = nufxWorkPath_;
    // mkstemp writes the chosen name over the X's of its argument. It works on a copy so that
    // nufxWorkPath_ remains a template for the next large fork.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return std::nullopt;
    // Listed as soon as it exists, so that flush removes it with the others once the library has
    // read it.
    library_->pieceFiles.push_back(name);
    std::string why;
    const auto fork = compressFileInPieces(
        dataPath, fd, library_->compression, library_->pieceThreads, library_->abort, &why);
    // A write error can show up as late as the close, so its result counts too.
    const bool closed = ::close(fd) == 0;
    // Stored data that does not shrink is stored as it is, as the library does; a failure
    // here is met again, and reported, when the library reads the file itself.
    if (!fork || !closed || fork->compressedSize >= fork->dataSize) {
        // Only a failed compression is logged; a result that is no smaller than the input is an
        // ordinary outcome.
        if (!fork)
            diagnostics::report("Compressing " + dataPath.string() + " in pieces: " + why);
        ::unlink(name.c_str());
        // The entry to drop is the one pushed above, as nothing else has been added since.
        library_->pieceFiles.pop_back();
        return std::nullopt;
    }
    // The file must stay on disk until the flush, because the data source made from it holds only
    // its name.
    return std::make_pair(std::move(name), *fork);
}

void PackrillArchive::compressLargeForksInPieces(unsigned threads)
{
    library_->pieceThreads = threads;
}

bool PackrillArchive::addComment(
    std::uint32_t recordIndex, std::string_view utf8Text, std::uint32_t allocatedSize, Error *error)
{
    setError(error, {});
    std::string text(utf8Text);
    // Line breaks are changed before the conversion, so the archive gets CR. Each is one byte for
    // one byte, which leaves the text's length alone.
    std::replace(text.begin(), text.end(), '\n', '\r');
    const auto bytes = core::utf8ToMacRoman(text);
    if (!bytes) {
        setError(error,
            archiveError(kNuErrInvalidArg, "The comment cannot be written in Mac OS Roman."));
        return false;
    }
    // The length is counted after conversion, so an accented letter of two UTF-8 bytes counts as
    // one. A text of 12 bytes with 200 asked for reserves 200; one of 250 bytes reserves 250.
    const std::uint32_t room = std::max<std::uint32_t>(allocatedSize, std::uint32_t(bytes->size()));
    DataSourcePtr source;
    // The room is passed as the source's other length, which is how the thread reserves more than
    // the text fills. An empty text still reserves its room.
    NuError err = makeBufferSource(
        { reinterpret_cast<const std::uint8_t *>(bytes->data()), bytes->size() }, room, source);
    if (err == kNuErrNone) {
        NuThreadIdx threadIndex = 0;
        err = NuAddThread(
            library_->archive, recordIndex, kNuThreadIDComment, source.get(), &threadIndex);
        if (err == kNuErrNone)
            (void)source.release();
    }
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    return true;
}

PackrillArchive::AttributeUpdate PackrillArchive::updateRecordAttributes(
    std::uint32_t recordIndex, const PackrillArchiveItem &item, Error *error)
{
    setError(error, {});
    const NuRecord *record = nullptr;
    NuError err = NuGetRecord(library_->archive, recordIndex, &record);
    // A success that yields no record is reported as a record not found, so the code below can
    // rely on the pointer.
    if (err != kNuErrNone || !record) {
        setError(error, NUError::errorWithCode(err != kNuErrNone ? err : kNuErrRecordNotFound));
        return AttributeUpdate::Failed;
    }
    // What a record written from item would hold in the parts a header update keeps as they
    // are: they must already be so. (The storage type of a file's record follows from its
    // threads, which stay.)
    const auto [name, fileSysInfo] = storageName(item);
    const auto nameMOR = core::utf8ToMacRoman(name);
    // An option list too long to store is not a failure at this point; it only means that the
    // record cannot be updated in place, so the message is dropped.
    Error ignored;
    const auto optionList = storedOptionList(item, &ignored);
    // Either side being a disk image is enough: the item may be marked as one, or the record may
    // hold an image thread.
    const bool diskImage = item.storageType == 512 || item.storageType == 524
        || findThread(record, kNuThreadIDDiskImage) != nullptr;
    // Sizes are compared first, and two empty lists count as equal without looking at the record's
    // pointer, which may then be null.
    const bool sameList = optionList && optionList->size() == record->recOptionSize
        && (optionList->empty()
            || (record->recOptionList
                && std::equal(optionList->begin(), optionList->end(), record->recOptionList)));
    if (diskImage || !nameMOR || !record->filenameMOR || *nameMOR != record->filenameMOR
        || fileSysInfo != record->recFileSysInfo || !sameList)
        return AttributeUpdate::NeedsRewrite;
    // The file-system info is not among the fields set here; the check above has found it equal
    // already.
    NuRecordAttr attributes {};
    attributes.fileSysID = static_cast<NuFileSysID>(item.fileSysID);
    attributes.access = item.access;
    attributes.fileType = item.fileType;
    attributes.extraType = item.auxType;
    attributes.createWhen = toNuDateTime(item.creationDateTime);
    attributes.modWhen = toNuDateTime(item.modificationDateTime);
    attributes.archiveWhen = toNuDateTime(item.archivedDateTime);
    // This changes only the pending state of the open archive. The file gets the new header at the
    // flush.
    err = NuSetRecordAttr(library_->archive, recordIndex, &attributes);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return AttributeUpdate::Failed;
    }
    return AttributeUpdate::Updated;
}

// Marks the records as deleted without touching the file; they go at the next flush, together with
// whatever has been added in the meantime.
bool PackrillArchive::deleteAllRecords(Error *error)
{
    setError(error, {});
    const NuError err = NuDelete(library_->archive);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    return true;
}

bool PackrillArchive::setCompression(int format, Error *error)
{
    setError(error, {});
    if (format < 0 || format > 7) {
        setError(error,
            archiveError(
                kNuErrInvalidArg, "Unknown compression format " + std::to_string(format) + "."));
        return false;
    }
    // The library's values for these formats follow one another from kNuCompressNone, so adding it
    // maps 0 to uncompressed and 7 to the last of the eight. The range check above has to come
    // first.
    const NuError err
        = NuSetValue(library_->archive, kNuValueDataCompression, NuValue(format + kNuCompressNone));
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    // Remembered only after the library has accepted it, so the choice made in addItemWithDataFile
    // matches the format the library uses.
    library_->compression = format;
    return true;
}

void PackrillArchive::setAbortFlag(const std::atomic<bool> *flag)
{
    // Only the pointer is kept, so the flag must outlive its use or be replaced by nullptr.
    // compressInPieces passes the same flag on, so it also reaches the compression done before the
    // flush.
    library_->abort = flag;
    installProgressUpdater();
}

void PackrillArchive::setFlushProgress(std::function<void()> threadWritten)
{
    library_->threadWritten = std::move(threadWritten);
    installProgressUpdater();
}

// Serves both setters with one callback that reads the flag and the function when it is called, so
// installing it again after either changes is harmless.
void PackrillArchive::installProgressUpdater()
{
    NuSetExtraData(library_->archive, this);
    // The library takes a plain function pointer, so the lambda can capture nothing and finds this
    // object through the extra data set above.
    NuSetProgressUpdater(library_->archive, [](NuArchive *archive, void *data) -> NuResult {
        void *self = nullptr;
        if (NuGetExtraData(archive, &self) != kNuErrNone || !self)
            return kNuOK;
        const Library &library = *static_cast<PackrillArchive *>(self)->library_;
        // Checked on every call, before the progress state, so that a stop is noticed in the
        // middle of a thread and not only at its end.
        if (library.abort && library.abort->load())
            return kNuAbort;
        const auto *progress = static_cast<const NuProgressData *>(data);
        if (library.threadWritten && progress && progress->state == kNuProgressDone)
            library.threadWritten();
        return kNuOK;
    });
}

bool PackrillArchive::flush(Error *error)
{
    setError(error, {});
    std::uint32_t status = 0;
    const NuError err = NuFlush(library_->archive, &status);
    // The work files are read by name during NuFlush, so they can be removed only after it
    // returns.
    library_->removePieceFiles(); // copied in, or the flush failed
    // A flush with nothing pending reports no flags at all; any trouble sets one of these.
    const std::uint32_t trouble
        = kNuFlushAborted | kNuFlushCorrupted | kNuFlushReadOnly | kNuFlushInaccessible;
    // Both answers are needed: the call may return no error while its status flags tell of
    // trouble. keepPath is set only on this path.
    if (err == kNuErrNone && (status & trouble) == 0) {
        library_->keepPath = pathName_;
        return true;
    }
    // When only the flags show trouble, a general code takes the place of kNuErrNone, so the error
    // does not claim success.
    Error e = NUError::errorWithCode(err != kNuErrNone ? err : kNuErrInternal);
    // Several flags can be set at once and only one hint is given, so damage is tested first and
    // an unchanged archive last.
    if (status & kNuFlushCorrupted)
        e.recoverySuggestion = "The archive may be damaged; its temporary file is kept beside it.";
    else if (status & kNuFlushInaccessible)
        e.recoverySuggestion
            = "The archive could not be replaced; its temporary file is kept beside it.";
    else if (status & kNuFlushAborted)
        e.recoverySuggestion = "The changes were not written; the archive is unchanged.";
    setError(error, std::move(e));
    return false;
}

void PackrillArchive::discardPendingChanges()
{
    if (library_->archive)
        NuAbort(library_->archive);
}

namespace {

// Header fields are stored low byte first, whatever the machine's own order: the bytes 34 12 read
// as 0x1234.
std::uint16_t readTwo(const std::uint8_t *bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

std::uint32_t readFourBytes(const std::uint8_t *bytes)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // land in the sign bit of an int.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

void putTwo(std::uint8_t *bytes, std::uint16_t value)
{
    bytes[0] = std::uint8_t(value);
    bytes[1] = std::uint8_t(value >> 8);
}

void putFour(std::uint8_t *bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
}

// A date as a record header stores it: second, minute, hour, year, day, month, extra, weekday.
void putDate(std::uint8_t *bytes, core::UnixTime time)
{
    const NuDateTime when = toNuDateTime(time);
    // The array fixes the stored order by itself, so it does not depend on how NuDateTime is laid
    // out. A time of 0 becomes eight zero bytes.
    const std::uint8_t fields[8] = { when.second, when.minute, when.hour, when.year, when.day,
        when.month, when.extra, when.weekDay };
    std::memcpy(bytes, fields, sizeof fields);
}

// Where the fields of a record header lie: "NuFX" (4), its CRC (2) of the bytes after it up to
// the end of the thread records, then the attribute section.
constexpr std::size_t kHeaderCrcAt = 4, kAttribCountAt = 6, kThreadCountAt = 10, kFileSysIdAt = 14,
                      kAccessAt = 18, kFileTypeAt = 22, kExtraTypeAt = 26, kStorageTypeAt = 30,
                      kCreatedAt = 32, kModifiedAt = 40, kArchivedAt = 48, kFixedAttributes = 58;
constexpr std::size_t kThreadRecordSize = 16;
// Bounds the buffer planAttributeRewrite makes from a count read from the file: at most 16 x 16 =
// 256 bytes of thread records. Records with more threads take the slower way.
constexpr std::size_t kMostHeaderThreads = 16;
constexpr std::size_t kMasterModifiedAt = 20, kMasterCrcAt = 6, kMasterCountAt = 8,
                      kMasterSize = 48;

// The storage type NufxLib gives a record whenever it writes its header: from its threads.
std::uint16_t storageTypeForThreads(std::span<const std::uint8_t> threads, std::uint16_t current)
{
    // Optional, so that a data fork of length 0 can be told from no data fork at all.
    std::optional<std::uint32_t> dataEof;
    bool resource = false;
    for (std::size_t at = 0; at + kThreadRecordSize <= threads.size(); at += kThreadRecordSize) {
        // The class is at byte 0 and the kind at byte 4, joined as the thread IDs are: class 2 and
        // kind 2 give 0x20002, the resource fork. The length is at byte 8.
        const std::uint32_t id
            = std::uint32_t(readTwo(threads.data() + at)) << 16 | readTwo(threads.data() + at + 4);
        // The storage type of a disk image is its block size, which the threads do not tell, so
        // the present value stays.
        if (id == kNuThreadIDDiskImage)
            return current;
        resource = resource || id == kNuThreadIDRsrcFork;
        if (id == kNuThreadIDDataFork && !dataEof)
            dataEof = readFourBytes(threads.data() + at + 8);
    }
    if (resource)
        return kNuStorageExtended;
    // 512 bytes are still a seedling and 513 a sapling; 131071 is the last sapling and 131072 the
    // first tree. A resource fork has already decided the matter above, whatever the data fork's
    // length.
    if (dataEof)
        return *dataEof <= 512  ? kNuStorageSeedling
            : *dataEof < 131072 ? kNuStorageSapling
                                : kNuStorageTree;
    return kNuStorageUnknown;
}

} // namespace

PackrillArchive::AttributeUpdate PackrillArchive::planAttributeRewrite(
    const std::filesystem::path &path, std::uint32_t records, std::uint64_t ordinal,
    const PackrillArchiveItem &item, const std::optional<RecordComment> &comment,
    HeaderRewrite &rewrite)
{
    const auto listing = HeaderListing::open(path);
    // The caller's count must match the master header's; otherwise the ordinal could point to
    // another record than the one meant.
    if (!listing || ordinal >= records
        || readFourBytes(listing->masterHeader().data() + kMasterCountAt) != records)
        return AttributeUpdate::NeedsRewrite;
    PackrillArchiveItem found;
    std::optional<RecordComment> foundComment;
    // The listing only moves forward, so an ordinal of 2 takes three calls. After the loop, found
    // and listing->place() both refer to the wanted record.
    for (std::uint64_t k = 0; k <= ordinal; ++k) {
        if (!listing->next(found, foundComment))
            return AttributeUpdate::NeedsRewrite;
    }
    // What the update by NufxLib checks (updateRecordAttributes), and the comment unchanged.
    const auto [name, fileSysInfo] = storageName(item);
    const auto nameMOR = core::utf8ToMacRoman(name);
    const auto foundMOR = core::utf8ToMacRoman(found.fileName);
    Error ignored;
    const auto optionList = storedOptionList(item, &ignored);
    // Clipped in the same way as storedOptionList does it, so that two lists with the same usable
    // bytes compare equal.
    const std::vector<std::uint8_t> foundList(found.optionListData.begin(),
        found.optionListData.begin()
            + std::min<std::size_t>(found.optionListSize, found.optionListData.size()));
    // The reserved room counts as well as the text: a comment with the same words but another
    // allocatedSize calls for a rewrite.
    const bool sameComment = comment.has_value() == foundComment.has_value()
        && (!comment
            || (comment->text == foundComment->text
                && comment->allocatedSize == foundComment->allocatedSize));
    if (found.isDisk || item.storageType == 512 || item.storageType == 524 || !nameMOR || !foundMOR
        || *nameMOR != *foundMOR || fileSysInfo != found.fileSysInfo || !optionList
        || *optionList != foundList || !sameComment)
        return AttributeUpdate::NeedsRewrite;

    // The header's bytes as the file holds them: its attribute section, name and threads.
    const std::uint64_t offset = listing->place().begin;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return AttributeUpdate::NeedsRewrite;
    // The header's length is known only step by step: the fixed part gives the attribute count and
    // the threads, and the end of the attribute section gives the name's length. Each read starts
    // again at the header's first byte.
    std::vector<std::uint8_t> header(kFixedAttributes);
    bool read = platform::preadAll(fd, header, off_t(offset));
    const std::size_t attribCount = read ? readTwo(header.data() + kAttribCountAt) : 0;
    const std::size_t threads = read ? readFourBytes(header.data() + kThreadCountAt) : 0;
    // The lower limit keeps every fixed field, and the name length in the section's last two
    // bytes, inside the buffer.
    if (read && attribCount >= kFixedAttributes && threads <= kMostHeaderThreads) {
        header.resize(attribCount);
        read = platform::preadAll(fd, header, off_t(offset));
        const std::size_t nameLength = read ? readTwo(header.data() + attribCount - 2) : 0;
        // A 58-byte attribute section, a 10-byte name and two threads make 58 + 10 + 32 = 100
        // bytes.
        header.resize(attribCount + nameLength + threads * kThreadRecordSize);
        read = read && platform::preadAll(fd, header, off_t(offset));
    } else {
        read = false;
    }
    ::close(fd);
    // A matching CRC shows that the lengths worked out above cover the header exactly as it was
    // written, so its fields may be changed by position.
    if (!read
        || readTwo(header.data() + kHeaderCrcAt)
            != reader::crc16({ header.data() + kAttribCountAt, header.size() - kAttribCountAt }))
        return AttributeUpdate::NeedsRewrite;

    // The plan is filled in only from here, after the last refusal, so a NeedsRewrite leaves the
    // caller's rewrite as it was.
    rewrite.offset = offset;
    rewrite.before = header;
    std::uint8_t *bytes = header.data();
    // Fields are overwritten at fixed places and the buffer keeps its size, so the new header fits
    // exactly over the old one. The name, option list, file-system info and thread records are not
    // touched.
    putTwo(bytes + kFileSysIdAt, std::uint16_t(item.fileSysID));
    putFour(bytes + kAccessAt, item.access);
    putFour(bytes + kFileTypeAt, item.fileType);
    putFour(bytes + kExtraTypeAt, item.auxType);
    putTwo(bytes + kStorageTypeAt,
        storageTypeForThreads(
            std::span<const std::uint8_t>(header).last(threads * kThreadRecordSize),
            readTwo(bytes + kStorageTypeAt)));
    putDate(bytes + kCreatedAt, item.creationDateTime);
    putDate(bytes + kModifiedAt, item.modificationDateTime);
    putDate(bytes + kArchivedAt, item.archivedDateTime);
    // Has to follow all the changes above, since the CRC covers each of those fields.
    putTwo(bytes + kHeaderCrcAt,
        reader::crc16({ bytes + kAttribCountAt, header.size() - kAttribCountAt }));
    rewrite.after = std::move(header);

    // The master header takes the time of the change, as NufxLib's flush gives it.
    const auto &master = listing->masterHeader();
    rewrite.masterBefore.assign(master.begin(), master.end());
    rewrite.masterAfter = rewrite.masterBefore;
    putDate(rewrite.masterAfter.data() + kMasterModifiedAt, std::time(nullptr));
    // Again computed after the date is in place, over bytes 8 to 47. The record count among them
    // stays the same.
    putTwo(rewrite.masterAfter.data() + kMasterCrcAt,
        reader::crc16(
            { rewrite.masterAfter.data() + kMasterCountAt, kMasterSize - kMasterCountAt }));
    return AttributeUpdate::Updated;
}

} // namespace quillane::archive
