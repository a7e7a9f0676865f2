// SPDX-License-Identifier: Apache-2.0
#include "reader/RecordHeaders.h"

#include "reader/ByteView.h"
#include "reader/Crc16.h"

#include <algorithm>
#include <cstring>

namespace quillane::reader {

namespace {

// Reads an archive's record headers strictly in sequence, checking limits and CRCs, and stops for
// good at the first record it cannot accept. open() succeeds only once readMasterHeader() has set
// the record count and the position of the first record. Each next() then runs readRecord():
// readHeaderBytes() checks the header and copies it into header_, and readAttributes() and
// readThreads() parse that copy, so they must come after it. The end of the last thread's data
// becomes the position of the next record.
constexpr std::array<std::uint8_t, 6> kMasterID { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
constexpr std::array<std::uint8_t, 4> kRecordID { 0x4E, 0xF5, 0x46, 0xD8 };
constexpr std::array<std::uint8_t, 3> kBinaryIIID { 0x0A, 0x47, 0x4C };
constexpr std::array<std::uint8_t, 3> kStubID { 0xA2, 0x2E, 0x00 };
constexpr std::uint64_t kBinaryIIBlock = 128;
constexpr std::uint64_t kFilesToFollow = 127; // in the Binary II header: files after this one
constexpr std::uint64_t kStubLength = 12005; // GS/ShrinkIt's self-extracting code
constexpr std::uint64_t kMasterHeaderSize = 48;
constexpr std::uint16_t kTruncatedMasterEof = 48; // a master EOF of its own size: never finished
constexpr std::uint16_t kNewestMasterVersion = 2;
constexpr std::uint64_t kRecordFixedSize = 56;
constexpr std::uint16_t kLargestAttribCount = 256;
constexpr std::uint16_t kNewestRecordVersion = 3;
constexpr std::uint32_t kMostThreads = 16;
constexpr std::uint64_t kLongestName = 1024;
constexpr std::uint64_t kThreadRecordSize = 16;
constexpr std::uint32_t kFilenameThreadID = 0x30000;
constexpr std::uint16_t kMacMfsFileSystem = 6;
constexpr std::uint64_t kHeaderWindow = 1024;

template<std::size_t N>
bool startsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N> &pattern)
{
    // The size test must come first, since std::equal would read N bytes from a shorter span.
    return bytes.size() >= N && std::equal(pattern.begin(), pattern.end(), bytes.begin());
}

// Text up to its first NUL; when every byte has its high bit set, the bits are cleared (old
// ShrinkIt versions wrote names in "high ASCII").
std::string nameText(std::span<const std::uint8_t> bytes)
{
    // Bytes C1 C2 00 41 stop at the NUL and become "AB", while C1 42 stays as it is because one
    // byte lacks the high bit. Empty text passes the test and is returned empty.
    const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    std::string text(bytes.begin(), nul);
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }))
        for (char &c : text)
            c = char(c & 0x7F);
    return text;
}

std::array<std::uint8_t, 8> dateAt(const ByteView &header, std::uint64_t position)
{
    // The eight bytes stay raw and in file order; a range outside the header would leave them
    // zero.
    std::array<std::uint8_t, 8> date {};
    if (const auto bytes = header.bytes(position, date.size()))
        std::copy(bytes->begin(), bytes->end(), date.begin());
    return date;
}

} // namespace

// Returns the first match, or null. The pointer leads into this record's own list, so it must not
// be used after next() has refilled the record.
const HeaderThread *RecordHeader::thread(std::uint32_t id) const
{
    for (const HeaderThread &t : threads)
        if (t.id() == id)
            return &t;
    return nullptr;
}

RecordHeaderReader::RecordHeaderReader(std::unique_ptr<FileWindow> file)
    : file_(std::move(file))
{
}

std::unique_ptr<RecordHeaderReader> RecordHeaderReader::open(const std::filesystem::path &path)
{
    // Headers lie far apart in an archive of large files (a small window each), close together
    // in one of many small ones (the window grows).
    auto file = FileWindow::open(path, kHeaderWindow);
    if (!file)
        return nullptr;
    std::unique_ptr<RecordHeaderReader> reader(new RecordHeaderReader(std::move(file)));
    // Must succeed before the reader is handed out, because next() depends on the count and
    // position set there.
    if (!reader->readMasterHeader())
        return nullptr;
    return reader;
}

