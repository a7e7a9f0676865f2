// SPDX-License-Identifier: Apache-2.0
// Build-time tool: compiles the readable table FType.txt into a file type descriptor file
// (Apple IIGS FTD format, little-endian): a 12-byte header, 10-byte index records, then the
// Pascal strings, each written once however many records share it.
//
//   usage: quillane-ftype-compiler TABLE OUTPUT
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the table into the descriptor bytes in two passes. The first reads a line at a time into
// Record values kept in table order, with parseHex judging both type fields. The second fills the
// fixed-size index through putWord while it appends the strings behind it, so the space for header
// and index must be reserved before the first string is added. A fault in the table ends the run
// through fail, and the output is opened only after both passes succeed.
struct Record {
    std::uint16_t fileType;
    std::uint32_t auxType;
    std::string description;
};

// Accepts only 1 to 8 hex digits, with no sign or 0x prefix, which keeps std::stoull from
// throwing. With limit 0xFFFF, "FFFF" gives 65535, while "10000" is 65536 and is refused. value is
// left alone on failure.
bool parseHex(const std::string &text, std::uint64_t limit, std::uint32_t &value)
{
    if (text.empty() || text.size() > 8
        || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const std::uint64_t number = std::stoull(text, nullptr, 16);
    if (number > limit)
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Stores the low 16 bits only, low byte first: 0x1234 becomes 34 12. Both bytes must already exist
// in out.
void putWord(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

int fail(const std::string &where, const std::string &message)
{
    std::cerr << where << ": " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: quillane-ftype-compiler TABLE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
        return fail(argv[1], "cannot read");

    std::vector<Record> records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string type, aux;
        fields >> type >> aux;
        std::string description;
        std::getline(fields >> std::ws, description);
        Record record { 0, 0, description };
        std::uint32_t fileType = 0;
        if (!parseHex(type, 0xFFFF, fileType))
            return fail(where, "bad file type \"" + type + "\"");
        record.fileType = static_cast<std::uint16_t>(fileType);
        // A star is stored as 0xFFFFFFFF, the same value that the digits FFFFFFFF give.
        if (aux == "*")
            record.auxType = 0xFFFFFFFF;
        else if (!parseHex(aux, 0xFFFFFFFF, record.auxType))
            return fail(where, "bad auxiliary type \"" + aux + "\"");
        // The length goes into a single byte ahead of the text, hence the 255.
        if (description.empty() || description.size() > 255)
            return fail(where, "a description needs 1 to 255 bytes");
        records.push_back(std::move(record));
    }

    constexpr std::size_t kHeaderSize = 12;
    constexpr std::size_t kIndexRecordSize = 10;
    if (records.size() > 0xFFFF)
        return fail(argv[1], "too many records");
    std::vector<std::uint8_t> out(kHeaderSize + records.size() * kIndexRecordSize, 0);
    putWord(out, 0, 1); // version
    putWord(out, 2, 0); // flags
    putWord(out, 4, static_cast<std::uint32_t>(records.size()));
    putWord(out, 6, 0); // spare
    putWord(out, 8, kIndexRecordSize);
    putWord(out, 10, kHeaderSize);

    std::map<std::string, std::size_t> stringOffsets;
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Record &record = records[n];
        // out.size() is where the next string will start: with two records the first lands at 12 +
        // 2 * 10 = 32. For a description seen before, emplace keeps the earlier offset and added
        // is false.
        auto [it, added] = stringOffsets.emplace(record.description, out.size());
        if (added) {
            out.push_back(static_cast<std::uint8_t>(record.description.size()));
            out.insert(out.end(), record.description.begin(), record.description.end());
        }
        if (it->second > 0xFFFF)
            return fail(argv[1], "descriptions do not fit the 16-bit string offsets");
        const std::size_t at = kHeaderSize + n * kIndexRecordSize;
        putWord(out, at, record.fileType);
        // Low word first, so 0x00012345 is laid down as 45 23 01 00.
        putWord(out, at + 2, record.auxType & 0xFFFF);
        putWord(out, at + 4, record.auxType >> 16);
        putWord(out, at + 6, 0); // record flags: none
        putWord(out, at + 8, static_cast<std::uint32_t>(it->second));
    }

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(
        reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open or write is caught here as well, since the stream keeps its error state.
    if (!file.flush())
        return fail(argv[2], "cannot write");
    return 0;
}
