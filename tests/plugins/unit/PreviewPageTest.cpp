// SPDX-License-Identifier: Apache-2.0
#include "reader/NufxBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include "platform/plugin/PlatformIds.h"
#include "plugins/common/CoreConversions.h"
#include "plugins/importer/ImporterEntryPoints.h"
#include "plugins/preview/GeneratorEntryPoints.h"
#include "plugins/preview/PreviewArchive.h"
#include "plugins/preview/PreviewPage.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test::nufx;
using quillane::plugin::preview::generatePreview;

namespace {

// Checks the HTML preview page made from NuFX archives, most of them built in memory, written to a
// temporary directory and passed to generatePreview. Small helpers spell out the expected rows,
// and a second group compares the page with the separate object tree, so the two must change
// together. Sizes follow the C library's locale, which is process-wide, so the size tests set it
// and put it back. Log lines land in one global vector that pageFor clears first. The last test
// drives the plug-in's entry point with host callbacks and joins the streamed pieces.
const std::string kHeaderRow = "<tr><th>FileName</th>\n<th>File Type</th>\n<th>Date "
                               "Modified</th><th>Size</th><th>Comments</th></tr>\n";

std::vector<std::string> gLogged;
void remember(const char *line)
{
    gLogged.emplace_back(line);
}

// The temporary directory is local to the call, so a returned page has to carry its own data. An
// empty result means that no page was made.
std::optional<plugin::preview::PreviewPage> pageFor(
    const Bytes &bytes, const std::filesystem::path &resources = QUILLANE_PREVIEW_RESOURCES_DIR)
{
    test::TempDir dir;
    test::writeFile(dir / "archive.shk", bytes);
    gLogged.clear();
    return generatePreview(dir / "archive.shk", resources, &remember);
}

// The rows between the header row and the end of the table.
std::string rowsOf(const std::string &html)
{
    const auto start = html.find(kHeaderRow);
    const auto end = html.find("</table>\n");
    // A marker instead of an empty string, so that a page without a table is not mistaken for a
    // table without rows.
    if (start == std::string::npos || end == std::string::npos)
        return "<no table>";
    return html.substr(start + kHeaderRow.size(), end - start - kHeaderRow.size());
}

// Type, date and default size match what namedFile's records show. Name and comment go in
// unchanged, so a caller must pass them already escaped. An empty parent means a top-level row,
// which has no parent attribute.
std::string fileRow(const std::string &id, const std::string &parent, const std::string &name,
    const std::string &size = "10 bytes", const std::string &comment = "")
{
    std::string row = "<tr data-tt-id=\"" + id + "\"";
    if (!parent.empty())
        row += " data-tt-parent-id=\"" + parent + "\"";
    return row + ">\n<td>" + name + "</td>\n<td>TXT</td>\n<td>05 Mar 1988</td>\n<td>" + size
        + "</td>\n<td>" + comment + "</td>\n</tr>\n";
}

// A folder row has only the name and type cells; date, size and comment are left out, not left
// empty.
std::string folderRow(const std::string &id, const std::string &parent, const std::string &name)
{
    std::string row = "<tr data-tt-id=\"" + id + "\"";
    if (!parent.empty())
        row += " data-tt-parent-id=\"" + parent + "\"";
    return row + ">\n<td>" + name + "</td>\n<td>DIR</td>\n</tr>\n";
}

struct RowsCase {
    const char *name;
    std::vector<Record> records;
    std::string rows;
};

class PageRows : public testing::TestWithParam<RowsCase> { };

// An id is the parent's id plus the row's index among its siblings, counted from 0: id-0-1 is the
// second child of the first top-level row.
TEST_P(PageRows, NumberTheTreeInPageOrder)
{
    const auto page = pageFor(archive(GetParam().records));
    ASSERT_TRUE(page);
    EXPECT_EQ(rowsOf(page->html), GetParam().rows);
}

Record commented(const std::string &name, const std::string &comment)
{
    Record r = namedFile(name);
    r.threads.push_back(commentThread(comment));
    return r;
}

// In "nested", Z comes first in the archive but folder A sorts before it, so A is id-0 and Z is
// id-1; inside A, folder B is id-0-0, its file C is id-0-0-0 and D is id-0-1. In "markup in
// names", a name that already contains an entity is escaped once more, or a browser would show a
// different name.
INSTANTIATE_TEST_SUITE_P(PlugIns, PageRows,
    testing::Values(RowsCase { "one file", { namedFile("ABC") }, fileRow("id-0", "", "ABC") },
        RowsCase { "a folder", { namedFile("DIR:B"), namedFile("DIR:A") },
            folderRow("id-0", "", "DIR") + fileRow("id-0-0", "id-0", "A")
                + fileRow("id-0-1", "id-0", "B") },
        RowsCase { "nested", { namedFile("Z"), namedFile("A:B:C"), namedFile("A:D") },
            folderRow("id-0", "", "A") + folderRow("id-0-0", "id-0", "B")
                + fileRow("id-0-0-0", "id-0-0", "C") + fileRow("id-0-1", "id-0", "D")
                + fileRow("id-1", "", "Z") },
        RowsCase { "no records", {}, "" },
        RowsCase { "markup in names",
            { namedFile("<b>&amp;<i>"), namedFile("x\"onmouseover='alert(1)'") },
            fileRow("id-0", "", "&lt;b&gt;&amp;amp;&lt;i&gt;")
                + fileRow("id-1", "", "x&quot;onmouseover=&#39;alert(1)&#39;") },
        RowsCase { "script in a comment", { commented("README", "<script>alert(1)</script>") },
            fileRow("id-0", "", "README", "10 bytes", "&lt;script&gt;alert(1)&lt;/script&gt;") }),
    [](const auto &info) {
        // gtest accepts only letters, digits and underscores here, so "a folder" becomes
        // "a_folder". The names must still differ from one another after that.
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The cid: links in the head refer to attachments by content ID, so a link and its attachment's
// contentID must change together.
TEST(PreviewPage, FrameAndAttachments)
{
    const auto page = pageFor(archive({ namedFile("ABC") }));
    ASSERT_TRUE(page);
    const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n"
                             "<script type=\"text/javascript\" src=\"cid:jquery.js\"></script>\n"
                             "<script type=\"text/javascript\" src=\"cid:treeTable.js\"></script>\n"
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"cid:style.css\">"
                             "<img src=\"cid:Archive.png\" align=\"right\"><br></head>\n"
                             "<body>\n<table id=\"table\">\n";
    EXPECT_EQ(page->html.substr(0, head.size()), head);
    const std::string tail
        = "</table>\n<script type=\"text/javascript\">\nregisterTreeTable(this)\n"
          "treeTable($('#table')).expandLevel(0)\n</script>\n</body>\n</html>\n";
    // Without this stop, a page shorter than tail would make the subtraction below wrap around and
    // substr throw.
    ASSERT_GE(page->html.size(), tail.size());
    EXPECT_EQ(page->html.substr(page->html.size() - tail.size()), tail);

    ASSERT_EQ(page->attachments.size(), 4u);
    const std::pair<const char *, const char *> expected[]
        = { { "jquery.js", "text/javascript" }, { "treeTable.js", "text/javascript" },
              { "style.css", "text/css" }, { "Archive.png", "image/png" } };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page->attachments[i].contentID, expected[i].first);
        EXPECT_EQ(page->attachments[i].mimeType, expected[i].second);
        EXPECT_FALSE(page->attachments[i].data.empty());
    }
    // The page's closing script calls registerTreeTable, so the bundled treeTable.js has to define
    // it.
    const std::string treeTable(page->attachments[1].data.begin(), page->attachments[1].data.end());
    EXPECT_NE(treeTable.find("function registerTreeTable(global)"), std::string::npos);
}

TEST(PreviewPage, MissingResourcesStillMakeAPage)
{
    test::TempDir empty;
    const auto page = pageFor(archive({ namedFile("ABC") }), empty.path());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->attachments.empty());
    EXPECT_EQ(rowsOf(page->html), fileRow("id-0", "", "ABC"));
}

