// SPDX-License-Identifier: Apache-2.0
#include "document/OpenState.h"

#include "platform/xattr/AppleDouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace quillane::document {

namespace {

constexpr const char *kHeader = "QuillaneOpenState 2";

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

void writeStamp(std::ostream &out, const FileStamp &stamp)
{
    out << stamp.device << ' ' << stamp.inode << ' ' << stamp.size << ' ' << stamp.modifiedNs << ' '
        << stamp.changedNs;
}

bool readStamp(std::istream &in, FileStamp &stamp)
{
    return static_cast<bool>(
        in >> stamp.device >> stamp.inode >> stamp.size >> stamp.modifiedNs >> stamp.changedNs);
}

} // namespace

std::optional<MirrorStamp> mirrorStamp(const std::filesystem::path &path)
{
    auto file = fileStamp(path);
    if (!file)
        return std::nullopt;
    MirrorStamp stamp { *file, {} };
    if (auto companion = fileStamp(platform::companionPath(path)))
        stamp.companion = *companion;
    return stamp;
}

std::optional<FileStamp> fileStamp(const std::filesystem::path &path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> targetStamp(const std::filesystem::path &path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

// Format: a header line; the archive's stamp and record count; then per record its ordinal,
// its file's stamp and its thread formats, a space, its mirror path and a NUL.
bool writeOpenState(const std::filesystem::path &mirror, const OpenState &state)
{
    std::ostringstream out;
    out << kHeader << '\n';
    writeStamp(out, state.archive);
    out << ' ' << state.recordCount << '\n';
    for (const auto &[path, record] : state.records) {
        out << record.ordinal << ' ';
        writeStamp(out, record.stamp.file);
        out << ' ';
        writeStamp(out, record.stamp.companion);
        out << ' ' << record.forkThreadFormats << ' ' << path << '\0';
    }
    const std::filesystem::path file = mirror / kOpenStateFile;
    const std::filesystem::path temporary = mirror / (std::string(kOpenStateFile) + ".new");
    const auto fail = [&] {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    };
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = out.str();
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        stream.close();
        if (!stream)
            return fail();
    }
    std::int64_t latest = 0;
    for (const auto &[path, record] : state.records)
        latest
            = std::max({ latest, record.stamp.file.changedNs, record.stamp.companion.changedNs });
    for (int attempt = 0;; ++attempt) {
        const auto written = fileStamp(temporary);
        if (!written)
            return fail();
        if (written->modifiedNs > latest)
            break;
        if (attempt == 100)
            return fail();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const struct timespec now[2] = { { 0, UTIME_NOW }, { 0, UTIME_NOW } };
        if (::utimensat(AT_FDCWD, temporary.c_str(), now, 0) != 0)
            return fail();
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0 || fail();
}

std::optional<OpenState> readOpenState(const std::filesystem::path &mirror)
{
    std::ifstream stream(mirror / kOpenStateFile, std::ios::binary);
    if (!stream)
        return std::nullopt;
    const std::string text(
        (std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::istringstream in(text);
    std::string header;
    if (!std::getline(in, header) || header != kHeader)
        return std::nullopt;
    OpenState state;
    if (!readStamp(in, state.archive) || !(in >> state.recordCount) || in.get() != '\n')
        return std::nullopt;
    while (in.peek() != std::char_traits<char>::eof()) {
        OpenStateRecord record;
        if (!(in >> record.ordinal) || !readStamp(in, record.stamp.file)
            || !readStamp(in, record.stamp.companion) || !(in >> record.forkThreadFormats)
            || in.get() != ' ')
            return std::nullopt;
        std::string path;
        if (!std::getline(in, path, '\0') || path.empty() || record.ordinal >= state.recordCount)
            return std::nullopt;
        if (!state.records.emplace(std::move(path), record).second)
            return std::nullopt;
    }
    const auto written = fileStamp(mirror / kOpenStateFile);
    if (!written)
        return std::nullopt;
    state.writtenNs = written->modifiedNs;
    return state;
}

void removeOpenState(const std::filesystem::path &mirror)
{
    std::error_code ec;
    std::filesystem::remove(mirror / kOpenStateFile, ec);
}

const OpenStateRecord *OpenState::unchanged(
    const std::string &relative, const MirrorStamp &now) const
{
    const auto found = records.find(relative);
    if (found == records.end() || !(found->second.stamp == now)
        || found->second.stamp.file.changedNs >= writtenNs
        || found->second.stamp.companion.changedNs >= writtenNs)
        return nullptr;
    return &found->second;
}

bool archiveMatches(const OpenState &state, const std::filesystem::path &archive)
{
    const auto now = targetStamp(archive);
    if (!now)
        return false;
    FileStamp expected = state.archive;
    expected.changedNs = now->changedNs;
    return *now == expected;
}

} // namespace quillane::document
