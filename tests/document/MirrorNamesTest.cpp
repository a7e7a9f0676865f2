// SPDX-License-Identifier: Apache-2.0
#include "document/MirrorNames.h"

#include <gtest/gtest.h>

using namespace quillane::document;

TEST(MirrorNames, SplitAtTheRecordsSeparator)
{
    using Parts = std::vector<std::string>;
    EXPECT_EQ(splitRecordName("DIR:A", ':'), (Parts { "DIR", "A" }));
    EXPECT_EQ(splitRecordName("A/B", ':'), (Parts { "A/B" }));
    EXPECT_EQ(splitRecordName("A/B", '/'), (Parts { "A", "B" }));
    EXPECT_EQ(splitRecordName(":A::B:", ':'), (Parts { "", "A", "", "B", "" }));
    EXPECT_EQ(splitRecordName("A|B", std::nullopt), (Parts { "A|B" }));
    EXPECT_EQ(splitRecordName("", ':'), (Parts { "" }));
}

TEST(MirrorNames, UnsafeComponentsAreEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        { "README", "README" },
        { "", "%" },
        { ".", "%2E" },
        { "..", "%2E." },
        { ".profile", "%2Eprofile" },
        { "._X", "%2E_X" },
        { "A/B", "A%2FB" },
        { std::string("A\0B", 3), "A%00B" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(safeComponent(in), out) << in;
        EXPECT_TRUE(isSafeComponent(safeComponent(in))) << in;
    }
    const std::string longName(300, 'x');
    const std::string cut = safeComponent(longName);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_TRUE(isSafeComponent(cut));
}

// What users see of a mirror name: the characters the escapes stand for.
TEST(MirrorNames, EscapesAreShownAsTheCharactersTheyStandFor)
{
    const std::pair<std::string, std::string> components[] = {
        { "README", "README" }, { "A%2FB", "A/B" }, { "Teach %2F x %2F y", "Teach / x / y" },
        { "%2Eprofile", ".profile" }, { "%2E%2FX", "./X" }, { "100%", "100%" }, { "%2", "%2" },
        { "A%2E", "A%2E" }, // only a leading "." is escaped
    };
    for (const auto &[mirror, shown] : components)
        EXPECT_EQ(displayedComponent(mirror), shown) << mirror;
    EXPECT_EQ(displayedPath("DIR/A%2FB"), "DIR/A/B");
    EXPECT_EQ(displayedPath("%2Ehidden/SUB/"), ".hidden/SUB/");
    EXPECT_EQ(displayedPath(""), "");
    // Every escape safeComponent makes for a "/" or a leading "." is undone.
    for (const std::string name : { "A/B", ".x", "./", "a/b/c" })
        EXPECT_EQ(displayedComponent(safeComponent(name)), name) << name;
}

TEST(MirrorNames, EveryRecordGetsItsOwnPathInsideTheMirror)
{
    MirrorNamePlanner planner;
    struct Case {
        std::vector<std::string> components;
        std::string path;
        bool renamed;
        std::size_t newFolders; // the folders no record before needs
    };
    const Case cases[] = {
        { { "DIR", "A" }, "DIR/A", false, 1 },
        { { "DIR", "B" }, "DIR/B", false, 0 },
        { { "DIR", "A" }, "DIR/A~2", true, 0 }, // duplicate name: kept, not replaced
        { { "DIR", "A" }, "DIR/A~3", true, 0 },
        { { "DIR" }, "DIR~2", true, 0 }, // a file where a folder already is
        { { "F" }, "F", false, 0 },
        { { "F", "x" }, "F~2/x", true, 1 }, // a folder where a file already is
        { { "F", "y" }, "F~2/y", true, 0 }, // and the next one follows it there
        { { "F", "S", "z" }, "F~2/S/z", true, 1 },
        { { "G", "w" }, "G/w", false, 1 },
        { { "F", "S", "v" }, "F~2/S/v", true, 0 }, // back after another folder
        { { "..", "..", "etc", "passwd" }, "%2E./%2E./etc/passwd", true, 3 },
        { { "", "abs" }, "%/abs", true, 1 },
        { { "." }, "%2E", true, 0 },
        // Deep folders, each record sharing some with the one before.
        { { "A", "B", "C", "f" }, "A/B/C/f", false, 3 },
        { { "A", "B", "D", "g" }, "A/B/D/g", false, 1 },
        { { "A", "B", "C", "h" }, "A/B/C/h", false, 0 },
        { { "A", "E", "i" }, "A/E/i", false, 1 },
        { { "A", "B" }, "A/B~2", true, 0 }, // a file named as a folder met before
        { { "A", "B", "C", "j" }, "A/B/C/j", false, 0 },
    };
    for (const auto &c : cases) {
        auto placed = planner.place(c.components);
        EXPECT_EQ(placed.relativePath, c.path);
        EXPECT_EQ(placed.renamed, c.renamed) << c.path;
        EXPECT_EQ(placed.newFolders, c.newFolders) << c.path;
    }
}
