// SPDX-License-Identifier: Apache-2.0
#include "plugins/common/CoreConversions.h"

#include "core/convert/DateTime.h"
#include "core/convert/FileTypeNames.h"
#include "core/convert/MacRoman.h"

#include <algorithm>
#include <syslog.h>

// Gives the archive reader the conversions it borrows: type names, date records, Mac OS Roman text
// and logging go into one Conversions value, which both reader configurations carry unchanged. The
// exported date function also stands on its own: it rebuilds a record from the bytes of one
// integer and leaves the calendar arithmetic to the core library.
extern "C" __attribute__((visibility("default"))) std::int64_t gsDateTimeToUnixTime(
    std::uint64_t packedRecord)
{
    quillane::core::DateTimeRecord record;
    // The cast keeps only the low eight bits, so the shift alone picks the field: 0x1E05 gives
    // second 5 and minute 30.
    record.second = static_cast<std::uint8_t>(packedRecord);
    record.minute = static_cast<std::uint8_t>(packedRecord >> 8);
    record.hour = static_cast<std::uint8_t>(packedRecord >> 16);
    record.year = static_cast<std::uint8_t>(packedRecord >> 24);
    record.day = static_cast<std::uint8_t>(packedRecord >> 32);
    record.month = static_cast<std::uint8_t>(packedRecord >> 40);
    record.filler = static_cast<std::uint8_t>(packedRecord >> 48);
    record.weekDay = static_cast<std::uint8_t>(packedRecord >> 56);
    return quillane::core::DateTimeToUNIXTime(record);
}

namespace quillane::plugin {

namespace {

// One byte with its high bit set sends the whole text to the decoder; an empty text counts as
// ASCII.
std::string decodeMacRoman(std::string_view bytes)
{
    // Its lower half is ASCII, as most names are.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::string(bytes);
    return core::macRomanToUtf8(bytes);
}

// The fixed format keeps a percent sign in the message from being read as a directive.
void systemLog(const char *message)
{
    ::syslog(LOG_NOTICE, "%s", message);
}

} // namespace

reader::Conversions coreConversions()
{
    reader::Conversions conversions;
    conversions.fileTypeName = &core::fileTypeName;
    conversions.dateTimeToUnixTime = &gsDateTimeToUnixTime;
    conversions.decodeText = &decodeMacRoman;
    conversions.log = &systemLog;
    return conversions;
}

reader::ReaderConfig previewReaderConfig()
{
    return { reader::Variant::Preview, coreConversions() };
}

reader::ReaderConfig importerReaderConfig()
{
    return { reader::Variant::Importer, coreConversions() };
}

} // namespace quillane::plugin
