// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/plugin/PlugInInterfaces.h"

// The generator calls the quick-look host makes through the plug-in's function table.
extern "C" {
// Declares the C functions through which a quick-look host asks for thumbnails and previews, and
// those by which it makes, queries and counts references to the plug-in object. Answers travel
// through the request object, not through the returned status.
PlugInStatus GenerateThumbnailForURL(void *thisInterface, QLThumbnailRequest *thumbnail,
    const char *path, const char *contentType, const void *options, QLSize maxSize);
void CancelThumbnailGeneration(void *thisInterface, QLThumbnailRequest *thumbnail);
// A null path leaves the request unanswered. The options may be null; they count only when their
// tag is the streaming one.
PlugInStatus GeneratePreviewForURL(void *thisInterface, QLPreviewRequest *preview, const char *path,
    const char *contentType, const void *options);
void CancelPreviewGeneration(void *thisInterface, QLPreviewRequest *preview);

void *QuickLookGeneratorPluginFactory(const void *allocator, quillane::plugin::UuidBytes typeID);
PlugInResult QuickLookGeneratorQueryInterface(
    void *thisInstance, quillane::plugin::UuidBytes iid, void **ppv);
PlugInRefCount QuickLookGeneratorPluginAddRef(void *thisInstance);
PlugInRefCount QuickLookGeneratorPluginRelease(void *thisInstance);
}
