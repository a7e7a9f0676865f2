// SPDX-License-Identifier: Apache-2.0
#include "archive/PieceCompression.h"

#include "platform/WholeIO.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// NufxLib's own CRC of thread data (eight bytes a step).
extern "C" std::uint16_t Nu_CalcCRC16(std::uint16_t seed, const std::uint8_t *ptr, int count);

namespace quillane::archive {

namespace {

constexpr int kDeflate = 6; // as setCompression numbers them
constexpr int kBzip2 = 7;

// NufxLib's own settings, so that a fork compresses as well as it would there.
constexpr int kDeflateLevel = 9;
// The joiner checks this digit in the header of each piece's stream. At worst the 600,000 bytes of
// a piece grow by a quarter to 750,000, which stays under the 799,981 that a block of this size
// holds.
constexpr int kBzip2BlockSize = 8; // 800 KB blocks
// A piece must fit one bzip2 block: its first run-length step can grow four equal bytes to
// five, and a block holds 100,000 x its size - 19 bytes after that step.
constexpr std::size_t kBzip2Piece = 600000;
constexpr std::size_t kDeflatePiece = 1 << 20;
// The farthest back a deflate match can reach, so a longer window before a piece would gain
// nothing.
constexpr std::size_t kDeflateWindow = 32768;
constexpr std::uint16_t kInitialThreadCrc = 0xFFFF;

// Filled by one worker and handed to the writer through its slot in ready. The input is kept after
// compression because the writer still needs it for the thread CRC and for the check.
struct Piece {
    std::vector<std::uint8_t> input; // for deflate: the window before the piece, then the piece
    // How many leading bytes of input belong to the piece before; zero for bzip2 and for the first
    // piece.
    std::size_t window = 0;
    std::vector<std::uint8_t> output;
    // Covers the piece's own bytes without the window, and is set for deflate alone.
    std::uint32_t adler = 1;
};

// A raw deflate of the piece primed with the window before it; all but the last end on a byte
// boundary (a sync flush), so that the next piece's blocks follow on.
bool deflatePiece(Piece &piece, bool last)
{
    z_stream z {};
    // The negative window bits ask for raw deflate with no header or trailer, since the caller
    // writes one of each around all the pieces.
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = piece.window == 0
        || deflateSetDictionary(&z, piece.input.data(), uInt(piece.window)) == Z_OK;
    const std::size_t size = piece.input.size() - piece.window;
    // deflateBound reckons with a single finishing call; the extra bytes leave room for the empty
    // block that a sync flush adds.
    piece.output.resize(deflateBound(&z, uLong(size)) + 64);
    z.next_in = piece.input.data() + piece.window;
    z.avail_in = uInt(size);
    z.next_out = piece.output.data();
    z.avail_out = uInt(piece.output.size());
    if (ok) {
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A flush that fills the output exactly may have more to give, so some room must be left
        // over for it to count as complete.
        ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    }
    piece.output.resize(z.total_out);
    piece.output.shrink_to_fit();
    deflateEnd(&z);
    // Started afresh from 1, as adler32_combine expects of the sums it joins.
    piece.adler = adler32(1, piece.input.data() + piece.window, uInt(size));
    return ok;
}

// The piece as a bzip2 stream of one block.
bool bzip2Piece(Piece &piece)
{
    const std::size_t size = piece.input.size();
    // One per cent and 600 bytes over the input is the room bzip2 asks for to be sure that the
    // result fits.
    piece.output.resize(size + size / 100 + 600);
    unsigned int length = unsigned(piece.output.size());
    const int result
        = BZ2_bzBuffToBuffCompress(reinterpret_cast<char *>(piece.output.data()), &length,
            reinterpret_cast<char *>(piece.input.data()), unsigned(size), kBzip2BlockSize, 0, 0);
    piece.output.resize(result == BZ_OK ? length : 0);
    piece.output.shrink_to_fit();
    return result == BZ_OK;
}

// Reads count bits, at most 64, highest bit of each byte first. From the byte 0x5A (01011010),
// three bits from bit 1 give 101, or 5. The caller must keep the range inside the vector.
std::uint64_t bitsAt(const std::vector<std::uint8_t> &bytes, std::size_t bit, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++bit)
        value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
}

// Joins one-block bzip2 streams into one stream: the first header, every block's bits, and an
// end whose CRC combines the blocks' as bzip2 does.
class Bzip2Joiner {
public:
    // False when the piece is not one block of the expected shape.
    bool add(const std::vector<std::uint8_t> &stream)
    {
        constexpr std::uint64_t kBlockMagic = 0x314159265359;
        constexpr std::uint64_t kEndMagic = 0x177245385090;
        // The least length taken is the 4-byte header, 10 bytes of block marker and CRC, and 10 of
        // end marker and CRC. It also keeps the search for the end from going below zero: 192 - 7
        // - 80 is still 105.
        const std::size_t total = stream.size() * 8;
        if (stream.size() < 4 + 10 + 10 || stream[0] != 'B' || stream[1] != 'Z' || stream[2] != 'h'
            || stream[3] != '0' + kBzip2BlockSize || bitsAt(stream, 32, 48) != kBlockMagic)
            return false;
        // The end marker and the stream CRC (80 bits) come last, padded with zeros to a byte.
        std::optional<std::size_t> end;
        // The end marker can start at any bit, so the eight possible paddings are tried. In a
        // stream of 1000 bits with 3 of padding, it is found at 1000 - 3 - 80 = 917.
        for (std::size_t pad = 0; pad < 8 && !end; ++pad) {
            const std::size_t at = total - pad - 80;
            if (bitsAt(stream, at, 48) == kEndMagic && bitsAt(stream, total - pad, int(pad)) == 0)
                end = at;
        }
        if (!end)
            return false;
        const auto blockCrc = std::uint32_t(bitsAt(stream, 32 + 48, 32));
        // The stream CRC starts from zero, so with a single block it equals that block's CRC.
        if (std::uint32_t(bitsAt(stream, *end + 48, 32)) != blockCrc)
            return false; // more than one block
        if (!started_)
            out_.insert(out_.end(), stream.begin(), stream.begin() + 4);
        started_ = true;
        // Rotated left by one bit, then xored with the block's CRC: 0x80000001 turns into
        // 0x00000003 before the xor. The result depends on the order, so pieces must be added in
        // file order.
        combined_ = ((combined_ << 1) | (combined_ >> 31)) ^ blockCrc;
        // Leaves out the piece's own header and end. The last bits may not fill a byte; they stay
        // in held_, and the next block follows straight on from them.
        appendBits(stream, 32, *end - 32);
        return true;
    }

