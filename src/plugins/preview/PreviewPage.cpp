// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PreviewPage.h"

#include "plugins/common/CoreConversions.h"
#include "plugins/preview/PageTree.h"
#include "plugins/preview/PlugInResources.h"

namespace quillane::plugin::preview {

namespace {

// Writes an archive's listing as an HTML page, along with the script, style and image files it
// refers to. The archive is opened and its items are streamed into a compact tree, which is
// finished before any output starts. Then the writer gets the attachments once, followed by the
// HTML in pieces and a last piece with the page's end. Because all reading comes first, a failed
// archive leaves the writer untouched. The in-memory variant runs the same path with a writer that
// collects everything.
std::vector<PageAttachment> readAttachments(const std::filesystem::path &resourceDirectory)
{
    std::vector<PageAttachment> attachments;
    for (const PageResource &resource : kPageResources) {
        auto data = readResource(resourceDirectory, resource.file);
        if (data)
            attachments.push_back({ resource.contentID, resource.mimeType, std::move(*data) });
    }
    return attachments;
}

std::string pageHead()
{
    std::string html;
    html += "<!DOCTYPE html>\n";
    html += "<html>\n<head>\n";
    html += "<script type=\"text/javascript\" src=\"cid:jquery.js\">";
    html += "</script>\n";
    html += "<script type=\"text/javascript\" src=\"cid:treeTable.js\">";
    html += "</script>\n";
    html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"cid:style.css\">";
    html += "<img src=\"cid:Archive.png\" align=\"right\"><br>";
    html += "</head>\n";
    html += "<body>\n";
    return html;
}

// Damage puts a notice above the table, such as "7 of 9 records could be read"; otherwise the
// table starts at once.
void appendTableStart(
    std::string &html, const std::optional<reader::PackrillArchive::Damage> &damage)
{
    if (damage) {
        html += "<p class=\"damaged\" style=\"background:#fff1c4;color:#3d2e00;padding:4px 8px\">"
                "This archive is damaged: "
            + std::to_string(damage->readableRecords) + " of "
            + std::to_string(damage->expectedRecords) + " records could be read.</p>\n";
    }
    html += "<table id=\"table\">\n";
    html += "<tr><th>FileName</th>\n<th>File Type</th>\n<th>Date "
            "Modified</th><th>Size</th><th>Comments</th></tr>\n";
}

// The script stands after the table so that the element exists when it runs, and the registration
// precedes the call to treeTable().
void appendPageEnd(std::string &html)
{
    html += "</table>\n";
    html += "<script type=\"text/javascript\">\n";
    html += kTreeTableRegistration;
    html += "\n";
    html += "treeTable($('#table')).expandLevel(0)\n";
    html += "</script>\n";
    html += "</body>\n</html>\n";
}

// Keeps the whole page.
class WholePage final : public PageWriter {
public:
    PreviewPage page;

    void begin(std::vector<PageAttachment> attachments) override
    {
        page.attachments = std::move(attachments);
    }
    // Copies the piece and leaves the caller's string as it is, so clearing it is up to the
    // caller.
    void write(std::string &html) override { page.html += html; }
};

} // namespace

bool writePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, PageWriter &writer, void (*log)(const char *),
    std::size_t piece)
{
    // The page shows the modification date alone.
    reader::ReaderConfig config = previewReaderConfig();
    config.onlyModificationDate = true;
    auto archive = reader::PackrillArchive::initWithPath(archivePath, config);
    if (!archive) {
        if (log)
            log("Problem opening NXA archive");
        return false;
    }
    PageTree tree(*archive);
    if (!archive->readItems(tree))
        return false;
    // The tree keeps a reference to the archive, so this has to happen while the archive is still
    // open.
    tree.finish();

    writer.begin(readAttachments(resourceDirectory));
    std::string html = pageHead();
    appendTableStart(html, archive->damage());
    // The archive is released before the rows are written. From here on the tree must work from
    // its own nodes and texts, and damage() has to have been asked already.
    archive.reset();
    tree.writeRows(
        html,
        [&](std::string &text) {
            // Clearing after each write keeps a piece from going out again with the next, as the
            // writer need not empty the string.
            writer.write(text);
            text.clear();
        },
        piece);
    // The string still holds the rows left over from writeRows(), so the last write carries both
    // them and the page's end.
    appendPageEnd(html);
    writer.write(html);
    return true;
}

std::optional<PreviewPage> generatePreview(const std::filesystem::path &archivePath,
    const std::filesystem::path &resourceDirectory, void (*log)(const char *))
{
    WholePage whole;
    if (!writePreview(archivePath, resourceDirectory, whole, log))
        return std::nullopt;
    // A member of a local is not moved implicitly on return; without the move the whole page would
    // be copied.
    return std::move(whole.page);
}

} // namespace quillane::plugin::preview
