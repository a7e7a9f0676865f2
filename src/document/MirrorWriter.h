#pragma once

#include "core/item/NuFXAttributeBlock.h"
#include "core/item/PackrillArchiveItem.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillane::document {

// One record's mirror file, everything read from the archive already.
struct MirrorFile {
    std::filesystem::path file;
    std::string recordName; // for messages
    std::string relativePath;
    bool renamed = false;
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

    // Writes one file with everything it keeps; a problem text when something failed.
    static std::optional<std::string> write(const MirrorFile &file);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<MirrorFile> queue_;
    std::size_t queuedBytes_ = 0;
    bool closing_ = false;
    std::vector<std::string> problems_;
    std::vector<std::thread> threads_;
};

} // namespace quillane::document
