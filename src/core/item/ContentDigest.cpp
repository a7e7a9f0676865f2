// SPDX-License-Identifier: Apache-2.0
#include "core/item/ContentDigest.h"

#include "platform/WholeIO.h"

#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

namespace quillane::core {

// Hashes a file's two forks into one digest. update streams the data fork and counts its bytes;
// finish adds the lengths and the resource fork. contentDigest and contentDigestOfFile both go
// through ContentDigester, so equal forks give equal digests from memory or disk.
struct ContentDigester::State {
    XXH3_state_t *hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

ContentDigester::ContentDigester()
    : state_(std::make_unique<State>())
{
    if (!state_->hash)
        throw std::bad_alloc();
    XXH3_128bits_reset(state_->hash);
}

// Defined here because unique_ptr needs the complete State to delete it.
ContentDigester::~ContentDigester() = default;

void ContentDigester::update(std::span<const std::uint8_t> dataFork)
{
    if (dataFork.empty())
        return;
    XXH3_128bits_update(state_->hash, dataFork.data(), dataFork.size());
    dataLength_ += dataFork.size();
}

// Call it once, last: what it adds stays in the hash state, so a second call would give another
// digest.
ContentDigest ContentDigester::finish(std::optional<std::span<const std::uint8_t>> resourceFork)
{
    // The lengths and the fork's presence after the bytes, so that moving bytes from one fork
    // to the other, or an empty fork against none, gives another digest.
    const auto addNumber = [&](std::uint64_t value) {
        std::uint8_t bytes[8];
        // Writes the low byte first on any host, so the digest does not depend on the machine's
        // byte order.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        XXH3_128bits_update(state_->hash, bytes, sizeof bytes);
    };
    addNumber(dataLength_);
    addNumber(resourceFork ? 1 : 0);
    if (resourceFork) {
        if (!resourceFork->empty())
            XXH3_128bits_update(state_->hash, resourceFork->data(), resourceFork->size());
        addNumber(resourceFork->size());
    }
    const XXH128_hash_t value = XXH3_128bits_digest(state_->hash);
    return { value.high64, value.low64 };
}

ContentDigest contentDigest(std::span<const std::uint8_t> dataFork,
    std::optional<std::span<const std::uint8_t>> resourceFork)
{
    ContentDigester digester;
    digester.update(dataFork);
    return digester.finish(resourceFork);
}

std::optional<ContentDigest> contentDigestOfFile(
    const std::string &path, std::optional<std::span<const std::uint8_t>> resourceFork)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ContentDigester digester;
    std::vector<std::uint8_t> buffer(1 << 18);
    for (;;) {
        const auto n = platform::readUpTo(fd, buffer);
        if (!n) {
            ::close(fd);
            return std::nullopt;
        }
        digester.update(std::span(buffer).first(*n));
        // A short read ends the file. One of exactly 262,144 bytes fills the buffer, and the next
        // round reads 0 bytes, which update ignores.
        if (*n < buffer.size())
            break;
    }
    ::close(fd);
    return digester.finish(resourceFork);
}

} // namespace quillane::core
