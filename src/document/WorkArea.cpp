// SPDX-License-Identifier: Apache-2.0
#include "document/WorkArea.h"

#include "document/Log.h"
#include "platform/ExitCleanup.h"
#include "platform/TreeRemoval.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quillane::document {

namespace {

constexpr const char *kOwnerSuffix = ".owner";
// Inside a folder handed to the user (a hidden name, so no mirror walk sees it).
constexpr const char *kKeptMark = ".QuillaneKept";

struct Ownership {
    int lock = -1; // the owner file, locked while we hold it
    int cleanupToken = -1;
};

// What this process owns. Never destroyed: the background removal may still use it while the
// program ends.
struct Registry {
    std::mutex mutex;
    std::map<std::filesystem::path, Ownership> owned;
    std::set<std::filesystem::path> sweptAreas;
};

Registry &registry()
{
    static auto *shared = new Registry;
    return *shared;
}

// Hidden, so that a look into the work area shows the folders alone.
std::filesystem::path ownerFileOf(const std::filesystem::path &folder)
{
    return folder.parent_path() / ("." + folder.filename().string() + kOwnerSuffix);
}

std::filesystem::path keptMarkOf(const std::filesystem::path &folder)
{
    return folder / kKeptMark;
}

// A folder name this program makes: an upper-case UUID.
bool isWorkFolderName(const std::string &name)
{
    if (name.size() != 36)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::int64_t newestTime(const struct stat &info)
{
    const auto ns = [](const timespec &t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    return std::max(ns(info.st_mtim), ns(info.st_ctim));
}

// Nothing in the folder (itself included) was changed or written since `cutoff` (ns since
// 1970); false as well when some of it cannot be looked at. The change time counts because a
// mirror's files carry their records' dates as modification times.
bool unchangedSince(const std::filesystem::path &folder, std::int64_t cutoff)
{
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || newestTime(info) >= cutoff)
        return false;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator walk(folder, ec);
    if (ec)
        return false;
    for (const std::filesystem::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
        if (ec || ::lstat(walk->path().c_str(), &info) != 0 || newestTime(info) >= cutoff)
            return false;
    }
    return !ec;
}

// The work area sits in a folder every user can write to: it must be our own real folder, not a
// file, and not a link someone else planted.
bool prepareWorkArea(const std::filesystem::path &area)
{
    struct stat info { };
    if (lstat(area.c_str(), &info) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(area.parent_path(), ec);
        if (mkdir(area.c_str(), 0700) != 0 && errno != EEXIST) {
            Log::line(
                "Could not create the work area " + area.string() + ": " + std::strerror(errno));
            return false;
        }
        if (lstat(area.c_str(), &info) != 0)
            return false;
    }
    if (S_ISLNK(info.st_mode)) {
        Log::line("The work area " + area.string()
            + " is a symbolic link; Quillane works only in a real folder there");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        Log::line("A file (not folder) with that name exists");
        return false;
    }
    if (info.st_uid != geteuid()) {
        Log::line("The work area " + area.string() + " belongs to another user");
        return false;
    }
    return true;
}

// Makes and locks the owner file of a folder not made yet. A lock taken just as another
// process's sweep removed the file is on a file nobody sees: then it is tried once more.
bool claim(const std::filesystem::path &folder)
{
    const auto ownerFile = ownerFileOf(folder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int lock = ::open(ownerFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock < 0)
            return false;
        struct stat info { };
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock, &info) != 0
            || info.st_nlink == 0) {
            ::close(lock);
            continue;
        }
        std::lock_guard guard(registry().mutex);
        registry().owned[folder] = { lock, platform::ExitCleanup::remember(folder) };
        return true;
    }
    return false;
}

