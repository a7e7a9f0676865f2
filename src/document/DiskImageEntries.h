// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/diskimage/DiskImage.h"
#include "core/tree/NUTree.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillane::document {

// The disk images among a mirror's files (NuFX disk records, and .po/.do/.dsk/.2mg/.hdv data
// files of a fitting size), opened like folders: their volumes' files and folders become tree
// nodes below the image's node. Those nodes have no mirror file; when a command needs one
// (preview, more info, extract, drag-out) the entry is written, with its forks, types and
// dates, into a private folder of the work area that goes with this object. Nothing inside an
// image is ever written back: the image itself is the record.
class DiskImageEntries {
public:
    DiskImageEntries() = default;
    ~DiskImageEntries(); // removes the folder of written entries
    DiskImageEntries(const DiskImageEntries &) = delete;
    DiskImageEntries &operator=(const DiskImageEntries &) = delete;

    // Forgets every image, then opens each image file of the tree and hangs its contents below
    // its node. Images that hold no ProDOS or DOS 3.3 volume stay plain files.
    void attach(core::TreeRoots &roots, const std::filesystem::path &mirror);
    // The same with each file's image from open (nothing when it holds none): for a tree
    // read from an archive without a mirror.
    using ImageOpener
        = std::function<std::optional<core::DiskImage>(const core::NUTreeObject &node)>;
    void attach(core::TreeRoots &roots, const ImageOpener &open);
    // After an edit read some nodes again: the images among those files (and in those
    // folders) are opened and hung below their nodes; the images already open stay.
    void attachNew(
        const std::vector<core::NUTreeObject *> &nodes, const std::filesystem::path &mirror);
    // Forgets the images at or below a tree path (an image's, or a folder's ending in "/").
    void forget(const std::string &pathName);

    // Whether a tree path lies inside an image ("IMAGE/VOLUME/..."); the image's own path
    // does not.
    bool isInsideImage(const std::string &pathName) const;
    // A file holding the entry at that path: written on first use, a folder made for a folder
    // entry. Nothing for a path that is not inside an image or an error row.
    std::optional<std::filesystem::path> fileForEntry(
        const std::string &pathName, Error *error = nullptr);

    // What the image at this tree path holds, or null when it is no image we opened.
    const core::DiskImage *imageAt(const std::string &imagePath) const;

    // The display records of every entry inside the images (for the file list and search),
    // folders left out.
    std::vector<core::NUTreeRecord> fileRecords() const;

    // The tree records of one image's contents below imagePath, in walk order: the volume
    // folder, then its entries, then a row per problem. Shared with quillane-tool.
    static std::vector<core::NUTreeRecord> recordsForImage(
        const core::DiskImage &image, const std::string &imagePath);

    // Whether a mirror file is an image by what its record says or by its name and size.
    static bool looksLikeImageFile(const std::filesystem::path &file, std::uint64_t size);
    // Opens the image a mirror file holds, or nothing.
    static std::optional<core::DiskImage> openImageFile(const std::filesystem::path &file);
    // The image in bytes from elsewhere, of a file that core::DiskImage::mayBeImage allows.
    static std::optional<core::DiskImage> openImage(
        std::vector<std::uint8_t> bytes, const std::string &fileName, bool diskRecord);

private:
    struct Opened {
        core::DiskImage image;
        std::unordered_map<std::string, std::size_t> entries; // path below the image -> entry
    };
    // (image path, path below the image) for a path inside an image.
    std::optional<std::pair<std::string, std::string>> split(const std::string &pathName) const;
    const std::filesystem::path *filesFolder();
    // Opens the image of one leaf node and hangs its contents below it.
    void attachImage(core::NUTreeObject &node, const ImageOpener &open);

    std::unordered_map<std::string, std::unique_ptr<Opened>> images_;
    std::optional<std::filesystem::path> filesFolder_;
};

// The prefix error rows get in a disk image's listing.
inline constexpr const char *kDiskProblemPrefix = "\u26A0 ";

} // namespace quillane::document
