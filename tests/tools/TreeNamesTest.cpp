// SPDX-License-Identifier: Apache-2.0
// A "/" inside a component of a record's name (a ":" name such as "DIR:A/B") is shown as "/"
// by quillane-tool tree, as the window shows it, while the mirror keeps it as "%2F"; list
// gives the record's own name; the shown path finds the entry for the other commands.
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include "archive/PackrillArchive.h"
#include "core/item/PackrillArchiveItem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

class TreeNames : public ToolTest {
protected:
    // Records "DIR:A/B" and "DIR:PLAIN" under the ":" separator, written with NufxLib.
    fs::path archiveWithSlashInAName()
    {
        const fs::path path = dir_ / "slash.shk";
        Error error;
        auto archive = archive::PackrillArchive::create(path, &error);
        EXPECT_TRUE(archive) << error.message();
        if (!archive)
            return {};
        for (const auto &[name, text] : std::vector<std::pair<std::string, std::string>> {
                 { "DIR:A/B", "one" }, { "DIR:PLAIN", "two" } }) {
            core::PackrillArchiveItem item;
            item.fileSysID = 1;
            item.fileSysInfo = ':';
            item.separator = ":";
            item.access = 0xE3;
            item.fileType = 0x04;
            item.storedName = name;
            item.fileName = name;
            const std::vector<std::uint8_t> data(text.begin(), text.end());
            EXPECT_TRUE(archive->addItemWithForks(item, data, std::nullopt, &error))
                << error.message();
        }
        EXPECT_TRUE(archive->flush(&error)) << error.message();
        return path;
    }
};

TEST_F(TreeNames, ASlashOfTheRecordsOwnNameIsShownAsASlash)
{
    const fs::path archive = archiveWithSlashInAName();
    ASSERT_FALSE(archive.empty());

    const auto text = tool({ "tree", archive.string() });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("\n  DIR/A/B\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n  DIR/PLAIN\t"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("%2F"), std::string::npos) << text.out;

    const auto json = tool({ "tree", "--json", archive.string() });
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto roots = nlohmann::json::parse(json.out).at("children");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].at("displayPathName"), "DIR/");
    const auto &children = roots[0].at("children");
    ASSERT_EQ(children.size(), 2u);
    const auto slashed = children[0].at("fileName") == "A%2FB" ? children[0] : children[1];
    // The keys scripts had keep their meaning (the mirror's names); the shown ones are added.
    EXPECT_EQ(slashed.at("pathName"), "DIR/A%2FB");
    EXPECT_EQ(slashed.at("fileName"), "A%2FB");
    EXPECT_EQ(slashed.at("displayPathName"), "DIR/A/B");
    EXPECT_EQ(slashed.at("displayName"), "A/B");

    // list reads the headers: the record's own name, separator and all.
    const auto list = tool({ "list", "--json", archive.string() });
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto records = nlohmann::json::parse(list.out).at("records");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("fileName"), "DIR:A/B");
    EXPECT_EQ(records[0].at("separator"), ":");

    // Both the shown path and the mirror's take the entry.
    for (const std::string path : { "DIR/A/B", "DIR/A%2FB" }) {
        const fs::path out = dir_ / ("out-" + std::to_string(path.size()));
        const auto extract = tool({ "extract", "-d", out.string(), archive.string(), path });
        ASSERT_EQ(extract.exitCode, 0) << path << ": " << extract.err;
        std::size_t files = 0;
        for (const auto &entry : fs::recursive_directory_iterator(out)) {
            if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0) {
                ++files;
                EXPECT_EQ(readFile(entry.path()), (std::vector<unsigned char> { 'o', 'n', 'e' }))
                    << entry.path();
            }
        }
        EXPECT_EQ(files, 1u) << path;
    }
}

} // namespace
} // namespace quillane::test
