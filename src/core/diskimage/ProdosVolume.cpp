// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/ProdosVolume.h"

#include <algorithm>
#include <ctime>

namespace quillane::core {

namespace {

// Reads ProDOS volumes: probe tests the volume directory's first block, list runs a Lister over
// the directory tree, and readFork rebuilds a fork from the place noted in its entry. In the
// Lister, run sets limit_ and the volume fields, then walkDirectory and readEntry call each other
// for nested folders. They fill one flat list in which an entry names its parent by index.
// Meanwhile claim records the first user of each block, so that shared blocks can be reported.
// Damage becomes a text in the listing's problems, and whatever can still be read is kept.
constexpr std::uint32_t kVolumeDirectoryBlock = 2;
constexpr std::uint8_t kVolumeHeader = 0xF;
constexpr std::uint8_t kSubdirectoryHeader = 0xE;
constexpr std::uint8_t kSubdirectory = 0xD;
constexpr std::uint8_t kExtended = 0x5;
constexpr std::uint32_t kMaxEof = 0xFFFFFF;
// ProDOS path names are at most 64 characters, so real volumes nest far less deeply.
constexpr int kMaxDepth = 64;

std::uint16_t le16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le24(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}

// A name byte as text: ProDOS names are upper-case letters, digits and "."; anything else
// comes from damage and is shown as "?".
std::string nameText(const std::uint8_t *bytes, std::size_t length, std::uint16_t caseFlags)
{
    // With flags 0xBE00, README becomes Readme: bit 15 switches the flags on, 0x4000 is clear for
    // the R, and 0x2000 down to 0x0200 are set for the other five letters.
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(bytes[i] & 0x7F);
        // A slash is replaced too, because paths are joined with "/" and one inside a name would
        // look like another folder level.
        if (c < 0x20 || c == 0x7F || c == '/')
            c = '?';
        // GS/OS keeps lower case in a flag word: bit 15 set, then one bit per character.
        if ((caseFlags & 0x8000) && i < 15 && (caseFlags & (0x4000 >> i)) && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        name += c;
    }
    return name;
}

bool validHeaderGeometry(const DiskBlock &block)
{
    const unsigned entryLength = block[0x23];
    const unsigned entriesPerBlock = block[0x24];
    // The usual 0x27 and 13 give 4 + 39 * 13 = 511, which just fits. walkDirectory steps through
    // the entries on the strength of this test, and readEntry reads up to byte 0x24 of each
    // without checking again.
    return entryLength >= 0x27 && entriesPerBlock >= 1 && 4 + entryLength * entriesPerBlock <= 512;
}

// Made for a single run, which moves the listing out. It holds the device by reference, so the
// device must outlive it. visited_ and owner_ have one slot per block of the image: the first
// stops directory loops, the second finds blocks with two users.
class Lister {
public:
    explicit Lister(const DiskDevice &device)
        : device_(device)
        , visited_(device.blockCount(), false)
        , owner_(device.blockCount(), kFree)
    {
    }

