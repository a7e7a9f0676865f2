// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "core/tree/NUTree.h"
#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/EditDelegate.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;
using core::NUTreeObject;

namespace {

// Answers the editor's questions from values a test sets beforehand and records each call, so a
// test can check both what was asked and what was reported. Nothing here resets itself: the
// counters run on through a whole test, and also through a new editor or document, until the test
// clears them.
class RecordingDelegate : public EditDelegate {
public:
    bool replaceDuplicates() override
    {
        ++asked;
        return answer;
    }
    // The scripted answers to the per-item question, one per clash; without them the default
    // (the question above for all).
    DuplicateDecision decideDuplicate(const DuplicateClash &clash) override
    {
        // Recorded before an answer is chosen, so a clash answered through the default is listed
        // as well as a scripted one.
        clashes.push_back(clash);
        if (decisions.empty())
            return EditDelegate::decideDuplicate(clash);
        // Copied out of the vector first, because erasing the front element ends the life of what
        // front() refers to. Once the scripted answers are used up, later clashes fall back to the
        // default.
        const DuplicateDecision decision = decisions.front();
        decisions.erase(decisions.begin());
        return decision;
    }
    void treeWillChange() override { ++treeChanges; }
    void setDirty(bool recount) override
    {
        ++dirty;
        // Counted apart from `dirty`, since some edits mark the document changed without asking
        // for a recount.
        recounts += recount ? 1 : 0;
    }

    // False refuses a replacement, so a test that wants one through the default question must set
    // this to true before the drop.
    bool answer = false;
    int asked = 0;
    std::vector<DuplicateDecision> decisions;
    std::vector<DuplicateClash> clashes;
    int treeChanges = 0;
    int dirty = 0;
    int recounts = 0;
};

// Cut down to whole seconds. A time taken before an edit is therefore not later than a stamp made
// in the same second, which is why the tests compare with "greater or equal".
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Entries made here differ only in their data; type, creator and block are the same for all. The
// low six hex digits of the type code, 062000, come back as the "#062000" suffix in the names that
// NuLib2 extracts.
FileSpec entry(const std::string &data)
{
    FileSpec spec;
    spec.data = data;
    spec.typeCode = 0x70062000;
    spec.creatorCode = 0x70646F73;
    spec.block = sampleBlock();
    return spec;
}

// A document whose mirror holds a few entries, an editor over it, and a folder of outside
// files to drop.
class ArchiveEditorTest : public testing::Test {
protected:
    // The order matters: the files must be on disk before reloadTree() reads them, and the
    // document must exist before the editor takes a reference to it. One test also calls this
    // directly to start over between its cases.
    void SetUp() override
    {
        document = makeTestDocument(outside / "mirror");
        makeFile(mirror() / "A" / "x", entry("A/x"));
        makeFile(mirror() / "A" / "y", entry("A/y"));
        makeFile(mirror() / "B" / "sub" / "z", entry("B/sub/z"));
        makeFile(mirror() / "t", entry("t"));
        reloadTree();
        editor = std::make_unique<ArchiveEditor>(*document, delegate);
    }

    static std::unique_ptr<document::PackrillDocument> makeTestDocument(const fs::path &mirror)
    {
        // The folder is made first and handed to the document, which works on it as an existing
        // mirror instead of unpacking an archive. Such a document does not delete the folder when
        // it goes; the temporary folder around it does.
        fs::create_directories(mirror);
        return std::make_unique<document::PackrillDocument>(mirror);
    }

    fs::path mirror() const { return fs::path(document->archiveInSituPath()); }

    // Replaces the document's whole tree with one built from the files now on disk. Needed after a
    // test writes into the mirror directly, since the tree does not follow such changes. Look
    // entries up again with find() afterwards instead of keeping older pointers.
    void reloadTree()
    {
        std::vector<fs::path> paths;
        for (const auto &item : fs::recursive_directory_iterator(mirror())) {
            if (item.path().filename().string().front() != '.')
                paths.push_back(item.path());
        }
        // Directory iteration has no defined order, so the paths are sorted to give the same tree
        // on each run.
        std::sort(paths.begin(), paths.end());
        // When the build yields nothing, the document gets an empty tree, and later find() calls
        // return null.
        auto roots = core::NUTree::build(paths, mirror());
        document->arrayOfRootObjects() = roots ? std::move(*roots) : core::TreeRoots {};
    }

