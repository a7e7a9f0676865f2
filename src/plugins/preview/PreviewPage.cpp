// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PreviewPage.h"

#include "plugins/common/CoreConversions.h"
#include "plugins/preview/PlugInResources.h"
#include "plugins/preview/PreviewArchive.h"

namespace quillane::plugin::preview {

std::optional<PreviewPage> generatePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, void (*log)(const char *))
{
    auto archive = reader::PackrillArchive::initWithPath(archivePath, previewReaderConfig());
    if (!archive) {
        if (log)
            log("Problem opening NXA archive");
        return std::nullopt;
    }
    if (!archive->readItems())
        return std::nullopt;
    const auto damage = archive->damage();
    PreviewArchive preview(std::move(archive));

    PreviewPage page;
    std::string &html = page.html;
    html += "<!DOCTYPE html>\n";
    html += "<html>\n<head>\n";
    html += "<script type=\"text/javascript\" src=\"cid:jquery.js\">";
    html += "</script>\n";
    html += "<script type=\"text/javascript\" src=\"cid:treeTable.js\">";
    html += "</script>\n";
    html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"cid:style.css\">";
    html += "<img src=\"cid:Archive.png\" align=\"right\"><br>";

    for (const PageResource &resource : kPageResources) {
        auto data = readResource(resourceDirectory, resource.file);
        if (data && resource.appendedFile) {
            const auto more = readResource(resourceDirectory, resource.appendedFile);
            if (more) {
                data->push_back('\n');
                data->insert(data->end(), more->begin(), more->end());
            } else {
                data.reset();
            }
        }
        if (data)
            page.attachments.push_back({ resource.contentID, resource.mimeType, std::move(*data) });
    }

    html += "</head>\n";
    html += "<body>\n";
    if (damage) {
        html += "<p class=\"damaged\" style=\"background:#fff1c4;color:#3d2e00;padding:4px 8px\">"
                "This archive is damaged: "
            + std::to_string(damage->readableRecords) + " of "
            + std::to_string(damage->expectedRecords) + " records could be read.</p>\n";
    }
    html += "<table id=\"table\">\n";
    html += "<tr><th>FileName</th>\n<th>File Type</th>\n<th>Date "
            "Modified</th><th>Size</th><th>Comments</th></tr>\n";
    html += preview.preRenderedTable();
    html += "</table>\n";
    html += "<script type=\"text/javascript\">\n";
    html += kTreeTableRegistration;
    html += "\n";
    html += "treeTable($('#table')).expandLevel(0)\n";
    html += "</script>\n";
    html += "</body>\n</html>\n";
    return page;
}

} // namespace quillane::plugin::preview