void disown(const std::filesystem::path &folder, bool removeOwnerFile)
{
    Ownership ownership;
    {
        std::lock_guard guard(registry().mutex);
        const auto found = registry().owned.find(folder);
        if (found == registry().owned.end())
            return;
        ownership = found->second;
        registry().owned.erase(found);
    }
    platform::ExitCleanup::forget(ownership.cleanupToken);
    if (removeOwnerFile)
        ::unlink(ownerFileOf(folder).c_str());
    ::close(ownership.lock);
}

// Folders renamed aside (and sweeps of the work area), worked through one after another by a
// single thread. Made on first use and never destroyed: the thread may still be at work while
// the program ends, and then the next start's sweep takes the rest. The thread writes no log
// lines of its own.
class BackgroundRemoval {
public:
    static BackgroundRemoval &shared()
    {
        static auto *removal = new BackgroundRemoval;
        return *removal;
    }

    void add(std::function<void()> job)
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        changed_.notify_all();
    }

    bool wait(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return waiting_.empty() && busy_ == 0; });
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !waiting_.empty(); });
            const std::function<void()> job = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
            lock.unlock();
            job();
            lock.lock();
            --busy_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    int busy_ = 0;
    bool started_ = false;
};

// The background removal of a folder this process owns: the owner file goes only once the
// folder has (else the next start's sweep finds it unlocked and takes what is left).
void removeOwnedFolderQuietly(const std::filesystem::path &folder)
{
    disown(folder, platform::removeTree(folder.c_str()));
}

// A fresh claimed name in the work area with the folder's contents under it, or nothing when
// the folder could not be renamed (it stays as it was).
std::optional<std::filesystem::path> renameAside(const std::filesystem::path &folder)
{
    // Beside it: the same file system, and the same work area whatever TMPDIR says now.
    const auto aside = folder.parent_path() / WorkArea::globallyUniqueString();
    if (!claim(aside))
        return std::nullopt;
    if (::rename(folder.c_str(), aside.c_str()) == 0)
        return aside;
    Log::line(
        "Could not move the work folder " + folder.string() + " aside: " + std::strerror(errno));
    disown(aside, true);
    return std::nullopt;
}

void sweepOnce(const std::filesystem::path &area)
{
    {
        std::lock_guard guard(registry().mutex);
        if (!registry().sweptAreas.insert(area).second)
            return;
    }
    WorkArea::removeAbandonedWorkDirectories();
}

} // namespace

std::string WorkArea::globallyUniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<std::filesystem::path> WorkArea::uniqueDirectoryInApplicationWorkDirectory()
{
    const auto area = applicationWorkDirectory();
    const auto path = area / globallyUniqueString();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Log::line("A folder with that name already exists");
        return std::nullopt;
    }
    if (!prepareWorkArea(area))
        return std::nullopt;
    sweepOnce(area);
    if (!claim(path)) {
        Log::line(
            "Could not create the owner file of " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST)
            Log::line("A folder with that name already exists");
        else
            Log::line(
                "Could not create the work folder " + path.string() + ": " + std::strerror(errno));
        disown(path, true);
        return std::nullopt;
    }
    return path;
}

std::filesystem::path WorkArea::uniqueURLInApplicationWorkDirectory()
{
    const auto area = applicationWorkDirectory();
    const auto path = area / globallyUniqueString();
    if (prepareWorkArea(area))
        claim(path);
    return path;
}

bool WorkArea::removeWorkDirectory(const std::filesystem::path &folder)
{
    const bool removed = platform::removeTree(folder.c_str());
    if (!removed)
        Log::line("Could not remove all of the work folder " + folder.string());
    disown(folder, removed);
    return removed;
}

void WorkArea::removeWorkDirectoryInBackground(const std::filesystem::path &folder)
{
    auto aside = renameAside(folder);
    if (!aside) {
        removeWorkDirectory(folder);
        return;
    }
    disown(folder, true); // its contents live on under the new name until removed
    BackgroundRemoval::shared().add([aside = *aside] { removeOwnedFolderQuietly(aside); });
}