    DiskListing run()
    {
        DiskBlock key;
        if (!device_.readBlock(kVolumeDirectoryBlock, key)) {
            listing_.problems.push_back("The volume directory lies past the end of the image");
            return std::move(listing_);
        }
        listing_.fileSystem = DiskFileSystem::ProDOS;
        const std::uint16_t caseFlags = le16(&key[0x1A]);
        listing_.volumeName = nameText(&key[5], key[4] & 0x0F, caseFlags);
        listing_.creationDate = prodosDateTime(le16(&key[0x1C]), le16(&key[0x1E]));
        listing_.access = key[0x22];
        listing_.totalBlocks = le16(&key[0x29]);
        // Blocks are checked against the image, not the header: some volumes under-report.
        limit_ = device_.blockCount();
        if (listing_.totalBlocks > device_.blockCount())
            listing_.problems.push_back("The volume says it has "
                + std::to_string(listing_.totalBlocks) + " blocks, the image holds "
                + std::to_string(device_.blockCount()));
        // Parent -1 stands for the root. It makes walkDirectory expect a volume header instead of
        // a subdirectory header.
        walkDirectory(kVolumeDirectoryBlock, -1, 0, "the volume directory");
        return std::move(listing_);
    }

private:
    void walkDirectory(std::uint32_t keyBlock, int parent, int depth, const std::string &where)
    {
        // visited_ already stops loops. This bounds the recursion when a damaged disk has a long
        // chain of folders that are all different.
        if (depth > kMaxDepth) {
            listing_.problems.push_back("Folders nested too deeply in " + where);
            return;
        }
        std::uint32_t block = keyBlock;
        unsigned entryLength = 0x27, entriesPerBlock = 13;
        bool first = true;
        std::uint32_t found = 0, expected = 0;
        while (block != 0) {
            // Has to come before visited_ is indexed, since the vector ends at the image's last
            // block.
            if (block >= limit_) {
                listing_.problems.push_back(where + " points to block " + std::to_string(block)
                    + ", past the end of the volume");
                return;
            }
            if (visited_[block]) {
                listing_.problems.push_back(
                    where + " runs into block " + std::to_string(block) + " a second time");
                return;
            }
            // Marked before the entries are read, so a subfolder that points back to this block is
            // stopped on its first step.
            visited_[block] = true;
            claim(block, kDirectory, where);
            DiskBlock data;
            if (!device_.readBlock(block, data))
                return;
            unsigned index = 0;
            // Only the first block of a directory carries a header, in slot 0, so its entries
            // start at slot 1. Later blocks use slot 0 for an entry.
            if (first) {
                const std::uint8_t kind = data[4] >> 4;
                const bool isHeader
                    = parent < 0 ? kind == kVolumeHeader : kind == kSubdirectoryHeader;
                if (!isHeader || !validHeaderGeometry(data)) {
                    listing_.problems.push_back(where + " has no valid directory header");
                    return;
                }
                entryLength = data[0x23];
                entriesPerBlock = data[0x24];
                expected = le16(&data[0x25]);
                index = 1;
                first = false;
            }
            for (; index < entriesPerBlock; ++index)
                if (readEntry(&data[4 + index * entryLength], parent, depth, where))
                    ++found;
            block = le16(&data[2]);
        }
        // Reached only when the chain ends normally. The early returns skip it, as a count from a
        // broken chain would add a second message for the same damage.
        if (found != expected)
            listing_.problems.push_back(where + " holds " + std::to_string(found)
                + " entries, its header says " + std::to_string(expected));
    }

    // Adds one active entry; false for an empty slot.
    bool readEntry(const std::uint8_t *e, int parent, int depth, const std::string &where)
    {
        if (e[0] == 0)
            return false;
        // One byte holds both values: 0x26 means storage type 2 and a name of 6 characters.
        const std::uint8_t storage = e[0] >> 4;
        const std::size_t nameLength = e[0] & 0x0F;
        if (storage == 0 || nameLength == 0) {
            listing_.problems.push_back(where + " has a malformed entry");
            return false;
        }
        DiskEntry entry;
        entry.parent = parent;
        entry.name
            = nameText(e + 1, nameLength, static_cast<std::uint16_t>(e[0x1C] | (e[0x1D] << 8)));
        entry.storageType = storage;
        entry.fileType = e[0x10];
        const std::uint16_t key = le16(e + 0x11);
        entry.blocksUsed = le16(e + 0x13);
        const std::uint32_t eof = le24(e + 0x15);
        entry.creationDate = prodosDateTime(le16(e + 0x18), le16(e + 0x1A));
        entry.access = e[0x1E];
        entry.auxType = le16(e + 0x1F);
        entry.modificationDate = prodosDateTime(le16(e + 0x21), le16(e + 0x23));
        // The label of the root is not part of a path: a top-level file is "README", one inside a
        // folder "DOCS/README".
        const std::string path
            = where == "the volume directory" ? entry.name : where + "/" + entry.name;
        switch (storage) {
        case 1:
        case 2:
        case 3:
            entry.dataPlace = { storage, key, eof };
            entry.dataLength = eof;
            break;
        case kExtended:
            readExtendedKey(entry, key, path);
            break;
        case kSubdirectory:
            entry.isDirectory = true;
            break;
        default:
            // The entry stays in the listing, but without a fork place, so readFork returns
            // nothing for it.
            listing_.problems.push_back(
                path + " has storage type " + std::to_string(storage) + ", which is not read");
            break;
        }
        // The entry must be in the list before claimForks, which looks it up by index, and before
        // the walk below, whose children use that index as their parent. This also puts each
        // folder ahead of its contents.
        listing_.entries.push_back(std::move(entry));
        claimForks(static_cast<int>(listing_.entries.size() - 1), key, path);
        if (storage == kSubdirectory) {
            const int self = static_cast<int>(listing_.entries.size() - 1);
            walkDirectory(key, self, depth + 1, path);
        }
        return true;
    }

