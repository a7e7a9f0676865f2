// SPDX-License-Identifier: Apache-2.0
#include "app/info/MoreFileInfoWindowController.h"

#include "app/window/EntryColumns.h"
#include "app/window/EntryDetails.h"

#include "core/convert/TypesConvert.h"
#include "core/filetypes/AppleFileType.h"
#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/KeptProdosTypes.h"
#include "core/tree/NUTreeRecord.h"
#include "document/Log.h"
#include "document/MirrorAttributes.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "ui_MoreFileInfoWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillane::app {

// The order matters: the widgets must exist before awakeFromNib fills them, and setCommentSaver
// needs to know whether the file was found. The empty saver starts the dialog with a read-only
// comment and a Close button.
MoreFileInfoWindowController::MoreFileInfoWindowController(
    const std::filesystem::path &pathName, const core::AppleFileType *fileTypes, QWidget *parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::MoreFileInfoWindow>())
    , pathName_(pathName)
{
    ui_->setupUi(this);
    setWindowTitle(windowTitleForPath(pathName_));
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    awakeFromNib(fileTypes);
    setCommentSaver({});
}

MoreFileInfoWindowController::~MoreFileInfoWindowController() = default;

// Gives the full name used as the tool tip. An ID without a case, such as 0, 9 or 14, reads
// "Reserved".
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

QString MoreFileInfoWindowController::fileSystemText(std::uint32_t fileSysID)
{
    return QString::fromStdString(core::NUTreeRecord::translateFileSysID(fileSysID));
}

// The number has two meanings. With diskImage set it is a block size, so 512 reads "Disk image,
// 512-byte blocks"; otherwise it is a storage type and is looked up below.
QString MoreFileInfoWindowController::storageTypeName(std::uint32_t storageType, bool diskImage)
{
    if (diskImage)
        return tr("Disk image, %1-byte blocks").arg(storageType);
    switch (storageType) {
    case 1:
        return tr("Seedling (1)");
    case 2:
        return tr("Sapling (2)");
    case 3:
        return tr("Tree (3)");
    case 4:
        return tr("Pascal area (4)");
    case 5:
        return tr("Extended (5): data and resource forks");
    case 0x0D:
        return tr("Folder ($D)");
    default:
        // Unknown types are shown as at least two hex digits: 14 becomes "$0e" and then "$0E".
        return QStringLiteral("$%1").arg(storageType, 2, 16, QLatin1Char('0')).toUpper();
    }
}

// Only the last part of the path is used, so the folder where the file lies does not show in the
// title.
QString MoreFileInfoWindowController::windowTitleForPath(const std::filesystem::path &pathName)
{
    return QCoreApplication::translate("MoreFileInfoWindowController", "%1 More Info")
        .arg(QString::fromStdString(pathName.filename().string()));
}