bool WorkArea::emptyWorkDirectoryInBackground(const std::filesystem::path &folder)
{
    auto aside = renameAside(folder);
    if (!aside) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec))
            platform::removeTree(it->path().c_str());
        return !ec && std::filesystem::is_empty(folder, ec);
    }
    const bool made = ::mkdir(folder.c_str(), 0700) == 0;
    if (!made)
        Log::line("Could not make the work folder " + folder.string()
            + " again: " + std::strerror(errno));
    BackgroundRemoval::shared().add([aside = *aside] { removeOwnedFolderQuietly(aside); });
    return made;
}

void WorkArea::removeAbandonedWorkDirectoriesInBackground()
{
    BackgroundRemoval::shared().add([] { removeAbandonedWorkDirectories(); });
}

bool WorkArea::waitForBackgroundRemovals(std::chrono::milliseconds patience)
{
    return BackgroundRemoval::shared().wait(patience);
}

void WorkArea::releaseWorkDirectory(const std::filesystem::path &folder)
{
    // The mark first: at no moment is the folder without both.
    const int mark
        = ::open(keptMarkOf(folder).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark >= 0)
        ::close(mark);
    else
        Log::line("Could not mark " + folder.string() + " as kept: " + std::strerror(errno));
    disown(folder, true);
}

bool WorkArea::otherProcessRuns(const std::string &name)
{
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        char target[PATH_MAX];
        const ssize_t length
            = ::readlink((entry.path() / "exe").c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        std::string executable(target, static_cast<std::size_t>(length));
        // A program whose file was replaced (an update) still runs the old one.
        if (executable.ends_with(" (deleted)"))
            executable.resize(executable.size() - std::strlen(" (deleted)"));
        if (std::filesystem::path(executable).filename() == name)
            return true;
    }
    return false;
}

std::size_t WorkArea::removeAbandonedWorkDirectories(const OlderFolders &older)
{
    const auto area = applicationWorkDirectory();
    struct stat info { };
    if (::lstat(area.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return 0;
    std::size_t removed = 0;
    std::error_code ec;
    std::vector<std::filesystem::path> unclaimed; // UUID folders with neither file beside them
    for (const auto &entry : std::filesystem::directory_iterator(area, ec)) {
        const std::string name = entry.path().filename().string();
        if (isWorkFolderName(name)) {
            std::error_code statError;
            if (!std::filesystem::exists(ownerFileOf(entry.path()), statError)
                && !std::filesystem::exists(keptMarkOf(entry.path()), statError))
                unclaimed.push_back(entry.path());
            continue;
        }
        if (name.size() <= 1 + std::strlen(kOwnerSuffix) || name[0] != '.'
            || !name.ends_with(kOwnerSuffix))
            continue;
        const int lock = ::open(entry.path().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0)
            continue;
        // Locked by a live process, ours included: its folder is in use.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            const auto folder = area / name.substr(1, name.size() - 1 - std::strlen(kOwnerSuffix));
            if (platform::removeTree(folder.c_str())) {
                ::unlink(entry.path().c_str());
                ++removed;
            }
        }
        ::close(lock);
    }
    if (unclaimed.empty() || (!older.whileAnotherApplicationRuns && otherProcessRuns("quillane")))
        return removed;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t cutoff
        = std::chrono::duration_cast<std::chrono::nanoseconds>(now - older.age).count();
    for (const auto &folder : unclaimed) {
        struct stat own { };
        // Only a real folder of ours; a claim made since the listing gives it an owner file.
        if (::lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != geteuid()
            || !unchangedSince(folder, cutoff))
            continue;
        std::error_code statError;
        if (std::filesystem::exists(ownerFileOf(folder), statError)
            || std::filesystem::exists(keptMarkOf(folder), statError))
            continue;
        if (platform::removeTree(folder.c_str())) {
            Log::line("Removed the work folder " + folder.string()
                + ", left by an earlier version of Quillane and unchanged since");
            ++removed;
        }
    }
    return removed;
}

} // namespace quillane::document
