// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <cstdint>

namespace quillane::app {

// The texts the archive window shows about its contents, in one place so that the status bar,
// the title and their tests agree.
namespace window_texts {

// "86 files, 886 KiB" (one file: "1 file, 3 KiB").
QString archiveSummary(std::uint64_t files, std::uint64_t kib);
// "3 selected, 12 KiB"; empty when nothing is selected.
QString selectionSummary(std::uint64_t count, std::uint64_t bytes);
// "5 of 86 shown".
QString searchSummary(std::uint64_t shown, std::uint64_t total);
// "No preview for S16 files"; the abbreviation of the file's ProDOS type.
QString noPreview(std::uint32_t fileType);
// KiB of a selection: rounded up, so that a selected file never shows as 0 KiB.
std::uint64_t kibRoundedUp(std::uint64_t bytes);

// "NAME — Quillane"; with folder not empty "NAME (FOLDER) — Quillane". The window's modified
// marker ("[*]") goes right after the name.
QString windowTitle(const QString &name, const QString &folder, bool readOnly);
// A folder as the title shows it: the home folder as "~".
QString shortFolder(const QString &absoluteFolder);

} // namespace window_texts
} // namespace quillane::app
