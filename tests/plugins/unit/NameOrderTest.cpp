// SPDX-License-Identifier: Apache-2.0
// The window's tree (core) and the preview's listing (plug-in) must put names in one order,
// malformed UTF-8 included.
#include "core/tree/NUTree.h"
#include "plugins/preview/PRTreeObject.h"
#include "plugins/preview/PRTreeRecord.h"

#include <gtest/gtest.h>

#include <locale>

using namespace quillane;

namespace {

// Well-formed and malformed names; the malformed ones are where two decoders used to differ.
const std::vector<std::string> kNames = {
    "b", "B2", "a", "Zz", "_x", "10", "9", "a-b",
    "\xC3\x89t\xC3\xA9s", // "Étés"
    "\xC3\xA9t\xC3\xA9", // "été"
    "\xF0\x9F\x98\x80", // U+1F600, four bytes
    "\xF8\x80\x80\x80x", // F8: no UTF-8 sequence starts with it
    "\xFB\xBF\xBF\xBF", // FB
    "\xFF"
    "y", // FF
    "\xF5\x80\x80\x80", // beyond U+10FFFF
    "\xC0\xAF", // overlong "/"
    "\xED\xA0\x80", // a surrogate
    "\xE2\x82", // cut short
    "\x80z", // a stray continuation byte
    "\xE9x", // Latin-1 bytes, not UTF-8
};

std::vector<std::string> windowOrder(const std::string &folder)
{
    std::vector<core::NUTreeRecord> records;
    for (const auto &name : kNames) {
        core::NUTreeRecord record;
        record.pathName = folder.empty() ? name : folder + "/" + name;
        record.fileTypeText = "TXT";
        records.push_back(record);
    }
    const auto roots = core::NUTree::buildFromRecords(records);
    EXPECT_TRUE(roots);
    std::vector<std::string> out;
    if (!roots)
        return out;
    if (folder.empty()) {
        for (const auto &root : *roots)
            out.push_back(root->fileName());
        return out;
    }
    EXPECT_EQ(roots->size(), 1u);
    const core::NUTreeObject &top = *roots->front();
    for (std::size_t i = 0; i < top.countOfChildren(); ++i)
        out.push_back(top.childAt(i)->fileName());
    return out;
}

std::vector<std::string> previewOrder(const std::string &folder)
{
    std::vector<std::unique_ptr<plugin::preview::PRTreeObject>> nodes;
    for (const auto &name : kNames) {
        reader::PackrillArchiveItem item;
        item.fileName = folder.empty() ? name : folder + ":" + name;
        item.file_sys_info = ':';
        item.fileType = "TXT";
        nodes.push_back(std::make_unique<plugin::preview::PRTreeObject>(
            plugin::preview::PRTreeRecord::initWithPackrillArchiveItem(item)));
    }
    const auto roots = plugin::preview::PRTree::buildMultipleRoots(std::move(nodes));
    std::vector<std::string> out;
    if (folder.empty()) {
        for (const auto &root : roots)
            out.push_back(root->fileName());
        return out;
    }
    EXPECT_EQ(roots.size(), 1u);
    if (roots.empty())
        return out;
    for (std::size_t i = 0; i < roots.front()->countOfChildren(); ++i)
        out.push_back(roots.front()->child(i)->fileName());
    return out;
}

class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale &locale)
        : saved_(std::locale::global(locale))
    {
    }
    ~GlobalLocale() { std::locale::global(saved_); }

private:
    std::locale saved_;
};

} // namespace

TEST(NameOrder, WindowAndPreviewSortNamesAlike)
{
    std::vector<std::locale> locales = { std::locale::classic() };
    try {
        locales.emplace_back("C.UTF-8");
    } catch (const std::runtime_error &) {
        // Not installed: the classic locale alone.
    }
    for (const auto &locale : locales) {
        const GlobalLocale scope(locale);
        for (const std::string folder : { "", "DIR" }) {
            SCOPED_TRACE(locale.name() + " in \"" + folder + "\"");
            const auto window = windowOrder(folder);
            ASSERT_EQ(window.size(), kNames.size());
            EXPECT_EQ(previewOrder(folder), window);
        }
    }
}

// In the classic locale the order is the code points' once case is folded; bytes that begin
// no UTF-8 sequence count as their own code points.
TEST(NameOrder, ClassicOrderFollowsCodePoints)
{
    const GlobalLocale scope(std::locale::classic());
    const std::vector<std::string> expected = {
        "10", "9", "_x", "a", "a-b", "b", "B2", "Zz",
        "\x80z", // U+0080
        "\xC0\xAF", // U+00C0 U+00AF
        "\xC3\x89t\xC3\xA9s", // U+00C9 't' U+00E9 's': the classic locale folds ASCII only
        "\xE2\x82", // U+00E2 U+0082
        "\xC3\xA9t\xC3\xA9", // U+00E9 't' U+00E9
        "\xE9x", // U+00E9 'x'
        "\xED\xA0\x80", // U+00ED
        "\xF5\x80\x80\x80", // U+00F5
        "\xF8\x80\x80\x80x", // U+00F8
        "\xFB\xBF\xBF\xBF", // U+00FB
        "\xFF"
        "y", // U+00FF
        "\xF0\x9F\x98\x80", // U+1F600
    };
    EXPECT_EQ(windowOrder(""), expected);
}
