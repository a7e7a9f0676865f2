// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/GeneratorEntryPoints.h"

#include "platform/plugin/PlatformIds.h"
#include "plugins/common/HostLocale.h"
#include "plugins/preview/PlugInResources.h"
#include "plugins/preview/PreviewPage.h"
#include "plugins/preview/ThumbnailLibrary.h"

#include <dlfcn.h>
#include <optional>
#include <syslog.h>
#include <vector>

// Answers a quick-look host's requests for the preview and thumbnail of an archive. A preview goes
// out piece by piece through StreamedPage when the host's options carry the streaming callbacks;
// otherwise the whole page is built and handed over in one call. A thumbnail is drawn by a second
// library, loaded for that request, which passes PNG bytes back through a callback. The status
// returned is 0 whatever happens, so the host learns the outcome from its request object alone.
#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void systemLog(const char *message)
{
    ::syslog(LOG_NOTICE, "%s", message);
}

// The plug-in's own resources, found from where this library lies.
std::filesystem::path ownResources()
{
    // The address of a function in this library stands for the library itself; another module's
    // function would lead to that module's directory.
    return quillane::plugin::resourceDirectoryOf(
        reinterpret_cast<const void *>(&GeneratePreviewForURL));
}

// The thumbnail from the bundle's thumbnail library, loaded for the call and let go after it;
// nothing (and a line in the system log when the library is missing) when there is none.
std::optional<std::vector<std::uint8_t>> drawThumbnail(const char *path, double maximumWidth)
{
    using namespace quillane::plugin::preview;
    const std::filesystem::path library
        = quillane::plugin::libraryFileOf(reinterpret_cast<const void *>(&GenerateThumbnailForURL));
    if (library.empty())
        return std::nullopt;
    // Looked for beside this library, so the two have to be installed in the same directory.
    const std::filesystem::path file = library.parent_path() / kThumbnailLibraryName;
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of drawing, and
    // RTLD_LOCAL keeps the library's symbols from being used to resolve others.
    void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading the error also clears it, so it is fetched once and kept; it can be null, and
        // the file's path is logged then.
        const char *reason = ::dlerror();
        systemLog(reason ? reason : file.c_str());
        return std::nullopt;
    }
    // Memory that runs out while the answer is copied leaves no thumbnail.
    std::optional<std::vector<std::uint8_t>> png;
    // Captures nothing, so it can serve as a plain callback, and the result travels through the
    // context pointer. The bytes are copied at once, so the answer does not depend on the library
    // after it is unloaded.
    const ThumbnailSink sink = [](void *context, const std::uint8_t *data, std::size_t size) {
        auto *to = static_cast<std::optional<std::vector<std::uint8_t>> *>(context);
        // An exception is stopped here instead of unwinding through the library that made the
        // call.
        try {
            to->emplace(data, data + size);
        } catch (...) {
            to->reset();
        }
    };
    // A library without this symbol is simply closed again, and the result stays empty.
    if (const auto draw
        = reinterpret_cast<DrawThumbnailFunction>(::dlsym(handle, kDrawThumbnailSymbol))) {
        const std::string resources = ownResources().string();
        draw(path, maximumWidth, resources.c_str(), sink, &png);
    }
    ::dlclose(handle);
    return png;
}

} // namespace

namespace {

// The options of a host that takes the page in pieces, or nothing.
const QLPreviewStreamOptions *streamOptions(const void *options)
{
    // The pointer comes untyped from the host, so the tag has to match before the callbacks are
    // looked at. One callback missing is enough to fall back to the page in one piece.
    const auto *stream = static_cast<const QLPreviewStreamOptions *>(options);
    if (!stream
        || quillane::plugin::Uuid::fromBytes(stream->tag)
            != quillane::plugin::kQLPreviewStreamOptionsID
        || !stream->beginDataRepresentation || !stream->appendData
        || !stream->endDataRepresentation)
        return nullptr;
    return stream;
}

// Hands the page to such a host as it is written.
class StreamedPage final : public quillane::plugin::preview::PageWriter {
public:
    StreamedPage(QLPreviewRequest *request, const QLPreviewStreamOptions &stream)
        : request_(request)
        , stream_(stream)
    {
    }