    // Goes down one path component at a time and compares file names, not stored path names, so a
    // wrong pathName cannot hide behind a successful lookup. "A/D/sub/g" first looks for "A" at
    // the top and leaves "D/sub/g". A trailing slash is harmless; a missing component or an empty
    // path gives null.
    NUTreeObject *find(const std::string &pathName) const
    {
        std::vector<NUTreeObject *> level = editor->topLevel();
        std::string rest = pathName;
        NUTreeObject *found = nullptr;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            found = nullptr;
            for (auto *node : level) {
                if (node->fileName() == name)
                    found = node;
            }
            if (!found)
                return nullptr;
            // The children of the entry just found become the level searched for the next
            // component.
            level.clear();
            for (std::size_t i = 0; i < found->countOfChildren(); ++i)
                level.push_back(found->childAt(i));
        }
        return found;
    }

    // Gives the names in the editor's own order, which many tests check on purpose. A null folder
    // means the top level.
    std::vector<std::string> childNames(const NUTreeObject *folder) const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < editor->childCount(folder); ++i)
            names.push_back(editor->childAt(folder, i)->fileName());
        return names;
    }

    // Every pathName and parent link agrees with the entry's place.
    void expectConsistentPaths(const NUTreeObject *folder = nullptr) const
    {
        // A folder's path ends in a slash, so a child's path is simply the parent's path plus its
        // name: "A/" and "D" give "A/D/", and the file "f" inside it "A/D/f". At the top the
        // prefix is empty and the expected parent is null. The call repeats itself for each child
        // that has a children list.
        for (std::size_t i = 0; i < editor->childCount(folder); ++i) {
            const auto *child = editor->childAt(folder, i);
            const std::string expected = (folder ? folder->pathName() : "") + child->fileName()
                + (child->hasChildrenList() ? "/" : "");
            EXPECT_EQ(child->pathName(), expected);
            EXPECT_EQ(child->parentObject(), folder);
            EXPECT_EQ(child->isLeaf(), !child->hasChildrenList());
            if (child->hasChildrenList())
                expectConsistentPaths(child);
        }
    }

    // Members are destroyed in reverse order, and the declarations rely on it: the editor goes
    // before the document and the delegate it refers to, and the temporary folder holding the
    // mirror goes last.
    test::TempDir outside;
    RecordingDelegate delegate;
    std::unique_ptr<document::PackrillDocument> document;
    std::unique_ptr<ArchiveEditor> editor;
};

TEST_F(ArchiveEditorTest, DroppedFilesAndFoldersGoAfterTheTargetsChildren)
{
    // This file has no attribute block, unlike those from entry(), so the drop covers sources both
    // with and without one.
    FileSpec plain;
    plain.data = "dropped";
    plain.resourceFork = Bytes { 1, 2, 3 };
    plain.typeCode = 0x54455854;
    makeFile(outside / "desk" / "new", plain);
    makeFile(outside / "desk" / "D" / "f", plain);
    makeFile(outside / "desk" / "D" / "sub" / "g", entry("g"));
    makeFile(outside / "desk" / "D" / ".hidden", plain);
    makeFile(outside / "desk" / "D" / ".git" / "config", plain);
    fs::create_directories(outside / "desk" / "D" / "empty");
    makeFile(outside / "desk" / ".dotfile", plain);
    makeFile(outside / "desk" / ".dotfolder" / "inside", plain);

    // Taken before the drop, so an archive time stamped during it cannot be earlier.
    const auto before = nowSeconds();
    auto *a = find("A");
    ASSERT_TRUE(editor->handleDropsFromFinder(
        { outside / "desk" / "new", outside / "desk" / "D", outside / "desk" / ".dotfile",
            outside / "desk" / ".dotfolder" },
        a));
    // After the old children, in the order the tree build gives the new ones.
    EXPECT_EQ(childNames(a), (std::vector<std::string> { "x", "y", "D", "new" }));
    EXPECT_EQ(delegate.asked, 0);
    // Four items were dropped, but the recount is asked for once for the whole drop.
    EXPECT_EQ(delegate.recounts, 1);
    EXPECT_TRUE(document->isDirty());
    expectConsistentPaths();

    ASSERT_TRUE(find("A/D/sub/g"));
    EXPECT_EQ(find("A/D/sub/g")->pathName(), "A/D/sub/g");
    EXPECT_EQ(childNames(find("A/D")), (std::vector<std::string> { "f", "sub" }));
    // Empty folders are made in the mirror, but get no entry; hidden files are not copied.
    EXPECT_TRUE(fs::is_directory(mirror() / "A" / "D" / "empty"));
    EXPECT_FALSE(fs::exists(mirror() / "A" / "D" / ".hidden"));
    EXPECT_FALSE(fs::exists(mirror() / "A" / "D" / ".git"));
    EXPECT_FALSE(fs::exists(mirror() / "A" / ".dotfile"));
    EXPECT_FALSE(fs::exists(mirror() / "A" / ".dotfolder"));

    // One source came without a block and one with the sample block. Both copies must end up with
    // a block whose archive time belongs to this drop, not to the source.
    for (const auto &file : { mirror() / "A" / "new", mirror() / "A" / "D" / "sub" / "g" }) {
        const auto block = readAttributeBlock(file);
        ASSERT_TRUE(block) << file;
        EXPECT_GE(blockArchiveTime(*block), before);
    }
    EXPECT_EQ(resourceForkOf(mirror() / "A" / "new"), plain.resourceFork);
    EXPECT_EQ(contents(mirror() / "A" / "new"), "dropped");
}

