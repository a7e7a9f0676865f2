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

// The page's resources, by content ID and MIME type.
struct PageResource {
    const char *contentID;
    const char *mimeType;
};
inline constexpr PageResource kPageResources[] = {
    { "jquery.js", "text/javascript" },
    { "treeTable.js", "text/javascript" },
    { "style.css", "text/css" },
    { "Archive.png", "image/png" },
};

// The call on the page that registers the tree-table script; treeTable.js defines it.
inline constexpr const char *kTreeTableRegistration = "registerTreeTable(this)";

// Nothing when the file is not an archive ("Problem opening NXA archive" is logged) or its
// records cannot be read. A missing resource is left out; the page is still made.
std::optional<PreviewPage> generatePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, void (*log)(const char *) = nullptr);

} // namespace quillane::plugin::preview
