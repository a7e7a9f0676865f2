// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Ui {
class MoreFileInfoWindow;
}

namespace quillane::core {
class AppleFileType;
}

namespace quillane::app {

// The modal "More Info" window of one mirror file: its name, when it was archived, the file
// system it came from (both from its NuFX attribute block) and the description of its type.
class MoreFileInfoWindowController : public QDialog {
    Q_OBJECT
public:
    // fileTypes may be null (no description database): the description is then unavailable.
    MoreFileInfoWindowController(const std::filesystem::path &pathName,
        const core::AppleFileType *fileTypes, QWidget *parent = nullptr);
    ~MoreFileInfoWindowController() override;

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

private:
    void awakeFromNib(const core::AppleFileType *fileTypes);

    std::unique_ptr<Ui::MoreFileInfoWindow> ui_;
    std::filesystem::path pathName_;
};

} // namespace quillane::app
