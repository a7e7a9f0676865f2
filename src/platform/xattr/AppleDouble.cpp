// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/AppleDouble.h"
#include "platform/WholeIO.h"
#include "platform/xattr/NativeAttributes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::platform {

namespace {

// Reads, edits and writes AppleDouble companions, either as a whole in memory or one entry at a
// time from disk. Both ways of reading go through readDescriptors, which checks the header and the
// entry index before any entry data is copied. The in-memory class holds a list of entries with
// unique IDs, and one of those entries packs a list of named attributes that is parsed and rebuilt
// on each change. CompanionFile keeps a descriptor open together with its checked index for the
// partial reads and the in-place update. Full writes go to a temporary file that is then renamed
// over the companion.
constexpr std::size_t kHeaderSize = 26; // magic, version, filler, entry count
constexpr std::size_t kDescriptorSize = 12;
constexpr std::int64_t kSecondsFrom1970To2000 = 946684800;

// Does no bounds check: the caller must have made sure that four bytes exist from at.
std::uint32_t readBE32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
        | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

std::uint16_t readBE16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void appendBE32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    // Highest byte first: 0x00051607 goes out as 00 05 16 07.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendBE16(std::vector<std::uint8_t> &out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The attribute list entry: per attribute a 16-bit name length, the name, a 32-bit value
// length and the value, all big-endian. Parsing stops at the first record that does not fit.
struct NamedValue {
    std::string name;
    std::vector<std::uint8_t> value;
};

std::vector<NamedValue> parseAttributeList(std::span<const std::uint8_t> bytes)
{
    std::vector<NamedValue> list;
    std::size_t at = 0;
    // The subtraction cannot wrap, because at moves forward only after a check that the bytes are
    // there.
    while (bytes.size() - at >= 2) {
        const std::size_t nameLength = readBE16(bytes, at);
        at += 2;
        // The extra 4 covers the value length that follows the name, so the readBE32 below stays
        // inside the data.
        if (bytes.size() - at < nameLength + 4)
            break;
        NamedValue item;
        item.name.assign(reinterpret_cast<const char *>(bytes.data() + at), nameLength);
        at += nameLength;
        const std::size_t valueLength = readBE32(bytes, at);
        at += 4;
        // The item is not in the list yet, so a record with a cut-off value is dropped whole, name
        // included.
        if (bytes.size() - at < valueLength)
            break;
        item.value.assign(bytes.begin() + at, bytes.begin() + at + valueLength);
        at += valueLength;
        list.push_back(std::move(item));
    }
    return list;
}

// Writes what parseAttributeList reads. A 4-byte name with a 3-byte value takes 2 + 4 + 4 + 3 = 13
// bytes.
std::vector<std::uint8_t> serializeAttributeList(const std::vector<NamedValue> &list)
{
    std::vector<std::uint8_t> out;
    for (const auto &item : list) {
        appendBE16(out, static_cast<std::uint16_t>(item.name.size()));
        out.insert(out.end(), item.name.begin(), item.name.end());
        appendBE32(out, static_cast<std::uint32_t>(item.value.size()));
        out.insert(out.end(), item.value.begin(), item.value.end());
    }
    return out;
}

// Finder info first, the resource fork last (so that it can grow in place for writers that
// do that), everything else by ID between them.
int layoutRank(std::uint32_t id)
{
    if (id == AppleDouble::kFinderInfoEntry)
        return 0;
    if (id == AppleDouble::kResourceForkEntry)
        return 2;
    return 1;
}

} // namespace

std::optional<AppleDouble> AppleDouble::parse(std::span<const std::uint8_t> bytes)
{
    // The whole file is at hand, so it serves as both head and size. Once this succeeds, each
    // offset and length lies within bytes and the copies below need no checks of their own.
    const auto descriptors = readDescriptors(bytes, bytes.size());
    if (!descriptors)
        return std::nullopt;
    AppleDouble file;
    for (const auto &d : *descriptors) {
        file.entries_.push_back({ d.id,
            std::vector<std::uint8_t>(
                bytes.begin() + d.offset, bytes.begin() + d.offset + d.length) });
    }
    return file;
}

