// SPDX-License-Identifier: Apache-2.0
#pragma once

// One archive opened into a work mirror for a command's own work, with the window's editing
// operations on it and the all-or-nothing save; the mirror goes when the command is done.
// extract, print, add, delete, rename and set all work through this, so they do what the
// window does.
#include "DocumentCommandSupport.h"

#include "document/edit/ArchiveEditor.h"
#include "document/edit/EditDelegate.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::core {
class NUTreeObject;
}

namespace quillane::tool {

// The window's questions, answered by the command line: duplicates are replaced only when the
// command was told to (--overwrite); the dirty marking is the document's.
class ToolEditDelegate : public document::edit::EditDelegate {
public:
    explicit ToolEditDelegate(bool replace)
        : replace_(replace)
    {
    }
    bool replaceDuplicates() override
    {
        asked_ = true;
        return replace_;
    }
    void setDirty(bool) override { }
    bool askedAboutDuplicates() const { return asked_; }

private:
    bool replace_;
    bool asked_ = false;
};

class EditSession {
public:
    explicit EditSession(bool replaceDuplicates = false);

    // Opens the archive into a fresh mirror; false with the one-line message on failure.
    bool open(const std::filesystem::path &archive, std::string &message);
    // A new, empty archive that the save will create at `archive`.
    bool create(const std::filesystem::path &archive, std::string &message);

    document::PackrillDocument &document() { return *document_; }
    document::edit::ArchiveEditor &editor() { return *editor_; }
    ToolEditDelegate &delegate() { return delegate_; }

    // The entry at a path as the tree shows it ("DOCS/ONE", a folder with or without its
    // trailing "/"); a record name with ":" ("DOCS:ONE") is taken too. nullptr when there is
    // none.
    core::NUTreeObject *find(const std::string &path) const;
    // Every file entry at or under the node, in tree order; a disk image counts as one file,
    // and a node inside an image gives the image's files at and under it.
    static std::vector<core::NUTreeObject *> filesUnder(core::NUTreeObject &node);
    // The entries the paths name, for a command that edits them. nullopt and the problem when
    // a path names no entry or one inside a disk image; the problem ends in "(nothing was
    // DONE)".
    std::optional<std::vector<core::NUTreeObject *>> editableEntries(
        const std::vector<std::string> &paths, const std::string &done, std::string &problem) const;
    // Every file entry of the archive.
    std::vector<core::NUTreeObject *> allFiles() const;
    // The node's file in the mirror.
    std::filesystem::path mirrorPath(const core::NUTreeObject &node) const;

    // The attribute editor's Apply over the files, and the exact ProDOS types kept beside the
    // type codes where those cannot hold them (the aux type of a SYS or S16 file). Answers
    // how many files were written.
    std::size_t applyAttributes(const std::vector<core::NUTreeObject *> &files,
        const document::edit::AttributeChange &change);

    // Saves the document to its archive, all or nothing; false with the message.
    bool save(int compression, std::string &message);

private:
    WorkDocument document_;
    ToolEditDelegate delegate_;
    std::unique_ptr<document::edit::ArchiveEditor> editor_;
    std::filesystem::path archive_;
};

// "PATH" with its trailing "/" taken off, as messages name entries.
std::string entryName(const core::NUTreeObject &node);

// A folder of the archive (a disk image opens like one, but is one record, one file).
bool isFolder(const core::NUTreeObject &node);
// An entry inside a disk image: no record of its own, and its file is written from the image
// when asked for. extract and print read such entries; the editing commands refuse them.
bool isInsideImage(const core::NUTreeObject &node);
std::string insideImageProblem(const core::NUTreeObject &node);

} // namespace quillane::tool
