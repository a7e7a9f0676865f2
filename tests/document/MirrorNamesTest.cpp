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

TEST(MirrorNames, EveryRecordGetsItsOwnPathInsideTheMirror)
{
    MirrorNamePlanner planner;
    struct Case {
        std::vector<std::string> components;
        std::string path;
        bool renamed;
    };
    const Case cases[] = {
        { { "DIR", "A" }, "DIR/A", false },
        { { "DIR", "B" }, "DIR/B", false },
        { { "DIR", "A" }, "DIR/A~2", true }, // duplicate name: kept, not replaced
        { { "DIR", "A" }, "DIR/A~3", true },
        { { "DIR" }, "DIR~2", true }, // a file where a folder already is
        { { "F" }, "F", false },
        { { "F", "x" }, "F~2/x", true }, // a folder where a file already is
        { { "F", "y" }, "F~2/y", true }, // and the next one follows it there
        { { "..", "..", "etc", "passwd" }, "%2E./%2E./etc/passwd", true },
        { { "", "abs" }, "%/abs", true },
        { { "." }, "%2E", true },
    };
    for (const auto &c : cases) {
        auto placed = planner.place(c.components);
        EXPECT_EQ(placed.relativePath, c.path);
        EXPECT_EQ(placed.renamed, c.renamed) << c.path;
    }
}