std::optional<std::vector<AppleDouble::Descriptor>> AppleDouble::readDescriptors(
    std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    // The size test must come first, since the reads at 0, 4 and 24 rely on a full header.
    if (head.size() < kHeaderSize || readBE32(head, 0) != kMagic)
        return std::nullopt;
    const std::uint32_t version = readBE32(head, 4);
    // Version 1 files are accepted for reading too; serialize writes version 2 whatever was read.
    if (version != kVersion && version != 0x00010000)
        return std::nullopt;
    const std::size_t count = readBE16(head, 24);
    const std::size_t indexSize = kHeaderSize + count * kDescriptorSize;
    // Both sizes matter: head must hold the index for the loops below, and the file itself must be
    // long enough to contain it.
    if (head.size() < indexSize || fileSize < indexSize)
        return std::nullopt;
    // Entries of a sound file do not overlap each other or the index; refusing overlap also
    // keeps a small hostile file from making thousands of copies of itself in memory, and an
    // in-place update of one entry from rewriting another or the index.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kDescriptorSize;
        // Empty entries occupy no bytes and are left out of the overlap check. Entries that are
        // later skipped for their ID still take part in it.
        if (const std::uint64_t length = readBE32(head, at + 8))
            extents.emplace_back(readBE32(head, at + 4), length);
    }
    std::sort(extents.begin(), extents.end());
    // Starting at the end of the index also refuses data that lies inside the index. With two
    // entries the index ends at 26 + 2 * 12 = 50: an entry at 50 of length 32 moves end to 82, so
    // the next may start at 82 but not at 81.
    std::uint64_t end = indexSize;
    for (const auto &[offset, length] : extents) {
        if (offset < end)
            return std::nullopt;
        end = offset + length;
    }
    std::vector<Descriptor> descriptors;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kDescriptorSize;
        const Descriptor d { readBE32(head, at), readBE32(head, at + 4), readBE32(head, at + 8) };
        // The fields are 64 bits wide, so the sum of two 32-bit numbers cannot wrap past this
        // check. It comes before the ID test, so an entry that would be skipped can still make the
        // file invalid.
        if (d.offset + d.length > fileSize)
            return std::nullopt;
        const bool repeated = std::any_of(descriptors.begin(), descriptors.end(),
            [&d](const Descriptor &other) { return other.id == d.id; });
        if (d.id == 0 || repeated)
            continue; // ID 0 is invalid; a repeated ID keeps its first entry
        descriptors.push_back(d);
    }
    return descriptors;
}

std::size_t AppleDouble::indexSize(std::span<const std::uint8_t> header)
{
    // Too short to hold a count. The caller then reads what there is, and readDescriptors refuses
    // it.
    if (header.size() < kHeaderSize)
        return kHeaderSize;
    // The count has 16 bits, so the result is at most 26 + 65535 * 12 = 786446 bytes.
    return kHeaderSize + readBE16(header, 24) * kDescriptorSize;
}

