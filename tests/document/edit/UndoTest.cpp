// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/PackrillDocument.h"
#include "document/edit/ArchiveEditor.h"
#include "document/edit/Cleaner.h"
#include "document/edit/EditDelegate.h"
#include "document/edit/TreeEntries.h"
#include "support/DiskImageBuilder.h"
#include "support/NulibTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using namespace quillane::document::edit;

namespace {

// Checks that undo puts the mirror folder back exactly and that redo gives the edit's result
// again, for many kinds of edit. Each case supplies one edit; the parameterised test records the
// files on disk and the window's tree before and after it, then undoes, redoes and undoes again,
// comparing with those records and with a tree read afresh from disk. Edits of the archive go on
// the editor's history, Clean on a separate one passed in the context. A last test chains several
// edits and checks the saved archive with nulib2. The delegate here agrees to replace duplicates
// and counts the calls that set the dirty state.
class CountingDelegate : public EditDelegate {
public:
    bool replaceDuplicates() override { return true; }
    void setDirty(bool) override { ++dirty; }
    int dirty = 0;
};

// Everything the mirror holds, hidden files (companions, the record order) included: each
// file's bytes, extended attributes, mode and modification time (to the nanosecond); each
// folder's mode and attributes.
struct EntryState {
    // Stays empty for a folder.
    std::vector<unsigned char> bytes;
    // Values may hold zero bytes. A value that could not be read is kept as "?".
    std::map<std::string, std::string> attributes;
    // The whole st_mode, so a file that turned into a folder differs even with equal permissions.
    unsigned mode = 0;
    // Nanoseconds since the epoch. Stays 0 for folders and for files whose names start with "._".
    long long modified = 0;
    // Compares all the fields, and a new one would be included by itself. The differences function
    // names fields one by one and has to be extended by hand, or a failure would come with an
    // empty message.
    bool operator==(const EntryState &) const = default;
};
using MirrorState = std::map<std::string, EntryState>;

// Names what differs, for the failure message.
std::string differences(const MirrorState &a, const MirrorState &b)
{
    // Stays empty when the states are equal. A file with new bytes and a new date gives "
    // bytes:GAMES/ZORK modified:GAMES/ZORK".
    std::string out;
    for (const auto &[path, state] : a) {
        auto found = b.find(path);
        if (found == b.end()) {
            out += " only-first:" + path;
            continue;
        }
        if (state.bytes != found->second.bytes)
            out += " bytes:" + path;
        if (state.attributes != found->second.attributes)
            out += " attributes:" + path;
        if (state.mode != found->second.mode)
            out += " mode:" + path;
        if (state.modified != found->second.modified)
            out += " modified:" + path;
    }
    // The first loop sees only paths of the first state, so entries that exist only in the second
    // need a pass of their own.
    for (const auto &[path, state] : b) {
        if (!a.count(path))
            out += " only-second:" + path;
    }
    return out;
}

// Takes a snapshot of the folder as it is on disk, without asking the document, so it also catches
// changes that the tree does not show. The keys are paths relative to the mirror.
MirrorState stateOf(const fs::path &mirror)
{
    MirrorState state;
    for (const auto &entry : fs::recursive_directory_iterator(mirror)) {
        EntryState one;
        struct stat info { };
        ::lstat(entry.path().c_str(), &info);
        one.mode = info.st_mode;
        // A folder's modification time is not recorded: adding or removing an entry moves it, so
        // taking a file out and putting it back would already count as a difference.
        if (!entry.is_directory()) {
            one.bytes = test::readFile(entry.path());
            // A companion's own modification time belongs to no entry (the entry's dates are
            // kept inside it and on its data file); a held copy's companion is written anew.
            if (entry.path().filename().string().rfind("._", 0) != 0)
                one.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        }
        char names[4096];
        const ssize_t length = ::llistxattr(entry.path().c_str(), names, sizeof names);
        // The names come one after another, each ended by a zero byte. A name of 6 characters
        // moves the position by 7, to the start of the next one.
        for (ssize_t at = 0; at < length;) {
            const std::string name(names + at);
            at += static_cast<ssize_t>(name.size()) + 1;
            char value[65536];
            const ssize_t size
                = ::lgetxattr(entry.path().c_str(), name.c_str(), value, sizeof value);
            // The string is built with the size given by the call, so that zero bytes inside the
            // value do not cut it short.
            one.attributes[name]
                = size >= 0 ? std::string(value, static_cast<std::size_t>(size)) : "?";
        }
        state[entry.path().lexically_relative(mirror).string()] = std::move(one);
    }
    return state;
}

// A missing time gives "-", which stays distinct from a time of 0, written "0".
std::string timeText(const std::optional<core::UnixTime> &time)
{
    return time ? std::to_string(*time) : "-";
}

// Every node with its texts and size, and whether it is an opened disk image; with all, also
// its access, format, dates and times. The window's tree follows edits of the archive in all;
// an edit of the mirror from outside (Clean) only in the first.
void listTree(const core::NUTreeObject &node, bool all, std::vector<std::string> &out)
{
    // The path comes first and is followed by a space. Sorting the lines therefore goes by path,
    // and the test for the open disk image searches for such a beginning.
    std::string line = node.pathName() + " " + node.fileTypeText() + " " + node.auxTypeText() + " "
        + std::to_string(node.size()) + (node.isDiskImage() ? " image" : "");
    if (all)
        line += " " + node.access() + " " + node.fileSystemTxt() + " " + node.creationDate() + " "
            + node.modificationDate() + " " + timeText(node.creationTime()) + " "
            + timeText(node.modificationTime()) + (node.isInsideDiskImage() ? " inside" : "")
            + (node.isLeaf() ? " leaf" : "");
    out.push_back(std::move(line));
    // Goes down into opened disk images as well, since their contents are child nodes like those
    // of a folder.
    for (std::size_t i = 0; i < node.countOfChildren(); ++i)
        listTree(*node.childAt(i), all, out);
}

// Sorted, so that two trees with the same nodes are equal whatever the order of their children.
std::vector<std::string> treeOf(const core::TreeRoots &roots, bool all = true)
{
    std::vector<std::string> out;
    for (const auto &root : roots)
        listTree(*root, all, out);
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the live tree that the window shows, which edits, undo and redo are expected to keep up to
// date.
std::vector<std::string> treeOf(ArchiveEditor &editor, bool all = true)
{
    return treeOf(editor.document().arrayOfRootObjects(), all);
}

// The tree a fresh read of the whole mirror gives.
std::vector<std::string> rebuiltTreeOf(const fs::path &mirror, bool all = true)
{
    // A second document on the same folder knows nothing of the edits made through the first, so a
    // node that the editor forgot to update shows up as a difference.
    document::PackrillDocument fresh(mirror);
    fresh.rebuildTree();
    return treeOf(fresh.arrayOfRootObjects(), all);
}

// The list of every file, one line per record with all its fields, in path order.
std::vector<std::string> listOf(const std::vector<core::NUTreeRecord> &records)
{
    // Joins the fields into text so that a failure prints the records. The path comes first, which
    // makes the sort below a sort by path.
    std::vector<std::string> out;
    for (const auto &record : records)
        out.push_back(record.pathName + " " + record.fileTypeText + " " + record.auxTypeText + " "
            + timeText(record.creationDate) + " " + timeText(record.modificationDate) + " "
            + record.format + " " + std::to_string(record.size) + " " + record.access + " "
            + record.damage);
    std::sort(out.begin(), out.end());
    return out;
}

// Walks down from the root one name at a time, with a null node standing for the root, and gives
// null when a name on the way is missing. The tests look nodes up again before each edit instead
// of keeping pointers across edits that may rebuild parts of the tree.
core::NUTreeObject *find(ArchiveEditor &editor, const std::string &path)
{
    core::NUTreeObject *node = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        // For "GAMES/ZORK" the first pass takes 5 characters from 0, and the second starts at 6,
        // finds no slash and takes the rest.
        const std::string name
            = path.substr(start, slash == std::string::npos ? slash : slash - start);
        core::NUTreeObject *next = nullptr;
        for (std::size_t i = 0; i < editor.childCount(node); ++i) {
            if (editor.childAt(node, i)->fileName() == name)
                next = editor.childAt(node, i);
        }
        if (!next)
            return nullptr;
        node = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return node;
}

FileSpec typed(const std::string &data, std::uint32_t typeCode)
{
    FileSpec spec;
    spec.data = data;
    spec.typeCode = typeCode;
    spec.creatorCode = 0x70646F73; // 'pdos'
    return spec;
}

// Holds references to objects local to the running test, so an edit may use it only during the
// call and must not keep it.
struct Context {
    ArchiveEditor &editor;
    document::PackrillDocument &document;
    fs::path desk; // outside files to drop
    EditHistory &outside; // the application's history, for edits of folders outside archives
};

struct EditCase {
    const char *label;
    // Without the leading word: the test puts "Undo " or "Redo " before it.
    const char *undoName;
    // A failed ASSERT inside an edit only returns from the edit. The test then notices through its
    // check that the mirror has changed.
    std::function<void(Context &)> edit;
    // The edit goes on the application's history, not the document's (Clean): the document
    // is not made dirty by it.
    bool outside = false;
};

// A class of its own only to give the cases a suite; the state is local to the test body, so no
// case sees another's files.
class UndoTest : public ::testing::TestWithParam<EditCase> { };

// The archive every case starts from: a folder of files and a ProDOS disk image (which opens
// like a folder), a SYS file with a resource fork, an S16 file; saved by our writer, so a
// fresh clone needs nothing else.
fs::path makeBaseArchive(const fs::path &dir, bool withImage = true)
{
    // ASSERT cannot be used in a function that returns a value, so failures below return an empty
    // path for the caller to check.
    makeFile(dir / "base" / "GAMES" / "ZORK", typed("zork data", 0x54455854));
    makeFile(dir / "base" / "GAMES" / "SUB" / "DEEP", typed("deep", 0x54455854));
    if (withImage) {
        // 280 blocks of 512 bytes make an image of 143360 bytes.
        test::ProdosImageBuilder volume("WORK", 280);
        // The 700 bytes of README do not fit in one 512-byte block, so the file inside the image
        // spans two.
        volume.addFile(volume.addFolder(0, "DOCS"),
            { "README", 0x04, 0, 0xC3, std::vector<std::uint8_t>(700, 'r'), {}, false, 0xF24C,
                0x0D2D });
        const auto image = volume.build();
        FileSpec disk;
        disk.data.assign(image.begin(), image.end());
        makeFile(dir / "base" / "GAMES" / "DISK.PO", disk);
    }
    // PRODOS and TOOL start with codes for type $06 and aux type $2000; the edits further down
    // give them $FF/$2000 and $B3/$0100.
    FileSpec system = typed(std::string(100, '\x20'), 0x70062000);
    system.resourceFork = Bytes { 1, 2, 3, 4, 5 };
    makeFile(dir / "base" / "PRODOS", system);
    makeFile(dir / "base" / "TOOL", typed("tool", 0x70062000));
    const fs::path archive = dir / "base.shk";
    document::PackrillDocument document;
    document.setOriginalURL(archive);
    CountingDelegate delegate;
    ArchiveEditor editor(document, delegate);
    // The nested entries SUB, DEEP and DISK.PO come in with the folder GAMES and need no drop of
    // their own.
    if (!editor.handleDropsFromFinder(
            { dir / "base" / "GAMES", dir / "base" / "PRODOS", dir / "base" / "TOOL" }, nullptr))
        return {};
    AttributeChange sys;
    sys.fileType = 0xFF;
    sys.auxType = 0x2000;
    editor.applyAttributes({ find(editor, "PRODOS") }, sys);
    AttributeChange s16;
    s16.fileType = 0xB3;
    s16.auxType = 0x0100;
    editor.applyAttributes({ find(editor, "TOOL") }, s16);
    Error error;
    if (!document.saveDocument(0, &error))
        return {};
    // The document and editor used here end with the function. The tests open the archive in a new
    // document, whose history starts empty.
    return archive;
}

TEST_P(UndoTest, UndoRestoresTheMirrorExactlyAndRedoDoesTheEditAgain)
{
    const auto &param = GetParam();
    test::TempDir dir;
    const fs::path archive = makeBaseArchive(dir.path());
    ASSERT_FALSE(archive.empty());
    makeFile(dir / "desk" / "NEW.TXT", typed("new file", 0x54455854));
    // Has the same name as GAMES/ZORK in the archive, for the case that replaces a file.
    makeFile(dir / "desk" / "ZORK", typed("replacement", 0x54455854));
    makeFile(dir / "desk" / "FOLDER" / "INSIDE", typed("inside", 0x54455854));
    makeFile(dir / "desk" / "disk.po", FileSpec {});
    // Growing the empty file fills it with zeros, up to the size of 280 blocks of 512 bytes.
    fs::resize_file(dir / "desk" / "disk.po", 143360);

    document::PackrillDocument document;
    Error error;
    ASSERT_TRUE(document.readFromURL(archive, &error)) << error.message();
    CountingDelegate delegate;
    ArchiveEditor editor(document, delegate);
    const fs::path mirror(document.archiveInSituPath());
    // Stands for the application's history. Only a case marked as outside may put a step here.
    EditHistory outside { fs::path() };
    Context context { editor, document, dir / "desk", outside };
    EditHistory &history = param.outside ? outside : editor.history();
    // Edits of the archive are undone through the editor and not directly on its history, as the
    // window would do it: the tree and the dirty state have to follow the files.
    const auto undo = [&] { return param.outside ? outside.undo() : editor.undo(); };
    const auto redo = [&] { return param.outside ? outside.redo() : editor.redo(); };

    // Saved before the edit: what a save after the undo must give again.
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    // Stays empty when nulib2 is not installed, and the comparison at the end is then left out.
    std::optional<test::ExtractedTree> extractedBefore;
    if (test::onPath("nulib2"))
        extractedBefore = test::nulibExtractTree(archive);
    // Taken after the save, so that whatever saving writes into the mirror belongs to the starting
    // state and is not taken for a trace of the edit.
    const MirrorState before = stateOf(mirror);
    const auto treeBefore = treeOf(editor);
    // Opening, reading and saving must not leave a step to undo.
    EXPECT_FALSE(editor.history().canUndo());
    // Makes sure that the cases which move or remove DISK.PO act on an image whose contents are in
    // the tree. The space after README ends the path, so a longer name would not match.
    ASSERT_TRUE(std::any_of(treeBefore.begin(), treeBefore.end(), [](const std::string &line) {
        return line.find("GAMES/DISK.PO/WORK/DOCS/README ") == 0;
    })) << "the disk image is not open in the tree";
    // The window's list of every file, made from the tree, is what a read of the mirror gives.
    const bool all = !param.outside;
    // Compares three lists: one from a fresh read of the mirror, one made from the window's tree,
    // and one that this document reads itself. It does nothing for an outside edit, after which
    // the tree's access and dates may lag behind the files.
    const auto expectListFromTree = [&](const char *when) {
        if (!all)
            return;
        document::PackrillDocument fresh(mirror);
        fresh.rebuildTree();
        const auto read = listOf(fresh.readFileEntries());
        EXPECT_EQ(listOf(fileEntriesOfTree(document)), read) << when;
        EXPECT_EQ(listOf(document.readFileEntries()), read) << when << " (its open images)";
    };
    expectListFromTree("before the edit");

    param.edit(context);
    const MirrorState after = stateOf(mirror);
    const auto treeAfter = treeOf(editor);
    // Guards against a case whose edit silently did nothing: before and after would be equal, and
    // the comparisons below would pass without testing anything.
    ASSERT_NE(after, before) << "the edit changed nothing";
    expectListFromTree("after the edit");
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoName(), std::string("Undo ") + param.undoName);
    // The step must be on one history only, so the other one has to be empty.
    EXPECT_FALSE((param.outside ? editor.history() : outside).canUndo());

    document.setIsDirty(false); // as after a save: undoing makes it dirty again
    ASSERT_TRUE(undo());
    EXPECT_EQ(document.isDirty(), !param.outside);
    // Compared with EXPECT_TRUE and a list of differences, since printing two whole states with
    // all their bytes would make the message unreadable.
    EXPECT_TRUE(stateOf(mirror) == before) << differences(stateOf(mirror), before);
    EXPECT_EQ(treeOf(editor), treeBefore);
    // All fields are compared here even for Clean: once it is undone, the files again match what
    // the tree has shown all along.
    EXPECT_EQ(treeOf(editor), rebuiltTreeOf(mirror)); // also where only some nodes were read
    expectListFromTree("after Undo");
    // One undo must empty the history, so each case has to make a single step, also where it moves
    // or removes several items.
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoName(), std::string("Redo ") + param.undoName);

