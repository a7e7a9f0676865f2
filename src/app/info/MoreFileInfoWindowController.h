// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/StoredForks.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace Ui {
class MoreFileInfoWindow;
}

namespace quillane::core {
class AppleFileType;
}

namespace quillane::app {

// The modal "More Info" window of one mirror file: its name, when it was archived, the file
// system it came from (both from its NuFX attribute block), the description of its type, its
// storage type, how its forks are stored and its comment, which can be edited.
class MoreFileInfoWindowController : public QDialog {
    Q_OBJECT
public:
    // fileTypes may be null (no description database): the description is then unavailable.
    MoreFileInfoWindowController(const std::filesystem::path &pathName,
        const core::AppleFileType *fileTypes, QWidget *parent = nullptr);
    ~MoreFileInfoWindowController() override;

    // How the record is stored in the archive (none for a file not yet saved): the fork rows
    // then show packed sizes and the compression.
    void setStoredForks(const std::optional<document::StoredForks> &forks);
    // Lets the comment be edited: OK calls save with the new text when it changed (false
    // keeps the window open). Without one the comment is read-only and the window has Close.
    using CommentSaver = std::function<bool(const QString &text)>;
    void setCommentSaver(CommentSaver save);

    QString storageTypeText() const;
    QString dataForkText() const;
    QString resourceForkText() const;
    QString formatText() const;
    QString commentText() const;
    QPlainTextEdit *commentEdit() const;
    // The File System column's name of the ID ("ProDOS"); formatOfFileSysId gives the full one.
    static QString fileSystemText(std::uint32_t fileSysID);
    // "Extended (data and resource forks)" and the like, from the block's storage type.
    static QString storageTypeName(std::uint32_t storageType, bool diskImage);

    static QString formatOfFileSysId(std::uint32_t fileSysID);
    // "%@ More Info" with the file's name.
    static QString windowTitleForPath(const std::filesystem::path &pathName);
    // The date's standard text form: "2024-05-01 13:04:05 +0200".
    static QString standardDateText(std::int64_t unixTime);

    int displayModal();

    const std::filesystem::path &pathName() const { return pathName_; }
    QString fileNameText() const;
    QString whenArchivedText() const;
    QString fileSystemIdentiferText() const;
    QString descriptionText() const;

    void accept() override;

private:
    void awakeFromNib(const core::AppleFileType *fileTypes);
    void showForks();

    std::unique_ptr<Ui::MoreFileInfoWindow> ui_;
    std::filesystem::path pathName_;
    std::optional<document::StoredForks> forks_;
    std::uint64_t dataSize_ = 0, resourceSize_ = 0;
    bool haveFile_ = false;
    QString savedComment_;
    CommentSaver saveComment_;
};

} // namespace quillane::app
