// SPDX-License-Identifier: Apache-2.0
#include "archive/PackrillArchive.h"

#include "archive/NUError.h"
#include "archive/NufxHandles.h"
#include "archive/RecordFields.h"
#include "base/Diagnostics.h"
#include "core/convert/MacRoman.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <type_traits>

namespace quillane::archive {

namespace fs = std::filesystem;

#ifdef kNuMaxOptionListSize // from our patch; an installed NufxLib may carry the fields without it
static_assert(kNuMaxOptionListSize == PackrillArchive::kMaxOptionListSize);
#endif
using core::UnixTime;

namespace {

NuResult messageHandler(NuArchive *, void *args)
{
    static const bool show = std::getenv("QUILLANE_NUFX_MESSAGES") != nullptr;
    if (show && args) {
        const auto *message = static_cast<const NuErrorMessage *>(args);
        diagnostics::report(std::string("NufxLib: ") + (message->message ? message->message : ""));
    }
    return kNuOK;
}

// NufxLib keeps some header fields in C enums, but an archive may hold any 16-bit value there;
// reading such an enum with a value outside its range is undefined, so its bytes are read.
template<typename Enum> std::uint32_t rawEnumField(const Enum &field)
{
    std::underlying_type_t<Enum> raw;
    static_assert(sizeof raw == sizeof field);
    std::memcpy(&raw, &field, sizeof raw);
    return static_cast<std::uint32_t>(raw);
}

UnixTime toUnixTime(const NuDateTime &when)
{
    core::DateTimeRecord record;
    record.second = when.second;
    record.minute = when.minute;
    record.hour = when.hour;
    record.year = when.year;
    record.day = when.day;
    record.month = when.month;
    record.filler = when.extra;
    record.weekDay = when.weekDay;
    return unixTimeOfRecordDate(record);
}

// Thread lengths as the item reports them: a disk image's real length, else the thread EOF.
std::uint32_t uncompressedForkSize(const NuRecord *record, NuThreadID threadID)
{
    const NuThread *thread = findThread(record, threadID);
    if (!thread)
        return 0;
    return threadID == kNuThreadIDDiskImage ? thread->actualThreadEOF : thread->thThreadEOF;
}

void logLibraryError(int code, const std::string &fileName)
{
    diagnostics::report(
        "NuFX library error:" + NUError::errorWithCode(code).message() + " for " + fileName);
}

} // namespace

void installMessageHandlers(NuArchive *archive)
{
    static std::once_flag once;
    std::call_once(once, [] { NuSetGlobalErrorMessageHandler(messageHandler); });
    if (archive) {
        NuSetErrorMessageHandler(archive, messageHandler);
        // Archives made on the Mac with file-system "MFS" and separator "?" store their LZW/2
        // lengths big-endian; nulib2 reads them this way too.
        NuSetValue(archive, kNuValueHandleBadMac, true);
    }
}

namespace {

// NuOpenRW with what every handle that writes needs; nullptr (and the error) when it fails.
NuArchive *openReadWrite(
    const std::string &path, const std::string &workTemplate, std::uint32_t flags, Error *error)
{
    NuArchive *archive = nullptr;
    const NuError err = NuOpenRW(path.c_str(), workTemplate.c_str(), flags, &archive);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return nullptr;
    }
    installMessageHandlers(archive);
    // NuFX allows two records of one name, and a rebuild must be able to write both back.
    NuSetValue(archive, kNuValueAllowDuplicates, true);
    return archive;
}

// A flush then writes into the archive's own file rather than into a new copy.
bool modifyOriginal(NuArchive *archive, Error *error)
{
    const NuError err = NuSetValue(archive, kNuValueModifyOrig, true);
    if (err == kNuErrNone)
        return true;
    setError(error, NUError::errorWithCode(err));
    return false;
}

} // namespace

const NuThread *findThread(const NuRecord *record, NuThreadID threadID)
{
    const std::uint32_t count = NuRecordGetNumThreads(record);
    for (std::uint32_t i = 0; i < count; ++i) {
        const NuThread *thread = NuGetThread(record, i);
        if (thread && NuGetThreadID(thread) == threadID)
            return thread;
    }
    return nullptr;
}

