// SPDX-License-Identifier: Apache-2.0
// ShrinkIt's LZW, as NuFX stores it (Apple II File Type Note $E0/8002 and NufxLib's reading of
// it): the data is cut into 4 KB chunks; each chunk is run-length encoded (escape byte, then
// the byte, then a count of copies minus one) when that makes it shorter, then LZW coded when
// that does. LZW codes are 9 to 12 bits, low bit first; code $100 clears the table (LZW/2
// only), $101 is the first free entry. The width comes from the next entry to fill: 9 bits
// below $1FF, 10 below $3FF, 11 below $7FF, then 12. LZW/1 starts each chunk with an empty
// table; LZW/2 carries the table from chunk to chunk until a clear or an uncoded chunk.
#include "reader/ThreadExpander.h"

#include <algorithm>
#include <array>

namespace quillane::reader {

namespace {

constexpr std::size_t kChunkSize = 4096;
constexpr std::uint32_t kClearCode = 0x100;
constexpr std::uint32_t kFirstCode = 0x101;
constexpr std::uint32_t kLastCode = 0xFFF;

// Bits of the chunk's codes, low bit first, from a byte range that the reader cannot leave.
class BitReader {
public:
    BitReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    std::optional<std::uint32_t> read(unsigned width)
    {
        if (bit_ + width > bytes_.size() * 8)
            return std::nullopt;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i, ++bit_)
            value |= static_cast<std::uint32_t>((bytes_[bit_ / 8] >> (bit_ % 8)) & 1) << i;
        return value;
    }
    // Whole bytes the codes so far have touched.
    std::size_t bytesUsed() const { return (bit_ + 7) / 8; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t bit_ = 0;
};

unsigned widthFor(std::uint32_t entry)
{
    static constexpr std::array<unsigned, 17> kWidth
        = { 8, 9, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12 };
    return kWidth[std::min<std::uint32_t>((entry + 1) >> 8, 16)];
}

class Lzw {
public:
    explicit Lzw(bool carriesTable)
        : carriesTable_(carriesTable)
    {
    }

    void reset()
    {
        entry_ = kFirstCode;
        resetFix_ = false;
    }

