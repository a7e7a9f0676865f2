// SPDX-License-Identifier: Apache-2.0
#pragma once

// One large fork compressed on several threads: it is cut into pieces compressed each on its
// own, and the pieces are joined into the one stream a NuFX thread of that format holds (a
// zlib stream whose deflate blocks run on from piece to piece, or a bzip2 stream whose blocks
// are the pieces'), which NufxLib and nulib2 expand as any other.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillane::archive {

// The compressions (0-7, as PackrillArchive::setCompression takes them) that can be made in
// pieces: deflate and bzip2. LZW/2 carries its table from one 4 KB chunk to the next.
bool compressesInPieces(int compression);

struct CompressedFork {
    std::uint64_t compressedSize = 0;
    std::uint64_t dataSize = 0;
    std::uint16_t crc = 0; // of the uncompressed bytes, as a version 3 thread header holds it
};

// Compresses the file at source into the open, empty file outFd on up to `threads` threads,
// holding a few pieces per thread in memory. Nothing, with the reason in why, when it cannot be
// read or written, or when cancel is set.
std::optional<CompressedFork> compressFileInPieces(const std::filesystem::path &source, int outFd,
    int compression, unsigned threads, const std::atomic<bool> *cancel, std::string *why);

// Expands a deflate (zlib) or bzip2 stream as it is fed and compares what comes out with the
// bytes it must give, so that a stream made in pieces is known to expand whole before it goes
// into an archive.
class ExpansionCheck {
public:
    explicit ExpansionCheck(int compression);
    ~ExpansionCheck();
    ExpansionCheck(const ExpansionCheck &) = delete;
    ExpansionCheck &operator=(const ExpansionCheck &) = delete;

    // The next bytes the stream must give: bytes from `from` on.
    void expect(std::vector<std::uint8_t> bytes, std::size_t from = 0);
    // False once the stream is damaged, ends early, or gives other bytes than expected.
    bool feed(std::span<const std::uint8_t> stream);
    // The stream has ended, with every expected byte given.
    bool complete() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quillane::archive