std::unique_ptr<RecordHeaderReader> RecordHeaderReader::branch() const
{
    // The branch gets its own file window and goes on from the same record, so neither reader
    // moves the other. header_ is not copied, as readHeaderBytes() fills it before it is parsed.
    auto file = file_->duplicate();
    if (!file)
        return nullptr;
    std::unique_ptr<RecordHeaderReader> reader(new RecordHeaderReader(std::move(file)));
    reader->totalRecords_ = totalRecords_;
    reader->nextOrdinal_ = nextOrdinal_;
    reader->position_ = position_;
    reader->declined_ = declined_;
    reader->masterHeader_ = masterHeader_;
    return reader;
}

std::optional<std::span<const std::uint8_t>> RecordHeaderReader::bytes(
    std::uint64_t position, std::uint64_t length) const
{
    // The span points into the file window, so a later read may invalidate it.
    return file_->read(position, length);
}

bool RecordHeaderReader::readMasterHeader()
{
    // Reads up to six bytes, fewer near the end of the file. The subtraction is unsigned, so `at`
    // must not exceed the file size.
    const auto lead = [&](std::uint64_t at) {
        return file_->read(at, std::min<std::uint64_t>(kMasterID.size(), file_->size() - at));
    };
    std::uint64_t at = 0;
    if (const auto first = lead(0); first && startsWith(*first, kBinaryIIID)) {
        // A Binary II file holding more files than the archive is not one archive.
        const auto count = file_->read(kFilesToFollow, 1);
        if (!count || (*count)[0] != 0)
            return false;
        at = kBinaryIIBlock;
    }
    // Keeps the subtraction in lead() from wrapping: a 100-byte file with a Binary II ID would
    // otherwise compute 100 - 128.
    if (at > file_->size())
        return false;
    // Both wrappers may be present, which puts the master header at 128 + 12005 = 12133.
    if (const auto next = lead(at); next && startsWith(*next, kStubID))
        at += kStubLength;
    const auto header = file_->read(at, kMasterHeaderSize);
    if (!header || !startsWith(*header, kMasterID))
        return false;
    std::copy(header->begin(), header->end(), masterHeader_.begin());
    const ByteView master(masterHeader_);
    // The CRC covers the bytes from 8 on, after the six-byte ID and the CRC field itself.
    if (crc16(std::span(masterHeader_).subspan(8)) != *master.u16(6)
        || *master.u16(28) > kNewestMasterVersion || *master.u32(38) == kTruncatedMasterEof)
        return false;
    totalRecords_ = *master.u32(8);
    position_ = at + kMasterHeaderSize;
    return true;
}

bool RecordHeaderReader::next(RecordHeader &record)
{
    if (declined_ || nextOrdinal_ >= totalRecords_)
        return false;
    // A refusal is remembered, so later calls return false without reading again. The record may
    // be partly filled by then, as its attributes are written before its threads are checked.
    if (!readRecord(record)) {
        declined_ = true;
        return false;
    }
    // Ordinal and position move on only after a whole record was accepted.
    record.ordinal = nextOrdinal_++;
    position_ = record.end;
    return true;
}

std::optional<RecordHeaderReader::Layout> RecordHeaderReader::readHeaderBytes()
{
    const auto fixed = file_->read(position_, kRecordFixedSize);
    if (!fixed || !startsWith(*fixed, kRecordID))
        return std::nullopt;
    const ByteView start(*fixed);
    Layout layout;
    // These values are copied out because `start` looks into the window, which the next read may
    // move.
    layout.attribCount = *start.u16(6);
    layout.version = *start.u16(8);
    layout.totalThreads = *start.u32(10);
    // A version 1+ record keeps an option list size after the fixed fields; its attribute
    // section must hold that and the name length.
    const std::uint16_t smallestAttribCount
        = layout.version > 0 ? kRecordFixedSize + 4 : kRecordFixedSize + 2;
    // The smallest section is 58 bytes for version 0 and 60 from version 1 on. These limits come
    // before the longer read, so a bad count cannot ask for more than 16 * 16 = 256 bytes of
    // thread records.
    if (layout.attribCount > kLargestAttribCount || layout.attribCount < smallestAttribCount
        || layout.version > kNewestRecordVersion || layout.totalThreads > kMostThreads)
        return std::nullopt;
    const auto nameLengthBytes = file_->read(position_ + layout.attribCount - 2, 2);
    if (!nameLengthBytes)
        return std::nullopt;
    // Low byte first: 34 12 in the file gives 0x1234.
    layout.nameLength = std::uint16_t((*nameLengthBytes)[0] | (*nameLengthBytes)[1] << 8);
    if (layout.nameLength > kLongestName)
        return std::nullopt;
    const std::uint64_t headerLength = layout.threadsAt() + kThreadRecordSize * layout.totalThreads;
    const auto whole = file_->read(position_, headerLength);
    if (!whole)
        return std::nullopt;
    // Copied: reading the filename thread later may move the window.
    header_.assign(whole->begin(), whole->end());
    const ByteView header(header_);
    // The sum leaves out the four-byte ID and the two-byte CRC, and covers the attributes, the
    // name and the thread records.
    if (crc16(std::span(header_).subspan(6)) != *header.u16(4))
        return std::nullopt;
    return layout;
}

