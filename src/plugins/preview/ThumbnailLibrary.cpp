// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/ThumbnailLibrary.h"

#include "plugins/preview/Thumbnail.h"

#include <optional>
#include <type_traits>
#include <vector>

// Bridges a plain C call to generateThumbnail: null pointers, exceptions and an empty result
// become false, and the sink runs at most once, just before true is returned.
extern "C" __attribute__((visibility("default"))) bool QuillanePreviewDrawThumbnail(
    const char *archivePath, double maximumWidth, const char *resourceDirectory,
    quillane::plugin::preview::ThumbnailSink sink, void *context)
{
    // Stops the build if this signature drifts from the pointer type callers use.
    static_assert(std::is_same_v<decltype(&QuillanePreviewDrawThumbnail),
        quillane::plugin::preview::DrawThumbnailFunction>);
    if (!archivePath || !resourceDirectory || !sink)
        return false;
    // Nothing may leave through the C entry point.
    std::optional<std::vector<std::uint8_t>> png;
    try {
        png = quillane::plugin::preview::generateThumbnail(
            archivePath, maximumWidth, resourceDirectory);
    } catch (...) {
        return false;
    }
    if (!png)
        return false;
    // The bytes die with this call, so the sink must copy what it keeps.
    sink(context, png->data(), png->size());
    return true;
}
