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

// The page's resources, by content ID and MIME type, and the resource files each is read from
// (joined in order). The tree-table script is Debian's plug-in file, unchanged (installed as a
// link to the system's copy), followed by our adapter.
struct PageResource {
    const char *contentID;
    const char *mimeType;
    const char *file;
    const char *appendedFile = nullptr;
};
inline constexpr PageResource kPageResources[] = {
    { "jquery.js", "text/javascript", "jquery.js" },
    { "treeTable.js", "text/javascript", "jquery.treeTable.js", "treeTableAdapter.js" },
    { "style.css", "text/css", "style.css" },
    { "Archive.png", "image/png", "Archive.png" },
};

// The call on the page that registers the tree-table script; treeTable.js defines it.
inline constexpr const char *kTreeTableRegistration = "registerTreeTable(this)";

// Nothing when the file is not an archive ("Problem opening NXA archive" is logged) or its
// records cannot be read. A missing resource is left out; the page is still made.
std::optional<PreviewPage> generatePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, void (*log)(const char *) = nullptr);

} // namespace quillane::plugin::preview