void RecordHeaderReader::readAttributes(RecordHeader &record, const Layout &layout) const
{
    // The attribute section has at least 58 bytes, so the fixed fields, which end at 56, can be
    // dereferenced.
    const ByteView header(header_);
    record.offset = position_;
    record.version = layout.version;
    record.fileSysID = *header.u16(14);
    record.fileSysInfo = *header.u16(16);
    record.access = *header.u32(18);
    record.fileType = *header.u32(22);
    record.extraType = *header.u32(26);
    record.storageType = *header.u16(30);
    record.created = dateAt(header, 32);
    record.modified = dateAt(header, 40);
    record.archived = dateAt(header, 48);
    // The caller may pass the same record again, and a version 0 record would otherwise keep the
    // previous list.
    record.optionList.clear();
    if (layout.version > 0) {
        // Some GS/ShrinkIt versions claim more option list than the section has room for:
        // what fits is kept.
        const std::uint64_t room = layout.attribCount - 2 - (kRecordFixedSize + 2);
        // With attribCount 64 the room is 64 - 2 - 58 = 4 bytes, so a claimed size of 10 is cut to
        // 4. The minimum of 60 keeps the room from going below zero, and the cut size makes the
        // read after this succeed.
        const std::uint64_t size = std::min<std::uint64_t>(*header.u16(56), room);
        const auto list = header.bytes(kRecordFixedSize + 2, size);
        record.optionList.assign(list->begin(), list->end());
    }
    // A "bad Mac" archive (file system MFS, separator "?") really means ":".
    if (record.fileSysInfo == '?' && record.fileSysID == kMacMfsFileSystem)
        record.fileSysInfo = ':';
}

bool RecordHeaderReader::readThreads(
    RecordHeader &record, const Layout &layout, std::optional<std::string> &name)
{
    const ByteView header(header_);
    record.threads.clear();
    std::uint64_t data = position_ + layout.threadsAt() + kThreadRecordSize * layout.totalThreads;
    bool namedByThread = false;
    for (std::uint32_t t = 0; t < layout.totalThreads; ++t) {
        const std::uint64_t at = layout.threadsAt() + kThreadRecordSize * t;
        HeaderThread thread;
        thread.threadClass = *header.u16(at);
        thread.format = *header.u16(at + 2);
        thread.kind = *header.u16(at + 4);
        thread.crc = *header.u16(at + 6);
        thread.eof = *header.u32(at + 8);
        thread.compressedEof = *header.u32(at + 12);
        thread.offset = data;
        // Subtracting avoids an overflowing sum. It cannot wrap, because the header was read whole
        // and each earlier thread passed this test, so data is within the file.
        if (thread.compressedEof > file_->size() - data)
            return false;
        data += thread.compressedEof;
        // The first filename thread overrides the header's name, even with an empty text; later
        // ones are only listed.
        if (thread.id() == kFilenameThreadID && !namedByThread) {
            if (thread.compressedEof > kLongestName)
                return false;
            const auto bytes = file_->read(thread.offset, thread.compressedEof);
            if (!bytes)
                return false;
            // eof 12 in a 32-byte thread takes 12 bytes, while eof 40 is cut to the 32 that were
            // read.
            name = nameText(bytes->first(std::min(thread.eof, thread.compressedEof)));
            namedByThread = true;
        }
        record.threads.push_back(thread);
    }
    record.end = data;
    return true;
}

bool RecordHeaderReader::readRecord(RecordHeader &record)
{
    const auto layout = readHeaderBytes();
    if (!layout)
        return false;
    readAttributes(record, *layout);
    std::optional<std::string> name;
    // The header's name is only a starting value, which readThreads() may replace.
    if (layout->nameLength > 0)
        name = nameText(*ByteView(header_).bytes(layout->attribCount, layout->nameLength));
    if (!readThreads(record, *layout, name))
        return false;
    // Tells a real name from the UNKNOWN placeholder; an empty name still counts as named.
    record.named = name.has_value();
    record.name = name ? std::move(*name) : std::string("UNKNOWN");
    return true;
}

} // namespace quillane::reader
