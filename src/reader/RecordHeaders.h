// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/FileWindow.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::reader {

// One thread record of a record header, with where its data lies in the file.
struct HeaderThread {
    std::uint16_t threadClass = 0;
    std::uint16_t format = 0;
    std::uint16_t kind = 0;
    std::uint16_t crc = 0;
    std::uint32_t eof = 0;
    std::uint32_t compressedEof = 0;
    std::uint64_t offset = 0;

    std::uint32_t id() const { return std::uint32_t(threadClass) << 16 | kind; }
};

// A record's header as NufxLib's reader leaves it: the option list cut to the attribute
// section, a "bad Mac" record's separator "?" read as ":", the name as the first filename
// thread gives it (else the header's, else "UNKNOWN"), each up to its first NUL and with the
// high bits cleared when every byte has one. The name stays in its archive bytes (Mac OS
// Roman).
struct RecordHeader {
    std::uint32_t ordinal = 0; // 0 for the first record of the archive
    std::uint64_t offset = 0;
    std::uint16_t version = 0;
    std::uint16_t fileSysID = 0;
    std::uint16_t fileSysInfo = 0;
    std::uint32_t access = 0;
    std::uint32_t fileType = 0;
    std::uint32_t extraType = 0;
    std::uint16_t storageType = 0;
    std::array<std::uint8_t, 8> created {};
    std::array<std::uint8_t, 8> modified {};
    std::array<std::uint8_t, 8> archived {};
    std::vector<std::uint8_t> optionList;
    std::string name;
    bool named = false; // by its header or a filename thread ("UNKNOWN" otherwise)
    std::vector<HeaderThread> threads;
    std::uint64_t end = 0; // just past the data of the last thread

    // The first thread of this id, or none.
    const HeaderThread *thread(std::uint32_t id) const;
};

// Walks the records of an archive one at a time from their headers alone, holding nothing but
// the current record: a listing costs the headers, whatever the size of the data or the
// number of records. It accepts only what it reads exactly as NufxLib would: a master header
// at the start, behind a Binary II header of one file or a GS/ShrinkIt stub, every CRC of the
// headers holding, every field within NufxLib's limits and every thread's data inside the
// file. Anything else stops the walk as declined, and the caller asks NufxLib, which reports
// the damage its own way.
class RecordHeaderReader {
public:
    // Nothing when the file cannot be read or its master header is not one this accepts.
    static std::unique_ptr<RecordHeaderReader> open(const std::filesystem::path &path);

    std::uint32_t totalRecords() const { return totalRecords_; }
    // The master header's bytes as the file holds them.
    const std::array<std::uint8_t, 48> &masterHeader() const { return masterHeader_; }
    std::uint64_t fileSize() const { return file_->size(); }

    // The next record into `record`; false after the last one, or once the walk is declined
    // (then declined() says so).
    bool next(RecordHeader &record);
    bool declined() const { return declined_; }

    // A reader on the same open file that goes on from where this one is (the same next
    // record), independently of it; nothing when the file cannot be shared.
    std::unique_ptr<RecordHeaderReader> branch() const;

    // [position, position + length) of the file; nothing past its end.
    std::optional<std::span<const std::uint8_t>> bytes(
        std::uint64_t position, std::uint64_t length) const;

private:
    explicit RecordHeaderReader(std::unique_ptr<FileWindow> file);
    bool readMasterHeader();
    bool readRecord(RecordHeader &record);
    // The sizes a record header gives for its parts.
    struct Layout {
        std::uint16_t attribCount = 0;
        std::uint16_t version = 0;
        std::uint32_t totalThreads = 0;
        std::uint16_t nameLength = 0;
        std::uint64_t threadsAt() const { return std::uint64_t(attribCount) + nameLength; }
    };
    // The header at position_ into header_, its limits and CRC checked.
    std::optional<Layout> readHeaderBytes();
    // The fixed fields and the option list of header_.
    void readAttributes(RecordHeader &record, const Layout &layout) const;
    // The thread records, each thread's data inside the file; the first filename thread names
    // the record.
    bool readThreads(RecordHeader &record, const Layout &layout, std::optional<std::string> &name);

    std::unique_ptr<FileWindow> file_;
    std::vector<std::uint8_t> header_; // the current record's header
    std::array<std::uint8_t, 48> masterHeader_ {};
    std::uint32_t totalRecords_ = 0;
    std::uint32_t nextOrdinal_ = 0;
    std::uint64_t position_ = 0;
    bool declined_ = false;
};

} // namespace quillane::reader
