// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quillane::document {

// Where documents keep their work mirrors: "<temporary folder>/Quillane", one folder per document
// named by a fresh UUID. Each folder this process makes has an owner file beside it
// (".<UUID>.owner") that the process keeps locked for as long as the folder is in use, so a
// later process can tell the folders of programs that are gone and remove them; a folder is
// also removed when the process is stopped by SIGINT, SIGTERM or SIGHUP.
class WorkArea {
public:
    WorkArea() = delete;

    // The temporary folder: $TMPDIR when it is an absolute path to a folder, else /tmp (never a
    // relative path, which would put the work area wherever the program was started).
    static std::filesystem::path temporaryDirectory();

    // <temporaryDirectory()>/Quillane; nothing is created.
    static std::filesystem::path applicationWorkDirectory();

    // A new, created, private folder in the work area, or nothing (the reason is logged). The
    // first call for a work area first removes the folders whose owning process is gone.
    static std::optional<std::filesystem::path> uniqueDirectoryInApplicationWorkDirectory();

    // A new path in the work area that is not created; the work area itself is. It is owned by
    // this process as the folders above are.
    static std::filesystem::path uniqueURLInApplicationWorkDirectory();

    // Removes a folder (or path) that one of the two calls above gave, with its owner file.
    // false when something in it could not be removed.
    static bool removeWorkDirectory(const std::filesystem::path &folder);
    // The same, without waiting for it: the folder is renamed aside at once (a fresh name of
    // the work area, owned by this process like the others) and one background thread removes
    // it, dropping its owner file once it is gone. What a process that ends meanwhile leaves is
    // taken by the next start's sweep (and by the signal handlers, as for any work folder).
    // Falls back to removeWorkDirectory when the folder cannot be renamed.
    static void removeWorkDirectoryInBackground(const std::filesystem::path &folder);
    // Leaves the folder empty at once, its contents removed in the background as above (the
    // folder keeps its name and its owner file). false when it could not be emptied at all.
    static bool emptyWorkDirectoryInBackground(const std::filesystem::path &folder);
    // Waits (at most `patience`) until every removal started in the background has finished;
    // false when some is still under way.
    static bool waitForBackgroundRemovals(std::chrono::milliseconds patience);
    // Lets the folder outlive this process (quillane-tool open hands its mirror to the user):
    // its owner file goes and a mark inside it (".QuillaneKept") takes its place, so no later sweep
    // takes it.
    static void releaseWorkDirectory(const std::filesystem::path &folder);

    // Folders from before owner files (a UUID name, neither an owner file nor a kept mark) say
    // nothing about their program. They are taken only when nothing in them has changed for
    // `age` and no Quillane application runs but this one (an older one could still be using
    // its mirror); tests turn the second condition off.
    struct OlderFolders {
        std::chrono::seconds age = std::chrono::hours(24 * 7);
        bool whileAnotherApplicationRuns = false;
    };
    // Removes the work area's folders whose owner file is no longer locked by a live process,
    // and the older folders above; the number removed.
    static std::size_t removeAbandonedWorkDirectories(const OlderFolders &older);
    static std::size_t removeAbandonedWorkDirectories()
    {
        return removeAbandonedWorkDirectories({});
    }
    // The same sweep (with the default OlderFolders) on the background removal's thread, so
    // that what an ended program left (a mirror of 100,000 files) does not hold up a start.
    static void removeAbandonedWorkDirectoriesInBackground();

    // Whether a program called `name` (its executable's file name) runs in another process.
    static bool otherProcessRuns(const std::string &name);

    // A fresh UUID in text form, without braces.
    static std::string globallyUniqueString();
};

} // namespace quillane::document