    // The key block of an extended file describes two forks, data at byte 0 and resource at byte
    // 0x100. If the block cannot be read, both places stay empty and the entry is still listed.
    void readExtendedKey(DiskEntry &entry, std::uint16_t key, const std::string &path)
    {
        DiskBlock data;
        if (key == 0 || key >= limit_ || !device_.readBlock(key, data)) {
            listing_.problems.push_back(path + ": its extended key block " + std::to_string(key)
                + " lies past the end of the volume");
            return;
        }
        auto place = [&](std::size_t at) {
            const std::uint8_t type = data[at] & 0x0F;
            // Only the three plain layouts can hold a fork; any other type gives an empty place,
            // which claimFork and readFork both pass over.
            if (type < 1 || type > 3)
                return ProdosForkPlace {};
            return ProdosForkPlace { type, le16(&data[at + 1]), le24(&data[at + 5]) };
        };
        entry.dataPlace = place(0);
        entry.resourcePlace = place(0x100);
        entry.dataLength = entry.dataPlace.eof;
        entry.resourceLength = entry.resourcePlace.eof;
        entry.hasResourceFork = true;
    }

    // Cross-linked blocks: each block is claimed by the directory or file that uses it; a
    // second claim is damage (reading goes on; both files may hold wrong bytes).
    static constexpr int kFree = -1;
    // Entry indexes start at 0, so the two negative marks cannot be mistaken for a file.
    static constexpr int kDirectory = -2;
    // Limits the messages, since one bad index block could otherwise report hundreds of shared
    // blocks.
    static constexpr std::size_t kMaxCrossLinks = 16;

    std::string ownerName(int owner) const
    {
        if (owner == kDirectory)
            return "a directory";
        std::string path;
        for (const auto &c : listing_.pathComponents(static_cast<std::size_t>(owner)))
            path += (path.empty() ? "" : "/") + c;
        return path;
    }

    // The first user of a block stays its owner; later ones are only reported. Block 0 is passed
    // over because in an index it means a hole.
    void claim(std::uint32_t block, int owner, const std::string &path)
    {
        if (block == 0 || block >= owner_.size())
            return;
        const int before = owner_[block];
        if (before == kFree) {
            owner_[block] = owner;
            return;
        }
        // A file that uses the same block twice is not reported, nor are two directories, which
        // share one mark. For directories visited_ catches the repeat.
        if (before == owner || crossLinks_ >= kMaxCrossLinks)
            return;
        ++crossLinks_;
        listing_.problems.push_back(
            path + " shares block " + std::to_string(block) + " with " + ownerName(before));
    }

