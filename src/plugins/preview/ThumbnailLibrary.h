// SPDX-License-Identifier: Apache-2.0
#pragma once

// The preview bundle's second library: the icon drawing, with libpng and FreeType, that only
// thumbnails need. The plug-in loads it when a thumbnail is asked for, so that a page loads
// neither. One C entry point; each library keeps its own C++ runtime, so nothing else crosses.

#include <cstddef>
#include <cstdint>

namespace quillane::plugin::preview {

inline constexpr const char *kThumbnailLibraryName = "quillane-preview-thumbnail.so";
inline constexpr const char *kDrawThumbnailSymbol = "QuillanePreviewDrawThumbnail";

// Receives the PNG; it must not throw.
using ThumbnailSink = void (*)(void *context, const std::uint8_t *png, std::size_t size);

// Draws the thumbnail of the archive (as generateThumbnail does) and hands it to `sink`; false,
// with nothing handed over, when there is none.
using DrawThumbnailFunction = bool (*)(const char *archivePath, double maximumWidth,
    const char *resourceDirectory, ThumbnailSink sink, void *context);

} // namespace quillane::plugin::preview