TEST(PreviewPage, NotAnArchiveIsLogged)
{
    EXPECT_FALSE(pageFor(Bytes(500, 'x')));
    EXPECT_EQ(gLogged, (std::vector<std::string> { "Problem opening NXA archive" }));
}

// Differs from a file that is no archive: here it is the reading of the records that fails, and
// the host's log gets no line.
TEST(PreviewPage, UnreadableRecordsGiveNothingWithoutALog)
{
    Bytes bytes = archive({ namedFile("ABC") });
    bytes[8] = 2; // two records counted, one present
    EXPECT_FALSE(pageFor(bytes));
    EXPECT_TRUE(gLogged.empty());
}

// Sets the C library's locale as a host does and puts it back afterwards.
class HostLocale {
public:
    // previous_ is declared before active_ and so is set first, while the old locale is still in
    // force. A null name only asks for the current locale; the answer is copied because a later
    // setlocale call may overwrite it. An unknown name changes nothing and leaves active_ false.
    explicit HostLocale(const char *name)
        : previous_(std::setlocale(LC_ALL, nullptr))
        , active_(std::setlocale(LC_ALL, name) != nullptr)
    {
    }
    ~HostLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_;
};

struct LocaleCase {
    const char *locale;
    std::uint32_t bytes;
    const char *text;
};

