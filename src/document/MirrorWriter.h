// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/item/NuFXAttributeBlock.h"
#include "core/item/PackrillArchiveItem.h"

#include "document/WorkQueue.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillane::document {

// One record's mirror file, everything read from the archive already.
struct MirrorFile {
    std::filesystem::path file;
    std::string recordName; // for messages
    std::string relativePath;
    bool renamed = false;
    // The innermost folders of its path it is the first record to need: made before the file.
    std::size_t newFolders = 0;
    std::optional<std::vector<std::uint8_t>> dataFork;
    std::optional<std::vector<std::uint8_t>> resourceFork;
    core::HostAttributes host;
    core::ProdosTypes types;
    std::uint16_t fileSysID = 0;
    core::NuFXAttributeBytes block {};
    std::optional<std::vector<std::uint8_t>> overflowOptionList;
    std::optional<std::string> commentText;
    std::uint32_t commentAllocatedSize = 0;
};

// Writes mirror files on a few threads while the caller goes on reading the archive: opening
// an archive is mostly file-system calls (a file, its companion and its attributes per record),
// which overlap well. At most a bounded number of bytes wait in the queue.
class MirrorWriter {
public:
    MirrorWriter();
    ~MirrorWriter(); // finishes the queue
    MirrorWriter(const MirrorWriter &) = delete;
    MirrorWriter &operator=(const MirrorWriter &) = delete;

    void add(MirrorFile file);
    // Waits for every file; the problems found, one text per file.
    std::vector<std::string> finish();
    // Drops the files not yet started and waits for those being written.
    void cancel();

    // Writes one file with everything it keeps; a problem text when something failed.
    static std::optional<std::string> write(const MirrorFile &file);
    // The two halves of write: a new file for writing, its folders made when missing (a
    // descriptor, or -1 with the reason in *why; a file already there is refused, as is a
    // symbolic link; the innermost newFolders folders of its path are made first, without
    // trying the file before), and the attributes of a file whose contents are written (the
    // forks of file other than its data fork; with a descriptor of that file, what can be set
    // through it is).
    static int createFile(
        const std::filesystem::path &path, std::string *why, std::size_t newFolders = 0);
    static std::optional<std::string> writeAttributes(const MirrorFile &file, int descriptor = -1);
    // A problem text naming the file's record.
    static std::string problemText(const MirrorFile &file, const std::string &what);

private:
    std::mutex mutex_;
    std::vector<std::string> problems_;
    WorkQueue<MirrorFile> queue_;
};

} // namespace quillane::document