PackrillArchive::Library::~Library()
{
    // Whoever watched the flush has gone by now.
    threadWritten = nullptr;
    // NufxLib writes pending changes as it closes; after a cancel they are dropped instead
    // (otherwise the close would do all the work the user has just stopped).
    if (archive && abort && abort->load())
        NuAbort(archive);
    if (archive)
        NuClose(archive); // its result tells nothing the user could act on
    removePieceFiles();
    std::error_code ec;
    if (!keepPath.empty() && !fs::exists(fs::symlink_status(keepPath, ec)))
        std::ofstream(keepPath, std::ios::binary);
}

void PackrillArchive::Library::removePieceFiles()
{
    for (const std::string &file : pieceFiles)
        ::unlink(file.c_str());
    pieceFiles.clear();
}

PackrillArchive::PackrillArchive(std::string pathName)
    : library_(std::make_unique<Library>())
    , pathName_(std::move(pathName))
    , nufxWorkPath_(pathName_ + ".XXXXXX")
{
}

PackrillArchive::~PackrillArchive() = default;

std::unique_ptr<PackrillArchive> PackrillArchive::create(const fs::path &path, Error *error)
{
    setError(error, {});
    installMessageHandlers(nullptr);
    std::unique_ptr<PackrillArchive> handle(new PackrillArchive(path.string()));
    if (handle->pathName_.empty() || handle->pathName_.find('\0') != std::string::npos) {
        Error e;
        e.domain = kCocoaErrorDomain;
        e.code = kFileWriteUnknownError;
        e.description = "The temporary work file required by NuFX could not be created.";
        e.failureReason = e.description;
        setError(error, std::move(e));
        return nullptr;
    }
    // NufxLib fills in the template with mkstemp, which makes the name and the file in one
    // step; a name made beforehand could be taken by someone else before the library opens it.
    handle->library_->archive
        = openReadWrite(handle->pathName_, handle->nufxWorkPath_, kNuOpenCreat, error);
    if (!handle->library_->archive)
        return nullptr;
    return handle;
}

std::unique_ptr<PackrillArchive> PackrillArchive::createInOneFile(
    const fs::path &path, Error *error)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
        setError(error, NUError::errorWithCode(kNuErrFileExists));
        return nullptr;
    }
    auto handle = create(path, error);
    // A new archive holds nothing NufxLib would have to rebuild: with the original modified,
    // its flush writes the records and then the master header into the file itself.
    if (handle && !modifyOriginal(handle->library_->archive, error))
        return nullptr;
    return handle;
}

std::unique_ptr<PackrillArchive> PackrillArchive::openToUpdateInPlace(
    const fs::path &path, const fs::path &workPath, Error *error)
{
    setError(error, {});
    installMessageHandlers(nullptr);
    std::unique_ptr<PackrillArchive> handle(new PackrillArchive(path.string()));
    handle->nufxWorkPath_ = workPath.string() + ".XXXXXX";
    handle->library_->archive = openReadWrite(handle->pathName_, handle->nufxWorkPath_, 0, error);
    if (!handle->library_->archive || !modifyOriginal(handle->library_->archive, error))
        return nullptr;
    return handle;
}

bool PackrillArchive::isPlainArchive() const
{
    NuAttr type = 0, headerOffset = 1, junkOffset = 1;
    return NuGetAttr(library_->archive, kNuAttrArchiveType, &type) == kNuErrNone
        && NuGetAttr(library_->archive, kNuAttrHeaderOffset, &headerOffset) == kNuErrNone
        && NuGetAttr(library_->archive, kNuAttrJunkOffset, &junkOffset) == kNuErrNone
        && type == kNuArchiveNuFX && headerOffset == 0 && junkOffset == 0;
}

std::optional<PackrillArchive::HeaderPlace> PackrillArchive::recordHeaderPlace(
    std::uint32_t recordIndex) const
{
    const NuRecord *record = nullptr;
    if (NuGetRecord(library_->archive, recordIndex, &record) != kNuErrNone || !record
        || record->fileOffset < 0)
        return std::nullopt;
    return HeaderPlace { static_cast<std::uint64_t>(record->fileOffset), record->recHeaderLength };
}

