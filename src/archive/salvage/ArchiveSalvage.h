// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading what can be read of a damaged archive. The damaged file is only ever read: its
// records are found by their headers (reader::scanRecords), the intact ones are copied behind a
// fresh master header into a private copy that NufxLib reads, and every thread of them is
// expanded and checked there. Nothing is written beside the damaged file.

#include "archive/PackrillArchive.h"
#include "base/Error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::archive::salvage {

// The error code of a file in which no NuFX structure was found at all.
inline constexpr int kNotNufxArchive = -40;

struct SalvageRecord {
    std::string name; // UTF-8; a damaged header's name is a guess, an unknown one a description
    bool intact = false;
    std::string reason; // why it is damaged: "data CRC mismatch in its data fork", ...
    std::uint64_t offset = 0; // where it starts in the damaged file
    std::uint64_t length = 0; // bytes of it the damaged file holds
    // The record's item in handle() (intact records, and damaged ones whose header NufxLib read).
    std::optional<std::size_t> itemIndex;
    // Its forks expand despite a failed CRC, or it is cut off in a fork after whole ones:
    // extractable on request, marked as damaged.
    bool damagedDataReadable = false;
    // A record cut off inside a fork, or one with a fork that does not expand: its forks that
    // are whole, and those the cut took or that cannot be read ("data fork", "resource fork",
    // "disk image", in thread order). Empty unless both are known.
    std::vector<std::string> wholeForks;
    std::vector<std::string> missingForks;
    bool cutOff = false; // with wholeForks: the cut falls in a fork after them
};

struct DamagedForks {
    std::optional<std::vector<std::uint8_t>> dataFork; // or the disk image
    std::optional<std::vector<std::uint8_t>> resourceFork;
};

class ArchiveSalvage {
public:
    // Scans the file and tests every record. Nothing (error code kNotNufxArchive) when the
    // file holds no NuFX master header or record at all, or when it cannot be read.
    static std::unique_ptr<ArchiveSalvage> open(
        const std::filesystem::path &path, Error *error = nullptr);
    // Whether the file holds more than one archive, joined one after the other (NufxLib reads
    // only the first). Costs one read when the first archive's length is the file's.
    static bool holdsJoinedArchives(const std::filesystem::path &path);
    ~ArchiveSalvage();
    ArchiveSalvage(const ArchiveSalvage &) = delete;
    ArchiveSalvage &operator=(const ArchiveSalvage &) = delete;

    // Every record found, in file order.
    const std::vector<SalvageRecord> &records() const { return records_; }
    std::size_t intactCount() const;
    // The best count known: the master headers' total, or the records found when more.
    std::uint64_t expectedCount() const { return expectedCount_; }
    // Damage that belongs to no record ("the master header is damaged", missing records).
    const std::vector<std::string> &archiveProblems() const { return archiveProblems_; }
    // How many archives are joined in the file (0 when it holds one).
    std::size_t joinedArchives() const { return joinedArchives_; }
    bool isDamaged() const;

    // NufxLib's handle over the intact records (nullptr when none could be given to it).
    PackrillArchive *handle() const { return handle_.get(); }
    // The intact records' items, in file order, owned by handle().
    std::vector<PackrillArchiveItem> intactItems() const;
    const PackrillArchiveItem *itemFor(const SalvageRecord &record) const;

    // The intact records, byte for byte, behind a fresh master header: a new archive at out,
    // made beside it and renamed into place when complete. Fails when no record is intact.
    bool writeIntactRecords(const std::filesystem::path &out, Error *error = nullptr) const;

    // The forks of a record whose data expands although a CRC fails, read with CRCs ignored.
    std::optional<DamagedForks> damagedForks(const SalvageRecord &record) const;

private:
    struct Copy;
    ArchiveSalvage();

    std::vector<SalvageRecord> records_;
    std::vector<std::string> archiveProblems_;
    std::uint64_t expectedCount_ = 0;
    std::size_t joinedArchives_ = 0;
    std::unique_ptr<Copy> copy_;
    // The intact records alone, when some framed records are damaged (else copy_ is that).
    std::unique_ptr<Copy> intactCopy_;
    std::unique_ptr<PackrillArchive> handle_;
};

// "1,204": counts and offsets in messages.
std::string groupedNumber(std::uint64_t value);

} // namespace quillane::archive::salvage
