// SPDX-License-Identifier: Apache-2.0
#include "ChromiumPage.h"
#include "reader/NufxBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

using namespace quillane;
using nlohmann::json;

namespace {

// Runs the preview host on an archive, opens the index.html it writes in Chromium, and checks what
// the tree table really displays. Each test launches the browser first and skips if it cannot,
// then makes the page, navigates to it and reads its state back as JSON from scripts evaluated
// there. Folders are opened and closed by clicks at screen positions measured in the page, and the
// rows are read again after each click because opening a folder can add rows.
std::filesystem::path host(const char *name)
{
    return std::filesystem::path(QUILLANE_HOST_BUILD_DIR) / name;
}

// The rows as the browser shows them: id, parent id, first cell text, displayed or not.
std::optional<json> rows(test::ChromiumPage &page)
{
    // Visibility comes from the computed style, so it reflects what the script and style sheet did
    // together. The number of cells tells the kinds of row apart: the tests below take two cells
    // for a folder and five for a file. A top-level row has an empty parent.
    return page.evaluate(
        R"(Array.from(document.querySelectorAll('#table tr[data-tt-id]')).map(function (r) {
        return { id: r.getAttribute('data-tt-id'), parent: r.getAttribute('data-tt-parent-id') || '',
                 name: r.cells[0].textContent, cells: r.cells.length,
                 shown: getComputedStyle(r).display !== 'none', folder: r.classList.contains('parent'),
                 expanded: r.classList.contains('expanded') };
    }))");
}

// Lets a row's parent id be followed to the parent's own row. If an id came twice, the later row
// would win.
std::map<std::string, json> byID(const json &list)
{
    std::map<std::string, json> out;
    for (const auto &row : list)
        out[row["id"]] = row;
    return out;
}