TEST_F(ArchiveEditorTest, DuplicatesAskAndCancelChangesNothing)
{
    makeFile(outside / "x", entry("new x"));
    delegate.answer = false;
    EXPECT_FALSE(editor->handleDropsFromFinder({ outside / "x" }, find("A")));
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(contents(mirror() / "A" / "x"), "A/x");
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "x", "y" }));
    // A refused drop must leave no trace in the document's state either: not dirty, and no
    // setDirty() call at all.
    EXPECT_FALSE(document->isDirty());
    EXPECT_EQ(delegate.dirty, 0);
}

// Each dropped item whose name is taken is asked about in turn: Replace, Skip, Keep Both
// ("NAME~2", the next free number) or Cancel, an answer for all standing for the later ones.
TEST_F(ArchiveEditorTest, EachDuplicateIsAnsweredOnItsOwn)
{
    using A = DuplicateAnswer;
    struct Asked {
        const char *name;
        const char *keptName;
        // Counts the later clashes, not the later items. With x, y and z dropped and only x and y
        // taken, the question about x says 1, although two more files follow.
        std::size_t remaining;
        bool folder;
    };
    const struct {
        const char *label;
        std::vector<std::string> drops; // from the desk folder: x, y, z files, F a folder
        // A name may hold a slash: "F/inner" also makes the folder F, which is what the dropped F
        // then clashes with.
        std::vector<std::string> alsoThere; // entries made in A before the drop
        std::vector<DuplicateDecision> decisions;
        // False only for the cancelled case. Skipping everything still counts as a handled drop,
        // so it returns true although nothing changed.
        bool result;
        // Also the expected answer to whether there is a step to undo.
        bool marksDirty;
        std::vector<std::pair<std::string, std::string>> files; // A's files and contents after
        std::vector<Asked> asked;
    } cases[] = {
        { "replace one, skip the other", { "x", "y", "z" }, {},
            { { A::Replace, false }, { A::Skip, false } }, true, true,
            { { "x", "new x" }, { "y", "A/y" }, { "z", "new z" } },
            { { "x", "x~2", 1, false }, { "y", "y~2", 0, false } } },
        { "keep both for all", { "x", "y", "z" }, {}, { { A::KeepBoth, true } }, true, true,
            { { "x", "A/x" }, { "x~2", "new x" }, { "y", "A/y" }, { "y~2", "new y" },
                { "z", "new z" } },
            { { "x", "x~2", 1, false } } },
        { "the next free number", { "y" }, { "y~2", "y~3" }, { { A::KeepBoth, false } }, true, true,
            { { "x", "A/x" }, { "y", "A/y" }, { "y~2", "there" }, { "y~3", "there" },
                { "y~4", "new y" } },
            { { "y", "y~4", 0, false } } },
        { "skip all leaves the folder as it was", { "x", "y" }, {}, { { A::Skip, true } }, true,
            false, { { "x", "A/x" }, { "y", "A/y" } }, { { "x", "x~2", 1, false } } },
        { "cancel on the second undoes nothing", { "x", "y", "z" }, {},
            { { A::Replace, false }, { A::Cancel, false } }, false, false,
            { { "x", "A/x" }, { "y", "A/y" } },
            { { "x", "x~2", 1, false }, { "y", "y~2", 0, false } } },
        { "a folder kept beside the one there", { "F" }, { "F/inner" }, { { A::KeepBoth, false } },
            true, true,
            { { "F/inner", "there" }, { "F~2/f", "new f" }, { "x", "A/x" }, { "y", "A/y" } },
            { { "F", "F~2", 0, true } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own source folder, since the outside folder lives through the whole
        // loop and would otherwise mix their files.
        const fs::path desk = outside / "desk" / c.label;
        for (const char *name : { "x", "y", "z" })
            makeFile(desk / name, entry(std::string("new ") + name));
        makeFile(desk / "F" / "f", entry("new f"));
        for (const auto &name : c.alsoThere)
            makeFile(mirror() / "A" / name, entry("there"));
        // The extra entries were written straight to disk, so the tree must be rebuilt before the
        // editor works with them.
        reloadTree();
        editor = std::make_unique<ArchiveEditor>(*document, delegate);
        delegate.decisions = c.decisions;
        // The delegate is shared by all cases. Clashes or dirty marks left from the case before
        // would spoil the checks below.
        delegate.clashes.clear();
        delegate.dirty = 0;

        // Takes a snapshot of the regular files below A with their contents. Names with a leading
        // dot are left out, and so are folders, so an empty folder does not show up in the
        // comparison.
        auto filesOfA = [&] {
            std::vector<std::pair<std::string, std::string>> files;
            for (const auto &item : fs::recursive_directory_iterator(mirror() / "A")) {
                if (item.is_regular_file() && item.path().filename().string().front() != '.')
                    files.emplace_back(item.path().lexically_relative(mirror() / "A").string(),
                        contents(item.path()));
            }
            // Sorted by byte value, and the tables above are written in the same order: "F/inner"
            // comes before "F~2/f", and both before "x".
            std::sort(files.begin(), files.end());
            return files;
        };
        const auto before = filesOfA();

        std::vector<fs::path> drops;
        for (const auto &name : c.drops)
            drops.push_back(desk / name);
        EXPECT_EQ(editor->handleDropsFromFinder(drops, find("A")), c.result);

        // Must stop the test on a mismatch, because the loop below indexes the recorded clashes by
        // the length of the expected list.
        ASSERT_EQ(delegate.clashes.size(), c.asked.size());
        for (std::size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(delegate.clashes[i].name, c.asked[i].name);
            EXPECT_EQ(delegate.clashes[i].keptName, c.asked[i].keptName);
            EXPECT_EQ(delegate.clashes[i].remaining, c.asked[i].remaining) << i;
            EXPECT_EQ(delegate.clashes[i].folder, c.asked[i].folder) << i;
        }
        // In the cancelled case x must still hold "A/x": the Replace given for it before the
        // Cancel is not carried out, and z, which clashed with nothing, is not copied either.
        EXPECT_EQ(filesOfA(), c.files);
        // The tree shows what the mirror holds.
        for (const auto &[name, content] : c.files)
            EXPECT_TRUE(find("A/" + name)) << name;
        EXPECT_EQ(delegate.dirty > 0, c.marksDirty);
        expectConsistentPaths();
        // One Undo puts the folder back as it was; a drop that changed nothing left no step.
        EXPECT_EQ(editor->history().canUndo(), c.marksDirty);
        if (editor->history().canUndo()) {
            EXPECT_TRUE(editor->undo());
            // Compares contents as well as names, so a replaced file must return with its old data
            // and a file kept under a "~2" name must be gone.
            EXPECT_EQ(filesOfA(), before);
        }
        // A fresh mirror and editor for the next case.
        editor.reset();
        // The editor refers to the document, so it has to be gone first.
        document.reset();
        // Deleting the document does not delete this folder. Left in place, entries such as "y~3"
        // would change the free number found in a later case.
        fs::remove_all(outside / "mirror");
        SetUp();
    }
}

TEST_F(ArchiveEditorTest, ReplaceOverwritesAndLeavesOneEntry)
{
    makeFile(outside / "x", entry("new x"));
    delegate.answer = true;
    ASSERT_TRUE(editor->handleDropsFromFinder({ outside / "x" }, find("A")));
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(contents(mirror() / "A" / "x"), "new x");
    // The replaced entry gives up its place and the new one goes to the end like any dropped file,
    // so x now follows y.
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "y", "x" }));
}

