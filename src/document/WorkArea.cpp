#include "document/WorkArea.h"

#include "document/Log.h"

#include <QDir>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillane::document {

namespace {

// The work area sits in a folder every user can write to: it must be our own real folder, not a
// file, and not a link someone else planted.
bool prepareWorkArea(const std::filesystem::path &area)
{
    struct stat info { };
    if (lstat(area.c_str(), &info) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(area.parent_path(), ec);
        if (mkdir(area.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (lstat(area.c_str(), &info) != 0)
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

} // namespace

std::filesystem::path WorkArea::applicationWorkDirectory()
{
    return std::filesystem::path(QDir::tempPath().toStdString()) / "Quillane";
}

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
    if (mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST)
            Log::line("A folder with that name already exists");
        else
            Log::line(
                "Could not create the work folder " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return path;
}

std::filesystem::path WorkArea::uniqueURLInApplicationWorkDirectory()
{
    const auto area = applicationWorkDirectory();
    prepareWorkArea(area);
    return area / globallyUniqueString();
}

} // namespace quillane::document
