// SPDX-License-Identifier: Apache-2.0
// Applesoft listing of arbitrary program images, with the shipped token table and, when the
// first byte is odd, with the rest of the input read as the token table itself.
#include "core/viewers/AppleSoft.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using quillane::core::AppleSoft;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto listing = AppleSoft::generateListing(bytes);
    if (!listing || (!listing->empty() && listing->back() != '\n'))
        std::abort();
    if (size > 1 && (data[0] & 1)) {
        const std::span<const unsigned char> table(data + 1, size - 1);
        if (!AppleSoft::generateListing(bytes, table))
            std::abort();
    }
    return 0;
}
