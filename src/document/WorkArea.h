#pragma once

#include <filesystem>
#include <optional>

namespace quillane::document {

// Where documents keep their work mirrors: "<temporary folder>/Quillane", one folder per document
// named by a fresh UUID. Mirrors are never deleted by the program.
class WorkArea {
public:
    WorkArea() = delete;

    // <QDir::tempPath()>/Quillane; nothing is created.
    static std::filesystem::path applicationWorkDirectory();

    // A new, created, private folder in the work area, or nothing (the reason is logged).
    static std::optional<std::filesystem::path> uniqueDirectoryInApplicationWorkDirectory();

    // A new path in the work area that is not created; the work area itself is.
    static std::filesystem::path uniqueURLInApplicationWorkDirectory();

    // A fresh UUID in text form, without braces.
    static std::string globallyUniqueString();
};

} // namespace quillane::document
