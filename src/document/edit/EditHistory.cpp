// SPDX-License-Identifier: Apache-2.0
#include "document/edit/EditHistory.h"

#include "document/WorkArea.h"
#include "document/edit/EditLog.h"
#include "platform/FileOperations.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace fs = std::filesystem;

namespace quillane::document::edit {

namespace {

// Takes back and repeats edits of the mirror by moving files in and out of a holding folder.
// begin() makes a step, the edit calls keep() for each path before changing it, and push() records
// the finished step. undo() and redo() move the newest step from one stack to the other and let it
// swap held and present entries. A step owns what it holds and deletes it when destroyed, so
// dropping a step also ends its files.
bool entryExists(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "A/B" lies inside "A" (or is it).
bool inside(const std::string &path, const std::string &folder)
{
    return path == folder
        || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
            && path[folder.size()] == '/');
}

// The clock of undoRecency(): one tick per step pushed, undone or redone in any history.
std::uint64_t nextMove()
{
    static std::atomic<std::uint64_t> clock { 0 };
    return ++clock;
}

// Works on the text of the paths and does not look at the disk. Trailing slashes go, so that
// "/m/A/" under "/m" gives "A" and compares equal to the same entry named without one.
std::string relativeTo(const fs::path &path, const fs::path &root)
{
    std::string relative = path.lexically_normal().lexically_relative(root).generic_string();
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative;
}

} // namespace

MirrorStep::MirrorStep(std::string name, fs::path mirror, fs::path holding)
    : name_(std::move(name))
    , mirror_(std::move(mirror))
    , holding_(std::move(holding))
{
}

// What is held depends on the last swap: the state before the edit, or after an undo the state the
// edit had made.
MirrorStep::~MirrorStep()
{
    for (const auto &kept : paths_) {
        if (kept.held)
            platform::removeItem(*kept.held);
    }
}

fs::path MirrorStep::holdingPath() const
{
    // Entries from different folders lie side by side in the one holding folder, so they get
    // unique names instead of their own.
    return holding_ / WorkArea::globallyUniqueString();
}

bool MirrorStep::keep(const fs::path &path, bool take)
{
    const std::string relative = relativeTo(path, mirror_);
    // "." is the mirror itself and a leading ".." a path outside it; neither can be kept as an
    // entry.
    if (relative.empty() || relative == "." || relative.rfind("..", 0) == 0)
        return false;
    for (const auto &kept : paths_) {
        if (inside(relative, kept.relative))
            return true; // its state is part of the one kept already
    }
    // Entries kept inside this one are covered by it now; a taken one goes back first, so
    // that this one is kept whole.
    for (auto it = paths_.begin(); it != paths_.end();) {
        if (!inside(it->relative, relative)) {
            ++it;
            continue;
        }
        if (it->held) {
            const fs::path place = mirror_ / it->relative;
            if (!entryExists(place))
                platform::moveItem(*it->held, place);
            else
                platform::removeItem(*it->held);
        }
        // nodes_ runs parallel to paths_, so the same index goes from both, and it must be worked
        // out before the erase below invalidates the iterator.
        nodes_.erase(nodes_.begin() + (it - paths_.begin()));
        it = paths_.erase(it);
    }
    Kept kept { relative, std::nullopt };
    const fs::path place = mirror_ / relative;
    // With nothing at the path, held stays empty. That records the absence: undo then sets aside
    // whatever the edit created there and puts nothing back.
    if (entryExists(place)) {
        const fs::path held = holdingPath();
        Error error;
        const bool done = take ? platform::moveItem(place, held, &error)
                               : platform::copyItem(place, held, &error);
        if (!done) {
            logLine("Error: " + relative + " could not be kept for Undo: " + error.message());
            return false;
        }
        kept.held = held;
    }
    paths_.push_back(std::move(kept));
    nodes_.emplace_back();
    return true;
}

void MirrorStep::keepNode(const fs::path &path, std::unique_ptr<core::NUTreeObject> node)
{
    const std::string relative = relativeTo(path, mirror_);
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        // Only an exact match with a kept path takes the node; otherwise it is destroyed on
        // return.
        if (paths_[i].relative == relative && !nodes_[i].known) {
            nodes_[i].known = true;
            nodes_[i].node = std::move(node);
            return;
        }
    }
}

std::optional<std::vector<std::string>> MirrorStep::changedEntries() const
{
    std::vector<std::string> entries;
    entries.reserve(paths_.size());
    for (const auto &kept : paths_)
        entries.push_back(kept.relative);
    return entries;
}

