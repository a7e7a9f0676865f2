// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "support/TestSupport.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillane::test {

// What `nulib2 -xe` extracts from an archive: every file it writes, by its path relative to
// the extraction folder, with its bytes. Nothing when nulib2 fails (its output in *why).
using ExtractedTree = std::map<std::string, std::vector<unsigned char>>;
std::optional<ExtractedTree> nulibExtractTree(
    const std::filesystem::path &archive, std::string *why = nullptr);

// Writes the files (paths relative to folder, with their bytes) into folder and archives them
// with `nulib2 OPTIONS ARCHIVE NAMES...` run in folder, NAMES being the files' paths in order
// (or names, when given: e.g. a folder that nulib2 -r takes whole). nulib2's result.
using NamedBytes = std::vector<std::pair<std::string, std::vector<unsigned char>>>;
CommandResult nulib2Archive(const std::filesystem::path &folder,
    const std::filesystem::path &archive, const NamedBytes &files,
    const std::string &options = "-a", std::vector<std::string> names = {});

// MYDISK, a 280-block ProDOS volume holding STUFF/NOTE (700 bytes of 'x', TXT), written as
// folder/files/DISK.PO and added to folder/images.shk by `nulib2 -a` (as a file named like an
// image, not as a disk record). The archive's path, or empty after a test failure that says
// what nulib2 printed.
std::filesystem::path nulib2ArchiveOfADiskFile(const std::filesystem::path &folder);

} // namespace quillane::test
