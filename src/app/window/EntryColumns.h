// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>

namespace quillane::app {

// The columns of the tree and of the list, in the order the window shows them.
enum class EntryColumn : int {
    Name,
    Type,
    AuxType,
    Modified,
    Created,
    FileSystem,
    Size,
    Packed,
    Ratio,
    Format,
    Access,
    Comment,
    Count
};

inline constexpr int kEntryColumnCount = static_cast<int>(EntryColumn::Count);

QString entryColumnTitle(EntryColumn column);
// Sizes, packed sizes and ratios sit on the right of their cells.
bool entryColumnIsNumeric(EntryColumn column);
// Default widths in pixels.
int entryColumnWidth(EntryColumn column);

// A date as both views show it: date and hours:minutes in the locale's short form; without a
// time, the text the entry holds.
QString displayedDate(std::optional<std::int64_t> time, const std::string &text = {});
// A date column's value: the seconds (0 without a time) for sorting, else displayedDate.
QVariant entryDateValue(
    std::optional<std::int64_t> time, bool sorting, const std::string &text = {});

// An entry's name as the window shows it: the mirror's escapes of characters a host name
// cannot hold ("%2F" for a "/" inside a record name component, "%2E" for a leading ".")
// shown as the characters they stand for.
QString displayedEntryName(const std::string &mirrorName);

// Role under which both models give the value the column sorts by (size as a number).
inline constexpr int kSortRole = 0x0100 + 1; // Qt::UserRole + 1
// Role under which both models give an entry's path inside the archive.
inline constexpr int kPathNameRole = 0x0100 + 2;

} // namespace quillane::app