std::vector<std::uint8_t> AppleDouble::serialize() const
{
    std::vector<const Entry *> order;
    for (const auto &e : entries_)
        order.push_back(&e);
    // Sorts pointers, so the entries themselves keep their order. IDs 2, 8 and 9 come out as 9, 8,
    // 2. Just the middle rank compares IDs, since the other two ranks stand for a single ID each.
    std::stable_sort(order.begin(), order.end(), [](const Entry *a, const Entry *b) {
        const int ra = layoutRank(a->id), rb = layoutRank(b->id);
        return ra != rb ? ra < rb : (ra == 1 && a->id < b->id);
    });

    std::vector<std::uint8_t> out;
    appendBE32(out, kMagic);
    appendBE32(out, kVersion);
    out.insert(out.end(), 16, 0); // filler
    appendBE16(out, static_cast<std::uint16_t>(order.size()));
    // Data starts right after the index and is packed without gaps. With two entries the first
    // offset is 50, and if that entry has 32 bytes the second is 82. The loop that appends the
    // data must follow the same order, or these offsets would point at the wrong entries.
    std::uint32_t offset = static_cast<std::uint32_t>(kHeaderSize + order.size() * kDescriptorSize);
    for (const Entry *e : order) {
        appendBE32(out, e->id);
        appendBE32(out, offset);
        appendBE32(out, static_cast<std::uint32_t>(e->data.size()));
        offset += static_cast<std::uint32_t>(e->data.size());
    }
    for (const Entry *e : order)
        out.insert(out.end(), e->data.begin(), e->data.end());
    return out;
}

// The pointer leads into entries_, so a later setEntry or removeEntry can leave it dangling.
const std::vector<std::uint8_t> *AppleDouble::entry(std::uint32_t id) const
{
    for (const auto &e : entries_) {
        if (e.id == id)
            return &e.data;
    }
    return nullptr;
}

void AppleDouble::setEntry(std::uint32_t id, std::vector<std::uint8_t> data)
{
    // Replacing in place keeps IDs unique, which entry and removeEntry rely on when they stop at
    // the first match.
    for (auto &e : entries_) {
        if (e.id == id) {
            e.data = std::move(data);
            return;
        }
    }
    entries_.push_back({ id, std::move(data) });
}

bool AppleDouble::removeEntry(std::uint32_t id)
{
    const auto found = std::find_if(
        entries_.begin(), entries_.end(), [id](const Entry &e) { return e.id == id; });
    if (found == entries_.end())
        return false;
    entries_.erase(found);
    return true;
}

std::optional<std::vector<std::uint8_t>> AppleDouble::attribute(std::string_view name) const
{
    const auto *data = entry(kAttributesEntry);
    if (!data)
        return std::nullopt;
    // The parsed list is a temporary copy that lives until the loop ends, so moving a value out of
    // it leaves the stored entry as it was.
    for (auto &item : parseAttributeList(*data)) {
        if (item.name == name)
            return std::move(item.value);
    }
    return std::nullopt;
}

std::vector<std::string> AppleDouble::attributeNames() const
{
    std::vector<std::string> names;
    if (const auto *data = entry(kAttributesEntry)) {
        for (auto &item : parseAttributeList(*data))
            names.push_back(std::move(item.name));
    }
    return names;
}

void AppleDouble::setAttribute(std::string_view name, std::span<const std::uint8_t> value)
{
    std::vector<NamedValue> list;
    if (const auto *data = entry(kAttributesEntry))
        list = parseAttributeList(*data);
    auto found = std::find_if(
        list.begin(), list.end(), [name](const NamedValue &item) { return item.name == name; });
    // push_back may move the list's storage, so the iterator is taken afresh after it.
    if (found == list.end())
        list.push_back({ std::string(name), {} }), found = list.end() - 1;
    found->value.assign(value.begin(), value.end());
    // The whole list is rebuilt from the records that parsed, so bytes after a record that did not
    // fit are not carried over.
    setEntry(kAttributesEntry, serializeAttributeList(list));
}

bool AppleDouble::removeAttribute(std::string_view name)
{
    const auto *data = entry(kAttributesEntry);
    if (!data)
        return false;
    auto list = parseAttributeList(*data);
    const auto removed
        = std::erase_if(list, [name](const NamedValue &item) { return item.name == name; });
    if (removed == 0)
        return false;
    // Dropping the entry along with its last attribute lets the companion become empty, and
    // writeCompanion then deletes the file.
    if (list.empty())
        removeEntry(kAttributesEntry);
    else
        setEntry(kAttributesEntry, serializeAttributeList(list));
    return true;
}

