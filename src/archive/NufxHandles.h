// SPDX-License-Identifier: Apache-2.0
#pragma once

// Private to src/archive: the RAII holders for NufxLib's objects.

#include "archive/PackrillArchive.h"

#include <NufxLib.h>

#include <memory>
#include <string>
#include <vector>

namespace quillane::archive {

struct DataSinkDeleter {
    void operator()(NuDataSink *sink) const { NuFreeDataSink(sink); }
};
using DataSinkPtr = std::unique_ptr<NuDataSink, DataSinkDeleter>;

// A data source stays ours until NuAddThread takes it; release() at that point.
struct DataSourceDeleter {
    void operator()(NuDataSource *source) const { NuFreeDataSource(source); }
};
using DataSourcePtr = std::unique_ptr<NuDataSource, DataSourceDeleter>;

struct PackrillArchive::Library {
    NuArchive *archive = nullptr;
    // NufxLib cannot keep an archive without records and removes the file at close. After a
    // flush that left none (a save of an empty document), an empty file is put back: the
    // document's file stays, and NufxLib opens an empty file for update as a new archive.
    std::string keepPath;
    const std::atomic<bool> *abort = nullptr; // see PackrillArchive::setAbortFlag
    std::function<void()> threadWritten; // see PackrillArchive::setFlushProgress
    int compression = -1; // as setCompression took it; -1 for the library's default
    unsigned pieceThreads = 0; // see PackrillArchive::compressLargeForksInPieces
    std::vector<std::string> pieceFiles; // compressed forks the next flush copies in
    void removePieceFiles();
    ~Library();
};

// Routes NufxLib's own diagnostics away from stderr (set QUILLANE_NUFX_MESSAGES to see them)
// and sets the reading options every handle uses.
void installMessageHandlers(NuArchive *archive);

// The first thread of a record with that ID, or nullptr.
const NuThread *findThread(const NuRecord *record, NuThreadID threadID);

// One thread extracted whole into memory (as long as the data really expands to, never more
// than the header claims); nothing with err set on failure.
std::optional<std::vector<std::uint8_t>> extractThread(
    NuArchive *archive, const NuThread *thread, NuError &err);

// A buffer source that owns a malloc'd copy of the bytes, freed by NufxLib when done.
NuError makeBufferSource(
    std::span<const std::uint8_t> bytes, std::uint32_t otherLen, DataSourcePtr &out);

} // namespace quillane::archive