    // Visits the same blocks readFork would use, but reads only index blocks, not the data blocks.
    void claimFork(const ProdosForkPlace &place, int owner, const std::string &path)
    {
        // Rounds up to whole blocks: 1,300 bytes need 3. The largest length gives 32,768, which is
        // exactly 128 index blocks of 256 entries.
        const std::uint32_t blocks = (std::min(place.eof, kMaxEof) + 511) / 512;
        DiskBlock index;
        auto claimIndex = [&](std::uint32_t indexBlock, std::uint32_t first) {
            claim(indexBlock, owner, path);
            if (indexBlock == 0 || !device_.readBlock(indexBlock, index))
                return;
            // Block numbers are split over the index block, low bytes in the first half and high
            // bytes in the second. With 0x34 at n and 0x12 at n + 256 the block is 0x1234.
            for (std::uint32_t n = 0; n < 256 && first + n < blocks; ++n)
                claim(static_cast<std::uint32_t>(index[n] | (index[n + 256] << 8)), owner, path);
        };
        switch (place.storageType) {
        case 1:
            claim(place.keyBlock, owner, path);
            break;
        case 2:
            claimIndex(place.keyBlock, 0);
            break;
        case 3: {
            // Kept apart from index, which claimIndex overwrites on each pass of the loop below.
            DiskBlock master;
            claim(place.keyBlock, owner, path);
            if (!device_.readBlock(place.keyBlock, master))
                break;
            for (std::uint32_t m = 0; m < 128 && m * 256 < blocks; ++m)
                claimIndex(static_cast<std::uint32_t>(master[m] | (master[m + 256] << 8)), m * 256);
            break;
        }
        default:
            break;
        }
    }

    void claimForks(int owner, std::uint16_t key, const std::string &path)
    {
        const DiskEntry &entry = listing_.entries[static_cast<std::size_t>(owner)];
        if (entry.isDirectory)
            return; // its blocks are claimed as the walk reads them
        // For an extended file the entry's key is the block that describes the forks, which
        // neither claimFork call would cover. For types 1 to 3 the key is part of the data fork's
        // place.
        if (entry.storageType == kExtended)
            claim(key, owner, path);
        const ProdosForkPlace data = entry.dataPlace, resource = entry.resourcePlace;
        claimFork(data, owner, path);
        claimFork(resource, owner, path);
    }

    const DiskDevice &device_;
    std::vector<bool> visited_;
    std::vector<int> owner_;
    std::size_t crossLinks_ = 0;
    std::uint32_t limit_ = 0;
    DiskListing listing_;
};

void note(std::string *problem, const std::string &text)
{
    if (problem && problem->empty())
        *problem = text;
}

} // namespace

// Unpacks the two words: the date has 7 bits of year, 4 of month and 5 of day, the time has the
// hour in its high byte and the minute in its low one. 0xAF6F and 0x0E1E give 15 November 1987,
// 14:30. Two zero words mean that no date was set.
std::optional<UnixTime> prodosDateTime(std::uint16_t date, std::uint16_t time)
{
    if (date == 0 && time == 0)
        return std::nullopt;
    const int year = date >> 9;
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    const int hour = (time >> 8) & 0x1F;
    const int minute = time & 0x3F;
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59)
        return std::nullopt;
    std::tm parts {};
    // 40-99 are the 1900s; 0-39 and the 100+ some programs write are 2000 onwards.
    parts.tm_year = year >= 100 ? year : (year < 40 ? year + 100 : year);
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // The fields are taken as local time, and -1 leaves it to mktime to work out whether daylight
    // saving applied.
    parts.tm_isdst = -1;
    const std::time_t t = std::mktime(&parts);
    // mktime turns an impossible date into a later one, such as 30 February into a day in March.
    // The changed day gives it away.
    if (t == static_cast<std::time_t>(-1) || parts.tm_mday != day)
        return std::nullopt;
    return static_cast<UnixTime>(t);
}

bool ProdosVolume::probe(const DiskDevice &device)
{
    DiskBlock key;
    if (!device.readBlock(kVolumeDirectoryBlock, key))
        return false;
    // The first directory block has no predecessor, so its back link must be zero. The high half
    // of byte 4 marks a volume header and the low half is the name's length.
    if (key[0] != 0 || key[1] != 0 || (key[4] >> 4) != kVolumeHeader || (key[4] & 0x0F) == 0)
        return false;
    const std::size_t length = key[4] & 0x0F;
    if (key[5] < 'A' || key[5] > 'Z')
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = key[5 + i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'))
            return false;
    }
    // Stricter than validHeaderGeometry, which allows larger entries: here only the usual layout
    // counts, to keep chance matches out.
    if (key[0x23] != 0x27 || key[0x24] != 0x0D)
        return false;
    const std::uint16_t total = le16(&key[0x29]);
    const std::uint16_t bitmap = le16(&key[0x27]);
    // The bitmap has to lie behind the block where the directory starts and inside the volume's
    // stated size.
    return total >= 7 && bitmap > 2 && bitmap < total;
}

