// SPDX-License-Identifier: Apache-2.0
// Opening builds the tree from what it wrote into the mirror instead of reading every file
// back; it must be the very tree a walk of the mirror gives (what the window rebuilds later).
#include "document/PackrillDocument.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillane;
namespace fs = std::filesystem;

namespace {

void flatten(const core::NUTreeObject &node, std::vector<std::string> &out)
{
    out.push_back(node.pathName() + "|" + node.fileName() + "|" + node.fileTypeText() + "|"
        + node.auxTypeText() + "|" + node.creationDate() + "|" + node.modificationDate() + "|"
        + node.fileSystemTxt() + "|" + std::to_string(node.size()) + "|" + node.access()
        + (node.isLeaf() ? "|leaf" : "|folder"));
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        flatten(*node.childAt(i), out);
}

std::vector<std::string> flatten(const core::TreeRoots &roots)
{
    std::vector<std::string> out;
    for (const auto &root : roots)
        flatten(*root, out);
    return out;
}

} // namespace

TEST(OpenTree, TreeAtOpenIsTheTreeOfTheMirror)
{
    test::TempDir tmp;
    setenv("TMPDIR", tmp.path().c_str(), 1);
    std::size_t opened = 0;
    for (const auto &archive : test::testArchives()) {
        SCOPED_TRACE(test::archiveLabel(archive));
        document::PackrillDocument doc;
        Error error;
        if (!doc.readFromURL(archive, &error))
            continue; // the archives NufxLib refuses are covered by the round-trip test
        ++opened;
        const auto atOpen = flatten(doc.arrayOfRootObjects());
        EXPECT_FALSE(atOpen.empty());
        doc.rebuildTree();
        EXPECT_EQ(atOpen, flatten(doc.arrayOfRootObjects()));
        fs::remove_all(doc.archiveInSituPath());
    }
    EXPECT_GT(opened, test::corpusDir() ? 40u : 10u);
    unsetenv("TMPDIR");
}