    void finish()
    {
        // Called once, after the last add: the final byte is filled up with zeros, so nothing
        // could be joined on afterwards. Three pending bits 101 come out as 10100000.
        appendValue(0x177245385090, 48);
        appendValue(combined_, 32);
        if (pending_ > 0)
            out_.push_back(std::uint8_t(held_ << (8 - pending_)));
        pending_ = 0;
        held_ = 0;
    }

    // The whole bytes made so far, handed over.
    std::vector<std::uint8_t> take()
    {
        std::vector<std::uint8_t> bytes;
        // Bits still pending stay behind in held_, so the stream can be taken and written bit by
        // bit between adds.
        bytes.swap(out_);
        return bytes;
    }

private:
    void appendValue(std::uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            appendBit(int((value >> i) & 1));
    }
    void appendBit(int bit)
    {
        held_ = (held_ << 1) | unsigned(bit);
        if (++pending_ == 8) {
            out_.push_back(std::uint8_t(held_));
            held_ = 0;
            pending_ = 0;
        }
    }
    void appendBits(const std::vector<std::uint8_t> &bytes, std::size_t from, std::size_t count)
    {
        std::size_t bit = from;
        const std::size_t stop = from + count;
        while (bit < stop && bit % 8 != 0)
            appendBit((bytes[bit / 8] >> (7 - bit % 8)) & 1), ++bit;
        // Whole source bytes, shifted in by what is pending.
        for (; bit + 8 <= stop; bit += 8) {
            // With 101 pending and the byte 0xF6, both is 0x5F6. Shifted right by 3 it gives the
            // output byte 0xBE, and the low three bits, 110, are held next. The number pending
            // does not change.
            const unsigned byte = bytes[bit / 8];
            const unsigned both = (held_ << 8) | byte;
            out_.push_back(std::uint8_t(both >> pending_));
            held_ = both & ((1u << pending_) - 1);
        }
        while (bit < stop)
            appendBit((bytes[bit / 8] >> (7 - bit % 8)) & 1), ++bit;
    }