    void begin(std::vector<quillane::plugin::preview::PageAttachment> attachments) override
    {
        // The list built below points into this member, so it must stay unchanged until
        // beginDataRepresentation returns. After that the attachments are dropped, before the
        // page's text is written, and the host has only that call in which to read them.
        attachments_ = std::move(attachments);
        std::vector<QLPreviewAttachment> list;
        for (const auto &attachment : attachments_)
            list.push_back({ attachment.contentID.c_str(), attachment.mimeType.c_str(),
                attachment.data.data(), attachment.data.size() });
        const QLPreviewProperties properties { "UTF-8", "text/html", list.data(), list.size() };
        stream_.beginDataRepresentation(request_, "text/html", &properties);
        attachments_.clear();
    }

    void write(std::string &html) override
    {
        stream_.appendData(
            request_, reinterpret_cast<const std::uint8_t *>(html.data()), html.size());
    }

private:
    QLPreviewRequest *request_;
    // Refers to the host's own options, so a page must not outlive the request it was made for.
    const QLPreviewStreamOptions &stream_;
    std::vector<quillane::plugin::preview::PageAttachment> attachments_;
};

} // namespace

QUILLANE_EXPORT PlugInStatus GeneratePreviewForURL(
    void *, QLPreviewRequest *preview, const char *path, const char *, const void *options)
{
    if (!path)
        return 0;
    // Nothing may leave through the C entry points: a failure is a request left unanswered.
    if (const QLPreviewStreamOptions *stream = streamOptions(options); stream && preview) {
        try {
            quillane::plugin::followTheHostsLocale();
            StreamedPage page(preview, *stream);
            // The representation is ended only when the page was written to its end; after a
            // failure the pieces already sent stay without that closing call.
            if (quillane::plugin::preview::writePreview(path, ownResources(), page, &systemLog))
                stream->endDataRepresentation(preview);
        } catch (...) {
        }
        return 0;
    }
    // Declared outside the try block because the host call further down still reads its text and
    // attachments.
    std::optional<quillane::plugin::preview::PreviewPage> page;
    try {
        quillane::plugin::followTheHostsLocale();
        page = quillane::plugin::preview::generatePreview(path, ownResources(), &systemLog);
    } catch (...) {
        return 0;
    }
    if (!page)
        return 0;
    // These entries borrow their pointers from the page and own nothing.
    std::vector<QLPreviewAttachment> attachments;
    for (const auto &attachment : page->attachments)
        attachments.push_back({ attachment.contentID.c_str(), attachment.mimeType.c_str(),
            attachment.data.data(), attachment.data.size() });
    const QLPreviewProperties properties { "UTF-8", "text/html", attachments.data(),
        attachments.size() };
    QLPreviewRequestSetDataRepresentation(preview,
        reinterpret_cast<const std::uint8_t *>(page->html.data()), page->html.size(), "text/html",
        &properties);
    return 0;
}

QUILLANE_EXPORT void CancelPreviewGeneration(void *, QLPreviewRequest *)
{
    // A generation already started runs to its end.
}

QUILLANE_EXPORT PlugInStatus GenerateThumbnailForURL(void *, QLThumbnailRequest *thumbnail,
    const char *path, const char *, const void *, QLSize maxSize)
{
    if (!path)
        return 0;
    std::optional<std::vector<std::uint8_t>> png;
    try {
        // Only the width limits the drawing; the height is not passed on.
        png = drawThumbnail(path, maxSize.width);
    } catch (...) {
        return 0;
    }
    if (!png)
        return 0;
    const QLThumbnailProperties properties { "image/png" };
    QLThumbnailRequestSetImageWithData(thumbnail, png->data(), png->size(), &properties);
    return 0;
}

// Drawing happens wholly inside GenerateThumbnailForURL, which keeps no state that a cancel could
// reach.
QUILLANE_EXPORT void CancelThumbnailGeneration(void *, QLThumbnailRequest *)
{
}
