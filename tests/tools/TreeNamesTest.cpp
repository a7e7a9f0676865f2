// SPDX-License-Identifier: Apache-2.0
// A "/" inside a component of a record's name (a ":" name such as "DIR:A/B") is shown as "/"
// by quillane-tool tree, as the window shows it, while the mirror keeps it as "%2F"; list
// gives the record's own name; the shown path finds the entry for the other commands.
#include "support/MadeArchives.h"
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

// tree reads the headers into a tree of its own; tree --test builds the tree an open shows
// (and tests the data). For archives that read cleanly, both print the same, byte for byte:
// every rename of the mirror (escapes, numbered variants of duplicates and of a folder that
// meets a file, names too long), the order of names that differ only in case, the columns
// of odd records, and the JSON.
TEST_F(TreeNames, TheTreeFromTheHeadersIsTheTreeOfTheTestedArchive)
{
    struct Record {
        std::string name;
        char separator = ':';
        std::uint32_t fileType = 0x04;
        std::optional<std::vector<std::uint8_t>> resourceFork {};
        core::UnixTime when = 636'000'000; // a day in 1990
    };
    const std::vector<Record> records { { "A:B" }, { "a:c" }, { "X" }, { "X:Y" }, { "X:Z" },
        { "dup" }, { "dup" }, { "DUP" }, { ".hidden" }, { "DIR:.dot" }, { "SL/ASH" }, { "E::F" },
        { std::string(300, 'L') }, { std::string(260, 'M') }, { std::string(260, 'M') },
        { "\u00E9t\u00E9:caf\u00E9" }, { "\u00C9T\u00C9:b" }, { "P%2FQ" }, { "%2Eleading" },
        { "S/T/U", '/' }, { "abc" }, { "ABC" }, { "Abc" }, { "Q" }, { "Q~2" }, { "Q:R" },
        { "Q:R2" }, { "DIRTYPE", ':', 0x0F }, { "nodate", ':', 0x04, std::nullopt, 0 },
        { "fork", ':', 0x06, std::vector<std::uint8_t> { 1, 2, 3 } }, { "deep:a:b:c:d:e:f:g" },
        { "Z:Y:X" }, { "z:y:x" }, { "_under" }, { "-dash" }, { "~tilde" }, { "tab\there" },
        { "quote\"back\\slash" } };
    const fs::path odd = dir_ / "odd.shk";
    {
        Error error;
        auto archive = archive::PackrillArchive::create(odd, &error);
        ASSERT_TRUE(archive) << error.message();
        for (const Record &r : records) {
            core::PackrillArchiveItem item;
            item.fileSysID = 1;
            item.fileSysInfo = static_cast<std::uint16_t>(r.separator);
            item.separator = std::string(1, r.separator);
            item.access = 0xE3;
            item.fileType = r.fileType;
            item.auxType = 0x1234;
            item.creationDateTime = r.when;
            item.modificationDateTime = r.when ? r.when + 86'400 * 40 : 0;
            item.storedName = r.name;
            item.fileName = r.name;
            if (r.resourceFork)
                item.storageType = 5;
            const std::vector<std::uint8_t> data(r.name.size() % 7 + 1, 'd');
            ASSERT_TRUE(archive->addItemWithForks(item, data, r.resourceFork, &error))
                << r.name << ": " << error.message();
        }
        ASSERT_TRUE(archive->flush(&error)) << error.message();
    }
    std::vector<fs::path> archives { odd };
    for (const fs::path &archive : testArchives())
        archives.push_back(archive);
    std::size_t compared = 0;
    for (const fs::path &archive : archives) {
        for (const bool json : { false, true }) {
            std::vector<std::string> args { "tree" };
            if (json)
                args.push_back("--json");
            args.push_back(archive.string());
            const auto fromHeaders = tool(args);
            args.insert(args.begin() + 1, "--test");
            const auto tested = tool(args);
            if (tested.exitCode != 0)
                continue; // damaged data or no archive: compared in DamagedArchiveCommands
            SCOPED_TRACE(archiveLabel(archive) + (json ? " --json" : ""));
            EXPECT_EQ(fromHeaders.exitCode, 0) << fromHeaders.err;
            EXPECT_EQ(fromHeaders.err, tested.err);
            EXPECT_EQ(fromHeaders.out, tested.out);
            ++compared;
        }
    }
    EXPECT_GE(compared, 2u);
    // The odd archive's renames are the mirror's: a numbered variant of a duplicate, a folder
    // that meets a file, an escaped leading "." and a "/" of the record's own name.
    const auto text = tool({ "tree", odd.string() });
    for (const std::string row : { "\ndup~2\t", "\nX~2/\tDIR", "\n  X~2/Y\t", "\n  X~2/Z\t",
             "\n.hidden\t", "\nSL/ASH\t", "\nQ~3/\tDIR", "\n  E/%/\tDIR" })
        EXPECT_NE(text.out.find(row), std::string::npos) << row << "\n" << text.out;
}

