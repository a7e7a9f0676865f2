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

// An archive the window tests open, copied into folder like copyCorpusArchive. "made:NAME" is
// one made at test time, so that a fresh clone without the corpus runs the test too:
//   made:dirhello.shk      dir1/dir2/hello.txt (14 bytes, type NON), written by nulib2 (by
//                          our writer where nulib2 is missing)
//   made:bbs-update.shk    a tree like a bulletin board's update archive, written by our
//                          writer: see kBbsUpdateRecords in AppFixtures.cpp
//   made:REL               anything else: support/MadeArchives' madeArchive(REL)
// Any other name is a file of the corpus. Nothing when that is absent.
std::optional<std::filesystem::path> copyTestArchive(
    const std::string &name, const std::filesystem::path &folder);

// Whether name is a file of the corpus rather than a made archive ("made:...").
bool isCorpusArchive(const std::string &name);

// The rows of a data-driven test over dir1/dir2/hello.txt in column "name": nulib2's archive
// made here, and the corpus's (ciderpress2/dirhello.shk).
void addDirHelloRows();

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

// Skips the current test (row) when the archive it names is a corpus file the machine lacks.
#define QUILLANE_QREQUIRE_ARCHIVE(name, folder, into)                                              \
    do {                                                                                           \
        into = quillane::test::copyTestArchive(name, folder);                                      \
        if (!into && quillane::test::isCorpusArchive(name))                                        \
            QSKIP("the corpus (or this file of it) is not present; corpus row skipped");           \
        QVERIFY2(into, "the made archive could not be written");                                   \
    } while (0)

#define QUILLANE_QREQUIRE_CORPUS()                                                                 \
    do {                                                                                           \
        if (!quillane::test::corpusDir())                                                          \
            QSKIP("../shared/corpus is not present; corpus tests skipped");                        \
    } while (0)