TEST_F(ArchiveEditorTest, AFolderReplacingAFolderLeavesNoStrayFiles)
{
    makeFile(outside / "B" / "other", entry("other"));
    delegate.answer = true;
    ASSERT_TRUE(editor->handleDropsFromFinder({ outside / "B" }, nullptr));
    // The dropped folder takes the place of the old one; the two are not merged.
    EXPECT_FALSE(fs::exists(mirror() / "B" / "sub" / "z"));
    EXPECT_EQ(childNames(find("B")), (std::vector<std::string> { "other" }));
}

TEST_F(ArchiveEditorTest, AReplacedEntryComesBackWhenItsReplacementCannotBeCopied)
{
    // A source whose attributes cannot be read is not copied; the entry it would replace
    // must not be lost for it.
    fs::create_directories(outside / "x");
    makeFile(outside / "x" / "inner", entry("inner"));
    delegate.answer = true;
    const fs::path link = outside / "links" / "x";
    fs::create_directories(link.parent_path());
    fs::create_symlink(outside / "nowhere", link); // a dangling link
    // The result is not checked. What counts is that the Replace answer costs nothing when the
    // source cannot be copied.
    editor->handleDropsFromFinder({ link }, find("A"));
    EXPECT_EQ(contents(mirror() / "A" / "x"), "A/x");
    EXPECT_TRUE(find("A/x"));
    // The old entry is back in its first position. A replacement that had gone through would have
    // left "y", "x".
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "x", "y" }));
}