TEST(PreviewInBrowser, TreeTableOfARealArchiveWorks)
{
    // The tool supplies the independent listing that the page is compared with at the end.
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    std::string why;
    auto page = test::ChromiumPage::launch(&why);
    if (!page)
        GTEST_SKIP() << why;

    // Folders within folders (DOCS:OLD:NOISE, nulib2 stores ":" between the names).
    const auto archive = test::madeArchive("nulib2/plain.shk");
    test::TempDir out;
    const auto made = test::run(
        { host("quillane-quicklook").string(), archive.string(), "-o", out.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(page->navigate("file://" + (out / "index.html").string()));

    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(page->scriptErrors().empty()) << page->scriptErrors().front();
    EXPECT_EQ(
        page->evaluate("typeof jQuery + ' ' + typeof registerTreeTable + ' ' + typeof treeTable"),
        json("function function function"));
    EXPECT_EQ(page->evaluate("document.getElementById('table').classList.contains('treeTable')"),
        json(true));

    const auto initial = rows(*page);
    ASSERT_TRUE(initial && initial->is_array());

    // expandLevel(0): the top-level folders are open, the ones inside them closed.
    std::string inner;
    for (const auto &row : *initial) {
        const std::string id = row["id"];
        const int depth
            = static_cast<int>(std::count(id.begin(), id.end(), '-')) - 1; // "id-3-1" is at depth 1
        if (depth == 0) {
            EXPECT_TRUE(row["shown"]) << row.dump();
        }
        // Rows at depth 1 sit directly in an open top-level folder, so they show even when they
        // are closed folders themselves.
        if (depth == 1) {
            EXPECT_TRUE(row["shown"]) << row.dump();
        }
        // Keeps the first folder found at depth 1; its children are the ones that the clicks below
        // should reveal.
        if (depth == 1 && row["cells"] == 2 && inner.empty())
            inner = row["id"];
        if (depth >= 2) {
            EXPECT_FALSE(row["shown"]) << row.dump();
        }
    }
    ASSERT_FALSE(inner.empty()) << "no folder inside a folder";

    // A real click on the inner folder's name opens it and a second one closes it.
    const auto box
        = page->evaluate("(function () { var r = document.querySelector('tr[data-tt-id=\"" + inner
            + "\"]').cells[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + "
              "r.height / "
              "2]; })()");
    // The centre of the folder's name cell, as x and y. It is reused for the later clicks: the
    // children appear below the row, so opening it does not move it down.
    ASSERT_TRUE(box && box->is_array());
    // Reads the page afresh on each call and returns the shown children and all children of the
    // inner folder. Before the first click the total may be zero, as rows in closed folders need
    // not be built yet.
    const auto childrenShown = [&]() {
        const auto now = rows(*page);
        int visible = 0, total = 0;
        for (const auto &row : *now) {
            if (row["parent"] == inner) {
                ++total;
                visible += row["shown"].get<bool>() ? 1 : 0;
            }
        }
        return std::pair(visible, total);
    };
    ASSERT_EQ(childrenShown().first, 0);
    ASSERT_TRUE(page->click((*box)[0], (*box)[1]));
    const auto opened = childrenShown();
    // Without this, a folder that produced no rows would pass the next check as 0 equal to 0.
    EXPECT_GT(opened.second, 0);
    EXPECT_EQ(opened.first, opened.second);
    ASSERT_TRUE(page->click((*box)[0], (*box)[1]));
    EXPECT_EQ(childrenShown().first, 0);

    EXPECT_TRUE(page->scriptErrors().empty());
    // Runs only when the variable is set. The extra click opens the folder again for the picture;
    // the state it leaves does not matter, since every folder is opened next.
    if (const char *shots = std::getenv("QUILLANE_SCREENSHOT_DIR")) {
        page->click((*box)[0], (*box)[1]);
        if (const auto png = page->screenshot())
            test::writeFile(std::filesystem::path(shots) / "preview-W6BBS.png", *png);
    }

    // With every folder open, every file of the archive is a shown row; its path is the chain of
    // its folders' names.
    ASSERT_TRUE(page->evaluate("treeTable($('#table')).expandLevel(1000), true"));
    const auto all = rows(*page);
    ASSERT_TRUE(all && all->is_array());
    const auto table = byID(*all);
    const auto listing = test::run({ "nulib2", "-t", archive.string() });
    // A multiset ignores order but still counts names that occur more than once in the archive.
    std::multiset<std::string> expected;
    std::istringstream names(listing.out);
    for (std::string line; std::getline(names, line);) {
        // nulib2 lists the record's own separator; the page's rows are folders.
        std::replace(line.begin(), line.end(), ':', '/');
        expected.insert(line);
    }
    std::multiset<std::string> shown;
    for (const auto &row : *all) {
        EXPECT_TRUE(row["shown"]) << row.dump();
        // Folder rows are not compared by themselves; they count only through the paths of the
        // files in them.
        if (row["cells"] != 5)
            continue;
        std::string path = row["name"];
        // Climbs from the file to the top, putting each folder's name in front: NOISE becomes
        // OLD/NOISE, then DOCS/OLD/NOISE, which matches the listing's DOCS:OLD:NOISE once its
        // colons are replaced. An id with no row makes at() throw.
        for (std::string parent = row["parent"]; !parent.empty();
             parent = table.at(parent)["parent"])
            path = table.at(parent)["name"].get<std::string>() + "/" + path;
        shown.insert(path);
    }
    EXPECT_EQ(shown, expected);
}

// The shown rows, top to bottom, one text each: a dot per level of indent, the name, and ">" for
// an open folder or "+" for a closed one.
std::optional<json> shownTree(test::ChromiumPage &page)
{
    // Indent is measured against the first row, which must exist and be at the top level. Every 19
    // pixels of extra left padding make one dot, so a cell with 38 more than the first gets two.
    return page.evaluate(R"((function () {
        var rows = Array.from(document.querySelectorAll('#table tr[data-tt-id]'));
        var base = parseInt(getComputedStyle(rows[0].cells[0]).paddingLeft, 10);
        return rows.filter(function (r) { return getComputedStyle(r).display !== 'none'; })
            .map(function (r) {
                var level = (parseInt(getComputedStyle(r.cells[0]).paddingLeft, 10) - base) / 19;
                var mark = r.classList.contains('expanded') ? '>'
                    : r.classList.contains('collapsed') && r.classList.contains('parent') ? '+' : '';
                return '.'.repeat(level) + r.cells[0].textContent + mark;
            });
    })())");
}

// One click and the whole tree expected after it. The steps run on a single page, so each starts
// from the state the one before left, and adding or moving a step changes what the later ones must
// expect.
struct ClickStep {
    const char *row; // the name in the first cell of the row clicked
    const char *where; // "name" (the name cell), "arrow" or "type" (the second cell)
    std::vector<std::string> shown; // afterwards
};

// The page as written, and the same page with the tree-table script loaded after the rows (so
// the script finds them built rather than building them itself).
class FoldersInThePage : public testing::TestWithParam<bool> { };

