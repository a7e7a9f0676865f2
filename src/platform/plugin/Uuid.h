// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillane::plugin {

// The 16 bytes of a UUID as they travel through the plug-in interfaces (an interface ID is
// passed by value in this form).
struct UuidBytes {
    std::uint8_t byte[16];
};

// A UUID compared by value. Types, interfaces and factories are named by these.
class Uuid {
public:
    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, 16> &bytes)
        : bytes_(bytes)
    {
    }
    static Uuid fromBytes(const UuidBytes &bytes);
    // "5E2D9680-5022-40FA-B806-43349622E5B9" in either case; nothing when malformed.
    static std::optional<Uuid> fromString(std::string_view text);

    UuidBytes toBytes() const;
    // Upper case, with hyphens, as bundle descriptions write it.
    std::string toString() const;
    const std::array<std::uint8_t, 16> &bytes() const { return bytes_; }

    friend bool operator==(const Uuid &, const Uuid &) = default;
    friend auto operator<=>(const Uuid &, const Uuid &) = default;

private:
    std::array<std::uint8_t, 16> bytes_ {};
};

} // namespace quillane::plugin