std::unique_ptr<PackrillArchive> PackrillArchive::openReadOnly(const fs::path &path, Error *error)
{
    setError(error, {});
    installMessageHandlers(nullptr);
    std::unique_ptr<PackrillArchive> handle(new PackrillArchive(path.string()));
    NuArchive *archive = nullptr;
    const NuError err = NuOpenRO(handle->pathName_.c_str(), &archive);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return nullptr;
    }
    handle->library_->archive = archive;
    installMessageHandlers(archive);
    return handle;
}

bool PackrillArchive::readArchive(Error *error)
{
    recordIndexes_.clear();
    setError(error, {});
    NuError err = NuSetExtraData(library_->archive, this);
    if (err == kNuErrNone) {
        err = NuContents(library_->archive, [](NuArchive *archive, void *args) -> NuResult {
            void *self = nullptr;
            if (NuGetExtraData(archive, &self) != kNuErrNone || !self)
                return kNuAbort;
            const auto *record = static_cast<const NuRecord *>(args);
            static_cast<PackrillArchive *>(self)->recordIndexes_.push_back(record->recordIdx);
            return kNuOK;
        });
    }
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    return true;
}

std::optional<std::vector<PackrillArchiveItem>> PackrillArchive::items(Error *error)
{
    if (!readItems(error))
        return std::nullopt;
    return archiveItems_;
}

bool PackrillArchive::readItems(Error *error)
{
    archiveItems_.clear();
    archiveItems_.reserve(recordIndexes_.size());
    setError(error, {});
    for (const std::uint32_t index : recordIndexes_) {
        const NuRecord *record = nullptr;
        const NuError err = NuGetRecord(library_->archive, index, &record);
        if (err != kNuErrNone) {
            setError(error, NUError::errorWithCode(err));
            return false;
        }
        PackrillArchiveItem item;
        item.owner = this;
        item.archivedDateTime = toUnixTime(record->recArchiveWhen);
        item.creationDateTime = toUnixTime(record->recCreateWhen);
        item.modificationDateTime = toUnixTime(record->recModWhen);
        item.fileName = core::macRomanToUtf8(record->filenameMOR ? record->filenameMOR : "");
        item.recordIndex = index;
        item.fileType = record->recFileType;
        item.auxType = record->recExtraType;
        item.fileSysID = static_cast<std::uint16_t>(rawEnumField(record->recFileSysID) & 0xFFFF);
        item.fileSysInfo = record->recFileSysInfo;
        item.access = record->recAccess;
        item.storageType = record->recStorageType;
        item.separator = PackrillArchiveItem::separatorForFileSysInfo(item.fileSysInfo);
        item.optionListSize = record->recOptionSize;
        if (record->recOptionSize && record->recOptionList)
            item.optionListData.assign(
                record->recOptionList, record->recOptionList + record->recOptionSize);
        else
            item.optionListSize = 0;
        std::vector<ThreadFields> threads(NuRecordGetNumThreads(record));
        for (std::uint32_t t = 0; t < threads.size(); ++t) {
            const NuThread *thread = NuGetThread(record, t);
            if (thread)
                threads[t] = { NuGetThreadID(thread),
                    static_cast<std::uint16_t>(rawEnumField(thread->thThreadFormat)),
                    thread->thThreadEOF, thread->thCompThreadEOF, thread->actualThreadEOF };
        }
        setThreadFields(item, threads);
        archiveItems_.push_back(std::move(item));
    }
    return true;
}