class PageSizesInTheHostLocale : public testing::TestWithParam<LocaleCase> { };

TEST_P(PageSizesInTheHostLocale, IntegerAndFractionalForms)
{
    const LocaleCase &c = GetParam();
    HostLocale locale(c.locale);
    // A locale that is not installed skips the case; going on would format the size in whatever
    // locale was set before.
    if (!locale.active())
        GTEST_SKIP() << c.locale << " is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    const Record r = namedFile("A", c.bytes);
    const auto page = pageFor(archive({ r }));
    ASSERT_TRUE(page);
    // The enclosing cell tags force a full match: without them "23 bytes" would be found inside
    // "1.023 bytes".
    EXPECT_NE(page->html.find("<td>" + std::string(c.text) + "</td>"), std::string::npos)
        << rowsOf(page->html);
}

// Below 1024 the size is in whole bytes, grouped as the locale does: 1023 is 1.023 in German,
// 1,023 in US English and ungrouped in C. From 1024 on it is divided and shown with at most one
// decimal: 1536 / 1024 = 1.5, and 9523 / 1024 = 9.2998 gives 9.3. Rounding does not move a size to
// the next unit: 1048575 / 1024 = 1023.999 becomes 1.024 KB, not 1 MB.
INSTANTIATE_TEST_SUITE_P(PlugIns, PageSizesInTheHostLocale,
    testing::Values(LocaleCase { "de_DE.UTF-8", 512, "512 bytes" },
        LocaleCase { "de_DE.UTF-8", 1023, "1.023 bytes" },
        LocaleCase { "de_DE.UTF-8", 1024, "1 KB" }, LocaleCase { "de_DE.UTF-8", 1536, "1,5 KB" },
        LocaleCase { "de_DE.UTF-8", 1048575, "1.024 KB" },
        LocaleCase { "en_US.UTF-8", 512, "512 bytes" },
        LocaleCase { "en_US.UTF-8", 1023, "1,023 bytes" },
        LocaleCase { "en_US.UTF-8", 1536, "1.5 KB" }, LocaleCase { "C", 1023, "1023 bytes" },
        LocaleCase { "C", 9523, "9.3 KB" }));

// The size comes from the record's header, not from its thread: 280 blocks of 512 are 143360
// bytes, or 140 KB, though the thread's length is 0. 65535 blocks are 33553920 bytes, 31.9995 MB,
// shown as 32 MB.
TEST(PreviewPage, DiskImagesShowBlocksTimesBlockSize)
{
    HostLocale locale("C");
    struct Case {
        std::uint32_t blocks;
        std::uint32_t threadLength;
        const char *text;
    } const cases[] = {
        { 280, 0, "140 KB" }, // the thread claims nothing
        { 1600, 195072, "800 KB" }, // the thread claims less
        { 65535, 512, "32 MB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Record r;
        r.attributeName = "DISK";
        // For a disk image extraType holds the number of blocks and storageType the size of a
        // block in bytes.
        r.extraType = c.blocks;
        r.storageType = 512;
        r.threads = { diskThread(c.threadLength, 10) };
        const auto page = pageFor(archive({ r }));
        ASSERT_TRUE(page);
        EXPECT_NE(page->html.find("<td>" + std::string(c.text) + "</td>"), std::string::npos)
            << rowsOf(page->html);
    }
}

TEST(PreviewCorpus, DiskImagesAsNuLib2ListsThem)
{
    HostLocale locale("C");
    const struct {
        const char *archive;
        const char *text;
    } cases[] = {
        { "made:nulib2/disk.shk", "140 KB" },
        { "ciderpress2/SIMPLE.DOS.SDK", "140 KB" },
        { "shrinkitreader-asimov/PRIME3.BBS.D3.SHK", "800 KB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        const auto path = test::caseArchive(c.archive);
        // An absent archive is passed over, so the test can succeed after checking fewer cases
        // than are listed.
        if (!path)
            continue; // the corpus's cases need the corpus
        gLogged.clear();
        const auto page = generatePreview(*path, QUILLANE_PREVIEW_RESOURCES_DIR, &remember);
        ASSERT_TRUE(page);
        EXPECT_NE(page->html.find("<td>" + std::string(c.text) + "</td>"), std::string::npos)
            << rowsOf(page->html);
    }
}

} // namespace

namespace {

// A damaged archive (the second record's header flipped, the third cut off): the page shows
// the record that can be read and says that the archive is damaged; the importer names it.
TEST(DamagedArchivePage, ShowsTheReadableRecordsAndMarksTheArchive)
{
    const std::vector<Record> records
        = { namedFile("ALPHA", 300), namedFile("BETA", 500), namedFile("GAMMA", 200) };
    Bytes bytes = archiveWithCrcs(records);
    // The master header takes 48 bytes and the records follow one another, so each start is the
    // sum of what comes before it.
    const std::size_t beta = 48 + recordWithCrc(records[0]).size();
    const std::size_t gamma = beta + recordWithCrc(records[1]).size();
    // One flipped bit is enough: the record's header no longer matches the CRC stored with it.
    bytes[beta + 24] ^= 0x01;
    // Leaves 60 bytes of the third record. The master header still counts three, hence the "of 3"
    // in the page's note.
    bytes.resize(gamma + 60);
    const auto page = pageFor(bytes);
    ASSERT_TRUE(page);
    EXPECT_NE(page->html.find("This archive is damaged: 1 of 3 records could be read."),
        std::string::npos);
    EXPECT_NE(page->html.find("<td>ALPHA</td>"), std::string::npos);
    EXPECT_EQ(page->html.find("BETA"), std::string::npos);

    test::TempDir dir;
    test::writeFile(dir / "damaged.shk", bytes);
    const auto metadata = plugin::importer::readItemMetadata(dir / "damaged.shk");
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->names, std::vector<std::string> { "ALPHA" });

    const auto intact = pageFor(archiveWithCrcs(records));
    ASSERT_TRUE(intact);
    EXPECT_EQ(intact->html.find("damaged"), std::string::npos);
}

} // namespace