TEST_F(ArchiveEditorTest, TwoDroppedFilesOfOneNameMakeOneEntry)
{
    makeFile(outside / "one" / "same", entry("first"));
    makeFile(outside / "two" / "same", entry("second"));
    // The two clash with each other, not with anything in the archive. The delegate's answer is
    // still false, yet the drop succeeds and the later file wins.
    ASSERT_TRUE(editor->handleDropsFromFinder(
        { outside / "one" / "same", outside / "two" / "same" }, nullptr));
    EXPECT_EQ(contents(mirror() / "same"), "second");
    int count = 0;
    for (auto *node : editor->topLevel())
        count += node->fileName() == "same" ? 1 : 0;
    EXPECT_EQ(count, 1);
    expectConsistentPaths();
}

TEST_F(ArchiveEditorTest, NamesThatDifferOnlyInCaseAreNoDuplicates)
{
    makeFile(outside / "X", entry("capital"));
    // Needs a case-sensitive file system below the temporary folder, since "x" and "X" must exist
    // side by side there.
    ASSERT_TRUE(editor->handleDropsFromFinder({ outside / "X" }, find("A")));
    EXPECT_EQ(delegate.asked, 0);
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "x", "y", "X" }));
    EXPECT_EQ(contents(mirror() / "A" / "x"), "A/x");
    EXPECT_EQ(contents(mirror() / "A" / "X"), "capital");
}

TEST_F(ArchiveEditorTest, EmptyDropsAndDropsIntoFilesAreRefused)
{
    EXPECT_FALSE(editor->handleDropsFromFinder({}, nullptr));
    makeFile(outside / "n", entry("n"));
    // The target "t" is a file and cannot take children, so the drop is refused before the
    // document is marked changed.
    EXPECT_FALSE(editor->handleDropsFromFinder({ outside / "n" }, find("t")));
    EXPECT_FALSE(document->isDirty());
}

TEST_F(ArchiveEditorTest, AFolderCannotBeDroppedIntoItself)
{
    // The mirror's own folder dropped onto one of its sub-folders.
    const auto roots = editor->topLevel().size();
    // A copy of B placed inside B/sub would become part of its own source. Only the outcome is
    // checked: no nested B on disk and no new entry at the top.
    editor->handleDropsFromFinder({ mirror() / "B" }, find("B/sub"));
    EXPECT_FALSE(fs::exists(mirror() / "B" / "sub" / "B"));
    EXPECT_EQ(editor->topLevel().size(), roots);
}

TEST_F(ArchiveEditorTest, MovesKeepTheBlockByteForByte)
{
    // The raw bytes are compared because a move must not stamp a new archive time, as a drop from
    // outside does.
    const auto blockBefore = rawBlockOf(mirror() / "A" / "x");
    const auto attributesBefore = platform::fileAttributes(mirror() / "A" / "x");
    ASSERT_TRUE(editor->handleInternalDrops({ find("A/x") }, find("B")));
    EXPECT_FALSE(fs::exists(mirror() / "A" / "x"));
    EXPECT_EQ(rawBlockOf(mirror() / "B" / "x"), blockBefore);
    const auto attributesAfter = platform::fileAttributes(mirror() / "B" / "x");
    ASSERT_TRUE(attributesAfter);
    EXPECT_EQ(attributesAfter->hfsTypeCode, attributesBefore->hfsTypeCode);
    EXPECT_EQ(attributesAfter->modificationDate, attributesBefore->modificationDate);
    EXPECT_EQ(find("B/x")->pathName(), "B/x");
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "y" }));
    // Re-sorted by name after a move.
    EXPECT_EQ(childNames(find("B")), (std::vector<std::string> { "sub", "x" }));
    EXPECT_TRUE(document->isDirty());
    expectConsistentPaths();
}

TEST_F(ArchiveEditorTest, AFolderMovedToTheTopGetsItsBareName)
{
    ASSERT_TRUE(editor->handleInternalDrops({ find("B/sub") }, nullptr));
    // At the top there is no parent prefix, so "B/sub/" becomes "sub/", and the paths of the
    // entries inside must be rewritten with it.
    EXPECT_EQ(find("sub")->pathName(), "sub/");
    EXPECT_EQ(find("sub/z")->pathName(), "sub/z");
    EXPECT_TRUE(fs::exists(mirror() / "sub" / "z"));
    ASSERT_TRUE(editor->handleInternalDrops({ find("t") }, find("A")));
    EXPECT_EQ(find("A/t")->pathName(), "A/t");
    expectConsistentPaths();
}