    std::vector<std::uint8_t> out_;
    unsigned held_ = 0; // the last pending bits, the latest lowest
    // Between calls from 0 to 7, as a full byte goes out at once.
    int pending_ = 0;
    std::uint32_t combined_ = 0;
    bool started_ = false; // the stream's header is out
};

} // namespace

// Expands the stream as it is made and compares the result with the source bytes queued in
// expected, so that neither has to be held whole.
struct ExpansionCheck::State {
    bool deflate = false;
    z_stream z {};
    bz_stream bz {};
    bool ready = false;
    bool ended = false;
    bool failed = false;
    // Source bytes in file order, each with the index of its next byte to compare.
    std::deque<std::pair<std::vector<std::uint8_t>, std::size_t>> expected;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 16);

    bool compare(const std::uint8_t *bytes, std::size_t n)
    {
        while (n > 0) {
            if (expected.empty())
                return false;
            // Bound by reference, so that the position moves on in the queue itself and the next
            // call resumes there.
            auto &[front, at] = expected.front();
            const std::size_t take = std::min(n, front.size() - at);
            if (std::memcmp(front.data() + at, bytes, take) != 0)
                return false;
            at += take;
            bytes += take;
            n -= take;
            // Dropping a piece once it is matched frees its memory while the rest is still being
            // made.
            if (at == front.size())
                expected.pop_front();
        }
        return true;
    }
};

ExpansionCheck::ExpansionCheck(int compression)
    : state_(std::make_unique<State>())
{
    state_->deflate = compression == kDeflate;
    state_->ready = state_->deflate ? inflateInit(&state_->z) == Z_OK
                                    : BZ2_bzDecompressInit(&state_->bz, 0, 0) == BZ_OK;
    // Any other compression is set up as bzip2 above but marked failed, so feed refuses it.
    state_->failed = !state_->ready || !compressesInPieces(compression);
}

ExpansionCheck::~ExpansionCheck()
{
    if (state_->ready && state_->deflate)
        inflateEnd(&state_->z);
    else if (state_->ready)
        BZ2_bzDecompressEnd(&state_->bz);
}

// Must come before the feed of the stream that expands to these bytes, since output with nothing
// queued to match counts as a mismatch.
void ExpansionCheck::expect(std::vector<std::uint8_t> bytes, std::size_t from)
{
    // An empty entry at the end of the queue would never be popped, and complete would stay false.
    if (from < bytes.size())
        state_->expected.emplace_back(std::move(bytes), from);
}

bool ExpansionCheck::feed(std::span<const std::uint8_t> stream)
{
    State &s = *state_;
    // Failure is lasting, and bytes after the end of the stream are a failure too.
    if (s.failed || (s.ended && !stream.empty())) {
        s.failed = true;
        return false;
    }
    // The libraries take non-const input they never write to.
    auto *in = const_cast<std::uint8_t *>(stream.data());
    std::size_t left = stream.size();
    for (;;) {
        std::size_t produced = 0;
        int result = 0;
        bool end = false;
        bool broken = false;
        if (s.deflate) {
            s.z.next_in = in;
            s.z.avail_in = uInt(left);
            s.z.next_out = s.out.data();
            s.z.avail_out = uInt(s.out.size());
            result = inflate(&s.z, Z_NO_FLUSH);
            in = s.z.next_in;
            left = s.z.avail_in;
            produced = s.out.size() - s.z.avail_out;
            end = result == Z_STREAM_END;
            // inflate reports a buffer error when it can make no progress. With no input left that
            // is harmless: the turn before may have filled the output buffer exactly.
            broken = result != Z_OK && !end && !(result == Z_BUF_ERROR && left == 0);
        } else {
            s.bz.next_in = reinterpret_cast<char *>(in);
            s.bz.avail_in = unsigned(left);
            s.bz.next_out = reinterpret_cast<char *>(s.out.data());
            s.bz.avail_out = unsigned(s.out.size());
            result = BZ2_bzDecompress(&s.bz);
            in = reinterpret_cast<std::uint8_t *>(s.bz.next_in);
            left = s.bz.avail_in;
            produced = s.out.size() - s.bz.avail_out;
            end = result == BZ_STREAM_END;
            broken = result != BZ_OK && !end;
        }
        if (broken || !s.compare(s.out.data(), produced) || (end && left > 0)) {
            s.failed = true;
            return false;
        }
        if (end) {
            s.ended = true;
            return true;
        }
        // A full output buffer may mean that the library holds more, so the loop goes round again
        // even with no input left.
        if (left == 0 && produced < s.out.size())
            return true; // all taken in, nothing more to give yet
    }
}

