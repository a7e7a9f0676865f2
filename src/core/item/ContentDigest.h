// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quillane::core {

// What a file's contents were: a 128-bit hash (XXH3) of its data fork followed by its resource
// fork (with their lengths and whether there is a resource fork at all), so that a save can
// tell a file whose stamp changed but whose forks did not. Not a defence against someone
// crafting a collision; it tells edits apart.
struct ContentDigest {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend bool operator==(const ContentDigest &, const ContentDigest &) = default;
};

// Takes the data fork in pieces, then the resource fork whole.
class ContentDigester {
public:
    ContentDigester();
    ~ContentDigester();
    ContentDigester(const ContentDigester &) = delete;
    ContentDigester &operator=(const ContentDigester &) = delete;

    void update(std::span<const std::uint8_t> dataFork);
    ContentDigest finish(std::optional<std::span<const std::uint8_t>> resourceFork);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t dataLength_ = 0;
};

// Both forks in memory.
ContentDigest contentDigest(std::span<const std::uint8_t> dataFork,
    std::optional<std::span<const std::uint8_t>> resourceFork);

// The data fork read from the file at path (a link is not followed); none when it cannot be
// read whole.
std::optional<ContentDigest> contentDigestOfFile(
    const std::string &path, std::optional<std::span<const std::uint8_t>> resourceFork);

} // namespace quillane::core