// Formats the moment in local time and adds the offset from UTC that applied on that date, so
// summer and winter dates can end differently. Zero stands for no date and gives an empty text.
QString MoreFileInfoWindowController::standardDateText(std::int64_t unixTime)
{
    if (unixTime == 0)
        return QString(); // a record without a date

    const QDateTime date = QDateTime::fromSecsSinceEpoch(unixTime);
    const int offset = date.offsetFromUtc();
    // The sign is taken off before dividing and put back as a character. An offset of -12600
    // seconds gives 210 minutes, which is 3 hours and 30 minutes, and ends the text with "-0330".
    const int minutes = std::abs(offset) / 60;
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
        + QStringLiteral("%1%2%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Reads everything the dialog shows about the file. If its attributes cannot be read, it returns
// with haveFile_ still unset, and then showForks fills in nothing and setCommentSaver keeps the
// comment read-only.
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
    // The description stays empty without a type table or a match, and the last statement of this
    // method then shows the fallback text.
    if (fileTypes)
        description = fileTypes->descriptionForFileType(
            static_cast<std::uint16_t>(types.fileType), types.auxType);

    ui_->fileNameText->setText(displayedEntryName(pathName_.filename().string()));
    // A file without a block (put into the mirror by another program) has no archive facts.
    if (const auto bytes = platform::getExtendedAttribute(pathName_, platform::kNuFXAttribute);
        bytes && !bytes->empty()) {
        // The block starts as zeros and at most its own size is copied. A shorter attribute leaves
        // the remaining bytes zero, and a longer one is cut off, so decode gets a full block in
        // either case.
        core::NuFXAttributeBytes block {};
        std::copy_n(bytes->begin(), std::min(bytes->size(), block.size()), block.begin());
        const auto fields = core::NuFXAttributeBlock::decode(block);
        ui_->whenArchivedText->setText(
            standardDateText(core::DateTimeToUNIXTime(fields.archiveWhen)));
        // The File System column's name; the full name of the ID where the pointer rests.
        ui_->fileSystemIdentiferText->setText(fileSystemText(fields.fileSysID));
        ui_->fileSystemIdentiferText->setToolTip(formatOfFileSysId(fields.fileSysID));
        // A disk record keeps its block size where a file keeps its storage type.
        const bool disk = fields.storageType == 512 || fields.storageType == 524;
        ui_->storageTypeText->setText(storageTypeName(fields.storageType, disk));
    } else {
        ui_->whenArchivedText->setText(
            QCoreApplication::translate("MoreFileInfoWindowController", "Not recorded"));
        ui_->fileSystemIdentiferText->setText(
            QCoreApplication::translate("MoreFileInfoWindowController", "Not recorded"));
        ui_->storageTypeText->setText(
            QCoreApplication::translate("MoreFileInfoWindowController", "Not recorded"));
    }
    // This must be set before showForks below, which does nothing without it. The sizes kept here
    // are those of the file on disk; the packed sizes come later through setStoredForks.
    haveFile_ = true;
    dataSize_ = attributes->size;
    if (const auto fork
        = platform::extendedAttributeSize(pathName_, platform::kResourceForkAttribute))
        resourceSize_ = *fork;
    // The comment as read is kept as the baseline against which accept decides whether there is
    // anything to save.
    if (const auto comment = document::readCommentAttribute(pathName_))
        savedComment_ = QString::fromStdString(comment->text);
    ui_->commentEdit->setPlainText(savedComment_);
    showForks();
    ui_->descriptionText->setText(description
            ? QString::fromStdString(*description)
            : QCoreApplication::translate(
                "MoreFileInfoWindowController", "No description available"));
}

// May be called again at any time after construction; the fork texts are rebuilt from the kept
// sizes. Passing no value returns the display to plain sizes and "Not saved yet".
void MoreFileInfoWindowController::setStoredForks(const std::optional<document::StoredForks> &forks)
{
    forks_ = forks;
    showForks();
}

// Combines two sources: the sizes read from the file, and the packed sizes and format in forks_.
// It is run when either becomes known, so it has to work without stored forks.
void MoreFileInfoWindowController::showForks()
{
    if (!haveFile_)
        return;
    // The packed part is added only when it is known: 1000 bytes stored in 400 read "1000 bytes,
    // packed in 400", and without a stored size just "1000 bytes".
    const auto fork = [](std::uint64_t size, std::optional<std::uint64_t> packed) {
        if (!packed)
            return tr("%1 bytes").arg(size);
        return tr("%1 bytes, packed in %2").arg(size).arg(*packed);
    };
    const bool stored = forks_.has_value();
    ui_->dataForkText->setText(
        fork(dataSize_, stored ? std::optional<std::uint64_t>(forks_->dataPacked) : std::nullopt));
    // "None" needs both sides to agree: no resource fork on the file and none stored. If the file
    // has none but the archive still holds one, the text shows 0 bytes and the packed size.
    ui_->resourceForkText->setText(resourceSize_ == 0 && (!stored || forks_->resourceSize == 0)
            ? tr("None")
            : fork(resourceSize_,
                stored ? std::optional<std::uint64_t>(forks_->resourcePacked) : std::nullopt));
    ui_->formatText->setText(
        stored ? EntryDetails::formatName(forks_->dataFormat) : tr("Not saved yet"));
}

// An empty saver makes the comment read-only. Even with a saver, editing needs a file that was
// found. The buttons follow: Cancel and OK when there is something to confirm, otherwise Close.
void MoreFileInfoWindowController::setCommentSaver(CommentSaver save)
{
    saveComment_ = std::move(save);
    const bool editable = saveComment_ && haveFile_;
    ui_->commentEdit->setReadOnly(!editable);
    ui_->buttons->setStandardButtons(
        editable ? QDialogButtonBox::Cancel | QDialogButtonBox::Ok : QDialogButtonBox::Close);
    // Close has the reject role, so the accepted connection from the constructor does not serve
    // it. The button is fetched after setStandardButtons, because that call replaces the buttons,
    // and the unique connection keeps one click from being wired twice.
    if (QPushButton *close = ui_->buttons->button(QDialogButtonBox::Close))
        connect(close, &QPushButton::clicked, this, &QDialog::reject, Qt::UniqueConnection);
}

// The saver runs only when the text differs from the baseline, so pressing OK on an untouched
// comment writes nothing.
void MoreFileInfoWindowController::accept()
{
    const QString text = ui_->commentEdit->toPlainText();
    if (saveComment_ && text != savedComment_) {
        // If saving fails, the dialog stays open and the baseline is unchanged, so the typed text
        // is kept and OK tries again.
        if (!saveComment_(text))
            return;
        savedComment_ = text;
    }
    QDialog::accept();
}

QString MoreFileInfoWindowController::storageTypeText() const
{
    return ui_->storageTypeText->text();
}

QString MoreFileInfoWindowController::dataForkText() const
{
    return ui_->dataForkText->text();
}

QString MoreFileInfoWindowController::resourceForkText() const
{
    return ui_->resourceForkText->text();
}

QString MoreFileInfoWindowController::formatText() const
{
    return ui_->formatText->text();
}

// Returns what the editor holds now, including changes that have not been saved.
QString MoreFileInfoWindowController::commentText() const
{
    return ui_->commentEdit->toPlainText();
}

QPlainTextEdit *MoreFileInfoWindowController::commentEdit() const
{
    return ui_->commentEdit;
}

// Blocks until the dialog is closed and returns its result code, QDialog::Accepted or
// QDialog::Rejected.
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

// Returns the text on display, which is the fallback wording when the type has no description.
QString MoreFileInfoWindowController::descriptionText() const
{
    return ui_->descriptionText->text();
}

} // namespace quillane::app
