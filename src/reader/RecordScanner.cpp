// SPDX-License-Identifier: Apache-2.0
#include "reader/RecordScanner.h"

#include <algorithm>
#include <cstring>

namespace quillane::reader {

namespace {

constexpr std::array<std::uint8_t, 4> kRecordID { 0x4E, 0xF5, 0x46, 0xD8 };
constexpr std::array<std::uint8_t, 6> kMasterID { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
constexpr std::array<std::uint8_t, 10> kSelfExtractingPattern { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5,
    0x4E, 0xF5, 0x46, 0xD8 };
constexpr std::uint64_t kBinaryIISearchEnd = 176;
constexpr std::uint64_t kSelfExtractingStart = 12005;

// The limits NufxLib reads a record header within: a header outside them is refused by the
// library even when its CRC holds, so it is no use to take it.
constexpr std::uint64_t kFixedFields = 56;
constexpr std::uint16_t kMinimumAttribCount = 58;
constexpr std::uint16_t kReasonableAttribCount = 256;
constexpr std::uint16_t kMaxRecordVersion = 3;
constexpr std::uint32_t kReasonableTotalThreads = 16;
constexpr std::uint16_t kReasonableFilenameLength = 1024;
constexpr std::uint64_t kThreadRecordSize = 16;
constexpr std::uint32_t kLongestGuessedName = 255;

// Reads in pieces no larger than a file view hands out at once.
constexpr std::uint64_t kScanChunk = 64 * 1024;

struct HeaderLayout {
    std::uint16_t attribCount = 0;
    std::uint16_t version = 0;
    std::uint32_t totalThreads = 0;
    std::uint16_t nameLength = 0;
    std::uint64_t headerLength = 0;
};

// The layout a header claims, checked against NufxLib's limits but not against the data's end.
std::optional<HeaderLayout> layoutAt(const ByteView &data, std::uint64_t r)
{
    HeaderLayout layout;
    const auto attrib = data.u16(r + 6);
    const auto version = data.u16(r + 8);
    const auto threads = data.u32(r + 10);
    if (!attrib || !version || !threads)
        return std::nullopt;
    layout.attribCount = *attrib;
    layout.version = *version;
    layout.totalThreads = *threads;
    if (layout.attribCount < kMinimumAttribCount || layout.attribCount > kReasonableAttribCount
        || layout.version > kMaxRecordVersion || layout.totalThreads > kReasonableTotalThreads)
        return std::nullopt;
    const auto nameLength = data.u16(r + layout.attribCount - 2);
    if (!nameLength || *nameLength > kReasonableFilenameLength)
        return std::nullopt;
    layout.nameLength = *nameLength;
    layout.headerLength = layout.attribCount + std::uint64_t(layout.nameLength)
        + kThreadRecordSize * layout.totalThreads;
    return layout;
}

std::string bytesText(const ByteView &data, std::uint64_t position, std::uint64_t length)
{
    const auto bytes = data.bytes(position, length);
    if (!bytes)
        return {};
    std::string text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The threads of a header whose layout fits in the data, with their data positions.
std::vector<ScannedThread> threadsOf(
    const ByteView &data, std::uint64_t r, const HeaderLayout &layout)
{
    std::vector<ScannedThread> threads;
    threads.reserve(layout.totalThreads);
    const std::uint64_t first = r + layout.attribCount + layout.nameLength;
    std::uint64_t dataOffset = r + layout.headerLength;
    for (std::uint32_t t = 0; t < layout.totalThreads; ++t) {
        const std::uint64_t at = first + kThreadRecordSize * t;
        const auto cls = data.u16(at);
        const auto format = data.u16(at + 2);
        const auto kind = data.u16(at + 4);
        const auto crc = data.u16(at + 6);
        const auto eof = data.u32(at + 8);
        const auto comp = data.u32(at + 12);
        if (!cls || !format || !kind || !crc || !eof || !comp)
            break;
        threads.push_back({ *cls, *format, *kind, *crc, *eof, *comp, dataOffset });
        dataOffset += *comp;
    }
    return threads;
}

// The name a header gives: its own, else the filename thread's (bounded by the thread's room).
std::string nameOf(const ByteView &data, std::uint64_t r, const HeaderLayout &layout,
    const std::vector<ScannedThread> &threads, std::uint32_t longest)
{
    if (layout.nameLength > 0)
        return bytesText(
            data, r + layout.attribCount, std::min<std::uint32_t>(layout.nameLength, longest));
    for (const ScannedThread &thread : threads) {
        if (thread.threadClass == 3 && thread.kind == 0) {
            const std::uint32_t length = std::min({ thread.eof, thread.compressedEof, longest });
            return bytesText(data, thread.dataOffset, length);
        }
    }
    return {};
}

struct Event {
    std::uint64_t offset = 0;
    bool master = false;
    std::size_t index = 0; // into the candidate list of its kind
};

std::uint64_t searchStart(const ByteView &data)
{
    for (std::uint64_t i = 0; i < kBinaryIISearchEnd; ++i) {
        if (data.matches(i, kMasterID))
            return i;
    }
    // A self-extracting stub carries a decoy master and record ID of its own.
    const std::uint64_t size = data.size();
    for (std::uint64_t at = 0; at < size && at < kSelfExtractingStart + kBinaryIISearchEnd;
         at += kScanChunk - kSelfExtractingPattern.size()) {
        const auto chunk = data.bytes(at, std::min(kScanChunk, size - at));
        if (!chunk)
            break;
        const auto found = std::search(chunk->begin(), chunk->end(), kSelfExtractingPattern.begin(),
            kSelfExtractingPattern.end());
        if (found != chunk->end())
            return size > kSelfExtractingStart ? kSelfExtractingStart : 0;
        if (chunk->size() < kScanChunk)
            break;
    }
    return 0;
}

// Offsets at or after start where "NuF" begins: the common prefix of both IDs.
std::vector<std::uint64_t> idPrefixes(const ByteView &data, std::uint64_t start)
{
    std::vector<std::uint64_t> offsets;
    const std::uint64_t size = data.size();
    for (std::uint64_t at = start; at < size;) {
        const std::uint64_t length = std::min(kScanChunk, size - at);
        const auto chunk = data.bytes(at, length);
        if (!chunk)
            break;
        const std::uint8_t *begin = chunk->data();
        const std::uint8_t *end = begin + chunk->size();
        for (const std::uint8_t *p = begin; p + 3 <= end;) {
            const auto *hit
                = static_cast<const std::uint8_t *>(std::memchr(p, 0x4E, std::size_t(end - p)));
            if (!hit || hit + 3 > end)
                break;
            if (hit[1] == 0xF5 && hit[2] == 0x46)
                offsets.push_back(at + std::uint64_t(hit - begin));
            p = hit + 1;
        }
        if (at + length >= size)
            break;
        at += length - 2; // a prefix across the boundary is found in the next piece
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

std::optional<ScannedMasterHeader> masterHeaderAt(const ByteView &data, std::uint64_t offset)
{
    if (!data.matches(offset, kMasterID))
        return std::nullopt;
    ScannedMasterHeader master;
    master.offset = offset;
    const auto bytes = data.bytes(offset, kNufxMasterHeaderSize);
    if (!bytes)
        return master; // cut off inside the master header: its CRC cannot hold
    std::copy(bytes->begin(), bytes->end(), master.bytes.begin());
    const std::span<const std::uint8_t> all(master.bytes);
    master.crcHolds = nufxCrc16(all.subspan(8)) == std::uint16_t(all[6] | all[7] << 8);
    master.totalRecords = std::uint32_t(all[8]) | std::uint32_t(all[9]) << 8
        | std::uint32_t(all[10]) << 16 | std::uint32_t(all[11]) << 24;
    return master;
}

// The length a header that fails its CRC claims for its record, when its fields are within
// NufxLib's limits.
std::optional<std::uint64_t> claimedLength(const ByteView &data, std::uint64_t offset)
{
    const auto layout = layoutAt(data, offset);
    if (!layout || !data.contains(offset, layout->headerLength))
        return std::nullopt;
    const auto threads = threadsOf(data, offset, *layout);
    if (threads.size() != layout->totalThreads)
        return std::nullopt;
    std::uint64_t length = layout->headerLength;
    for (const ScannedThread &thread : threads)
        length += thread.compressedEof;
    return length;
}

// What a damaged stretch that begins with a record ID is, with the name its header suggests.
DamagedStretch describeDamagedHeader(const ByteView &data, std::uint64_t offset, std::uint64_t end)
{
    DamagedStretch stretch;
    stretch.offset = offset;
    stretch.length = end - offset;
    stretch.kind = DamagedStretch::Kind::HeaderDamaged;
    const std::uint64_t size = data.size();
    if (const auto layout = layoutAt(data, offset)) {
        if (offset + layout->headerLength > size)
            stretch.kind = DamagedStretch::Kind::HeaderCutOff;
        const auto threads = threadsOf(data, offset, *layout);
        stretch.rawName = nameOf(data, offset, *layout, threads, kLongestGuessedName);
    } else if (offset + kFixedFields > size) {
        stretch.kind = DamagedStretch::Kind::HeaderCutOff;
    }
    return stretch;
}

bool allZero(const ByteView &data, std::uint64_t offset, std::uint64_t length)
{
    for (std::uint64_t at = offset; at < offset + length;) {
        const std::uint64_t piece = std::min(kScanChunk, offset + length - at);
        const auto chunk = data.bytes(at, piece);
        if (!chunk)
            return false;
        if (std::any_of(chunk->begin(), chunk->end(), [](std::uint8_t b) { return b != 0; }))
            return false;
        at += piece;
    }
    return true;
}

// Splits the bytes between two records into one stretch per record ID they hold, or one
// stretch without a header when they hold none. Short or zero-filled tails (the padding of a
// Binary II wrapper, a block's slack) are not damage.
void addStretches(const ByteView &data, RecordScan &scan, std::uint64_t from, std::uint64_t to,
    const std::vector<std::uint64_t> &recordIDs, bool leading)
{
    if (from >= to)
        return;
    auto it = std::lower_bound(recordIDs.begin(), recordIDs.end(), from);
    const bool atEnd = to >= scan.dataLength;
    if (it == recordIDs.end() || *it >= to) {
        if (leading)
            return;
        constexpr std::uint64_t kIgnoredTail = 128;
        if (atEnd && (to - from < kIgnoredTail || allZero(data, from, to - from)))
            return;
        if (!atEnd && allZero(data, from, to - from) && to - from < kIgnoredTail)
            return;
        scan.stretches.push_back({ DamagedStretch::Kind::NoHeader, from, to - from, {} });
        return;
    }
    if (*it > from && !leading)
        scan.stretches.push_back({ DamagedStretch::Kind::NoHeader, from, *it - from, {} });
    for (; it != recordIDs.end() && *it < to; ++it) {
        const auto next = std::next(it);
        const std::uint64_t end = (next != recordIDs.end() && *next < to) ? *next : to;
        scan.stretches.push_back(describeDamagedHeader(data, *it, end));
    }
}

// The headers a scan can walk: every intact record header and master header at or after
// its start, in data order, and the offset of every record ID.
struct Candidates {
    std::uint64_t dataLength = 0;
    std::vector<ScannedRecord> records;
    std::vector<ScannedMasterHeader> masters;
    std::vector<std::uint64_t> recordIDs; // every record ID, intact header or not
    std::vector<Event> events;

    std::vector<Event>::const_iterator firstAtOrAfter(std::uint64_t offset) const
    {
        return std::lower_bound(events.begin(), events.end(), offset,
            [](const Event &e, std::uint64_t o) { return e.offset < o; });
    }
    // Whether offset is the data's end or where an intact header begins.
    bool onBoundary(std::uint64_t offset) const
    {
        const auto at = firstAtOrAfter(offset);
        return offset == dataLength || (at != events.end() && at->offset == offset);
    }
};

Candidates candidatesIn(const ByteView &data, std::uint64_t start)
{
    Candidates found;
    found.dataLength = data.size();
    for (const std::uint64_t offset : idPrefixes(data, start)) {
        if (data.matches(offset, kRecordID)) {
            found.recordIDs.push_back(offset);
            if (auto record = recordHeaderAt(data, offset)) {
                found.events.push_back({ offset, false, found.records.size() });
                found.records.push_back(std::move(*record));
            }
        } else if (auto master = masterHeaderAt(data, offset)) {
            found.events.push_back({ offset, true, found.masters.size() });
            found.masters.push_back(*master);
        }
    }
    return found;
}

bool beforeFirstHeader(const RecordScan &scan)
{
    return scan.records.empty() && scan.masterHeaders.empty();
}

// A damaged header between cursor and the next intact one (at next) whose lengths still end
// exactly on a header (or the end): its bytes are its own, whatever headers they hold. It is
// added to the scan, after the stretches before it; where it ends.
std::optional<std::uint64_t> takeDamagedHeader(const ByteView &data, const Candidates &found,
    RecordScan &scan, std::uint64_t cursor, std::uint64_t next)
{
    const auto damagedID = std::lower_bound(found.recordIDs.begin(), found.recordIDs.end(), cursor);
    if (damagedID == found.recordIDs.end() || *damagedID >= next)
        return std::nullopt;
    const auto claimed = claimedLength(data, *damagedID);
    if (!claimed || *damagedID + *claimed <= next || !found.onBoundary(*damagedID + *claimed))
        return std::nullopt;
    addStretches(data, scan, cursor, *damagedID, found.recordIDs, beforeFirstHeader(scan));
    scan.stretches.push_back(describeDamagedHeader(data, *damagedID, *damagedID + *claimed));
    return *damagedID + *claimed;
}

// An intact record into the scan: whole when it ends on a boundary inside the data, else cut
// off at the next intact record header inside it (or the data's end); where it ends.
std::uint64_t takeRecord(const Candidates &found, RecordScan &scan, ScannedRecord record)
{
    const std::uint64_t end = record.offset + record.length;
    const bool whole = end <= scan.dataLength && found.onBoundary(end);
    std::uint64_t next = std::min(end, scan.dataLength);
    if (!whole) {
        const auto inside = found.firstAtOrAfter(record.offset + record.headerLength);
        if (inside != found.events.end() && inside->offset < next && !inside->master)
            next = inside->offset;
    }
    record.available = next - record.offset;
    scan.records.push_back(std::move(record));
    return next;
}

} // namespace

std::uint16_t nufxCrc16(std::span<const std::uint8_t> bytes, std::uint16_t seed)
{
    std::uint16_t crc = seed;
    for (const std::uint8_t byte : bytes) {
        crc ^= std::uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

bool RecordScan::foundNufx() const
{
    return !masterHeaders.empty() || !records.empty() || !stretches.empty();
}

std::uint64_t RecordScan::announcedRecords() const
{
    std::uint64_t total = 0;
    for (const ScannedMasterHeader &master : masterHeaders) {
        if (master.crcHolds)
            total += master.totalRecords;
    }
    return total;
}

std::uint64_t RecordScan::expectedRecords() const
{
    // A stretch without a record ID may be one lost record, several, or mere junk: only the
    // master header can tell, so it is not counted.
    const auto withID = std::count_if(stretches.begin(), stretches.end(),
        [](const DamagedStretch &s) { return s.kind != DamagedStretch::Kind::NoHeader; });
    return std::max<std::uint64_t>(records.size() + std::uint64_t(withID), announcedRecords());
}

std::optional<ScannedRecord> recordHeaderAt(const ByteView &data, std::uint64_t offset)
{
    if (!data.matches(offset, kRecordID) || !data.contains(offset, kFixedFields))
        return std::nullopt;
    const auto layout = layoutAt(data, offset);
    if (!layout || !data.contains(offset, layout->headerLength))
        return std::nullopt;
    const auto stored = data.u16(offset + 4);
    const auto covered = data.bytes(offset + 6, layout->headerLength - 6);
    if (!stored || !covered || nufxCrc16(*covered) != *stored)
        return std::nullopt;
    ScannedRecord record;
    record.offset = offset;
    record.headerLength = layout->headerLength;
    record.version = layout->version;
    record.threads = threadsOf(data, offset, *layout);
    if (record.threads.size() != layout->totalThreads)
        return std::nullopt;
    record.length = record.headerLength;
    for (const ScannedThread &thread : record.threads)
        record.length += thread.compressedEof;
    record.available = std::min(record.length, data.size() - offset);
    record.rawName = nameOf(data, offset, *layout, record.threads, kReasonableFilenameLength);
    return record;
}

RecordScan scanRecords(const ByteView &data)
{
    RecordScan scan;
    scan.dataLength = data.size();
    scan.start = searchStart(data);
    const Candidates found = candidatesIn(data, scan.start);

    // Walk the chain: a record ends where its threads end. A record that does not end where the
    // next one (or the data) does is cut off at the next intact record header inside it; one
    // that does end inside the data is taken whole, and what lies between it and the next
    // header is a damaged stretch. An archive stored in a record (uncompressed) brings headers
    // of its own: a master header inside a record's bytes marks the rest as that record's data,
    // never as records of this archive. Each step moves forward, so the walk ends.
    std::uint64_t cursor = scan.start;
    for (auto it = found.firstAtOrAfter(cursor); it != found.events.end();
         it = found.firstAtOrAfter(cursor)) {
        if (const auto end = takeDamagedHeader(data, found, scan, cursor, it->offset)) {
            cursor = *end;
            continue;
        }
        // Before the first header only record IDs count: the rest is a wrapper or a master
        // header that lost its ID. The same before a later master header: what lies between
        // joined archives (a Binary II member's header) is no record, and the records the
        // master headers count but that are not found are missed anyway.
        const bool leading = beforeFirstHeader(scan) || it->master;
        addStretches(data, scan, cursor, it->offset, found.recordIDs, leading);
        if (it->master) {
            scan.masterHeaders.push_back(found.masters[it->index]);
            cursor = it->offset + kNufxMasterHeaderSize;
        } else {
            cursor = takeRecord(found, scan, found.records[it->index]);
        }
    }
    if (cursor < scan.dataLength)
        addStretches(data, scan, cursor, scan.dataLength, found.recordIDs, beforeFirstHeader(scan));
    return scan;
}

} // namespace quillane::reader