// The dates of tree's rows are worked out an hour of time at a time; around the changes of a
// zone's offset, local midnights inside an hour of time (zones half an hour off) and leap
// seconds, a day left out, they must be the dates tree --test gives, record by record.
TEST_F(TreeNames, DatesNearZoneChangesAreTheDatesOfTheTestedArchive)
{
    // Seconds since 1970 (UTC): each with its neighbours a second before and after.
    const std::vector<core::UnixTime> moments {
        1615705200, // 2021-03-14 07:00: New York's clocks go forward
        1636264800, // 2021-11-07 06:00: and back, 01:00 again
        1636261200, // the hour before that (midnight there)
        1609443000, // 2020-12-31 19:30: midnight in Kolkata, inside an hour of time
        1609439400, // 18:30
        1617460200, // 2021-04-03 14:30: Lord Howe goes back half an hour
        1483228799, // 2016-12-31 23:59:59, before a leap second
        1483228800,
        1632684600, // 2021-09-26 19:30: midnight in Chatham
        1325239200, // 2011-12-30 10:00: Apia leaves out the 30th, its clock a day on
        636000000,
    };
    const fs::path archivePath = dir_ / "dates.shk";
    {
        Error error;
        auto archive = archive::PackrillArchive::create(archivePath, &error);
        ASSERT_TRUE(archive) << error.message();
        int n = 0;
        for (const core::UnixTime moment : moments) {
            for (const core::UnixTime when : { moment - 1, moment, moment + 1, moment + 1799 }) {
                core::PackrillArchiveItem item;
                item.fileSysID = 1;
                item.fileSysInfo = ':';
                item.separator = ":";
                item.access = 0xE3;
                item.fileType = 0x04;
                item.creationDateTime = when;
                item.modificationDateTime = when + 3600;
                item.fileName = "D:F" + std::to_string(n++);
                item.storedName = item.fileName;
                const std::vector<std::uint8_t> data { 'x' };
                ASSERT_TRUE(archive->addItemWithForks(item, data, std::nullopt, &error))
                    << error.message();
            }
        }
        ASSERT_TRUE(archive->flush(&error)) << error.message();
    }
    const fs::path front = binaryPath("quillane-tool");
    for (const std::string zone : { "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
             "Pacific/Chatham", "Pacific/Apia", "right/UTC", "UTC" }) {
        if (!fs::exists(fs::path("/usr/share/zoneinfo") / zone))
            continue;
        for (const bool json : { false, true }) {
            SCOPED_TRACE(zone + (json ? " --json" : ""));
            std::vector<std::string> args { "env", "TZ=" + zone, front.string(), "tree" };
            if (json)
                args.push_back("--json");
            args.push_back(archivePath.string());
            const auto fromHeaders = run(args);
            args.insert(args.begin() + 4, "--test");
            const auto tested = run(args);
            ASSERT_EQ(tested.exitCode, 0) << tested.err;
            EXPECT_EQ(fromHeaders.exitCode, 0) << fromHeaders.err;
            EXPECT_EQ(fromHeaders.out, tested.out);
        }
    }
}

} // namespace
} // namespace quillane::test
