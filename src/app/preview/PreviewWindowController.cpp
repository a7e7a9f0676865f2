// SPDX-License-Identifier: Apache-2.0
#include "app/preview/PreviewWindowController.h"
#include "app/SavePanel.h"

#include "app/ErrorAlert.h"
#include "app/preview/PictureView.h"
#include "core/graphics/PngFile.h"
#include "ui_PreviewWindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>

#include <algorithm>

namespace quillane::app {

namespace {
// "0300:" and sixteen bytes, two spaces and their sixteen characters.
constexpr int kHexLineLength = 5 + 16 * 3 - 1 + 2 + 16;

// Apple II lines end in CR; the view wants its own line breaks.
QString displayText(const std::string &listing)
{
    QString text = QString::fromStdString(listing);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The converters' RGBA bytes as a QImage that owns a copy of them.
QImage toQImage(const core::RgbaImage &image)
{
    const QImage view(image.pixels.data(), static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<qsizetype>(image.width) * 4,
        QImage::Format_RGBA8888);
    return view.copy();
}

PreviewWindowController::SaveLocationFn &imageSaveLocation()
{
    static PreviewWindowController::SaveLocationFn fn
        = [](QWidget *parent, const QString &suggested) {
              return askForSaveLocation(parent,
                  QCoreApplication::translate("PreviewWindowController", "Export Image"), suggested,
                  QCoreApplication::translate("PreviewWindowController", "PNG images (%1)")
                      .arg(QStringLiteral("*.png")),
                  QStringLiteral("png"));
          };
    return fn;
}
} // namespace

std::unique_ptr<PreviewWindowController> PreviewWindowController::create(
    const std::filesystem::path &pathName, std::uint32_t fileType, std::uint32_t auxType,
    QWidget *parent)
{
    // The window's hex dump has the bytes' text beside them; the command line's has not.
    auto listing = core::PreviewListing::forFile(
        pathName, fileType, auxType, core::PreviewListing::HexColumns::BytesAndText);
    auto picture = core::Picture::forFile(pathName, fileType, auxType);
    if (!listing && !picture)
        return nullptr;
    return std::unique_ptr<PreviewWindowController>(new PreviewWindowController(
        pathName, fileType, auxType, std::move(listing), std::move(picture), parent));
}

PreviewWindowController::PreviewWindowController(const std::filesystem::path &pathName,
    std::uint32_t fileType, std::uint32_t auxType, std::optional<core::PreviewListing> listing,
    std::optional<core::Picture> picture, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui_(std::make_unique<Ui::PreviewWindow>())
    , pathName_(pathName)
    , fileType_(fileType)
    , auxType_(auxType)
    , listing_(listing ? std::move(*listing) : core::PreviewListing {})
    , picture_(std::move(picture))
{
    const bool hasListing = listing.has_value();
    ui_->setupUi(this);
    if (!hasListing) {
        // A picture with no text of its own (FOT, PIC, PNT): the Image tab alone.
        ui_->tabView->removeTab(ui_->tabView->indexOf(ui_->txtTabViewItem));
        ui_->tabView->removeTab(ui_->tabView->indexOf(ui_->hexTabViewItem));
    } else {
        awakeFromNib();
    }
    setUpImageTab();
    if (ui_->tabView->count() == 1)
        ui_->tabView->tabBar()->hide();
    ui_->tabView->setCurrentIndex(0);
    setWindowTitle(windowTitleForPath(pathName_));
    // The preview has no menu bar of its own, so File > Close cannot reach it: without these
    // the keyboard could not close it at all.
    for (const QKeySequence &keys :
        { QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

PreviewWindowController::~PreviewWindowController() = default;

QString PreviewWindowController::windowTitleForPath(const std::filesystem::path &pathName)
{
    std::filesystem::path path = pathName;
    if (!path.has_filename())
        path = path.parent_path();
    return QString::fromStdString(path.filename().string());
}

void PreviewWindowController::awakeFromNib()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kFontPointSize);
    ui_->txtView->setFont(font);
    ui_->txtView->setPlainText(displayText(listing_.txtListing));
    if (listing_.hasHexDump && listing_.hexListing) {
        ui_->hexView->setFont(font);
        ui_->hexView->setPlainText(displayText(*listing_.hexListing));
        // Wide enough for a whole line of the dump, its text column included, where the
        // screen allows: the text is what the user came to the tab for.
        const int line
            = QFontMetrics(font).horizontalAdvance(QString(kHexLineLength, QLatin1Char('0')));
        // The rest of the width: the view's frame and margins, its scroll bar, the tab's and
        // the window's margins.
        const int chrome = 2 * ui_->hexView->frameWidth()
            + 2 * static_cast<int>(ui_->hexView->document()->documentMargin())
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 48;
        const int wanted = line + chrome;
        int widest = wanted;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            widest = screen->availableGeometry().width() * 9 / 10;
        resize(std::max(width(), std::min(wanted, widest)), height());
    } else {
        // One listing only: no tabs, just the text in a bordered pane.
        ui_->tabView->removeTab(ui_->tabView->indexOf(ui_->hexTabViewItem));
    }
}

void PreviewWindowController::setUpImageTab()
{
    if (!picture_) {
        ui_->tabView->removeTab(ui_->tabView->indexOf(ui_->imageTabViewItem));
        return;
    }
    const bool switchable = picture_->hasMonochrome();
    ui_->colourButton->setVisible(switchable);
    ui_->monochromeButton->setVisible(switchable);
    connect(ui_->colourButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setRendering(core::PictureRendering::Colour);
    });
    connect(ui_->monochromeButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setRendering(core::PictureRendering::Monochrome);
    });
    connect(ui_->copyButton, &QPushButton::clicked, this, &PreviewWindowController::copyImage);
    connect(ui_->exportButton, &QPushButton::clicked, this,
        &PreviewWindowController::chooseAndExportImage);
    // Ctrl+C copies the picture while its tab is showing; in the text tabs the views' own
    // Ctrl+C copies their selection.
    auto *copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &PreviewWindowController::copyImage);
    connect(ui_->tabView, &QTabWidget::currentChanged, copy,
        [this, copy] { copy->setEnabled(ui_->tabView->currentWidget() == ui_->imageTabViewItem); });
    rendering_ = picture_->firstRendering();
    (rendering_ == core::PictureRendering::Monochrome ? ui_->monochromeButton : ui_->colourButton)
        ->setChecked(true);
    ui_->pictureView->setImage(currentImage());

