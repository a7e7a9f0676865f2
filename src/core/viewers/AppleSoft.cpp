// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/AppleSoft.h"

#include "core/resources/Resources.h"

#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace quillane::core {

namespace {

using TokenTable = std::array<std::optional<std::string>, 128>;

TokenTable readTokenTable(std::span<const unsigned char> bytes)
{
    TokenTable table;
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object())
        return table;
    for (unsigned token = 0x80; token <= 0xFF; ++token) {
        const auto it = doc.find(std::to_string(token));
        if (it != doc.end() && it->is_string())
            table[token - 0x80] = it->get<std::string>();
    }
    return table;
}

std::uint16_t readWord(std::span<const std::uint8_t> bytes, std::size_t pos)
{
    return static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
}

} // namespace

std::optional<std::string> AppleSoft::generateListing(std::span<const std::uint8_t> image)
{
    return generateListing(image, resources::find("AppleSoft"));
}

std::optional<std::string> AppleSoft::generateListing(
    std::span<const std::uint8_t> image, std::optional<std::span<const unsigned char>> table)
{
    if (!table)
        return std::nullopt;
    const TokenTable tokens = readTokenTable(*table);

    std::string out;
    // A line head is four bytes (link, number); a chain that runs off the image, or comes
    // back to a line already listed, ends the listing with what it produced.
    std::vector<bool> listed(image.size(), false);
    std::size_t pos = 0;
    while (pos + 4 <= image.size() && !listed[pos]) {
        listed[pos] = true;
        const std::uint16_t link = readWord(image, pos);
        if (link == 0)
            break;
        out += ' ';
        out += std::to_string(readWord(image, pos + 2));
        out += ' ';
        std::size_t i = pos + 4;
        for (; i < image.size() && image[i] != 0; ++i) {
            const std::uint8_t byte = image[i];
            if (byte & 0x80) {
                const auto &keyword = tokens[byte - 0x80];
                out += ' ';
                out += keyword ? *keyword : std::string("ERROR");
                out += ' ';
            } else {
                out += static_cast<char>(byte);
            }
        }
        out += '\n';
        if (i >= image.size() || link < kLoadAddress)
            break; // a body without its $00, or a link that points below the program

        pos = link - kLoadAddress;
    }
    return out;
}

} // namespace quillane::core
