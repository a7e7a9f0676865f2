// SPDX-License-Identifier: Apache-2.0
#pragma once

// Builds small NuFX archives byte by byte, so that each test shows exactly the layout it reads.

#include <cstdint>
#include <string>
#include <vector>

namespace quillane::test::nufx {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, and bits above the sixteenth are dropped: 0x12345 is written as 45 23.
inline void put16(Bytes &out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, which keeps the whole value little-endian: 0x12345678 becomes 78 56 34
// 12.
inline void put32(Bytes &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Low half first again, so a packed dateTime lands in the file with its seconds in the first byte.
inline void put64(Bytes &out, std::uint64_t value)
{
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// The two vectors must be different objects, because inserting a vector's own range into itself is
// undefined.
inline void append(Bytes &out, const Bytes &more)
{
    out.insert(out.end(), more.begin(), more.end());
}
// Copies the characters alone, with no length and no terminator; a caller that needs a length
// writes it first.
inline void append(Bytes &out, const std::string &more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Second, minute, hour, year - 1900, day - 1, month - 1, filler, weekday: packed low byte first.
inline std::uint64_t dateTime(int second, int minute, int hour, int year, int day, int month)
{
    // Each part is widened before its shift, since shifting an int by 32 or 40 would be undefined.
    // A part must lie in 0 to 255 or it spills into the next one; 70 seconds fit and stay 70.
    // Filler and weekday remain zero.
    return std::uint64_t(second) | std::uint64_t(minute) << 8 | std::uint64_t(hour) << 16
        | std::uint64_t(year) << 24 | std::uint64_t(day) << 32 | std::uint64_t(month) << 40;
}

// The two IDs share their first three bytes and differ in the fourth, so a match on three bytes
// cannot tell them apart.
inline const Bytes kMasterID { 0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5 };
inline const Bytes kRecordID { 0x4E, 0xF5, 0x46, 0xD8 };

// The CRC is written as given and not computed. The fields add up to 6 + 2 + 4 + 8 + 8 + 2 + 8 + 4
// + 6 = 48 bytes, which the offsets in the tests depend on.
inline Bytes masterHeader(std::uint32_t totalRecords, std::uint16_t version = 2,
    std::uint16_t crc = 0, std::uint32_t eof = 0)
{
    Bytes out = kMasterID;
    put16(out, crc);
    put32(out, totalRecords);
    put64(out, dateTime(0, 30, 12, 88, 4, 2));
    put64(out, dateTime(0, 30, 12, 88, 4, 2));
    put16(out, version);
    out.resize(out.size() + 8, 0);
    put32(out, eof);
    out.resize(out.size() + 6, 0);
    return out; // 48 bytes
}

// eof is the length the header claims and data is what is really stored; nothing ties them
// together. A filename thread for "ONE" has an eof of 3 and 32 bytes of data.
struct Thread {
    std::uint16_t threadClass = 2;
    std::uint16_t format = 0;
    std::uint16_t kind = 0;
    std::uint16_t crc = 0;
    std::uint32_t eof = 0;
    Bytes data; // comp_thread_eof is its size
};

inline Thread dataThread(std::uint32_t length)
{
    return { 2, 0, 0, 0x1234, length, Bytes(length, 0xAA) };
}
inline Thread resourceThread(std::uint32_t length)
{
    return { 2, 0, 2, 0, length, Bytes(length, 0xBB) };
}
// Takes the claimed and the stored length separately, so a test can make them disagree.
inline Thread diskThread(std::uint32_t eof, std::uint32_t stored)
{
    return { 2, 3, 1, 0, eof, Bytes(stored, 0xCC) };
}

// The allocation is a minimum: shorter text is padded with zeros, longer text is stored whole. eof
// counts the text without the padding.
inline Thread textThread(
    std::uint16_t threadClass, std::uint16_t kind, const std::string &text, std::size_t allocation)
{
    Thread thread { threadClass, 0, kind, 0, static_cast<std::uint32_t>(text.size()),
        Bytes(text.begin(), text.end()) };
    if (thread.data.size() < allocation)
        thread.data.resize(allocation, 0);
    return thread;
}
inline Thread filenameThread(const std::string &name, std::size_t allocation = 32)
{
    return textThread(3, 0, name, allocation);
}
inline Thread commentThread(const std::string &text, std::size_t allocation = 200)
{
    return textThread(0, 1, text, allocation);
}

// The defaults describe a complete record without threads, so a test sets just the fields it is
// about. Values are written as they stand, including ones that contradict each other.
struct Record {
    // 58 covers the 56 bytes from the record ID through the archive date and the 2 bytes of the
    // name length.
    std::uint16_t attribCount = 58;
    std::uint16_t version = 3;
    std::uint16_t fileSysID = 1;
    std::uint16_t fileSysInfo = ':';
    std::uint32_t access = 0xE3;
    std::uint32_t fileType = 4;
    std::uint32_t extraType = 0;
    std::uint16_t storageType = 1;
    std::uint64_t created = dateTime(0, 0, 10, 88, 4, 2);
    std::uint64_t modified = dateTime(0, 0, 10, 88, 4, 2); // 05 Mar 1988
    std::uint64_t archived = dateTime(0, 0, 10, 90, 0, 0);
    std::string attributeName; // the name in the attribute section (version 0 style)
    std::vector<Thread> threads;
    // Threads as written in the header when a test wants a count that differs from the list.
    int totalThreadsOverride = -1;
};

// Lays out the fixed fields, the attribute name, all the thread headers and then all the thread
// data. The data follows in the order of the headers, so a thread's position is found by adding up
// the stored sizes before it.
inline Bytes record(const Record &r)
{
    Bytes out = kRecordID;
    put16(out, 0); // header CRC, never checked
    put16(out, r.attribCount);
    put16(out, r.version);
    // Any override from 0 up replaces the real count, so a header can claim no threads while the
    // list still gets written.
    put32(out,
        r.totalThreadsOverride >= 0 ? static_cast<std::uint32_t>(r.totalThreadsOverride)
                                    : static_cast<std::uint32_t>(r.threads.size()));
    put16(out, r.fileSysID);
    put16(out, r.fileSysInfo);
    put32(out, r.access);
    put32(out, r.fileType);
    put32(out, r.extraType);
    put16(out, r.storageType);
    put64(out, r.created);
    put64(out, r.modified);
    put64(out, r.archived);
    // A larger count inserts zeros ahead of the name length: 60 adds two. A smaller one changes
    // the number written but removes no field.
    if (r.attribCount >= 58)
        out.resize(out.size() + (r.attribCount - 58), 0);
    put16(out, static_cast<std::uint32_t>(r.attributeName.size()));
    append(out, r.attributeName);
    // Every thread header takes 16 bytes, a figure recordWithCrc relies on.
    for (const Thread &t : r.threads) {
        put16(out, t.threadClass);
        put16(out, t.format);
        put16(out, t.kind);
        put16(out, t.crc);
        put32(out, t.eof);
        put32(out, static_cast<std::uint32_t>(t.data.size()));
    }
    for (const Thread &t : r.threads)
        append(out, t.data);
    return out;
}

// A plain archive: master header and the records, padded to the reader's minimum size.
inline Bytes archive(const std::vector<Record> &records, std::size_t minimumSize = 104)
{
    Bytes out = masterHeader(static_cast<std::uint32_t>(records.size()));
    for (const Record &r : records)
        append(out, record(r));
    // Without records there are just the 48 bytes of the master header, which are filled up to 104
    // by default.
    if (out.size() < minimumSize)
        out.resize(minimumSize, 0);
    return out;
}

// The filename thread comes first, and tests that damage the name reach it as threads[0]. The
// attribute name stays empty.
inline Record namedFile(const std::string &name, std::uint32_t length = 10)
{
    Record r;
    r.threads = { filenameThread(name), dataThread(length) };
    return r;
}

} // namespace quillane::test::nufx

namespace quillane::test::nufx {

// The record with its header CRC put right (CRC-16/XMODEM of the bytes from the attribute
// count to the end of the thread records), as a damaged-archive scanner demands.
inline Bytes recordWithCrc(const Record &r)
{
    Bytes out = record(r);
    // attribCount already includes the name length field, so the name and 16 bytes per thread are
    // added. namedFile("A") gives 58 + 0 + 32 = 90.
    std::size_t headerEnd = r.attribCount + r.attributeName.size() + 16 * r.threads.size();
    std::uint16_t crc = 0;
    // Starts after the four-byte ID and the CRC field itself, which must not enter its own sum.
    // The second bound keeps an oversized headerEnd inside the record.
    for (std::size_t i = 6; i < headerEnd && i < out.size(); ++i) {
        // The byte enters at the top because this CRC works from the highest bit down; each round
        // shifts one bit out and applies the polynomial if that bit was set.
        crc ^= static_cast<std::uint16_t>(out[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    // Replaces the zero that record() left in the CRC field, low byte first like the other
    // numbers.
    out[4] = static_cast<std::uint8_t>(crc);
    out[5] = static_cast<std::uint8_t>(crc >> 8);
    return out;
}

// Unlike archive(), this adds no padding, so a very small result can fall below the reader's
// minimum size. The master header's own CRC stays 0.
inline Bytes archiveWithCrcs(const std::vector<Record> &records)
{
    Bytes out = masterHeader(static_cast<std::uint32_t>(records.size()));
    for (const Record &r : records)
        append(out, recordWithCrc(r));
    return out;
}

} // namespace quillane::test::nufx
