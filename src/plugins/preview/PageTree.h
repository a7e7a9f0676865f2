// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "plugins/common/DiskImageContents.h"
#include "plugins/preview/PRTreeRecord.h"
#include "reader/PackrillArchive.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::plugin::preview {

// The page's listing tree, built from the header walk's items as they come and kept in a few
// bytes a row: the rows, their order and their texts are those of PRTree's tree numbered by
// PreviewArchive, without an object per row or a copy of the archive's items.
class PageTree final : public reader::PackrillArchive::ItemSink {
public:
    explicit PageTree(const reader::PackrillArchive &archive);
    ~PageTree() override;

    void take(reader::PackrillArchiveItem &&item) override;
    void restart() override;

    // Files every item in its folder, sorts each folder and puts the disk images' files below
    // their rows; once, after the walk.
    void finish();

    // Appends the table's rows in page order to `out`, handing it to `flush` (which takes what
    // it wants and clears it) whenever it holds more than `piece` bytes; what is left at the end
    // stays in `out`.
    void writeRows(
        std::string &out, const std::function<void(std::string &)> &flush, std::size_t piece) const;

    std::size_t rowCount() const { return nodes_.size() - 1; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Node {
        const char *path = nullptr; // the path with "/" between components; a folder's ends in "/"
        std::uint32_t pathLength = 0;
        std::uint32_t first = kNone; // first child
        std::uint32_t last = kNone; // last child
        std::uint32_t next = kNone; // next sibling
        std::uint32_t size = 0; // bytes, shown as fileSize() text
        std::uint32_t type = 0; // index in texts_
        std::uint32_t date = 0; // index in texts_
        std::uint32_t comment = 0; // index in texts_
        bool leaf = false; // a file (a disk image's row loses it when its files come below)
        bool hasComment = false; // files have one (maybe empty), folders none

        std::string_view pathName() const { return { path, pathLength }; }
    };
    struct Image {
        std::uint32_t node = 0;
        std::vector<DiskImageRow> rows;
    };

    std::string_view store(std::string_view text);
    std::uint32_t textIndex(std::string_view text);
    std::uint32_t addNode(std::string_view path, bool leaf);
    std::uint32_t folderNode(std::string_view path);
    void append(std::uint32_t folder, std::uint32_t child);
    void fileEveryRecord();
    void sortFolder(std::uint32_t folder);
    std::uint32_t findByPath(std::string_view path) const;
    void attachDiskImage(std::uint32_t image, const std::vector<DiskImageRow> &rows);
    std::uint32_t childFolderNamed(std::uint32_t folder, std::string_view name);
    bool insertSorted(std::uint32_t folder, std::uint32_t child);
    void writeRow(std::string &out, std::uint32_t node, std::string_view id,
        std::string_view parentID, const FileSizeText &sizeText) const;

    const reader::PackrillArchive &archive_;
    std::deque<Node> nodes_; // [0] is the root above the top-level rows
    std::vector<std::uint32_t> records_; // the items' nodes, in file order
    std::vector<Image> images_;
    // Texts that many rows share (types, dates, comments), each kept once.
    std::vector<std::string_view> texts_;
    struct TextIndexes;
    std::unique_ptr<TextIndexes> textIndexes_;
    // Every path and text, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};

} // namespace quillane::plugin::preview
