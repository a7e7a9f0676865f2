// SPDX-License-Identifier: Apache-2.0
#pragma once

// Records of every kind the archive handle must carry, for the round-trip and interop tests.

#include "archive/PackrillArchive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

struct RecordCase {
    std::string label;
    core::PackrillArchiveItem item; // fileName uses "/" between components
    std::vector<std::uint8_t> data;
    std::optional<std::vector<std::uint8_t>> rsrc;
    // What the record's name reads back as: the components joined by its separator.
    std::string storedName;
};

std::vector<std::uint8_t> textBytes(std::size_t size, unsigned seed);
std::vector<std::uint8_t> noiseBytes(std::size_t size, unsigned seed);
std::vector<std::uint8_t> optionList(std::size_t size);

// A file item with ordinary attributes and a fixed set of dates.
core::PackrillArchiveItem fileItem(const std::string &name, std::uint16_t fileSysInfo,
    std::uint32_t fileType, std::uint32_t auxType);

// Data fork, both forks, resource fork only, empty forks, a disk image, option lists of
// 0, 18, 44 and 60 bytes, the separators ":" "/" "\\" and 0, no dates (time 0), Mac OS Roman
// names.
std::vector<RecordCase> allRecordCases();

// A record of one file of the given type (fileItem's attributes, ":" between components).
RecordCase fileCase(const std::string &name, std::uint32_t fileType, std::uint32_t auxType,
    std::vector<std::uint8_t> data, std::optional<std::vector<std::uint8_t>> rsrc = std::nullopt);

// Writes the cases into a new archive at path with the compression format; ADD_FAILURE on
// any error.
void writeArchive(const std::string &path, const std::vector<RecordCase> &cases, int format);

// The same without GoogleTest (for the window tests): false with the reason in *why.
bool writeRecords(
    const std::string &path, const std::vector<RecordCase> &cases, int format, std::string *why);

} // namespace quillane::test
