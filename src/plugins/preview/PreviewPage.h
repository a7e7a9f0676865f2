// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin::preview {

struct PageAttachment {
    std::string contentID;
    std::string mimeType;
    std::vector<std::uint8_t> data;
};

// The quick-look answer for one archive: the HTML page and the files it refers to by "cid:".
struct PreviewPage {
    std::string html;
    std::vector<PageAttachment> attachments; // the resources that were found, in page order
};

// The page's resources, by content ID and MIME type, and the resource file each is read from.
// jquery.js is Debian's, installed as a link to the system's copy; the tree-table script is ours.
struct PageResource {
    const char *contentID;
    const char *mimeType;
    const char *file;
};
inline constexpr PageResource kPageResources[] = {
    { "jquery.js", "text/javascript", "jquery.js" },
    { "treeTable.js", "text/javascript", "treeTable.js" },
    { "style.css", "text/css", "style.css" },
    { "Archive.png", "image/png", "Archive.png" },
};

// The call on the page that registers the tree-table script; treeTable.js defines it.
inline constexpr const char *kTreeTableRegistration = "registerTreeTable(this)";

// What takes a page as it is written: its attachments once, then the HTML in pieces.
class PageWriter {
public:
    virtual ~PageWriter() = default;
    virtual void begin(std::vector<PageAttachment> attachments) = 0;
    // The next piece of the page; the writer may take its text (`html` is cleared after).
    virtual void write(std::string &html) = 0;
};

// Nothing when the file is not an archive ("Problem opening NXA archive" is logged) or its
// records cannot be read. A missing resource is left out; the page is still made.
std::optional<PreviewPage> generatePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, void (*log)(const char *) = nullptr);

// The same page handed to `writer` in pieces of about `piece` bytes, the archive's tree held
// compactly; false, with nothing handed over, where generatePreview() gives nothing.
bool writePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, PageWriter &writer,
    void (*log)(const char *) = nullptr, std::size_t piece = 256 * 1024);

} // namespace quillane::plugin::preview