    // Room for the picture at its opening size, as far as the screen allows.
    QSize room = sizeHint();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        room = room.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size().expandedTo(room));
}

void PreviewWindowController::setRendering(core::PictureRendering rendering)
{
    if (!picture_)
        return;
    if (!picture_->hasMonochrome())
        rendering = core::PictureRendering::Colour;
    rendering_ = rendering;
    const bool mono = rendering == core::PictureRendering::Monochrome;
    if (ui_->monochromeButton->isChecked() != mono)
        (mono ? ui_->monochromeButton : ui_->colourButton)->setChecked(true);
    ui_->pictureView->setImage(currentImage());
}

QImage PreviewWindowController::currentImage() const
{
    return picture_ ? toQImage(picture_->image(rendering_)) : QImage();
}

QWidget *PreviewWindowController::imageTab() const
{
    return picture_ ? ui_->imageTabViewItem : nullptr;
}

void PreviewWindowController::copyImage() const
{
    if (picture_)
        QGuiApplication::clipboard()->setImage(currentImage());
}

bool PreviewWindowController::exportImage(const std::filesystem::path &target, Error *error) const
{
    if (!picture_)
        return false;
    return core::PngFile::write(target, picture_->image(rendering_), error);
}

void PreviewWindowController::chooseAndExportImage()
{
    if (!picture_)
        return;
    std::filesystem::path suggested = pathName_.filename();
    suggested += ".png";
    const QString target = imageSaveLocation()(
        this, QDir::home().filePath(QString::fromStdString(suggested.string())));
    if (target.isEmpty())
        return;
    Error error;
    if (!exportImage(target.toStdString(), &error))
        ErrorAlert::show(this, error);
}

void PreviewWindowController::setImageSaveLocation(SaveLocationFn fn)
{
    imageSaveLocation() = std::move(fn);
}

QTabWidget *PreviewWindowController::tabView() const
{
    return ui_->tabView;
}

QPlainTextEdit *PreviewWindowController::txtView() const
{
    return ui_->txtView;
}

QPlainTextEdit *PreviewWindowController::hexView() const
{
    return ui_->hexView;
}

} // namespace quillane::app
