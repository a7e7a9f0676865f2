// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quillane::core {

// What the preview window shows for one file, chosen by its ProDOS file type alone (and, for
// BIN, its auxiliary type as the load address). The window puts txtListing in its text tab;
// when hasHexDump is set it also shows the hex tab with hexListing, otherwise no tabs at all.
//
//   $04 TXT          bit 7 of every byte cleared, then Mac OS Roman      no hex tab
//   $50 GWP, $B0 SRC Mac OS Roman as stored                              no hex tab
//   $FC BAS          Applesoft listing                                   no hex tab
//   $06 BIN          disassembly at the auxiliary type                   hex dump, same address
//   $FF SYS          disassembly at $2000 whatever the auxiliary type    hex dump from $2000
//   anything else    no preview
struct PreviewListing {
    // The hex dump's columns: the bytes alone (quillane-tool view --hex), or with their text
    // (the preview window).
    enum class HexColumns { Bytes, BytesAndText };

    // The viewers' tables, as resource bytes; nothing stands for a missing resource.
    struct Tables {
        std::optional<std::span<const unsigned char>> appleSoft;
        std::optional<std::span<const unsigned char>> opcodes;
        static Tables shipped(); // "AppleSoft" and "65C02" from the program's resources
    };

    std::string txtListing;
    std::optional<std::string> hexListing;
    bool hasHexDump = false;

    // The listings for a file's bytes, or nothing when the type has no preview or its
    // listing could not be made (a missing "AppleSoft" or "65C02" resource): then no window
    // opens and the user is not told.
    static std::optional<PreviewListing> initTextObject(std::span<const std::uint8_t> bytes,
        std::uint32_t fileType, std::uint32_t auxType, const Tables &tables = Tables::shipped(),
        HexColumns hexColumns = HexColumns::Bytes);

    // Reads the whole file first; a file that cannot be read gets no preview either.
    static std::optional<PreviewListing> forFile(const std::filesystem::path &path,
        std::uint32_t fileType, std::uint32_t auxType, HexColumns hexColumns = HexColumns::Bytes);

    // Whether the type has a preview at all (the first column of the table above).
    static bool hasPreview(std::uint32_t fileType);

    static constexpr std::uint32_t kSystemLoadAddress = 0x2000;
};

} // namespace quillane::core