// The page's compact tree against the object tree it stands in for, and the page handed over in
// pieces through the plug-in's entry point.
namespace {

// The rows as the object tree (PRTree, numbered by PreviewArchive) makes them.
std::optional<std::string> objectTreeRows(const std::filesystem::path &path)
{
    auto archive = reader::PackrillArchive::initWithPath(path, plugin::previewReaderConfig());
    if (!archive || !archive->readItems())
        return std::nullopt;
    plugin::preview::PreviewArchive preview(std::move(archive));
    return preview.preRenderedTable();
}

// Both ways must agree on failure too, and *expected is read only once both are known to have a
// result. ASSERT_EQ returns from this helper alone, so a caller's loop goes on to the next
// archive.
void expectSameRows(const std::filesystem::path &path)
{
    const auto expected = objectTreeRows(path);
    const auto page = plugin::preview::generatePreview(path, QUILLANE_PREVIEW_RESOURCES_DIR);
    ASSERT_EQ(expected.has_value(), page.has_value());
    if (page) {
        EXPECT_EQ(rowsOf(page->html), *expected);
    }
}

// Works on a copy of the record. The low byte of fileSysInfo is the path separator.
Record withSeparator(Record r, char separator)
{
    r.fileSysInfo = static_cast<std::uint16_t>(separator);
    return r;
}

// Has data but is given no name; the "no names" case sets it beside a file really called "(no
// name)".
Record unnamed()
{
    Record r;
    r.threads = { dataThread(4) };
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

// The callbacks are lambdas without captures, since they must turn into plain function pointers;
// context is how they reach the test's data.
Received &receivedOf(QLPreviewRequest *request)
{
    return *static_cast<Received *>(request->context);
}

TEST(PreviewStream, PiecesMakeThePageThatComesWhole)
{
    // Enough rows for a page of several pieces.
    std::vector<Record> records;
    // Spreads the files over seven folders, F0 to F6. The last one, N5999, lands in F0, as 5999 is
    // 7 times 857.
    for (int i = 0; i < 6000; ++i)
        records.push_back(namedFile("F" + std::to_string(i % 7) + ":N" + std::to_string(i)));
    test::TempDir dir;
    test::writeFile(dir / "big.shk", archive(records));
    const std::string path = (dir / "big.shk").string();

    Received streamed;
    // Must not be called when the host offers streaming; the text it leaves would fail the check
    // on streamed.whole.
    QLPreviewRequest request { &streamed,
        [](QLPreviewRequest *r, const std::uint8_t *, std::size_t, const char *,
            const QLPreviewProperties *) { receivedOf(r).whole = "called"; } };
    // The ID in front marks these options as a request for pieces; the callbacks for begin, piece
    // and end follow in that order.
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
    // The bound is 524288 bytes, twice 256 KiB; a short page would say little about how pieces are
    // joined.
    ASSERT_GT(whole.whole.size(), 2u * 256 * 1024);
    // Equality of the full text catches a piece that is lost, repeated or out of order.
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