std::optional<std::int64_t> AppleDouble::creationDate() const
{
    const auto *data = entry(kFileDatesEntry);
    if (!data || data->size() < 4)
        return std::nullopt;
    // The date is a signed count of seconds from the start of 2000, so earlier dates are negative.
    // A raw value of 86400 gives 946684800 + 86400 = 946771200.
    const auto raw = static_cast<std::int32_t>(readBE32(*data, 0));
    if (raw == INT32_MIN) // "unknown"
        return std::nullopt;
    return kSecondsFrom1970To2000 + raw;
}

std::filesystem::path companionPath(const std::filesystem::path &path)
{
    std::filesystem::path file = path;
    // A trailing slash leaves no file name: "dir/sub/" becomes "dir/sub" here, and so "dir/._sub".
    if (!file.has_filename())
        file = file.parent_path();
    return file.parent_path() / ("._" + file.filename().string());
}

bool isCompanionName(std::string_view fileName)
{
    // The bare prefix "._" names no file and does not count.
    return fileName.size() > 2 && fileName.starts_with("._");
}

namespace {

// An open companion and its checked entry index; only the entries asked for are read.
class CompanionFile {
public:
    // Absent leaves the caller's error alone, while Failed reports one. Callers tell a missing
    // companion from an unreadable one by this.
    enum class State { Absent, Open, Failed };

    CompanionFile(const std::filesystem::path &path, Error *error, bool forWriting = false)
        : companion_(companionPath(path))
        , error_(error)
    {
        // O_NOFOLLOW makes the open fail when the companion's own name is a symbolic link; links
        // in the folders above it are still followed.
        fd_ = ::open(companion_.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                state_ = State::Absent;
            else
                fail(errno);
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            fail(errno ? errno : EINVAL);
            return;
        }
        // The index is read in two steps, because its length is known only from the count in the
        // header. This first read takes the header, or less if the file is shorter.
        std::vector<std::uint8_t> head(std::min<std::uint64_t>(st.st_size, 26));
        if (!preadAll(fd_, head, 0)) {
            fail(errno);
            return;
        }
        // Reads again from the start, now with the descriptors: 50 bytes for two entries. The
        // limit to the file's size keeps a false count from asking for more than exists.
        head.resize(std::min<std::uint64_t>(st.st_size, AppleDouble::indexSize(head)));
        if (!preadAll(fd_, head, 0)) {
            fail(errno);
            return;
        }
        auto descriptors
            = AppleDouble::readDescriptors(head, static_cast<std::uint64_t>(st.st_size));
        if (!descriptors) {
            setError(error_,
                detail::posixError(EILSEQ,
                    "The companion file " + detail::quoted(companion_)
                        + " is no AppleDouble file or is damaged."));
            state_ = State::Failed;
            return;
        }
        descriptors_ = std::move(*descriptors);
        state_ = State::Open;
    }
    ~CompanionFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CompanionFile(const CompanionFile &) = delete;
    CompanionFile &operator=(const CompanionFile &) = delete;

    State state() const { return state_; }
    const std::vector<AppleDouble::Descriptor> &descriptors() const { return descriptors_; }

    // The result points into descriptors_ and is valid as long as this object lives.
    const AppleDouble::Descriptor *find(std::uint32_t id) const
    {
        for (const auto &d : descriptors_) {
            if (d.id == id)
                return &d;
        }
        return nullptr;
    }

    std::optional<std::vector<std::uint8_t>> read(const AppleDouble::Descriptor &d)
    {
        std::vector<std::uint8_t> data(d.length);
        if (!preadAll(fd_, data, static_cast<off_t>(d.offset))) {
            fail(errno);
            return std::nullopt;
        }
        return data;
    }

    // Does not compare data with the entry's length. The caller must do so, or the write would run
    // into whatever follows the entry.
    bool overwrite(const AppleDouble::Descriptor &d, std::span<const std::uint8_t> data)
    {
        return pwriteAll(fd_, data, static_cast<off_t>(d.offset));
    }

private:
    void fail(int code)
    {
        setError(error_,
            detail::posixError(code,
                "The companion file " + detail::quoted(companion_) + " couldn\u2019t be read."));
        state_ = State::Failed;
    }