TEST_F(ArchiveEditorTest, AMoveOntoADuplicateAsks)
{
    makeFile(mirror() / "B" / "y", entry("B/y"));
    reloadTree();
    // The same move is tried twice. Refused, it must leave both files where they were, so that the
    // second try starts from the same state and can succeed.
    delegate.answer = false;
    EXPECT_FALSE(editor->handleInternalDrops({ find("B/y") }, find("A")));
    EXPECT_EQ(contents(mirror() / "A" / "y"), "A/y");
    EXPECT_TRUE(find("B/y"));
    delegate.answer = true;
    ASSERT_TRUE(editor->handleInternalDrops({ find("B/y") }, find("A")));
    EXPECT_EQ(contents(mirror() / "A" / "y"), "B/y");
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "x", "y" }));
    EXPECT_EQ(childNames(find("B")), (std::vector<std::string> { "sub" }));
}

TEST_F(ArchiveEditorTest, AFileReplacingTheFolderItLivesInSurvives)
{
    // B/sub/z... moved to B as "sub" would delete its own folder; a file named like its folder:
    makeFile(mirror() / "B" / "sub" / "sub", entry("inner"));
    reloadTree();
    delegate.answer = true;
    // The clash in B is the folder that holds the moved file. Deleting that folder before the file
    // is out of it would lose the file, so its content is checked under the folder's old name.
    ASSERT_TRUE(editor->handleInternalDrops({ find("B/sub/sub") }, find("B")));
    EXPECT_EQ(contents(mirror() / "B" / "sub"), "inner");
    ASSERT_TRUE(find("B/sub"));
    EXPECT_TRUE(find("B/sub")->isLeaf());
}

TEST_F(ArchiveEditorTest, CopiesFromAnotherDocumentKeepAllButTheArchiveDate)
{
    auto other = makeTestDocument(outside / "other-mirror");
    auto spec = entry("from the other archive");
    makeFile(fs::path(other->archiveInSituPath()) / "F" / "deep" / "o", spec);
    const auto before = nowSeconds();
    // The files were written after the other document was made and its tree was not reloaded, so
    // the names have to work as paths in its mirror. The second name leads out of that mirror; it
    // does not make the drop of "F/" fail.
    EXPECT_TRUE(editor->handleInterDocumentDrops(*other, { "F/", "../escape" }, find("A")));
    const auto block = readAttributeBlock(mirror() / "A" / "F" / "deep" / "o");
    ASSERT_TRUE(block);
    for (std::size_t i = 0; i < 64; ++i) {
        // Bytes 10 to 17 hold the archive time and may differ. The others, up to and including
        // byte 9 and from byte 18 on, must match the source block.
        if (i < 10 || i >= 18) {
            EXPECT_EQ((*block)[i], (*spec.block)[i]) << i;
        }
    }
    EXPECT_GE(blockArchiveTime(*block), before);
    EXPECT_TRUE(find("A/F/deep/o"));
    // The source is left alone.
    EXPECT_EQ(rawBlockOf(fs::path(other->archiveInSituPath()) / "F" / "deep" / "o"),
        Bytes(spec.block->begin(), spec.block->end()));
}

TEST_F(ArchiveEditorTest, PromisedFilesAreTakenFromTheirFolderWhichIsThenDeleted)
{
    const fs::path promise = outside / "promise";
    makeFile(promise / "p1", entry("p1"));
    makeFile(promise / "p2", entry("p2"));
    ASSERT_TRUE(editor->handlePromisedFiles(promise, {}, nullptr));
    EXPECT_TRUE(find("p1") && find("p2"));
    EXPECT_FALSE(fs::exists(promise));

    EXPECT_FALSE(editor->handlePromisedFiles(outside / "nothing-there", {}, nullptr));
    fs::create_directories(outside / "empty-promise");
    // An empty folder is refused like a missing one, but it is not deleted: only a promise that
    // was taken loses its folder.
    EXPECT_FALSE(editor->handlePromisedFiles(outside / "empty-promise", {}, nullptr));
    EXPECT_TRUE(fs::exists(outside / "empty-promise"));
}