    ASSERT_TRUE(redo());
    // The states include modification times to the nanosecond, so a redo that wrote the files
    // again with the current time would fail here.
    EXPECT_TRUE(stateOf(mirror) == after) << differences(stateOf(mirror), after);
    EXPECT_EQ(treeOf(editor), treeAfter);
    // After a redone Clean only the short form is compared, because the window's tree does not
    // follow changes made from outside in access and dates.
    EXPECT_EQ(treeOf(editor, all), rebuiltTreeOf(mirror, all));
    expectListFromTree("after Redo");

    // A second undo shows that redo left behind a step that can be undone again, with the same
    // result as the first.
    ASSERT_TRUE(undo());
    EXPECT_EQ(treeOf(editor), treeBefore);
    EXPECT_TRUE(stateOf(mirror) == before) << differences(stateOf(mirror), before);
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();
    if (extractedBefore) {
        const auto integrity = test::run({ "nulib2", "-i", archive.string() });
        EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
        // Extracted from the archive just written, so that a save after undo is shown to give the
        // same files as the save before the edit.
        const auto extractedAfter = test::nulibExtractTree(archive);
        ASSERT_TRUE(extractedAfter);
        EXPECT_EQ(*extractedAfter, *extractedBefore);
    }
    // The history survives the save.
    EXPECT_TRUE(history.canRedo());
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, UndoTest,
    ::testing::Values(
        EditCase { "DropFromFileManager", "Add 2 Items",
            [](Context &c) {
                // The name counts the dropped items, not the files in them: NEW.TXT and FOLDER
                // make 2, although FOLDER brings INSIDE along.
                ASSERT_TRUE(c.editor.handleDropsFromFinder(
                    { c.desk / "NEW.TXT", c.desk / "FOLDER" }, find(c.editor, "GAMES")));
            } },
        EditCase { "DropReplacingAFile", "Add 1 Item",
            [](Context &c) {
                // The delegate agrees to replace, so the old "zork data" is lost from the mirror
                // and undo has to bring it back with its dates and attributes.
                ASSERT_TRUE(
                    c.editor.handleDropsFromFinder({ c.desk / "ZORK" }, find(c.editor, "GAMES")));
            } },
        EditCase { "MoveInsideTheWindow", "Move",
            [](Context &c) {
                // DEEP is the only entry of SUB, so the move to the root also tests a folder that
                // has become empty.
                ASSERT_TRUE(
                    c.editor.handleInternalDrops({ find(c.editor, "GAMES/SUB/DEEP") }, nullptr));
            } },
        EditCase { "MoveTwoIntoAFolder", "Move 2 Items",
            [](Context &c) {
                // The two files come from different parents, the root and GAMES, and undo must
                // return each to its own.
                ASSERT_TRUE(c.editor.handleInternalDrops(
                    { find(c.editor, "TOOL"), find(c.editor, "GAMES/ZORK") },
                    find(c.editor, "GAMES/SUB")));
            } },
        EditCase { "CopyFromAnotherWindow", "Copy 1 Item",
            [](Context &c) {
                // The source document ends with this function, before the undo and redo, so the
                // step cannot depend on files in the other mirror.
                document::PackrillDocument other;
                CountingDelegate delegate;
                ArchiveEditor otherEditor(other, delegate);
                ASSERT_TRUE(otherEditor.handleDropsFromFinder({ c.desk / "NEW.TXT" }, nullptr));
                ASSERT_TRUE(c.editor.handleInterDocumentDrops(other, { "NEW.TXT" }, nullptr));
            } },
        EditCase { "PromisedFiles", "Add 1 Item",
            [](Context &c) {
                const fs::path promise = c.desk / "promise";
                makeFile(promise / "PROMISED", typed("promised", 0x54455854));
                // Names are given relative to the folder in which the promised files were
                // delivered.
                ASSERT_TRUE(c.editor.handlePromisedFiles(promise, { "PROMISED" }, nullptr));
            } },
        EditCase { "RemoveAFolderAndAFile", "Remove 2 Items",
            [](Context &c) {
                // GAMES takes its subfolder and the opened image with it but counts as one item
                // beside PRODOS. The resource fork of PRODOS has to come back too.
                c.editor.removeItems({ find(c.editor, "GAMES"), find(c.editor, "PRODOS") });
            } },
        EditCase { "RemoveEveryEntryOfAFolderOneByOne", "Remove 3 Items",
            [](Context &c) {
                // Takes all the entries of GAMES by name instead of the folder itself, in one
                // step.
                c.editor.removeItems({ find(c.editor, "GAMES/ZORK"), find(c.editor, "GAMES/SUB"),
                    find(c.editor, "GAMES/DISK.PO") });
            } },
        EditCase { "MoveAnOpenedDiskImage", "Move",
            [](Context &c) {
                ASSERT_TRUE(
                    c.editor.handleInternalDrops({ find(c.editor, "GAMES/DISK.PO") }, nullptr));
            } },
        EditCase { "AddDiskImage", "Add Disk Image",
            [](Context &c) {
                ASSERT_TRUE(
                    c.editor.addDiskImage(c.desk / "disk.po", find(c.editor, "GAMES")).added);
            } },
        EditCase { "EditAttributesOfTwoFiles", "Edit Attributes",
            [](Context &c) {
                AttributeChange change;
                change.fileType = 0x06;
                change.auxType = 0x0803;
                // Only this one access flag is set in the change, next to the two types, so a
                // single edit touches several attributes of both files.
                change.access[1] = false;
                ASSERT_EQ(c.editor.applyAttributes(
                              { find(c.editor, "PRODOS"), find(c.editor, "TOOL") }, change),
                    2u);
            } },
        // Clean works on any folder; the work folder is one whose every file carries a block
        // (and companions, option lists and dates that must stay as they are).
        EditCase { "CleanAFolder", "Clean",
            [](Context &c) {
                auto step = std::make_unique<CleanStep>();
                // The step is filled in while the folder is being cleaned, and without it there
                // would be nothing to undo the work from.
                const auto outcome = Cleaner::cleanFolders(
                    { fs::path(c.document.archiveInSituPath()) }, {}, step.get());
                // DISK.PO counts as one file; README inside the image is not a file of the folder
                // and is not counted.
                ASSERT_EQ(outcome.filesCleaned, 5u); // ZORK, DEEP, DISK.PO, PRODOS, TOOL
                ASSERT_EQ(step->size(), outcome.filesCleaned);
                // The history takes over the step, leaving the pointer here null, so its size has
                // to be checked before this line.
                c.outside.push(std::move(step));
            },
            true }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace

namespace {

// The whole editing loop: drop, move, edit the types of SYS and S16 files, remove a folder,
// undo, redo, save; the saved archive passes nulib2's test and extracts to the expected tree.
TEST(UndoLoopTest, DropMoveEditRemoveUndoRedoSave)
{
    // The checks at the end need the tool's own extraction, so without it the test is skipped and
    // not reported as passed.
    if (!test::onPath("nulib2"))
        GTEST_SKIP() << "nulib2 is not installed";
    test::TempDir dir;
    // Without the disk image, which leaves GAMES with just ZORK and SUB and keeps the list of
    // expected names short.
    const fs::path archive = makeBaseArchive(dir.path(), false);
    ASSERT_FALSE(archive.empty());
    makeFile(dir / "desk" / "NEW.TXT", typed("new file", 0x54455854));
    makeFile(dir / "desk" / "FOLDER" / "INSIDE", typed("inside", 0x54455854));

    document::PackrillDocument document;
    Error error;
    ASSERT_TRUE(document.readFromURL(archive, &error)) << error.message();
    CountingDelegate delegate;
    ArchiveEditor editor(document, delegate);
    ASSERT_TRUE(editor.handleDropsFromFinder(
        { dir / "desk" / "NEW.TXT", dir / "desk" / "FOLDER" }, nullptr));
    // From here on the file has the path GAMES/NEW.TXT, which the next edit uses to find it.
    ASSERT_TRUE(editor.handleInternalDrops({ find(editor, "NEW.TXT") }, find(editor, "GAMES")));
    AttributeChange sys;
    sys.fileType = 0xFF;
    sys.auxType = 0x2000;
    ASSERT_EQ(editor.applyAttributes({ find(editor, "GAMES/NEW.TXT") }, sys), 1u);
    AttributeChange s16;
    s16.fileType = 0xB3;
    s16.auxType = 0x0100;
    ASSERT_EQ(editor.applyAttributes({ find(editor, "FOLDER/INSIDE") }, s16), 1u);
    editor.removeItems({ find(editor, "GAMES/SUB") });
    // Five edits have been made by now, and the name is that of the newest one.
    EXPECT_EQ(editor.history().undoName(), "Undo Remove 1 Item");
    ASSERT_TRUE(editor.undo());
    // Looks for DEEP and not only for SUB, so that the folder must have come back with its
    // contents.
    ASSERT_TRUE(find(editor, "GAMES/SUB/DEEP"));
    ASSERT_TRUE(editor.redo());
    // The save that follows must write the tree as it is after the redo, so SUB has to be gone at
    // this point.
    ASSERT_FALSE(find(editor, "GAMES/SUB"));
    ASSERT_TRUE(document.saveDocument(0, &error)) << error.message();

    const auto integrity = test::run({ "nulib2", "-i", archive.string() });
    EXPECT_EQ(integrity.exitCode, 0) << integrity.out << integrity.err;
    std::string why;
    const auto extracted = test::nulibExtractTree(archive, &why);
    ASSERT_TRUE(extracted) << why;
    std::vector<std::string> names;
    for (const auto &[name, bytes] : *extracted)
        names.push_back(name);
    // The part after "#" is two digits of file type and four of aux type: b30100 is $B3 with
    // $0100. The final "r" marks a resource fork, so PRODOS appears twice. ZORK was never retyped
    // and shows 040000, which its 'TEXT' code leads to.
    EXPECT_EQ(names,
        (std::vector<std::string> { "FOLDER/INSIDE#b30100", "GAMES/NEW.TXT#ff2000",
            "GAMES/ZORK#040000", "PRODOS#ff2000", "PRODOS#ff2000r", "TOOL#b30100" }));
    const auto bytesOf = [](const std::string &text) {
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    // The contents are checked as well as the names, since a move or a change of type must not
    // touch the data.
    EXPECT_EQ(extracted->at("GAMES/NEW.TXT#ff2000"), bytesOf("new file"));
    EXPECT_EQ(extracted->at("FOLDER/INSIDE#b30100"), bytesOf("inside"));
    EXPECT_EQ(extracted->at("PRODOS#ff2000r"), (std::vector<unsigned char> { 1, 2, 3, 4, 5 }));
}

} // namespace