    std::filesystem::path companion_;
    Error *error_;
    int fd_ = -1;
    State state_ = State::Failed;
    std::vector<AppleDouble::Descriptor> descriptors_;
};

} // namespace

std::optional<AppleDouble> readCompanion(const std::filesystem::path &path, Error *error)
{
    CompanionFile file(path, error);
    if (file.state() != CompanionFile::State::Open)
        return std::nullopt;
    AppleDouble companion;
    // Entries are read one by one through the checked index, and a single failed read gives up the
    // whole companion, so a caller never rewrites it from a partial copy.
    for (const auto &d : file.descriptors()) {
        auto data = file.read(d);
        if (!data)
            return std::nullopt;
        companion.setEntry(d.id, std::move(*data));
    }
    return companion;
}

std::optional<std::vector<std::uint8_t>> readCompanionEntry(
    const std::filesystem::path &path, std::uint32_t id, Error *error)
{
    CompanionFile file(path, error);
    if (file.state() != CompanionFile::State::Open)
        return std::nullopt;
    const auto *d = file.find(id);
    return d ? file.read(*d) : std::nullopt;
}

std::optional<std::size_t> companionEntrySize(
    const std::filesystem::path &path, std::uint32_t id, Error *error)
{
    CompanionFile file(path, error);
    if (file.state() != CompanionFile::State::Open)
        return std::nullopt;
    const auto *d = file.find(id);
    return d ? std::optional<std::size_t>(d->length) : std::nullopt;
}

bool overwriteCompanionEntryStart(
    const std::filesystem::path &path, std::uint32_t id, std::span<const std::uint8_t> data)
{
    CompanionFile file(path, nullptr, true);
    if (file.state() != CompanionFile::State::Open)
        return false;
    const auto *d = file.find(id);
    // The length test comes before the write. Bytes of the entry beyond data keep their values,
    // and the index needs no change because the entry's length stays the same.
    return d && d->length >= data.size() && file.overwrite(*d, data);
}

std::vector<std::uint32_t> companionEntryIds(const std::filesystem::path &path, Error *error)
{
    std::vector<std::uint32_t> ids;
    CompanionFile file(path, error);
    // Unless the companion opened properly the descriptors are empty, so the result is an empty
    // list both for an absent file and for a failure; the error tells them apart.
    for (const auto &d : file.descriptors())
        ids.push_back(d.id);
    return ids;
}

bool writeCompanion(const std::filesystem::path &path, const AppleDouble &companion, Error *error)
{
    const auto target = companionPath(path);
    const auto failure = [&](int code) {
        setError(error,
            detail::posixError(code,
                "The companion file " + detail::quoted(target) + " couldn\u2019t be written."));
        return false;
    };
    if (companion.empty()) {
        // A companion that is already gone is the wanted outcome, not a failure.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT)
            return failure(errno);
        return true;
    }
    const auto folder
        = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkostemp replaces the X characters in this string, so temp then holds the real name for the
    // rename and the cleanup.
    std::string temp = (folder / ".quillane-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const auto bytes = companion.serialize();
    // From here code keeps the first error, and each later step runs only while it is 0. The
    // exception is close, which has to run either way.
    int code = writeAll(fd, bytes) ? 0 : errno;
    // Some FUSE file systems have no modes at all: the companion is written all the same.
    if (code == 0 && ::fchmod(fd, 0644) != 0 && errno != ENOSYS && errno != ENOTSUP)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    // Renaming over the old companion never writes through a link planted under its name.
    if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        code = errno;
    // The old companion is still in place on this path, since the rename is the last step that can
    // fail.
    if (code != 0) {
        ::unlink(temp.c_str());
        return failure(code);
    }
    return true;
}

} // namespace quillane::platform