TEST_P(FoldersInThePage, OpenAndCloseWithTheirRows)
{
    const bool scriptAfterRows = GetParam();
    std::string why;
    auto page = test::ChromiumPage::launch(&why);
    if (!page)
        GTEST_SKIP() << why;
    using namespace test::nufx;
    test::TempDir dir;
    const auto archive = dir / "folders.shk";
    // The folders exist only as parts of the names. The records are deliberately not in the order
    // expected on the page, where files and folders stand together by name: TWO is stored before
    // ONE, and TOP comes first here but last there.
    test::writeFile(archive,
        test::nufx::archive({ namedFile("TOP"), namedFile("ALPHA:TWO"), namedFile("ALPHA:ONE"),
            namedFile("ALPHA:INNER:DEEP"), namedFile("ALPHA:INNER:DEEPER:LAST"),
            namedFile("BETA:X") }));
    test::TempDir out;
    const auto made = test::run(
        { host("quillane-quicklook").string(), archive.string(), "-o", out.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    if (scriptAfterRows) {
        const auto bytes = test::readFile(out / "index.html");
        std::string html(bytes.begin(), bytes.end());
        const std::string script
            = "<script type=\"text/javascript\" src=\"treeTable.js\"></script>\n";
        // The tag must match the written page exactly, line break included. If it does not, the
        // test stops here rather than trying the unchanged page a second time.
        const auto at = html.find(script);
        ASSERT_NE(at, std::string::npos);
        html.erase(at, script.size());
        // Searched for after the erase, so the position fits the shortened text. The script has to
        // land before this block, which calls registerTreeTable.
        const auto end = html.rfind("<script type=\"text/javascript\">\nregisterTreeTable");
        ASSERT_NE(end, std::string::npos);
        html.insert(end, script);
        test::writeFile(out / "index.html", std::vector<unsigned char>(html.begin(), html.end()));
    }
    ASSERT_TRUE(page->navigate("file://" + (out / "index.html").string()));

    using Rows = std::vector<std::string>;
    // Both top-level folders start open and INNER starts closed, so DEEP and DEEPER are absent.
    const Rows atFirst { "ALPHA>", ".INNER+", ".ONE", ".TWO", "BETA>", ".X", "TOP" };
    EXPECT_EQ(shownTree(*page), json(atFirst));
    if (!scriptAfterRows) {
        // Rows inside closed folders are not built yet.
        EXPECT_EQ(page->evaluate("document.querySelectorAll('#table tr[data-tt-id]').length"),
            json(atFirst.size()));
    }
    const ClickStep steps[] = {
        { "INNER", "name",
            { "ALPHA>", ".INNER>", "..DEEP", "..DEEPER+", ".ONE", ".TWO", "BETA>", ".X", "TOP" } },
        { "DEEPER", "arrow",
            { "ALPHA>", ".INNER>", "..DEEP", "..DEEPER>", "...LAST", ".ONE", ".TWO", "BETA>", ".X",
                "TOP" } },
        // Closing a folder hides everything inside it; opening it again shows what was open.
        { "ALPHA", "name", { "ALPHA+", "BETA>", ".X", "TOP" } },
        { "ALPHA", "arrow",
            { "ALPHA>", ".INNER>", "..DEEP", "..DEEPER>", "...LAST", ".ONE", ".TWO", "BETA>", ".X",
                "TOP" } },
        { "INNER", "arrow", { "ALPHA>", ".INNER+", ".ONE", ".TWO", "BETA>", ".X", "TOP" } },
        // Only a folder's name and arrow open it; files and the other cells do nothing.
        { "ONE", "name", { "ALPHA>", ".INNER+", ".ONE", ".TWO", "BETA>", ".X", "TOP" } },
        { "BETA", "type", { "ALPHA>", ".INNER+", ".ONE", ".TWO", "BETA>", ".X", "TOP" } },
        { "BETA", "name", { "ALPHA>", ".INNER+", ".ONE", ".TWO", "BETA+", "TOP" } },
        { "INNER", "name",
            { "ALPHA>", ".INNER>", "..DEEP", "..DEEPER>", "...LAST", ".ONE", ".TWO", "BETA+",
                "TOP" } },
    };
    for (const ClickStep &step : steps) {
        const std::string where = step.where;
        // Measured again for every step, because earlier clicks move the rows below them. The row
        // is the first whose name matches exactly, so names must be unique, and they are pasted
        // between single quotes, so they must not contain one. An arrow is hit 4 pixels from its
        // left edge, other cells in the middle.
        const auto point = page->evaluate(std::string(R"((function (name, where) {
            var row = Array.from(document.querySelectorAll('#table tr[data-tt-id]')).find(
                function (r) { return r.cells[0].textContent === name; });
            var box = (where === 'arrow' ? row.cells[0].querySelector('.expander')
                : row.cells[where === 'type' ? 1 : 0]).getBoundingClientRect();
            var x = where === 'arrow' ? box.left + 4 : box.left + box.width / 2;
            return [x, box.top + box.height / 2];
        })(')")
            + step.row + "', '" + where + "')");
        ASSERT_TRUE(point && point->is_array()) << step.row << " " << where;
        ASSERT_TRUE(page->click((*point)[0], (*point)[1]));
        EXPECT_EQ(shownTree(*page), json(step.shown))
            << "after a click on " << where << " of " << step.row;
    }
    // Stripes go by a row's place among all the page's rows, shown or not.
    const auto striped
        = page->evaluate(R"(Array.from(document.querySelectorAll('#table tr[data-tt-id]'))
        .filter(function (r) { return getComputedStyle(r).display !== 'none'; })
        .map(function (r) { return r.cells[0].textContent + ' '
            + (getComputedStyle(r.cells[0]).backgroundColor !== 'rgba(0, 0, 0, 0)'); }))");
    // Odd places are striped. X is hidden in the closed BETA but still takes the ninth place, so
    // TOP is tenth and plain, just like BETA in eighth.
    EXPECT_EQ(striped,
        json(Rows { "ALPHA true", "INNER false", "DEEP true", "DEEPER false", "LAST true",
            "ONE false", "TWO true", "BETA false", "TOP false" }));
    EXPECT_TRUE(page->scriptErrors().empty()) << page->scriptErrors().front();
}

INSTANTIATE_TEST_SUITE_P(PreviewInBrowser, FoldersInThePage, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) {
        // Gives the two runs readable names in place of the default numbers.
        return info.param ? "ScriptAfterTheRows" : "AsWritten";
    });

TEST(PreviewInBrowser, MarkupInNamesStaysText)
{
    std::string why;
    auto page = test::ChromiumPage::launch(&why);
    if (!page)
        GTEST_SKIP() << why;
    using namespace test::nufx;
    // Were this name written as markup, the image would fail to load and its handler would set the
    // window variable checked below.
    Record hostile = namedFile("<img src=x onerror=\"window.quillaneInjected=1\">");
    hostile.threads.push_back(
        commentThread("<script>window.quillaneInjected=2</script> & <b>bold</b>"));
    test::TempDir dir;
    const auto archive = dir / "markup.shk";
    // The second name covers the ampersand and both kinds of quote.
    test::writeFile(archive, test::nufx::archive({ hostile, namedFile("Tom & Jerry's \"show\"") }));
    test::TempDir out;
    const auto made = test::run(
        { host("quillane-quicklook").string(), archive.string(), "-o", out.path().string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(page->navigate("file://" + (out / "index.html").string()));
    EXPECT_TRUE(page->scriptErrors().empty());
    // Gives 0 only if no injected code ran and no such element exists; had the variable been set,
    // the result would be false, which is not equal to 0. Counting elements matters too, since a
    // <b> would run nothing.
    EXPECT_EQ(
        page->evaluate("window.quillaneInjected === undefined && document.querySelectorAll('#table "
                       "img, #table script, #table b').length"),
        json(0));
    // Joins each name and the fifth cell, where the comment is, with a bar. textContent is the
    // decoded text, so it must equal the original strings, not their escaped form.
    const auto names = page->evaluate(
        "Array.from(document.querySelectorAll('#table tr[data-tt-id]')).map(function (r) { return "
        "r.cells[0].textContent + '|' + (r.cells[4] ? r.cells[4].textContent : ''); })");
    ASSERT_TRUE(names);
    std::set<std::string> got(names->begin(), names->end());
    EXPECT_TRUE(got.count("<img src=x "
                          "onerror=\"window.quillaneInjected=1\">|<script>window.quillaneInjected="
                          "2</script> & <b>bold</b>"))
        << names->dump();
    // Nothing follows the bar because this record has no comment.
    EXPECT_TRUE(got.count("Tom & Jerry's \"show\"|")) << names->dump();
}

} // namespace
