// SPDX-License-Identifier: Apache-2.0
#include "core/diskimage/Dos33Volume.h"

#include <algorithm>

namespace quillane::core {

namespace {

// Turns a DOS 3.3 disk into a listing and into file bytes. readVtoc comes first for probe, list
// and readFork, and its geometry bounds the sector pointers followed later. catalogChain walks the
// linked catalog sectors for probe and list; rawSectors walks one file's track/sector lists, and
// converted then strips length words or trims text. Nothing is kept between calls: list stores a
// file's first list sector and DOS type in its DiskEntry, and readFork repeats the same walk from
// those fields.
constexpr std::uint32_t kVtocTrack = 17;
constexpr std::uint32_t kSectors = 16;
constexpr std::size_t kEntriesPerCatalogSector = 7;
constexpr std::size_t kFirstEntry = 0x0B;
constexpr std::size_t kEntryLength = 0x23;
constexpr std::size_t kPairsPerList = 122;

// Catalog type bits.
constexpr std::uint8_t kDosText = 0x00;
constexpr std::uint8_t kDosInteger = 0x01;
constexpr std::uint8_t kDosApplesoft = 0x02;
constexpr std::uint8_t kDosBinary = 0x04;
constexpr std::uint8_t kDosS = 0x08;
constexpr std::uint8_t kDosRelocatable = 0x10;
constexpr std::uint8_t kDosA2 = 0x20;
constexpr std::uint8_t kDosB2 = 0x40;

struct Geometry {
    std::uint32_t tracks = 0;
    std::uint32_t catalogTrack = 0;
    std::uint32_t catalogSector = 0;
    std::uint8_t volume = 0;
};

// The VTOC's geometry when it is a DOS 3.3 one the image can hold.
std::optional<Geometry> readVtoc(const DiskDevice &device)
{
    DiskSector vtoc;
    if (!device.readSector(kVtocTrack, 0, vtoc))
        return std::nullopt;
    const std::uint32_t tracks = vtoc[0x34];
    // These fixed fields serve as the signature: a sector read in the wrong order or from another
    // system is unlikely to match them all. At least 18 tracks are needed for track 17 to exist.
    if (vtoc[0x27] != kPairsPerList || vtoc[0x35] != kSectors || vtoc[0x36] != 0x00
        || vtoc[0x37] != 0x01 || tracks < 18 || tracks > 50)
        return std::nullopt;
    Geometry g;
    // A VTOC that claims 40 tracks on a 35-track image is cut to 35, so later range checks follow
    // what the image holds.
    g.tracks = std::min(tracks, device.trackCount());
    g.catalogTrack = vtoc[0x01];
    g.catalogSector = vtoc[0x02];
    g.volume = vtoc[0x06];
    if (g.catalogTrack == 0 || g.catalogTrack >= g.tracks || g.catalogSector >= kSectors)
        return std::nullopt;
    return g;
}

bool inRange(const Geometry &g, std::uint32_t track, std::uint32_t sector)
{
    // Track 0 is refused because a zero track marks the end of a chain or an unused pair, not a
    // place on the disk.
    return track > 0 && track < g.tracks && sector < kSectors;
}

// Each sector of the disk once: a chain that comes back is a loop.
class SectorSet {
public:
    explicit SectorSet(std::uint32_t tracks)
        : seen_(std::size_t(tracks) * kSectors, false)
    {
    }
    bool insert(std::uint32_t track, std::uint32_t sector)
    {
        // Sectors are numbered straight through the disk: track 17, sector 15 is 17 * 16 + 15 =
        // 287. A position past the end returns false, just like a repeat.
        const std::size_t at = std::size_t(track) * kSectors + sector;
        if (at >= seen_.size() || seen_[at])
            return false;
        seen_[at] = true;
        return true;
    }

private:
    std::vector<bool> seen_;
};

// Sectors of the catalog chain, in order, stopping at the end, a loop or a bad pointer.
std::vector<DiskSector> catalogChain(
    const DiskDevice &device, const Geometry &g, std::vector<std::string> *problems)
{
    // What was gathered before a fault is still returned, so a damaged catalog lists the files in
    // front of the break. probe passes no problems vector, as it only wants the sectors.
    std::vector<DiskSector> sectors;
    SectorSet seen(g.tracks);
    std::uint32_t track = g.catalogTrack, sector = g.catalogSector;
    while (track != 0) {
        if (!inRange(g, track, sector)) {
            if (problems)
                problems->push_back("The catalog points to track " + std::to_string(track)
                    + " sector " + std::to_string(sector) + ", outside the disk");
            break;
        }
        // Without this check a sector that links back to an earlier one would keep the loop
        // running and the vector growing forever.
        if (!seen.insert(track, sector)) {
            if (problems)
                problems->push_back("The catalog chain comes back to track " + std::to_string(track)
                    + " sector " + std::to_string(sector));
            break;
        }
        DiskSector data;
        if (!device.readSector(track, sector, data))
            break;
        sectors.push_back(data);
        track = data[1];
        sector = data[2];
    }
    return sectors;
}

std::string dosName(const std::uint8_t *bytes)
{
    std::string name;
    for (std::size_t i = 0; i < 30; ++i) {
        // DOS normally stores text with the high bit set; dropping it gives plain ASCII.
        const std::uint8_t c = bytes[i] & 0x7F;
        // Control characters (inverse and flashing tricks) are shown as "^" and their letter.
        if (c < 0x20) {
            name += '^';
            // Adding 0x40 gives the matching letter, so a stored 0x84 becomes 0x04 and is shown as
            // "^D".
            name += static_cast<char>(c + 0x40);
        } else if (c == 0x7F) {
            name += '?';
        } else {
            name += static_cast<char>(c);
        }
    }
    // Names fill a fixed 30-byte field padded with spaces, so only the trailing ones go; spaces
    // inside a name stay.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

struct TypeMapping {
    std::uint8_t fileType;
    std::uint16_t auxType;
};

// Types that have no case of their own, such as a byte with two type bits set, share the S
// mapping. The aux type of a binary file is only a placeholder here: list replaces it with the
// load address.
TypeMapping mapType(std::uint8_t dosType)
{
    switch (dosType) {
    case kDosText:
        return { 0x04, 0x0000 };
    case kDosInteger:
        return { 0xFA, 0x0000 };
    case kDosApplesoft:
        return { 0xFC, 0x0801 };
    case kDosBinary:
        return { 0x06, 0x0000 };
    case kDosRelocatable:
        return { 0xFE, 0x0000 };
    case kDosA2:
        return { 0xF3, 0x0000 };
    case kDosB2:
        return { 0xF4, 0x0000 };
    case kDosS:
    default:
        return { 0xF2, 0x0000 };
    }
}

// The file's sectors as written, holes as zeros, up to the last sector in use.
std::vector<std::uint8_t> rawSectors(const DiskDevice &device, const Geometry &g,
    std::uint32_t track, std::uint32_t sector, bool &holes, std::string *problem)
{
    // Only the first problem is kept, so the caller should pass an empty string. Later faults
    // often follow from the first.
    auto note = [&](const std::string &text) {
        if (problem && problem->empty())
            *problem = text;
    };
    std::vector<std::uint8_t> out;
    SectorSet seen(g.tracks);
    // A 35-track disk gives 35 * 16 = 560 sectors, or 143,360 bytes, as the most a file may span.
    const std::uint32_t maxSectors = g.tracks * kSectors;
    holes = false;
    std::vector<bool> filled; // one per file sector, through the last one in use
    while (track != 0) {
        if (!inRange(g, track, sector)) {
            note("its sector list points outside the disk");
            break;
        }
        // Only list sectors go into the set. Data sectors may repeat without being reported.
        if (!seen.insert(track, sector)) {
            note("its sector list comes back to a sector it used");
            break;
        }
        DiskSector list;
        if (!device.readSector(track, sector, list))
            break;
        // The position in the file of this list's first pair. With a base of 122, pair 3 is file
        // sector 125 and its data starts at byte 125 * 256 = 32,000.
        const std::uint32_t base = static_cast<std::uint32_t>(list[5] | (list[6] << 8));
        for (std::size_t i = 0; i < kPairsPerList; ++i) {
            const std::uint32_t t = list[0x0C + 2 * i], s = list[0x0D + 2 * i];
            // Skipped rather than taken as the end, because a random-access file can have used
            // pairs after an empty one.
            if (t == 0)
                continue;
            const std::uint32_t at = base + static_cast<std::uint32_t>(i);
            // The second test matters for memory: a damaged base of 65,535 would otherwise grow
            // the buffer to about 16 MB.
            if (!inRange(g, t, s) || at >= maxSectors) {
                note("a data sector lies outside the disk");
                continue;
            }
            DiskSector data;
            if (!device.readSector(t, s, data))
                continue;
            // Grows with the sectors in use; never past the disk's own size.
            if (at >= filled.size()) {
                // If pairs 0 and 2 are in use, the buffer ends at 768 bytes, with sector 1
                // zero-filled and still marked as not filled.
                filled.resize(at + 1, false);
                out.resize(std::size_t(at + 1) * 256, 0);
            }
            std::copy(data.begin(), data.end(), out.begin() + std::size_t(at) * 256);
            filled[at] = true;
        }
        track = list[1];
        sector = list[2];
    }
    // A data sector that was out of range or unreadable also counts as a hole when a later one was
    // read. A damaged text file is then kept whole instead of ending at the gap.
    holes = std::find(filled.begin(), filled.end(), false) != filled.end();
    return out;
}

// What ProDOS would hold for a file of this DOS type.
std::vector<std::uint8_t> converted(std::vector<std::uint8_t> raw, std::uint8_t dosType, bool holes,
    std::uint16_t *loadAddress, std::string *problem)
{
    // Drops the header and keeps at most length bytes. For a binary file with 512 raw bytes and a
    // length word of 600, 508 bytes are available, so 508 are returned and the mismatch is noted.
    // Clamping header to raw.size() keeps the iterators valid for files shorter than their header.
    auto cut = [&](std::size_t header, std::size_t length) {
        const std::size_t available = raw.size() > header ? raw.size() - header : 0;
        if (length > available && problem && problem->empty())
            *problem = "its length word says " + std::to_string(length) + " bytes, the disk holds "
                + std::to_string(available);
        const std::size_t keep = std::min(length, available);
        return std::vector<std::uint8_t>(
            raw.begin() + static_cast<std::ptrdiff_t>(std::min(header, raw.size())),
            raw.begin() + static_cast<std::ptrdiff_t>(std::min(header, raw.size()) + keep));
    };
    switch (dosType) {
    case kDosInteger:
    case kDosApplesoft:
        return cut(2, raw.size() >= 2 ? std::size_t(raw[0] | (raw[1] << 8)) : 0);
    case kDosBinary:
        // The first word is the load address and the second the length: bytes 00 08 10 00 mean
        // load at 0x0800 and keep 16 bytes.
        if (loadAddress && raw.size() >= 2)
            *loadAddress = static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
        // With fewer than four bytes there is no length word, so the result is empty and no
        // problem is noted.
        return cut(4, raw.size() >= 4 ? std::size_t(raw[2] | (raw[3] << 8)) : 0);
    case kDosText:
        // A sequential text file ends at its first zero byte; a random-access one (holes) is
        // kept whole, as its record length is unknown.
        if (!holes) {
            const auto end = std::find(raw.begin(), raw.end(), std::uint8_t(0));
            raw.erase(end, raw.end());
        }
        return raw;
    default:
        return raw;
    }
}

} // namespace

// Counts the catalog sectors that look right, from the start of the chain up to the first that
// does not. DiskImage::open compares this number between sector orders, so it has to stay a
// measure of fit and not become a plain yes or no.
int Dos33Volume::probe(const DiskDevice &device)
{
    const auto g = readVtoc(device);
    if (!g)
        return 0;
    const auto chain = catalogChain(device, *g, nullptr);
    int score = 0;
    for (const DiskSector &sector : chain) {
        // A catalog sector's entries: each never used, deleted, or a file with a sane list.
        bool sane = true;
        for (std::size_t i = 0; i < kEntriesPerCatalogSector && sane; ++i) {
            const std::uint8_t *e = &sector[kFirstEntry + i * kEntryLength];
            // Unused slots pass, so a formatted disk without files still gets a score.
            if (e[0] == 0 || e[0] == 0xFF)
                continue;
            // A file entry needs a list sector inside the disk and a name whose first byte has its
            // high bit set, as normal DOS text does.
            sane = inRange(*g, e[0], e[1]) && (e[3] & 0x80);
        }
        if (!sane)
            break;
        ++score;
    }
    return score;
}

// Each file is read and converted in full here, because its length in bytes is known only after
// that. dataLength therefore matches what readFork returns later.
DiskListing Dos33Volume::list(const DiskDevice &device)
{
    DiskListing listing;
    listing.fileSystem = DiskFileSystem::DOS33;
    listing.totalBlocks = device.blockCount();
    const auto g = readVtoc(device);
    if (!g) {
        listing.volumeName = "DOS 3.3 volume";
        listing.problems.push_back("The VTOC is not a DOS 3.3 one");
        return listing;
    }
    listing.volumeName = "DOS 3.3 volume " + std::to_string(g->volume);
    listing.access = 0xC3;
    // The flag leaves both loops. The chain has been walked to its end by then, so its problems
    // are reported even when the entries stop early.
    bool ended = false;
    for (const DiskSector &sector : catalogChain(device, *g, &listing.problems)) {
        for (std::size_t i = 0; i < kEntriesPerCatalogSector && !ended; ++i) {
            const std::uint8_t *e = &sector[kFirstEntry + i * kEntryLength];
            if (e[0] == 0) {
                ended = true; // never used: the rest of the catalog is empty
                break;
            }
            if (e[0] == 0xFF)
                continue; // deleted
            DiskEntry entry;
            entry.name = dosName(e + 3);
            entry.dosListTrack = e[0];
            entry.dosListSector = e[1];
            entry.dosType = e[2] & 0x7F;
            entry.storageType = 1;
            // The top bit of the type byte is the lock flag. A locked file gets read access only;
            // others get read, write, rename and destroy.
            entry.access = (e[2] & 0x80) ? 0x01 : 0xC3;
            entry.blocksUsed = static_cast<std::uint32_t>(e[0x21] | (e[0x22] << 8));
            const TypeMapping types = mapType(entry.dosType);
            entry.fileType = types.fileType;
            entry.auxType = types.auxType;
            std::string problem;
            bool holes = false;
            // This must run before converted, which needs holes to choose how a text file ends.
            auto raw
                = rawSectors(device, *g, entry.dosListTrack, entry.dosListSector, holes, &problem);
            std::uint16_t load = 0;
            const auto data = converted(std::move(raw), entry.dosType, holes, &load, &problem);
            // load stays 0 when the file is too short to hold an address.
            if (entry.dosType == kDosBinary)
                entry.auxType = load;
            entry.dataLength = static_cast<std::uint32_t>(data.size());
            if (!problem.empty())
                listing.problems.push_back(entry.name + ": " + problem);
            listing.entries.push_back(std::move(entry));
        }
        if (ended)
            break;
    }
    return listing;
}

std::vector<std::uint8_t> Dos33Volume::readFork(
    const DiskDevice &device, const DiskEntry &entry, std::string *problem)
{
    const auto g = readVtoc(device);
    if (!g)
        return {};
    bool holes = false;
    auto raw = rawSectors(device, *g, entry.dosListTrack, entry.dosListSector, holes, problem);
    // No load address is asked for, since list has already stored it as the entry's aux type.
    return converted(std::move(raw), entry.dosType, holes, nullptr, problem);
}

} // namespace quillane::core
