// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace quillane::document {
struct DamagedEntry;
}

namespace quillane::app {

class NUWindowController;

// The window of a damaged archive: a bar above the tree that says how many records could be
// read and offers "Save Intact Records As…", and the More Info of a damaged row. The archive
// is read-only; only a new file is ever written.
class DamagedArchive {
public:
    DamagedArchive() = delete;

    // The bar (object name "damagedArchiveBar"), or null for an archive that is not damaged.
    static QWidget *bar(const NUWindowController &window);

    // Writes the intact records as a new archive at target; an error goes to the window.
    static bool saveIntactRecords(NUWindowController &window, const QString &target);
    // Asks where (a save panel), then saves.
    static void saveIntactRecordsAs(NUWindowController &window);

    // What More Info says of a damaged row.
    static QString infoText(const document::DamagedEntry &entry);
    // More Info of a damaged row: what is wrong and where, and for data that still expands an
    // "Extract Damaged Data…" button.
    static void showInfo(NUWindowController &window, const document::DamagedEntry &entry);
    // The damaged data into folder as "NAME (damaged)"; an error goes to the window.
    static std::optional<std::filesystem::path> extractDamaged(
        NUWindowController &window, const document::DamagedEntry &entry, const QString &folder);

    // Where the panels come in; tests replace them.
    using LocationFn = std::function<QString(QWidget *parent, const QString &suggested)>;
    static void setSaveLocationProvider(LocationFn fn);
    static void setFolderProvider(LocationFn fn);
};

} // namespace quillane::app
