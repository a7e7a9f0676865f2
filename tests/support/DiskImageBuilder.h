// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

// Builds small ProDOS volumes for tests and benchmarks, in ProDOS block order: folders at any
// depth, seedling, sapling and tree files, sparse files (all-zero blocks left as holes) and
// extended files with a resource fork.
class ProdosImageBuilder {
public:
    struct File {
        std::string name;
        std::uint8_t fileType = 0x06;
        std::uint16_t auxType = 0;
        std::uint8_t access = 0xC3;
        std::vector<std::uint8_t> data;
        std::optional<std::vector<std::uint8_t>> resource {}; // makes it an extended file
        bool sparse = false;
        std::uint16_t date = 0; // ProDOS date and time words, for creation and modification
        std::uint16_t time = 0;
        std::uint16_t caseFlags = 0; // GS/OS lower-case word (bit 15 set to use)
    };

    ProdosImageBuilder(std::string volumeName, std::uint16_t totalBlocks);

    // Folder 0 is the volume directory; answers the new folder's number.
    int addFolder(int parent, const std::string &name);
    void addFile(int parent, File file);
    std::vector<std::uint8_t> build();

private:
    struct Folder {
        std::string name;
        int parent = -1;
        std::vector<int> folders; // in entry order with files: see order
        std::vector<std::pair<bool, int>> order; // (is folder, index)
        std::vector<std::uint16_t> blocks;
        std::uint16_t entryBlock = 0; // where its entry sits in the parent
        std::uint8_t entryNumber = 0;
    };
    struct Fork {
        std::uint8_t storageType = 1;
        std::uint16_t keyBlock = 0;
        std::uint16_t blocksUsed = 0;
        std::uint32_t eof = 0;
    };

    std::uint16_t allocate();
    Fork writeFork(const std::vector<std::uint8_t> &bytes, bool sparse);
    void layOut(int folder);
    void writeDirectory(int folder);
    std::uint8_t *block(std::uint16_t number) { return &image_[std::size_t(number) * 512]; }

    std::string volumeName_;
    std::uint16_t totalBlocks_;
    std::uint16_t next_ = 0;
    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::vector<std::uint8_t> image_;
};

// Builds a 140K DOS 3.3 disk (volume 254) in DOS sector order.
class Dos33ImageBuilder {
public:
    Dos33ImageBuilder();
    // The file's bytes exactly as DOS writes them (with the A/I/B length words); type is the
    // catalog type byte ($00 T, $02 A, $04 B, ...), $80 added for a locked file.
    void addFile(const std::string &name, std::uint8_t type, const std::vector<std::uint8_t> &raw);
    std::vector<std::uint8_t> build() const { return image_; }

    // The same disk in ProDOS block order, as NuFX disk records hold it.
    static std::vector<std::uint8_t> toProdosOrder(const std::vector<std::uint8_t> &dosOrder);

private:
    std::uint8_t *sector(unsigned track, unsigned sector)
    {
        return &image_[(std::size_t(track) * 16 + sector) * 256];
    }
    std::pair<unsigned, unsigned> allocate();

    std::vector<std::uint8_t> image_;
    unsigned nextTrack_ = 18;
    unsigned nextSector_ = 15;
    unsigned entries_ = 0;
};

} // namespace quillane::test