DiskListing ProdosVolume::list(const DiskDevice &device)
{
    return Lister(device).run();
}

std::vector<std::uint8_t> ProdosVolume::readFork(
    const DiskDevice &device, const DiskEntry &entry, DiskFork fork, std::string *problem)
{
    const ProdosForkPlace &place = fork == DiskFork::Data ? entry.dataPlace : entry.resourcePlace;
    // The length field has 24 bits; the cap keeps the arithmetic below in range whatever the entry
    // holds.
    std::uint32_t eof = std::min(place.eof, kMaxEof);
    if (place.storageType < 1 || place.storageType > 3)
        return {};
    // A sparse file may say it is longer than the disk; its holes are zeros, but we never
    // hand out more than the image could hold.
    if (eof > device.byteCount()) {
        note(problem,
            "it says it is " + std::to_string(eof) + " bytes long, more than the disk holds");
        eof = static_cast<std::uint32_t>(device.byteCount());
    }
    // Starting from zeros means that holes and unreadable blocks need no further work: they are
    // simply not copied over.
    std::vector<std::uint8_t> out(eof, 0);
    const std::uint32_t blocks = (eof + 511) / 512;
    DiskBlock data;
    auto copyBlock = [&](std::uint32_t block, std::uint32_t fileBlock) {
        if (block == 0)
            return; // a hole: zeros
        if (!device.readBlock(block, data)) {
            note(problem, "block " + std::to_string(block) + " lies past the end of the image");
            return;
        }
        const std::uint32_t start = fileBlock * 512;
        // The last block is cut to the fork's length: with 1,300 bytes, block 2 starts at 1,024
        // and copies 276. Callers must pass a fileBlock below blocks, or eof - start would wrap
        // around.
        const std::uint32_t count = std::min<std::uint32_t>(512, eof - start);
        std::copy_n(data.begin(), count, out.begin() + start);
    };
    auto readIndex = [&](std::uint32_t block, DiskBlock &index) {
        if (!device.readBlock(block, index)) {
            note(problem,
                "index block " + std::to_string(block) + " lies past the end of the image");
            return false;
        }
        return true;
    };
    if (place.storageType == 1) {
        // An empty fork has no byte to copy into, so its key block is not read.
        if (blocks > 0)
            copyBlock(place.keyBlock, 0);
        return out;
    }
    DiskBlock index;
    if (place.storageType == 2) {
        if (!readIndex(place.keyBlock, index))
            return out;
        for (std::uint32_t n = 0; n < blocks && n < 256; ++n)
            copyBlock(static_cast<std::uint32_t>(index[n] | (index[n + 256] << 8)), n);
        return out;
    }
    DiskBlock master;
    if (!readIndex(place.keyBlock, master))
        return out;
    // Each master entry covers 256 file blocks, or 128 KB. File block 300 is found through master
    // entry 1 and entry 44 of that index block.
    for (std::uint32_t m = 0; m < 128 && m * 256 < blocks; ++m) {
        const std::uint32_t indexBlock
            = static_cast<std::uint32_t>(master[m] | (master[m + 256] << 8));
        if (indexBlock == 0)
            continue; // 256 blocks of zeros
        // A lost index block leaves zeros in its 128 KB, and the parts after it are still read in
        // their right places.
        if (!readIndex(indexBlock, index))
            continue;
        for (std::uint32_t n = 0; n < 256 && m * 256 + n < blocks; ++n)
            copyBlock(static_cast<std::uint32_t>(index[n] | (index[n + 256] << 8)), m * 256 + n);
    }
    return out;
}

} // namespace quillane::core