TEST_F(ArchiveEditorTest, RemovalDeletesFilesAndEntries)
{
    // B and a file inside it are listed together. Removing B takes B/sub/z along, so the editor
    // must cope with an entry whose folder is already on the list. The whole set leads to one
    // recount.
    editor->removeItems({ find("A/x"), find("B"), find("B/sub/z") });
    EXPECT_FALSE(fs::exists(mirror() / "A" / "x"));
    EXPECT_FALSE(fs::exists(mirror() / "B"));
    EXPECT_FALSE(find("B"));
    EXPECT_EQ(childNames(find("A")), (std::vector<std::string> { "y" }));
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(delegate.recounts, 1);
}

// One image size and what must come of it. When `added` is false the remaining fields are not
// looked at, because the test returns early.
struct ImageCase {
    std::uint64_t size;
    bool added;
    std::uint16_t storageType;
    const char *auxText;
    std::uint32_t typeCode;
};

class DiskImageTest : public ArchiveEditorTest, public testing::WithParamInterface<ImageCase> { };

TEST_P(DiskImageTest, AddedAsADiskEntryAndTheImageIsLeftAsItWas)
{
    const auto &c = GetParam();
    const fs::path image = outside / "disk.po";
    makeFile(image, FileSpec {});
    // Grows the empty file to the wanted size; the added bytes read as zero, so only the size
    // tells the cases apart.
    fs::resize_file(image, c.size);
    // Gives the image an attribute of its own, so that the comparison of names afterwards has
    // something to lose as well as something to gain.
    ASSERT_TRUE(platform::setExtendedAttribute(image, "com.example.tag", Bytes { 7 }));
    const auto namesBefore = platform::listExtendedAttributes(image);

    const auto result = editor->addDiskImage(image, find("A"));
    EXPECT_EQ(result.added, c.added);
    EXPECT_EQ(platform::listExtendedAttributes(image), namesBefore);
    EXPECT_FALSE(rawBlockOf(image));
    if (!c.added) {
        EXPECT_FALSE(fs::exists(mirror() / "A" / "disk.po"));
        EXPECT_FALSE(document->isDirty());
        return;
    }
    ASSERT_EQ(result.entry, find("A/disk.po"));
    // New entries go after the old children: "disk.po" is last although it would sort before "x"
    // and "y".
    EXPECT_EQ(childNames(find("A")).back(), "disk.po");
    EXPECT_EQ(result.entry->auxTypeText(), c.auxText);
    const auto block = readAttributeBlock(mirror() / "A" / "disk.po");
    ASSERT_TRUE(block);
    EXPECT_EQ(blockStorageType(*block), c.storageType);
    EXPECT_EQ(platform::fileAttributes(mirror() / "A" / "disk.po")->hfsTypeCode, c.typeCode);
    EXPECT_EQ(fs::file_size(mirror() / "A" / "disk.po"), c.size);
}

// The aux type is the size divided by the storage type: 143360 / 512 = 280, or $0118, and 819200 /
// 512 = 1600, or $0640. 146720 is 280 * 524, hence storage type 524 with the same $0118. The low
// four digits of the type code repeat the aux type. 143359 is one byte short of a whole image and
// is refused.
INSTANTIATE_TEST_SUITE_P(Sizes, DiskImageTest,
    testing::Values(ImageCase { 143360, true, 512, "$0118", 0x70000118 },
        ImageCase { 143359, false, 0, "", 0 }, ImageCase { 146720, true, 524, "$0118", 0x70000118 },
        ImageCase { 819200, true, 512, "$0640", 0x70000640 }));

TEST_F(ArchiveEditorTest, ADiskImageWhoseDuplicateIsCancelledLeavesEverythingAlone)
{
    const fs::path image = outside / "x";
    // This image carries a block from the start, so the check below shows that a cancelled add
    // leaves an existing block unchanged.
    makeFile(image, entry(""));
    fs::resize_file(image, 143360);
    const auto blockBefore = rawBlockOf(image);
    delegate.answer = false;
    EXPECT_FALSE(editor->addDiskImage(image, find("A")).added);
    EXPECT_EQ(rawBlockOf(image), blockBefore);
    EXPECT_EQ(contents(mirror() / "A" / "x"), "A/x");
}

TEST_F(ArchiveEditorTest, EditingAttributesRefreshesTheEntries)
{
    AttributeChange change;
    change.fileType = 0x04;
    // Zero is a value to be set, not a sign for "leave as it is": the entry must show "$0000"
    // afterwards.
    change.auxType = 0;
    change.access[1] = false; // write off
    // Three entries are passed but 2 is returned, since the folder A is not counted. The access
    // flags not set in the change keep their state, so 0xC3 loses only its write bit and becomes
    // 0xC1.
    EXPECT_EQ(editor->applyAttributes({ find("A/x"), find("A/y"), find("A") }, change), 2u);
    EXPECT_EQ(find("A/x")->fileTypeText(), "TXT");
    EXPECT_EQ(find("A/y")->auxTypeText(), "$0000");
    EXPECT_EQ(find("A/x")->access(), "dn---r"); // sample block access 0xC3 without write
    EXPECT_TRUE(document->isDirty());
    // The document is dirty, but no recount is asked for, unlike after a drop or a removal.
    EXPECT_EQ(delegate.recounts, 0);
}

