// SPDX-License-Identifier: Apache-2.0
#pragma once

// The C interfaces between a host and a plug-in: plain structs of function pointers, so that
// both sides agree on them whatever else each was built with. The object a factory hands out
// is a pointer to a pointer to one of the function tables below (the table's first fields are
// those of the base unknown-interface).

#include "platform/plugin/Uuid.h"

#include <cstddef>
#include <cstdint>

extern "C" {

using PlugInResult = std::int32_t;
using PlugInRefCount = std::uint32_t;
using PlugInStatus = std::int32_t;

inline constexpr PlugInResult kPlugInOK = 0;
inline constexpr PlugInResult kPlugInNoInterface = static_cast<PlugInResult>(0x80000004u);

using QueryInterfaceFunction
    = PlugInResult (*)(void *thisInstance, quillane::plugin::UuidBytes iid, void **ppv);
using AddRefFunction = PlugInRefCount (*)(void *thisInstance);
using ReleaseFunction = PlugInRefCount (*)(void *thisInstance);

// What every object answers.
struct IUnknownVTbl {
    void *_reserved;
    QueryInterfaceFunction QueryInterface;
    AddRefFunction AddRef;
    ReleaseFunction Release;
};

// --- Quick look -------------------------------------------------------------------------

// One file handed over with a preview page, named by the content ID the page refers to.
struct QLPreviewAttachment {
    const char *contentID;
    const char *mimeType;
    const std::uint8_t *data;
    std::size_t size;
};

struct QLPreviewProperties {
    const char *textEncodingName; // "UTF-8"
    const char *mimeType; // "text/html"
    const QLPreviewAttachment *attachments;
    std::size_t attachmentCount;
};

struct QLThumbnailProperties {
    const char *typeIdentifierHint; // the image format of the bytes, e.g. "image/png"
};

// Requests are made by the host; the plug-in answers through them. Everything handed over is
// copied by the host before the call returns.
struct QLPreviewRequest {
    void *context;
    void (*setDataRepresentation)(QLPreviewRequest *request, const std::uint8_t *data,
        std::size_t size, const char *contentType, const QLPreviewProperties *properties);
};

// A host that can take a preview page in pieces passes this as the `options` of
// GeneratePreviewForURL. A plug-in that knows it may answer with begin, any number of appends and
// end instead of one setDataRepresentation call (a large archive's page need not be held whole
// by either side); one that does not answers as before, and the host takes that too. Each piece
// is copied (or written out) by the host before the call returns. A page is whole only once end
// has been called.
struct QLPreviewStreamOptions {
    quillane::plugin::UuidBytes tag; // kQLPreviewStreamOptionsID
    void (*beginDataRepresentation)(
        QLPreviewRequest *request, const char *contentType, const QLPreviewProperties *properties);
    void (*appendData)(QLPreviewRequest *request, const std::uint8_t *data, std::size_t size);
    void (*endDataRepresentation)(QLPreviewRequest *request);
};

struct QLThumbnailRequest {
    void *context;
    void (*setImageWithData)(QLThumbnailRequest *request, const std::uint8_t *data,
        std::size_t size, const QLThumbnailProperties *properties);
};

struct QLSize {
    double width;
    double height;
};

using GenerateThumbnailForURLFunction
    = PlugInStatus (*)(void *thisInterface, QLThumbnailRequest *thumbnail, const char *path,
        const char *contentType, const void *options, QLSize maxSize);
using CancelThumbnailGenerationFunction
    = void (*)(void *thisInterface, QLThumbnailRequest *thumbnail);
using GeneratePreviewForURLFunction = PlugInStatus (*)(void *thisInterface,
    QLPreviewRequest *preview, const char *path, const char *contentType, const void *options);
using CancelPreviewGenerationFunction = void (*)(void *thisInterface, QLPreviewRequest *preview);

// Eight entries: reserved, the three of the unknown-interface and the four generator calls.
struct QLGeneratorInterfaceStruct {
    void *_reserved;
    QueryInterfaceFunction QueryInterface;
    AddRefFunction AddRef;
    ReleaseFunction Release;
    GenerateThumbnailForURLFunction GenerateThumbnailForURL;
    CancelThumbnailGenerationFunction CancelThumbnailGeneration;
    GeneratePreviewForURLFunction GeneratePreviewForURL;
    CancelPreviewGenerationFunction CancelPreviewGeneration;
};

inline void QLPreviewRequestSetDataRepresentation(QLPreviewRequest *request,
    const std::uint8_t *data, std::size_t size, const char *contentType,
    const QLPreviewProperties *properties)
{
    if (request && request->setDataRepresentation)
        request->setDataRepresentation(request, data, size, contentType, properties);
}

inline void QLThumbnailRequestSetImageWithData(QLThumbnailRequest *request,
    const std::uint8_t *data, std::size_t size, const QLThumbnailProperties *properties)
{
    if (request && request->setImageWithData)
        request->setImageWithData(request, data, size, properties);
}

// --- Search index ----------------------------------------------------------------------

// The attribute dictionary of one file; setting a key replaces its value.
struct MDAttributes {
    void *context;
    void (*setStringArray)(
        MDAttributes *attributes, const char *key, const char *const *values, std::size_t count);
};

inline void MDAttributesSetStringArray(
    MDAttributes *attributes, const char *key, const char *const *values, std::size_t count)
{
    if (attributes && attributes->setStringArray)
        attributes->setStringArray(attributes, key, values, count);
}

using ImporterImportDataFunction = bool (*)(
    void *thisInterface, MDAttributes *attributes, const char *contentType, const char *path);

struct MDImporterInterfaceStruct {
    void *_reserved;
    QueryInterfaceFunction QueryInterface;
    AddRefFunction AddRef;
    ReleaseFunction Release;
    ImporterImportDataFunction ImporterImportData;
};

// Factory functions named in a bundle description: allocator (unused), requested type.
using PlugInFactoryFunction = void *(*)(const void *allocator, quillane::plugin::UuidBytes typeID);

} // extern "C"
