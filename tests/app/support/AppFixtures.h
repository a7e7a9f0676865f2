// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/PackrillDocument.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quillane::test {

// A corpus archive copied into folder (opening needs a writable file; saving rewrites it), or
// nothing when the corpus is absent.
std::optional<std::filesystem::path> copyCorpusArchive(
    const std::string &relative, const std::filesystem::path &folder);

// The archive opened as the window would open it (on this thread), or null with a failure.
std::unique_ptr<document::PackrillDocument> openArchive(const std::filesystem::path &archive);

// A mirror-style file: content, HFS codes of the ProDOS type (file system 1), and a NuFX
// attribute block with the given access and file-system ID unless withBlock is false.
struct MirrorFile {
    std::vector<std::uint8_t> data;
    std::uint32_t fileType = 0x04;
    std::uint32_t auxType = 0;
    std::uint32_t access = 0xE3;
    std::uint16_t fileSysID = 1;
    bool withBlock = true;
    std::vector<std::uint8_t> resourceFork {};
};
void writeMirrorFile(const std::filesystem::path &path, const MirrorFile &file);

std::vector<std::uint8_t> bytes(std::initializer_list<int> values);

} // namespace quillane::test

#define QUILLANE_QREQUIRE_CORPUS()                                                                 \
    do {                                                                                           \
        if (!quillane::test::corpusDir())                                                          \
            QSKIP("../shared/corpus is not present; corpus tests skipped");                        \
    } while (0)
