// SPDX-License-Identifier: Apache-2.0
#pragma once

// Finding the records of a damaged NuFX archive from the bytes alone. A record is taken where
// its ID (4E F5 46 D8) starts a header whose CRC holds; everything else between records is a
// damaged stretch. Every search is bounded by the data's length and nothing is kept that is not
// in the data, so no input can make a scan loop or grow beyond the file it reads.

#include "reader/ByteView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::reader {

// CRC-16/XMODEM (polynomial 0x1021, no final XOR): NuFX's master and record header CRCs use
// seed 0, version 3 thread CRCs seed 0xFFFF.
std::uint16_t nufxCrc16(std::span<const std::uint8_t> bytes, std::uint16_t seed = 0);

inline constexpr std::uint64_t kNufxMasterHeaderSize = 48;

struct ScannedThread {
    std::uint16_t threadClass = 0;
    std::uint16_t format = 0;
    std::uint16_t kind = 0;
    std::uint16_t crc = 0;
    std::uint32_t eof = 0;
    std::uint32_t compressedEof = 0;
    std::uint64_t dataOffset = 0; // in the data
};

// A record whose header is intact.
struct ScannedRecord {
    std::uint64_t offset = 0; // of its ID
    std::uint64_t headerLength = 0; // the ID to the end of the thread records
    std::uint64_t length = 0; // header and every thread's bytes, as the header says
    std::uint64_t available = 0; // how much of that the data holds before the next record
    std::uint16_t version = 0;
    std::string rawName; // as stored (Mac OS Roman), from the header or the filename thread
    std::vector<ScannedThread> threads;

    bool cutOff() const { return available < length; }
};

struct ScannedMasterHeader {
    std::uint64_t offset = 0;
    std::uint32_t totalRecords = 0;
    bool crcHolds = false;
    std::array<std::uint8_t, kNufxMasterHeaderSize> bytes {};
};

// Bytes between records that hold no record with an intact header.
struct DamagedStretch {
    enum class Kind {
        HeaderDamaged, // starts with a record ID whose header CRC fails
        HeaderCutOff, // starts with a record ID, and the data ends inside its header
        NoHeader, // holds no record ID at all (overwritten)
    };
    Kind kind = Kind::NoHeader;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string rawName; // a best guess from the damaged header, may be empty
};

struct RecordScan {
    std::uint64_t dataLength = 0;
    std::uint64_t start = 0; // where records were looked for (behind any wrapper)
    std::vector<ScannedMasterHeader> masterHeaders; // more than one in concatenated archives
    std::vector<ScannedRecord> records; // in data order
    std::vector<DamagedStretch> stretches; // in data order

    bool foundNufx() const;
    // Records the master headers announce (summed over concatenated archives).
    std::uint64_t announcedRecords() const;
    // Records known to exist, intact or not: at least the announced count.
    std::uint64_t expectedRecords() const;
};

// The record whose intact header starts at offset (ID, the limits NufxLib reads within, CRC);
// available is left at what the data holds from there.
std::optional<ScannedRecord> recordHeaderAt(const ByteView &data, std::uint64_t offset);

RecordScan scanRecords(const ByteView &data);

} // namespace quillane::reader
