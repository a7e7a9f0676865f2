// SPDX-License-Identifier: Apache-2.0
#include "document/OpenState.h"

#include "core/viewers/FileBytes.h"
#include "platform/xattr/AppleDouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>
#include <thread>

namespace quillane::document {

namespace {

// Writes a text snapshot of an archive and its mirror files, reads it back, and compares current
// file stamps with it. Stamps are built from lstat or stat results; the append functions write
// their fields, and Reader takes them back in the same order, so the two sides must change
// together. The snapshot's own modification time is not in its text: readOpenState takes it from
// the file, and OpenState::unchanged measures recorded change times against it. That is why
// writeOpenState will not put a snapshot in place until its time is late enough.
constexpr const char *kHeader = "QuillaneOpenState 3";
// The layout before records carried digests; still read (every record without one).
constexpr const char *kHeaderWithoutDigests = "QuillaneOpenState 2";

} // namespace

FileStamp fileStampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Widened before multiplying, so the product is computed in 64 bits: 5 s and 20 ns give
    // 5'000'000'020.
    stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

namespace {

// The state of a large archive has a line per record: numbers are written and read by hand.
template<typename Number> void appendNumber(std::string &out, Number value)
{
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room and its error is not checked.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Ends without a separator; the caller adds it, which is why Reader::stamp takes the character
// expected after the last field.
void appendStamp(std::string &out, const FileStamp &stamp)
{
    appendNumber(out, stamp.device);
    out += ' ';
    appendNumber(out, stamp.inode);
    out += ' ';
    appendNumber(out, stamp.size);
    out += ' ';
    appendNumber(out, stamp.modifiedNs);
    out += ' ';
    appendNumber(out, stamp.changedNs);
}

// Reads the text from `at`: a number and the one character after it, which must be `after`.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text)
    {
    }
    // The position moves only on success. A number that ends the text is refused, because its
    // separator must follow, and so is one too big for its type, such as 70000 for the 16-bit
    // forkThreadFormats.
    template<typename Number> bool number(Number &value, char after = ' ')
    {
        const char *begin = text_.data() + at_;
        const char *end = text_.data() + text_.size();
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc() || ptr == end || *ptr != after)
            return false;
        at_ = static_cast<std::size_t>(ptr - text_.data()) + 1;
        return true;
    }
    bool stamp(FileStamp &stamp, char after = ' ')
    {
        return number(stamp.device) && number(stamp.inode) && number(stamp.size)
            && number(stamp.modifiedNs) && number(stamp.changedNs, after);
    }
    // "0 " succeeds and leaves the digest empty; a flag other than 0 or 1 fails the read.
    bool digest(std::optional<core::ContentDigest> &digest)
    {
        int present = 0;
        if (!number(present))
            return false;
        if (present == 0)
            return true;
        core::ContentDigest value;
        if (present != 1 || !number(value.high) || !number(value.low))
            return false;
        digest = value;
        return true;
    }
    // Up to the next `end` (not included), which is passed over.
    bool text(std::string_view &value, char end)
    {
        // Only the end character stops the search, so a mirror path may hold spaces or newlines.
        const auto found = text_.find(end, at_);
        if (found == std::string_view::npos)
            return false;
        // A view into the text being read: the caller must copy it to keep it longer than that
        // buffer.
        value = text_.substr(at_, found - at_);
        at_ = found + 1;
        return true;
    }
    bool atEnd() const { return at_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<MirrorStamp> mirrorStamp(const std::filesystem::path &path)
{
    auto file = fileStamp(path);
    if (!file)
        return std::nullopt;
    MirrorStamp stamp { *file, {} };
    // A missing companion leaves the zero stamp, so one that appears later makes the stamps
    // differ.
    if (auto companion = fileStamp(platform::companionPath(path)))
        stamp.companion = *companion;
    return stamp;
}

std::optional<FileStamp> fileStamp(const std::filesystem::path &path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return fileStampOf(info);
}

std::optional<FileStamp> targetStamp(const std::filesystem::path &path)
{
    struct stat info { };
    // Only a regular file gets a stamp; a folder now standing at the archive's path counts as no
    // archive.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileStampOf(info);
}

// Format: a header line; the archive's stamp and record count; then per record its ordinal,
// its file's stamp, its thread formats, its digest ("0", or "1 HIGH LOW"), a space, its mirror
// path and a NUL.
bool writeOpenState(const std::filesystem::path &mirror, const OpenState &state)
{
    std::string out;
    out.reserve(64 + state.records.size() * 160);
    out += kHeader;
    out += '\n';
    appendStamp(out, state.archive);
    out += ' ';
    appendNumber(out, state.recordCount);
    out += '\n';
    for (const auto &[path, record] : state.records) {
        appendNumber(out, record.ordinal);
        out += ' ';
        appendStamp(out, record.stamp.file);
        out += ' ';
        appendStamp(out, record.stamp.companion);
        out += ' ';
        appendNumber(out, record.forkThreadFormats);
        out += ' ';
        if (record.digest) {
            out += "1 ";
            appendNumber(out, record.digest->high);
            out += ' ';
            appendNumber(out, record.digest->low);
        } else {
            out += '0';
        }
        out += ' ';
        out += path;
        out += '\0';
    }
    const std::filesystem::path file = mirror / kOpenStateFile;
    const std::filesystem::path temporary = mirror / (std::string(kOpenStateFile) + ".new");
    // Returns false so that it can end each failing path; a state file already in place is left as
    // it was.
    const auto fail = [&] {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    };
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Closed before the check, so that an error in flushing the last buffered bytes is seen
        // too.
        stream.close();
        if (!stream)
            return fail();
    }
    std::int64_t latest = 0;
    for (const auto &[path, record] : state.records)
        latest
            = std::max({ latest, record.stamp.file.changedNs, record.stamp.companion.changedNs });
    // If the newest change time is 1000 and the file's time is also 1000, it sleeps 2 ms, touches
    // the file and looks again. After 100 touches it gives up, as with change times that lie in
    // the future.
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
    // The rename keeps the modification time just checked, so readOpenState sees the same one.
    return std::rename(temporary.c_str(), file.c_str()) == 0 || fail();
}

std::optional<OpenState> readOpenState(const std::filesystem::path &mirror)
{
    // Read whole, in one go: a state has a line for each of many records.
    const auto bytes = core::readFileBytes(mirror / kOpenStateFile);
    if (!bytes)
        return std::nullopt;
    Reader in(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
    std::string_view header;
    if (!in.text(header, '\n') || (header != kHeader && header != kHeaderWithoutDigests))
        return std::nullopt;
    const bool digests = header == kHeader;
    OpenState state;
    if (!in.stamp(state.archive) || !in.number(state.recordCount, '\n'))
        return std::nullopt;
    // The count comes from the file, so the reservation is capped at 16,777,216 entries; the map
    // can still grow past that.
    state.records.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(state.recordCount, 1u << 24)));
    while (!in.atEnd()) {
        OpenStateRecord record;
        std::string_view path;
        // One bad field discards the whole state. With a recordCount of 3, ordinals 0 to 2 pass;
        // fewer records than the count is fine, since an open leaves out renamed ones.
        if (!in.number(record.ordinal) || !in.stamp(record.stamp.file)
            || !in.stamp(record.stamp.companion) || !in.number(record.forkThreadFormats)
            || (digests && !in.digest(record.digest)) || !in.text(path, '\0') || path.empty()
            || record.ordinal >= state.recordCount)
            return std::nullopt;
        // A path listed twice also makes the state unusable.
        if (!state.records.emplace(std::string(path), record).second)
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
    // Errors are dropped, so having no state file to remove is fine.
    std::error_code ec;
    std::filesystem::remove(mirror / kOpenStateFile, ec);
}

const OpenStateRecord *OpenState::unchanged(
    const std::string &relative, const MirrorStamp &now) const
{
    // A change time equal to writtenNs counts as changed, even when the stamps match. The zero
    // stamp of a missing companion passes this test. The pointer returned is into records and
    // lasts only as long as that entry.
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
    // Taking over the current change time leaves device, inode, size and modification time to
    // decide: a change of permissions still matches, while a copy put in the archive's place has
    // another inode and does not.
    FileStamp expected = state.archive;
    expected.changedNs = now->changedNs;
    return *now == expected;
}

} // namespace quillane::document
