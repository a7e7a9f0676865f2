// SPDX-License-Identifier: Apache-2.0
#pragma once

// Archives of every kind the readers meet, made at test time so that a fresh clone without the
// corpus of real archives tests every archive behaviour. Made on first use into one folder per
// test program (removed at exit), in the corpus's layout (one folder per maker):
//   nulib2/   written by nulib2: LZW/2, stored, deflate, bzip2, ProDOS types with resource
//             forks (-e), comments (-c), a ProDOS disk image (-k), folders
//   ours/     written by our archive writer, one archive per compression format 0-7, each with
//             the record cases of allRecordCases(): both forks, resource fork only, empty
//             forks, disk images of 512- and 524-byte blocks, option lists, every separator,
//             no dates, Mac OS Roman names
//   wrapped/  the nulib2 archive behind a Binary II header (.BXY), behind a self-extracting
//             stub of our own (.SEA), and behind both (.BSE)
// The corpus, where present, is a further layer on top: testArchives() gives both.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

// The folder of made archives (made on the first call; nulib2 must be on PATH for its part).
const std::filesystem::path &madeArchivesDir();

// Every made archive, sorted by path.
std::vector<std::filesystem::path> madeArchives();

// One made archive by its path below madeArchivesDir(), e.g. madeArchive("nulib2/forks.shk").
std::filesystem::path madeArchive(const std::string &relative);

// A table case's archive: "made:REL" names madeArchive(REL), anything else a file of the corpus;
// nothing when the corpus or that file is absent (the case is then passed over).
std::optional<std::filesystem::path> caseArchive(const std::string &name);

// The made archives followed by the corpus's, when the corpus is present.
std::vector<std::filesystem::path> testArchives();

// A made archive's or corpus archive's path for messages: relative to its folder.
std::string archiveLabel(const std::filesystem::path &archive);

// The NuFX archive bytes wrapped in a Binary II header (one member, file type $E0/$8002).
std::vector<unsigned char> binaryIIWrapped(const std::vector<unsigned char> &archive);

// The NuFX archive bytes behind a self-extracting stub of our own: 12005 bytes starting with
// the bytes GS/ShrinkIt's stub starts with, holding the master-ID-and-record-ID decoy at 911.
std::vector<unsigned char> selfExtracting(const std::vector<unsigned char> &archive);

} // namespace quillane::test
