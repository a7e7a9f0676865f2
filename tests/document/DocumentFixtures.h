// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small archives made on the spot for the document tests, and what comes back out of them.
#include "archive/PackrillArchive.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

struct RecordSpec {
    std::string name; // as stored, components joined by the separator
    std::uint16_t fileSysInfo = ':';
    std::vector<std::uint8_t> data {};
    std::optional<std::vector<std::uint8_t>> resource {};
    std::uint32_t fileType = 0x04;
    std::uint32_t auxType = 0;
    std::uint16_t storageType = 1;
    std::optional<archive::RecordComment> comment {};
    std::vector<std::uint8_t> optionList {};
};

struct RecordRead {
    core::PackrillArchiveItem item;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> resource;
    std::optional<archive::RecordComment> comment;
};

std::vector<std::uint8_t> bytesOf(const std::string &text);

// Writes a new archive at path with the records, in order; fails the test on any error.
void makeArchive(const std::filesystem::path &path, const std::vector<RecordSpec> &records);
// Every record of the archive with its forks and comment, in archive order.
std::vector<RecordRead> readBack(const std::filesystem::path &path);
// The stored names, in archive order.
std::vector<std::string> recordNames(const std::filesystem::path &path);

// Turns the resource fork thread of the archive's record at `ordinal` (0 = the first) into a
// second data fork thread, with the header CRC made right again: NufxLib reads such records
// but never writes one. The record's storage type becomes 1. False when the record has no
// resource fork thread or the archive is not one of ours without a wrapper.
bool makeSecondDataThread(const std::filesystem::path &path, std::size_t ordinal);
// How many data fork threads each record has, in archive order (read with NufxLib).
std::vector<std::size_t> dataForkThreadCounts(const std::filesystem::path &path);

} // namespace quillane::test
