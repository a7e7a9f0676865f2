// SPDX-License-Identifier: Apache-2.0
// The page's compact tree against the object tree it stands in for, and the page handed over
// in pieces through the plug-in's entry point.
#include "reader/NufxBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include "platform/plugin/PlatformIds.h"
#include "plugins/common/CoreConversions.h"
#include "plugins/preview/GeneratorEntryPoints.h"
#include "plugins/preview/PreviewArchive.h"
#include "plugins/preview/PreviewPage.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test::nufx;

namespace {

const std::string kHeaderRow = "<tr><th>FileName</th>\n<th>File Type</th>\n<th>Date "
                               "Modified</th><th>Size</th><th>Comments</th></tr>\n";

std::string rowsOf(const std::string &html)
{
    const auto start = html.find(kHeaderRow);
    const auto end = html.find("</table>\n");
    if (start == std::string::npos || end == std::string::npos)
        return "<no table>";
    return html.substr(start + kHeaderRow.size(), end - start - kHeaderRow.size());
}

// The rows as the object tree (PRTree, numbered by PreviewArchive) makes them.
std::optional<std::string> objectTreeRows(const std::filesystem::path &path)
{
    auto archive = reader::PackrillArchive::initWithPath(path, plugin::previewReaderConfig());
    if (!archive || !archive->readItems())
        return std::nullopt;
    plugin::preview::PreviewArchive preview(std::move(archive));
    return preview.preRenderedTable();
}

void expectSameRows(const std::filesystem::path &path)
{
    const auto expected = objectTreeRows(path);
    const auto page = plugin::preview::generatePreview(path, QUILLANE_PREVIEW_RESOURCES_DIR);
    ASSERT_EQ(expected.has_value(), page.has_value());
    if (page) {
        EXPECT_EQ(rowsOf(page->html), *expected);
    }
}

Record withSeparator(Record r, char separator)
{
    r.fileSysInfo = static_cast<std::uint16_t>(separator);
    return r;
}

Record unnamed()
{
    Record r;
    r.threads = { dataThread(4) };
    return r;
}

Record commented(const std::string &name, const std::string &comment)
{
    Record r = namedFile(name);
    r.threads.push_back(commentThread(comment));
    return r;
}

struct TreeCase {
    const char *name;
    std::vector<Record> records;
};

// Orders and shapes where a tree builder can go wrong: equal names in other cases, a folder
// listed for itself before and after its files, the same path twice, empty components, "/" in
// a name, other separators, no name at all, comments that need escaping and breaking.
const TreeCase kTreeCases[] = {
    { "case and order",
        { namedFile("b"), namedFile("B"), namedFile("a"), namedFile("A:z"), namedFile("a:Y") } },
    { "folder records",
        { namedFile("DIR:"), namedFile("DIR:ONE"), namedFile("LATE:X"), namedFile("LATE:"),
            namedFile("LATE:"), namedFile("DIR:SUB:"), namedFile("DIR:SUB:DEEP") } },
    { "same path twice", { namedFile("X:Y"), namedFile("X:Y"), namedFile("x:y") } },
    { "empty components",
        { namedFile("A::B"), namedFile(":A:C"), namedFile("A:"), namedFile(":") } },
    { "slashes and separators",
        { namedFile("A/B:C"), withSeparator(namedFile("P/Q/R"), '/'),
            withSeparator(namedFile("P\\Q"), '\\'), withSeparator(namedFile("N:O"), '?') } },
    { "no names", { unnamed(), namedFile("(no name)"), unnamed() } },
    { "comments",
        { commented("NOTE", "a <b> & \"c\"\rsecond line"),
            commented("LONG", std::string(150, 'w') + " end"), commented("EMPTY", "") } },
};

TEST(PageTree, RowsAreThoseOfTheObjectTree)
{
    for (const TreeCase &c : kTreeCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir / "archive.shk", archive(c.records));
        expectSameRows(dir / "archive.shk");
    }
    // Every made archive (disk images among them) and the corpus.
    for (const auto &path : test::testArchives()) {
        SCOPED_TRACE(test::archiveLabel(path));
        expectSameRows(path);
    }
}

// What a host that takes the page in pieces receives.
struct Received {
    int begins = 0;
    int ends = 0;
    std::size_t pieces = 0;
    std::string html;
    std::vector<std::string> contentIDs;
    std::string whole; // from setDataRepresentation
};

Received &receivedOf(QLPreviewRequest *request)
{
    return *static_cast<Received *>(request->context);
}

TEST(PreviewStream, PiecesMakeThePageThatComesWhole)
{
    // Enough rows for a page of several pieces.
    std::vector<Record> records;
    for (int i = 0; i < 6000; ++i)
        records.push_back(namedFile("F" + std::to_string(i % 7) + ":N" + std::to_string(i)));
    test::TempDir dir;
    test::writeFile(dir / "big.shk", archive(records));
    const std::string path = (dir / "big.shk").string();

    Received streamed;
    QLPreviewRequest request { &streamed,
        [](QLPreviewRequest *r, const std::uint8_t *, std::size_t, const char *,
            const QLPreviewProperties *) { receivedOf(r).whole = "called"; } };
    const QLPreviewStreamOptions options { plugin::kQLPreviewStreamOptionsID.toBytes(),
        [](QLPreviewRequest *r, const char *type, const QLPreviewProperties *properties) {
            EXPECT_STREQ(type, "text/html");
            ++receivedOf(r).begins;
            for (std::size_t i = 0; i < properties->attachmentCount; ++i)
                receivedOf(r).contentIDs.emplace_back(properties->attachments[i].contentID);
        },
        [](QLPreviewRequest *r, const std::uint8_t *data, std::size_t size) {
            EXPECT_EQ(receivedOf(r).begins, 1);
            ++receivedOf(r).pieces;
            receivedOf(r).html.append(reinterpret_cast<const char *>(data), size);
        },
        [](QLPreviewRequest *r) { ++receivedOf(r).ends; } };
    GeneratePreviewForURL(nullptr, &request, path.c_str(), "application/x-nufx", &options);

    Received whole;
    QLPreviewRequest plain { &whole,
        [](QLPreviewRequest *r, const std::uint8_t *data, std::size_t size, const char *,
            const QLPreviewProperties *properties) {
            receivedOf(r).whole.assign(reinterpret_cast<const char *>(data), size);
            for (std::size_t i = 0; i < properties->attachmentCount; ++i)
                receivedOf(r).contentIDs.emplace_back(properties->attachments[i].contentID);
        } };
    // Options that are not ours are no request for pieces.
    const std::uint8_t other[64] = {};
    GeneratePreviewForURL(nullptr, &plain, path.c_str(), "application/x-nufx", other);

    EXPECT_EQ(streamed.begins, 1);
    EXPECT_EQ(streamed.ends, 1);
    EXPECT_GT(streamed.pieces, 2u);
    EXPECT_TRUE(streamed.whole.empty());
    EXPECT_EQ(whole.contentIDs, streamed.contentIDs);
    ASSERT_GT(whole.whole.size(), 2u * 256 * 1024);
    EXPECT_EQ(streamed.html, whole.whole);
    EXPECT_NE(streamed.html.find("<td>N5999</td>"), std::string::npos);

    // Not an archive: nothing begins.
    test::writeFile(dir / "junk.shk", std::vector<unsigned char>(300, 'x'));
    Received none;
    request.context = &none;
    GeneratePreviewForURL(
        nullptr, &request, (dir / "junk.shk").c_str(), "application/x-nufx", &options);
    EXPECT_EQ(none.begins + none.ends + static_cast<int>(none.pieces), 0);
}

} // namespace