// Serves undo and redo alike, since each call leaves the replaced state in held. For an added file
// "A", held is empty at first; undo moves "A" into holding, and redo finds the place empty and
// moves it back.
bool MirrorStep::swap()
{
    bool complete = true;
    // First everything now at the paths goes aside, then what was held comes back: a path
    // may be a file now and a folder of other kept paths before.
    std::vector<std::optional<fs::path>> current(paths_.size());
    for (std::size_t i = paths_.size(); i-- > 0;) {
        // A path with no entry leaves its slot in current empty, which becomes the noted absence
        // for the next swap.
        const fs::path place = mirror_ / paths_[i].relative;
        if (!entryExists(place))
            continue;
        const fs::path held = holdingPath();
        Error error;
        if (platform::moveItem(place, held, &error)) {
            current[i] = held;
        } else {
            logLine("Error: " + paths_[i].relative + " could not be set aside: " + error.message());
            complete = false;
        }
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (!paths_[i].held)
            continue;
        const fs::path place = mirror_ / paths_[i].relative;
        std::error_code ec;
        // The folder around the entry may not exist in the present state, and the move needs it.
        fs::create_directories(place.parent_path(), ec);
        Error error;
        if (!platform::moveItem(*paths_[i].held, place, &error)) {
            logLine("Error: " + paths_[i].relative + " could not be put back: " + error.message());
            complete = false;
            continue;
        }
    }
    // Only now may held be overwritten, because the loop above still needed the old places.
    for (std::size_t i = 0; i < paths_.size(); ++i)
        paths_[i].held = current[i];
    return complete;
}

EditHistory::EditHistory(fs::path mirror)
    : mirror_(std::move(mirror))
{
}

EditHistory::~EditHistory()
{
    clear();
}

std::optional<fs::path> EditHistory::holding()
{
    // Made on first use and then shared by the steps; after a failure the member stays empty, so
    // the next edit tries again.
    if (!holding_)
        holding_ = WorkArea::uniqueDirectoryInApplicationWorkDirectory();
    return holding_;
}

std::unique_ptr<MirrorStep> EditHistory::begin(std::string name)
{
    const auto folder = holding();
    if (!folder) {
        logLine(
            "Error: no holding folder for Undo could be made; \"" + name + "\" cannot be undone");
        return nullptr;
    }
    // The step is on neither stack yet, so a caller whose edit fails can just let it go.
    return std::make_unique<MirrorStep>(std::move(name), mirror_, *folder);
}

void EditHistory::push(std::unique_ptr<EditStep> step)
{
    if (!step)
        return;
    undo_.push_back({ std::move(step), nextMove() });
    // Destroying the redo steps also deletes the entries they hold.
    redo_.clear();
}

std::string EditHistory::undoName() const
{
    return undo_.empty() ? "Undo" : "Undo " + undo_.back().step->name();
}

std::string EditHistory::redoName() const
{
    return redo_.empty() ? "Redo" : "Redo " + redo_.back().step->name();
}

bool EditHistory::undo()
{
    if (undo_.empty())
        return false;
    // Moved out before pop_back(), which would otherwise destroy the step and its held entries.
    auto placed = std::move(undo_.back());
    undo_.pop_back();
    const bool done = placed.step->undo();
    // The step changes stacks whatever undo() answered, with a new tick, so that redoRecency()
    // tells when it was undone.
    redo_.push_back({ std::move(placed.step), nextMove() });
    return done;
}

bool EditHistory::redo()
{
    if (redo_.empty())
        return false;
    auto placed = std::move(redo_.back());
    redo_.pop_back();
    const bool done = placed.step->redo();
    undo_.push_back({ std::move(placed.step), nextMove() });
    return done;
}

void EditHistory::clear()
{
    dropAll(false);
}

void EditHistory::clearInBackground()
{
    dropAll(true);
}

void EditHistory::dropAll(bool inBackground)
{
    // The stacks go first, because the steps' destructors delete their entries inside the folder
    // removed below.
    undo_.clear();
    redo_.clear();
    if (!holding_)
        return;
    if (inBackground)
        WorkArea::removeWorkDirectoryInBackground(*holding_);
    else
        WorkArea::removeWorkDirectory(*holding_); // with its owner file
    // The history stays usable: the next begin() makes a new folder.
    holding_.reset();
}

} // namespace quillane::document::edit
