// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/PackrillArchiveItem.h"

#include <cstdint>
#include <locale>
#include <string>

namespace quillane::plugin::preview {

// The display texts of one archive item, ready for the page.
struct PRTreeRecord {
    std::string pathName; // the item's name with "/" between its components
    std::string fileName; // last component of pathName
    std::string fileTypeText;
    std::string creationDateTime;
    std::string modificationDateTime;
    std::string totalSize;
    std::string comments;
    bool isLeaf = false; // not used by the plug-in

    static PRTreeRecord initWithPackrillArchiveItem(const reader::PackrillArchiveItem &item);
    // The item's name as a path: its components (split at its file system's separator, a "/"
    // inside one shown as ":") joined by "/"; "(no name)" for an item without a name.
    static std::string pathNameOf(const reader::PackrillArchiveItem &item);
    // "512 bytes", "1.5 KB", "1 MB": at most one decimal, in the number style of the C
    // library's locale (the one the host set with setlocale), or of the locale given.
    static std::string fileSize(std::uint32_t bytes);
    static std::string fileSize(std::uint32_t bytes, const std::locale &locale);
};

// PRTreeRecord::fileSize() for many sizes: the host's number style read once, when made.
class FileSizeText {
public:
    FileSizeText();
    std::string operator()(std::uint32_t bytes) const;

private:
    std::string decimalPoint_;
    std::string thousandsSeparator_;
    std::string grouping_;
};

// What a record without a name shows.
inline constexpr const char *kUnnamedItemText = "(no name)";

} // namespace quillane::plugin::preview
