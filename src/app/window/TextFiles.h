// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace quillane::app {

// Which mirror files the window treats as text (double-click export) and which it can show in
// a preview, both decided from the file's name and its ProDOS type (from its host type codes).
class TextFiles {
public:
    TextFiles() = delete;

    // .DOC .DOCS .TXT .TEXT in any case, or type $04 TXT, $B0 SRC, or $50 GWP with aux $5445.
    static bool isTextFile(const std::filesystem::path &path);
    // A text file, or type $06 BIN, $FC BAS, $FF SYS, or a picture type (core::Picture).
    static bool isBrowsable(const std::filesystem::path &path);

    // The bytes double-click export writes: the data fork only, bit 7 cleared for type $04.
    // Nothing when the file cannot be read.
    static std::optional<QByteArray> exportBytes(const std::filesystem::path &path);
};

} // namespace quillane::app