    // Decodes codes from input until length bytes are out; answers the input bytes used.
    std::optional<std::size_t> chunk(
        std::span<const std::uint8_t> input, std::size_t length, std::vector<std::uint8_t> &out)
    {
        BitReader bits(input);
        out.clear();
        if (!carriesTable_)
            reset();
        bool start = entry_ == kFirstCode && !resetFix_;
        resetFix_ = false;
        while (true) {
            if (start) {
                entry_ = kFirstCode;
                start = false;
                if (out.size() == length) {
                    oldcode_ = incode_ = finalc_ = 0; // a chunk that ended on a clear
                    break;
                }
                const auto first = bits.read(widthFor(entry_));
                if (!first || *first > 0xFF)
                    return std::nullopt;
                finalc_ = oldcode_ = incode_ = *first;
                out.push_back(static_cast<std::uint8_t>(*first));
                if (out.size() == length) {
                    resetFix_ = true; // the next chunk goes on from here, not from a clear
                    break;
                }
            }
            if (out.size() >= length)
                break;
            const auto code = bits.read(widthFor(entry_));
            if (!code)
                return std::nullopt;
            if (*code == kClearCode) {
                if (!carriesTable_)
                    return std::nullopt;
                start = true;
                continue;
            }
            std::uint32_t ptr = *code;
            incode_ = *code;
            stack_.clear();
            if (ptr >= entry_) {
                if (ptr != entry_)
                    return std::nullopt;
                stack_.push_back(static_cast<std::uint8_t>(finalc_));
                ptr = oldcode_;
            }
            while (ptr > 0xFF) {
                if (ptr > kLastCode || stack_.size() > kChunkSize)
                    return std::nullopt;
                stack_.push_back(suffix_[ptr]);
                ptr = prefix_[ptr];
            }
            if (entry_ > kLastCode || stack_.size() >= length - out.size())
                return std::nullopt;
            finalc_ = ptr;
            out.push_back(static_cast<std::uint8_t>(ptr));
            out.insert(out.end(), stack_.rbegin(), stack_.rend());
            suffix_[entry_] = static_cast<std::uint8_t>(finalc_);
            prefix_[entry_] = static_cast<std::uint16_t>(oldcode_);
            ++entry_;
            oldcode_ = incode_;
        }
        return bits.bytesUsed();
    }

private:
    bool carriesTable_;
    std::array<std::uint16_t, kLastCode + 1> prefix_ {};
    std::array<std::uint8_t, kLastCode + 1> suffix_ {};
    std::vector<std::uint8_t> stack_;
    std::uint32_t entry_ = kFirstCode;
    std::uint32_t oldcode_ = 0, incode_ = 0, finalc_ = 0;
    bool resetFix_ = false;
};

// A run-length coded chunk back to its 4 KB.
bool expandRle(
    std::span<const std::uint8_t> in, std::uint8_t escape, std::vector<std::uint8_t> &out)
{
    out.clear();
    std::size_t i = 0;
    while (out.size() < kChunkSize) {
        if (i >= in.size())
            return false;
        const std::uint8_t c = in[i++];
        if (c != escape) {
            out.push_back(c);
            continue;
        }
        if (i + 2 > in.size())
            return false;
        const std::uint8_t value = in[i];
        const std::size_t count = std::size_t(in[i + 1]) + 1;
        i += 2;
        if (out.size() + count > kChunkSize)
            return false;
        out.insert(out.end(), count, value);
    }
    return i == in.size();
}

// What a chunk's header says: its length once LZW is undone (kChunkSize when no RLE was
// used), and whether it is LZW coded.
struct ChunkHeader {
    std::size_t rleLength = 0;
    bool lzwUsed = false;
};

// The header of the chunk at `at`, which it moves past; nothing when it is cut off or wrong.
std::optional<ChunkHeader> readChunkHeader(
    std::span<const std::uint8_t> in, std::size_t &at, bool lzw2)
{
    ChunkHeader header;
    if (lzw2) {
        if (at + 2 > in.size())
            return std::nullopt;
        const std::uint32_t word = in[at] | (in[at + 1] << 8);
        at += 2;
        header.lzwUsed = word & 0x8000;
        header.rleLength = word & 0x1FFF;
        if (header.lzwUsed) {
            // LZW/2 gives the chunk's coded length; some Mac-made archives give a wrong one,
            // so the codes themselves say where the chunk ends. Only its lower bound counts.
            if (at + 2 > in.size())
                return std::nullopt;
            const std::size_t total = in[at] | (in[at + 1] << 8);
            at += 2;
            if (total < 4)
                return std::nullopt;
        }
    } else {
        if (at + 3 > in.size())
            return std::nullopt;
        header.rleLength = in[at] | (in[at + 1] << 8);
        if (in[at + 2] > 1)
            return std::nullopt;
        header.lzwUsed = in[at + 2] == 1;
        at += 3;
    }
    if (header.rleLength == 0 || header.rleLength > kChunkSize)
        return std::nullopt;
    return header;
}

// One chunk expanded from in[at...] (at moved past its codes): at least writeLength bytes,
// in `coded` or `chunk`, or in `in` itself for a chunk stored as it is.
std::optional<std::span<const std::uint8_t>> expandChunk(std::span<const std::uint8_t> in,
    std::size_t &at, const ChunkHeader &header, std::size_t writeLength, std::uint8_t escape,
    Lzw &lzw, std::vector<std::uint8_t> &coded, std::vector<std::uint8_t> &chunk)
{
    const bool rleUsed = header.rleLength != kChunkSize;
    const std::span<const std::uint8_t> rest = in.subspan(at);
    std::span<const std::uint8_t> result;
    if (header.lzwUsed) {
        const auto used = lzw.chunk(rest, header.rleLength, coded);
        if (!used)
            return std::nullopt;
        at += *used;
        if (rleUsed) {
            if (!expandRle(coded, escape, chunk))
                return std::nullopt;
            result = chunk;
        } else {
            result = coded;
        }
    } else {
        const std::size_t length = rleUsed ? header.rleLength : writeLength;
        if (length > rest.size())
            return std::nullopt;
        if (rleUsed) {
            if (!expandRle(rest.first(length), escape, chunk))
                return std::nullopt;
            result = chunk;
        } else {
            result = rest.first(length);
        }
        at += length;
        lzw.reset();
    }
    if (result.size() < writeLength)
        return std::nullopt;
    return result;
}

std::optional<std::vector<std::uint8_t>> expandLzw(
    std::span<const std::uint8_t> in, bool lzw2, std::uint32_t size)
{
    std::size_t at = lzw2 ? 0 : 2; // LZW/1 starts with a CRC we do not need
    if (in.size() < at + 2)
        return std::nullopt;
    ++at; // the disk's volume number
    const std::uint8_t escape = in[at++];
    Lzw lzw(lzw2);
    std::vector<std::uint8_t> out;
    out.reserve(size);
    std::vector<std::uint8_t> coded, chunk;
    while (out.size() < size) {
        const std::size_t writeLength = std::min<std::size_t>(kChunkSize, size - out.size());
        const auto header = readChunkHeader(in, at, lzw2);
        if (!header)
            return std::nullopt;
        const auto result = expandChunk(in, at, *header, writeLength, escape, lzw, coded, chunk);
        if (!result)
            return std::nullopt;
        out.insert(
            out.end(), result->begin(), result->begin() + static_cast<std::ptrdiff_t>(writeLength));
    }
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> expandThread(
    std::span<const std::uint8_t> compressed, std::uint16_t format, std::uint32_t uncompressedSize)
{
    switch (format) {
    case 0:
        if (compressed.size() < uncompressedSize)
            return std::nullopt;
        return std::vector<std::uint8_t>(compressed.begin(), compressed.begin() + uncompressedSize);
    case 2:
        return expandLzw(compressed, false, uncompressedSize);
    case 3:
        return expandLzw(compressed, true, uncompressedSize);
    default:
        return std::nullopt;
    }
}

} // namespace quillane::reader
