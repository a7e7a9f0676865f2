// SPDX-License-Identifier: Apache-2.0
#include "app/info/MoreFileInfoWindowController.h"

#include "app/window/EntryColumns.h"

#include "core/convert/TypesConvert.h"
#include "core/filetypes/AppleFileType.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/Log.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "ui_MoreFileInfoWindow.h"

#include <QCoreApplication>
#include <QDateTime>

namespace quillane::app {

MoreFileInfoWindowController::MoreFileInfoWindowController(
    const std::filesystem::path &pathName, const core::AppleFileType *fileTypes, QWidget *parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::MoreFileInfoWindow>())
    , pathName_(pathName)
{
    ui_->setupUi(this);
    setWindowTitle(windowTitleForPath(pathName_));
    awakeFromNib(fileTypes);
}

MoreFileInfoWindowController::~MoreFileInfoWindowController() = default;

QString MoreFileInfoWindowController::formatOfFileSysId(std::uint32_t fileSysID)
{
    switch (fileSysID) {
    case 1:
        return QStringLiteral("ProDOS/SOS");
    case 2:
        return QStringLiteral("DOS 3.3");
    case 3:
        return QStringLiteral("DOS 3.2");
    case 4:
        return QStringLiteral("Apple II Pascal");
    case 5:
        return QStringLiteral("Macintosh HFS");
    case 6:
        return QStringLiteral("Macintosh MFS");
    case 7:
        return QStringLiteral("Lisa File System");
    case 8:
        return QStringLiteral("Apple CP/M");
    case 10:
        return QStringLiteral("MS-DOS");
    case 11:
        return QStringLiteral("High Sierra");
    case 12:
        return QStringLiteral("ISO 9660");
    case 13:
        return QStringLiteral("AppleShare");
    default:
        return QCoreApplication::translate("MoreFileInfoWindowController", "Reserved");
    }
}

QString MoreFileInfoWindowController::windowTitleForPath(const std::filesystem::path &pathName)
{
    return QCoreApplication::translate("MoreFileInfoWindowController", "%1 More Info")
        .arg(QString::fromStdString(pathName.filename().string()));
}

QString MoreFileInfoWindowController::standardDateText(std::int64_t unixTime)
{
    if (unixTime == 0)
        return QString(); // a record without a date

    const QDateTime date = QDateTime::fromSecsSinceEpoch(unixTime);
    const int offset = date.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
        + QStringLiteral("%1%2%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void MoreFileInfoWindowController::awakeFromNib(const core::AppleFileType *fileTypes)
{
    Error error;
    const auto attributes = platform::fileAttributes(pathName_, &error);
    if (!attributes) {
        document::Log::line("File does not exists:" + error.message());
        return;
    }
    const auto types = core::exactProdosTypes(
        pathName_, { attributes->hfsTypeCode, attributes->hfsCreatorCode }, core::kFileSysProDOS);
    std::optional<std::string> description;
    if (fileTypes)
        description = fileTypes->descriptionForFileType(
            static_cast<std::uint16_t>(types.fileType), types.auxType);

    ui_->fileNameText->setText(displayedEntryName(pathName_.filename().string()));
    // A file without a block (put into the mirror by another program) has no archive facts.
    if (const auto bytes = platform::getExtendedAttribute(pathName_, platform::kNuFXAttribute);
        bytes && !bytes->empty()) {
        core::NuFXAttributeBytes block {};
        std::copy_n(bytes->begin(), std::min(bytes->size(), block.size()), block.begin());
        const auto fields = core::NuFXAttributeBlock::decode(block);
        ui_->whenArchivedText->setText(
            standardDateText(core::DateTimeToUNIXTime(fields.archiveWhen)));
        ui_->fileSystemIdentiferText->setText(formatOfFileSysId(fields.fileSysID));
    } else {
        ui_->whenArchivedText->setText(
            QCoreApplication::translate("MoreFileInfoWindowController", "Not recorded"));
        ui_->fileSystemIdentiferText->setText(
            QCoreApplication::translate("MoreFileInfoWindowController", "Not recorded"));
    }
    ui_->descriptionText->setText(description
            ? QString::fromStdString(*description)
            : QCoreApplication::translate(
                "MoreFileInfoWindowController", "No description available"));
}

int MoreFileInfoWindowController::displayModal()
{
    return exec();
}

QString MoreFileInfoWindowController::fileNameText() const
{
    return ui_->fileNameText->text();
}

QString MoreFileInfoWindowController::whenArchivedText() const
{
    return ui_->whenArchivedText->text();
}

QString MoreFileInfoWindowController::fileSystemIdentiferText() const
{
    return ui_->fileSystemIdentiferText->text();
}

QString MoreFileInfoWindowController::descriptionText() const
{
    return ui_->descriptionText->text();
}

} // namespace quillane::app