TEST_F(ArchiveEditorTest, ExtractedEntriesCarryEverythingButTheBlock)
{
    const fs::path desk = outside / "desk";
    fs::create_directories(desk);
    const auto names = editor->extractNodes({ find("B"), find("t") }, desk);
    EXPECT_EQ(names, (std::vector<std::string> { "B", "t" }));
    EXPECT_EQ(contents(desk / "B" / "sub" / "z"), "B/sub/z");
    EXPECT_FALSE(rawBlockOf(desk / "B" / "sub" / "z"));
    EXPECT_FALSE(rawBlockOf(desk / "t"));
    EXPECT_EQ(platform::fileAttributes(desk / "t")->hfsTypeCode, 0x70062000u);
    EXPECT_EQ(platform::fileAttributes(desk / "t")->modificationDate, entry("").modificationDate);
    // A second extraction reuses the folder and replaces the files.
    makeFile(mirror() / "t", entry("changed"));
    editor->extractNodes({ find("B"), find("t") }, desk);
    EXPECT_EQ(contents(desk / "t"), "changed");
    // Extraction only reads from the archive. The file rewritten above went straight to disk, past
    // the editor, and so leaves no mark either.
    EXPECT_FALSE(document->isDirty());
}

} // namespace

namespace {

// Extract... of a folder together with files inside it writes each file once, at its place
// in the folder, not a second time at the top.
TEST_F(ArchiveEditorTest, ExtractOfAFolderWithItsOwnFilesWritesEachOnce)
{
    const fs::path desk = outside / "desk-once";
    fs::create_directories(desk);
    // B/sub/z comes after its folder and A/x before its own, so leaving out the inner files must
    // not depend on the order of the list. The returned names keep the order of the folders that
    // remain.
    const auto names
        = editor->extractNodes({ find("B"), find("B/sub/z"), find("A/x"), find("A") }, desk);
    EXPECT_EQ(names, (std::vector<std::string> { "B", "A" }));
    EXPECT_EQ(contents(desk / "B" / "sub" / "z"), "B/sub/z");
    EXPECT_EQ(contents(desk / "A" / "x"), "A/x");
    EXPECT_FALSE(fs::exists(desk / "z"));
    EXPECT_FALSE(fs::exists(desk / "x"));
}

// A file kept beside the one of its name is saved under "NAME~2", and NuLib2 reads both.
TEST(DuplicateAnswersTest, AKeptBothFileIsSavedUnderItsNewName)
{
    // Gives the same answer to each clash, without making it stand for the later ones.
    class KeepBoth : public EditDelegate {
    public:
        bool replaceDuplicates() override { return false; }
        DuplicateDecision decideDuplicate(const DuplicateClash &) override
        {
            return { DuplicateAnswer::KeepBoth, false };
        }
        void setDirty(bool) override { }
    };
    test::TempDir dir;
    const fs::path archive = dir / "kept.shk";
    document::PackrillDocument document;
    // No archive exists yet; this only tells the save where to write one.
    document.setOriginalURL(archive);
    KeepBoth delegate;
    ArchiveEditor editor(document, delegate);
    makeFile(dir / "one" / "NOTES", entry("first"));
    makeFile(dir / "two" / "NOTES", entry("second"));
    // Two separate drops are needed. Dropped together, two files of one name make a single entry,
    // and there would be no clash with an existing entry to answer.
    ASSERT_TRUE(editor.handleDropsFromFinder({ dir / "one" / "NOTES" }, nullptr));
    ASSERT_TRUE(editor.handleDropsFromFinder({ dir / "two" / "NOTES" }, nullptr));
    ASSERT_TRUE(childNamed(editor, nullptr, "NOTES~2"));
    Error error;
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();

    // Comes after the save, so the drop, the new name and the save itself are still tested where
    // NuLib2 is missing.
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed; the check of the saved archive is skipped";
    const auto tree = checkedByNulib(archive);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->count("NOTES#062000")) << tree->size();
    ASSERT_TRUE(tree->count("NOTES~2#062000"));
    auto text = [&](const char *name) { return extractedText(*tree, name); };
    EXPECT_EQ(text("NOTES#062000"), "first");
    EXPECT_EQ(text("NOTES~2#062000"), "second");
}

} // namespace