bool ExpansionCheck::complete() const
{
    // The empty queue matters: a stream can end properly and still expand to too little.
    return !state_->failed && state_->ended && state_->expected.empty();
}

bool compressesInPieces(int compression)
{
    return compression == kDeflate || compression == kBzip2;
}

// Workers read and compress numbered pieces in parallel, while the calling thread takes them in
// file order, joins them, writes them to outFd and feeds the same bytes to the check. The cancel
// pointer may be null, but why must not be. On failure, what has already been written to outFd
// stays there.
std::optional<CompressedFork> compressFileInPieces(const std::filesystem::path &source, int outFd,
    int compression, unsigned threads, const std::atomic<bool> *cancel, std::string *why)
{
    if (!compressesInPieces(compression)) {
        *why = "this compression cannot be made in pieces";
        return std::nullopt;
    }
    const bool deflate = compression == kDeflate;
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info { };
    // Turning away an empty file also means there is at least one piece, which the clamp of
    // threads and the choice of a last piece rely on.
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        *why = in < 0 ? std::strerror(errno) : "it is not a file with contents";
        if (in >= 0)
            ::close(in);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::size_t pieceSize = deflate ? kDeflatePiece : kBzip2Piece;
    // Rounded up: 2,500,000 bytes make 3 deflate pieces or 5 bzip2 pieces.
    const std::size_t count = std::size_t((size + pieceSize - 1) / pieceSize);
    // A bzip2 compressor holds about 7 MB: the save of one fork stays well under 64 MB.
    threads
        = std::clamp<unsigned>(threads, 1, unsigned(std::min<std::size_t>(count, deflate ? 8 : 5)));
    // Pieces taken ahead of the one being written: memory stays a few pieces per thread.
    const std::size_t ahead = std::size_t(threads) + 2;

    // Guards next, written, stop and the slots of ready, which workers and writer share.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Piece>> ready(count);
    std::size_t next = 0;
    // Counts the pieces the writer has taken from ready, and moves on before their output is
    // written.
    std::size_t written = 0;
    bool stop = false;
    std::string failure;

    const auto work = [&] {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex);
                // With 4 threads ahead is 6, so piece 6 waits until the writer has taken piece 0.
                // The piece the writer is waiting for is always within the limit, so the two sides
                // cannot block each other.
                changed.wait(lock, [&] { return stop || next >= count || next < written + ahead; });
                if (stop || next >= count)
                    return;
                k = next++;
            }
            auto piece = std::make_unique<Piece>();
            const std::uint64_t begin = std::uint64_t(k) * pieceSize;
            const std::size_t length
                = std::size_t(std::min<std::uint64_t>(pieceSize, size - begin));
            // Piece 1 of a deflate starts at 1,048,576 and is read from 1,015,808. Taking the
            // window from the source means that no worker waits for another's piece.
            piece->window
                = deflate ? std::size_t(std::min<std::uint64_t>(kDeflateWindow, begin)) : 0;
            piece->input.resize(piece->window + length);
            bool ok = platform::preadAll(in, piece->input, off_t(begin - piece->window));
            // Kept at once, before a later call can change errno.
            const std::string readProblem = ok ? std::string() : std::strerror(errno);
            ok = ok && (deflate ? deflatePiece(*piece, k + 1 == count) : bzip2Piece(*piece));
            std::lock_guard lock(mutex);
            if (!ok && failure.empty())
                failure = readProblem.empty() ? "the compression failed" : readProblem;
            if (!ok)
                stop = true;
            else
                ready[k] = std::move(piece);
            // Workers and writer wait on the same condition, so waking just one could wake the
            // wrong one.
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(work);

    std::uint16_t crc = kInitialThreadCrc;
    std::uint32_t adler = 1;
    std::uint64_t compressed = 0;
    Bzip2Joiner joiner;
    ExpansionCheck check(compression);
    bool checked = true;
    // Counts, checks and writes the bytes. The result tells of the write alone; a mismatch is
    // remembered in checked and reported at the end.
    const auto put = [&](std::span<const std::uint8_t> bytes) {
        compressed += bytes.size();
        checked = checked && check.feed(bytes);
        return platform::writeAll(outFd, bytes);
    };
    // The pieces are raw deflate, so the header is written here, ahead of them.
    bool ok = !deflate || put(std::vector<std::uint8_t> { 0x78, 0xDA }); // zlib header, level 9
    for (std::size_t k = 0; ok && k < count; ++k) {
        std::unique_ptr<Piece> piece;
        {
            std::unique_lock lock(mutex);
            // A cancel is not signalled: looked at now and then.
            while (!ready[k] && !stop && !(cancel && cancel->load(std::memory_order_relaxed)))
                changed.wait_for(lock, std::chrono::milliseconds(50));
            // A piece that is ready is still taken after a stop; the writer gives up at the first
            // one missing.
            if (!ready[k]) {
                ok = false;
                break;
            }
            piece = std::move(ready[k]);
            written = k + 1;
            changed.notify_all();
        }
        // The wait above does not look at cancel when the piece is already there.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            ok = false;
            break;
        }
        const std::uint8_t *data = piece->input.data() + piece->window;
        const std::size_t length = piece->input.size() - piece->window;
        // Runs on from piece to piece over the uncompressed bytes, leaving out the window, which
        // was counted with the piece before.
        crc = Nu_CalcCRC16(crc, data, int(length));
        // Moves the input away, so data must not be used after this. It comes before put, which
        // feeds the output that expands to these bytes.
        check.expect(std::move(piece->input), piece->window);
        if (deflate) {
            // Joins the two sums without reading the bytes again; it needs the length of the
            // second part.
            adler = adler32_combine(adler, piece->adler, z_off_t(length));
            ok = put(piece->output);
            if (!ok && failure.empty())
                failure = std::strerror(errno);
        } else if (!joiner.add(piece->output)) {
            ok = false;
            failure = "a bzip2 piece did not come out as one block";
        } else if (!put(joiner.take())) {
            ok = false;
            failure = std::strerror(errno);
        }
    }
    if (ok && deflate) {
        // The zlib trailer holds the Adler-32 highest byte first: 0x11E60398 goes out as 11 E6 03
        // 98.
        const std::vector<std::uint8_t> trailer { std::uint8_t(adler >> 24),
            std::uint8_t(adler >> 16), std::uint8_t(adler >> 8), std::uint8_t(adler) };
        ok = put(trailer);
    } else if (ok) {
        joiner.finish();
        ok = put(joiner.take());
    }
    {
        std::lock_guard lock(mutex);
        // After an early end, workers may still be waiting for the writer to move on; without this
        // the joins below would hang.
        stop = true;
        changed.notify_all();
    }
    // Workers read from in and use the locals here by reference, so they must be gone before the
    // descriptor is closed.
    for (std::thread &worker : workers)
        worker.join();
    ::close(in);
    if (ok && (!checked || !check.complete())) {
        ok = false;
        failure = "the stream made in pieces does not expand to the file";
    }
    if (!ok) {
        *why = (cancel && cancel->load()) ? "cancelled"
            : failure.empty()             ? "the compression failed"
                                          : failure;
        return std::nullopt;
    }
    return CompressedFork { compressed, size, crc };
}

} // namespace quillane::archive
