// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/EditHistory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document::edit {

// What one Clean run took away, so that Undo can give every cleaned file its block (and long
// option list) back and Redo can take them away again. The values are held in memory for as
// long as the step lives; a file that was replaced or given a new block in between is left
// as it is, and the step reports that it was not done completely.
class CleanStep : public EditStep {
public:
    const std::string &name() const override { return name_; }
    bool undo() override;
    bool redo() override;

    bool empty() const { return cleaned_.empty(); }
    std::size_t size() const { return cleaned_.size(); }

    // Notes the file as it is now, before its block goes; false when it has no block.
    bool keep(const std::filesystem::path &file);
    // Forgets the file noted last (its block could not be removed after all).
    void dropLast() { cleaned_.pop_back(); }
    // The file noted last has lost its block.
    void cleanedLast() { noteChange(cleaned_.back()); }

private:
    // Which file a path held: its number, and its birth time (or, where the file system keeps
    // none, its change time after the step's own change) so that a file made anew under a
    // reused number is told apart.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t bornNs = 0; // 0: not known
        std::int64_t changedNs = 0;
    };
    struct Cleaned {
        std::filesystem::path file;
        Identity identity;
        std::vector<std::uint8_t> block;
        std::optional<std::vector<std::uint8_t>> optionList;
    };
    static std::optional<Identity> identify(const std::filesystem::path &file);
    static bool isSameFile(const Cleaned &cleaned);
    static void noteChange(Cleaned &cleaned);

    std::string name_ { "Clean" };
    std::vector<Cleaned> cleaned_;
};

// Strips the NuFX attribute block from every file below chosen folders, so that files once
// taken out of an archive stop looking like archive entries. Nothing else about a file changes.
class Cleaner {
public:
    // Asked after every entry walked; answering false stops the run there.
    using KeepGoing = std::function<bool()>;

    struct Outcome {
        std::size_t entriesWalked = 0;
        std::size_t filesCleaned = 0;
        bool stopped = false;
    };

    // The folders are cleaned one after the other, in the given order. With a step, what each
    // file loses is noted in it first (also for a run that is stopped: the files cleaned so far).
    static Outcome cleanFolders(const std::vector<std::filesystem::path> &folders,
        const KeepGoing &keepGoing = {}, CleanStep *step = nullptr);

    // Removes the block from one file; false when it had none or could not lose it.
    static bool cleanFile(const std::filesystem::path &file, CleanStep *step = nullptr);
};

} // namespace quillane::document::edit
