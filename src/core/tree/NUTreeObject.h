// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/BaseTreeObject.h"
#include "core/tree/NUTreeRecord.h"

#include <iosfwd>

namespace quillane::core {

// Disk images open like folders: the image's own node is a mirror file that also has
// children (pathName without "/"), and the nodes below it are read from the image, not from
// the mirror.
enum class DiskImageRole : std::uint8_t { None = 0, Image = 1, Inside = 2 };

// One node of the archive window's tree: an entry of the work mirror with its display texts.
// A folder keeps its children sorted by compare(); a file is a leaf without a children list.
class NUTreeObject : public BaseTreeObject {
public:
    NUTreeObject() = default;
    explicit NUTreeObject(const NUTreeRecord &record); // initWithRecord

    static std::unique_ptr<NUTreeObject> rootObject();
    // A deep copy with every field, times and damage included (copy() goes through the coded
    // keys, which leave those out); the copy has no parent.
    std::unique_ptr<NUTreeObject> clone() const;

    std::string_view className() const override { return "NUTreeObject"; }
    std::unique_ptr<BaseTreeObject> makeEmpty() const override;
    std::vector<std::string> keysForEncoding() const override;
    std::optional<TreeValue> valueForKey(std::string_view key) const override;
    bool setValueForKey(std::string_view key, const TreeValue &value) override;

    // Order of the two pathName texts, case-insensitive: < 0, 0 or > 0.
    int compare(const NUTreeObject &other) const;
    // Inserts at the sorted place (after equal ones, as a stable re-sort would put it).
    bool addChildObject(std::unique_ptr<NUTreeObject> child);
    NUTreeObject *childDirectoryWithName(const std::string &name, bool createIfNotPresent);
    // Takes the node and files it below the root along its path; false when it was not placed
    // (the node is then dropped).
    static bool addToRootObject(std::unique_ptr<NUTreeObject> node, NUTreeObject &root);
    void generateNewPaths(const std::string &prefix);
    void printFlatList(std::ostream &out) const;
    void printFlatList() const; // to the log, one line per node

    NUTreeObject *childAt(std::size_t index) const
    {
        return static_cast<NUTreeObject *>(objectInChildrenAtIndex(index));
    }

    const std::string &pathName() const { return pathName_; }
    void setPathName(std::string text);
    const std::string &fileName() const { return fileName_; }
    void setFileName(std::string text) { fileName_ = std::move(text); }
    const std::string &fileTypeText() const { return fileTypeText_; }
    void setFileTypeText(std::string text) { fileTypeText_ = std::move(text); }
    const std::string &auxTypeText() const { return auxTypeText_; }
    void setAuxTypeText(std::string text) { auxTypeText_ = std::move(text); }
    const std::string &creationDate() const { return creationDate_; }
    void setCreationDate(std::string text) { creationDate_ = std::move(text); }
    const std::string &modificationDate() const { return modificationDate_; }
    void setModificationDate(std::string text) { modificationDate_ = std::move(text); }
    // The dates as times, for display with hours and minutes and for sorting; none where the
    // entry has only the texts (a folder, a tree read back from its coded form).
    std::optional<UnixTime> creationTime() const { return creationTime_; }
    void setCreationTime(std::optional<UnixTime> time) { creationTime_ = time; }
    std::optional<UnixTime> modificationTime() const { return modificationTime_; }
    void setModificationTime(std::optional<UnixTime> time) { modificationTime_ = time; }
    const std::string &fileSystemTxt() const { return fileSystemTxt_; }
    void setFileSystemTxt(std::string text) { fileSystemTxt_ = std::move(text); }
    std::uint64_t size() const { return size_; }
    void setSize(std::uint64_t size) { size_ = size; }
    const std::string &access() const { return access_; }
    void setAccess(std::string text) { access_ = std::move(text); }
    // Not empty for the row of a damaged record: what is wrong with it. Such a row has no file
    // in the mirror.
    const std::string &damage() const { return damage_; }
    bool isDamaged() const { return !damage_.empty(); }

    DiskImageRole diskImageRole() const { return diskImageRole_; }
    void setDiskImageRole(DiskImageRole role) { diskImageRole_ = role; }
    bool isDiskImage() const { return diskImageRole_ == DiskImageRole::Image; }
    bool isInsideDiskImage() const { return diskImageRole_ == DiskImageRole::Inside; }
    // A node of the mirror that is a file (an image holds its children in its bytes).
    // A damaged record's row is a leaf without a file.
    bool isMirrorFile() const { return (isLeaf() || isDiskImage()) && !isDamaged(); }

    // The key compare() orders by, computed once per pathName.
    const std::string &sortKey() const { return sortKey_; }

    // For building many nodes at once: append without sorting, then sort every folder once.
    void appendChildUnsorted(std::unique_ptr<NUTreeObject> child);
    void sortChildrenRecursively();

private:
    std::string pathName_;
    std::string fileName_;
    std::string fileTypeText_;
    std::string auxTypeText_;
    std::string creationDate_;
    std::string modificationDate_;
    std::string fileSystemTxt_;
    std::optional<UnixTime> creationTime_;
    std::optional<UnixTime> modificationTime_;
    std::uint64_t size_ = 0;
    std::string access_;
    std::string damage_;
    std::string sortKey_;
    DiskImageRole diskImageRole_ = DiskImageRole::None;
};

// Case-insensitive collation key of a UTF-8 text in the current C++ locale: the order of
// text::caseInsensitiveSortKey (base/TextOrder.h, which the preview's listing uses), as bytes.
std::string localizedCaseInsensitiveKey(std::string_view text);

// Appends the key bytes of code units (case-folded, collated): a unit below 0x80 as one byte
// when asciiAsByte, any other as four bytes of 0x80 or more, so that the bytes order as the
// units do.
void appendUnitKey(std::string &key, std::wstring_view units, bool asciiAsByte);

// Last path component; a trailing "/" does not count.
std::string lastPathComponent(std::string_view path);

} // namespace quillane::core