// Extracts one thread whole; its real length for every kind of thread. The bytes go to a
// stream that grows as they come: a damaged header can claim a length of up to 4 GB, and only
// what the data really expands to is ever allocated.
std::optional<std::vector<std::uint8_t>> extractThread(
    NuArchive *archive, const NuThread *thread, NuError &err)
{
    const std::uint32_t size = thread->actualThreadEOF;
    char *memory = nullptr;
    std::size_t length = 0;
    FILE *stream = ::open_memstream(&memory, &length);
    if (!stream) {
        err = kNuErrMalloc;
        return std::nullopt;
    }
    NuDataSink *rawSink = nullptr;
    err = NuCreateDataSinkForFP(true, kNuConvertOff, stream, &rawSink);
    if (err == kNuErrNone) {
        const DataSinkPtr sink(rawSink);
        err = NuExtractThread(archive, thread->threadIdx, sink.get());
    }
    const bool written = std::fclose(stream) == 0;
    const std::unique_ptr<char, decltype(&std::free)> owned(memory, &std::free);
    if (err == kNuErrNone && (!written || length > size))
        err = written ? kNuErrBufferOverrun : kNuErrMalloc;
    if (err != kNuErrNone)
        return std::nullopt;
    // As in a buffer of the thread's length: what the library did not fill stays zero.
    std::vector<std::uint8_t> buffer(size);
    if (length > 0)
        std::memcpy(buffer.data(), memory, length);
    return buffer;
}

namespace {

// A fork of an item's record, expanded; nothing when it is empty, missing or unreadable (the
// last two logged).
std::optional<std::vector<std::uint8_t>> readFork(
    NuArchive *archive, const PackrillArchiveItem &item, NuThreadID threadID)
{
    const NuRecord *record = nullptr;
    NuError err = NuGetRecord(archive, item.recordIndex, &record);
    if (err != kNuErrNone) {
        logLibraryError(err, item.fileName);
        return std::nullopt;
    }
    if (uncompressedForkSize(record, threadID) == 0)
        return std::nullopt;
    auto bytes = extractThread(archive, findThread(record, threadID), err);
    if (!bytes)
        logLibraryError(err, item.fileName);
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> PackrillArchive::contentsOfDataForkForItem(
    const PackrillArchiveItem &item)
{
    return readFork(
        library_->archive, item, item.isDisk ? kNuThreadIDDiskImage : kNuThreadIDDataFork);
}

std::optional<std::vector<std::uint8_t>> PackrillArchive::contentsOfResourceForkForItem(
    const PackrillArchiveItem &item)
{
    return readFork(library_->archive, item, kNuThreadIDRsrcFork);
}

std::optional<RecordComment> PackrillArchive::commentForItem(
    const PackrillArchiveItem &item, Error *error)
{
    return commentForRecord(item.recordIndex, error);
}

std::optional<RecordComment> PackrillArchive::commentForRecord(
    std::uint32_t recordIndex, Error *error)
{
    setError(error, {});
    const NuRecord *record = nullptr;
    NuError err = NuGetRecord(library_->archive, recordIndex, &record);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return std::nullopt;
    }
    const NuThread *thread = findThread(record, kNuThreadIDComment);
    if (!thread)
        return std::nullopt;
    RecordComment comment;
    comment.allocatedSize = thread->thCompThreadEOF;
    if (thread->actualThreadEOF != 0) {
        auto bytes = extractThread(library_->archive, thread, err);
        if (!bytes) {
            setError(error, NUError::errorWithCode(err));
            return std::nullopt;
        }
        comment.text = commentText(*bytes);
    }
    return comment;
}

bool PackrillArchive::deleteRecordsExcept(
    const std::vector<std::uint32_t> &keptRecordIndexes, Error *error)
{
    setError(error, {});
    std::vector<std::uint32_t> kept(keptRecordIndexes);
    std::sort(kept.begin(), kept.end());
    NuArchive *archive = library_->archive;
    NuError err = NuSetExtraData(archive, &kept);
    if (err == kNuErrNone)
        NuSetSelectionFilter(archive, [](NuArchive *archive, void *args) -> NuResult {
            void *data = nullptr;
            if (NuGetExtraData(archive, &data) != kNuErrNone || !data)
                return kNuAbort;
            const auto &keep = *static_cast<const std::vector<std::uint32_t> *>(data);
            const auto *proposal = static_cast<const NuSelectionProposal *>(args);
            return std::binary_search(keep.begin(), keep.end(), proposal->pRecord->recordIdx)
                ? kNuSkip
                : kNuOK;
        });
    if (err == kNuErrNone)
        err = NuDelete(archive);
    NuSetSelectionFilter(archive, nullptr);
    NuSetExtraData(archive, this);
    if (err != kNuErrNone) {
        setError(error, NUError::errorWithCode(err));
        return false;
    }
    return true;
}

} // namespace quillane::archive
