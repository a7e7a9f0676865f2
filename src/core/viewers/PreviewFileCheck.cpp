// SPDX-License-Identifier: Apache-2.0
#include "core/viewers/PreviewFileCheck.h"

#include "base/Diagnostics.h"
#include "core/convert/TypesConvert.h"
#include "core/tree/KeptProdosTypes.h"
#include "platform/FileAttributes.h"

namespace quillane::core {

// Clears both outputs before the one lookup that supplies them, so the early return on failure
// leaves no types from a caller's previous file, and on success the two values belong together.
bool checkFileAtPath(
    const std::filesystem::path &path, std::uint32_t &fileType, std::uint32_t &auxType)
{
    fileType = 0;
    auxType = 0;
    const auto types = exactProdosTypes(path);
    if (!types) {
        diagnostics::report("The file type of " + path.string() + " cannot be read");
        return false;
    }
    fileType = types->fileType;
    auxType = types->auxType;
    return true;
}

} // namespace quillane::core
