#include "app/preview/PreviewWindowController.h"

#include "ui_PreviewWindow.h"

#include <QFontDatabase>
#include <QKeySequence>
#include <QShortcut>
#include <QTabBar>

namespace quillane::app {

namespace {
// Apple II lines end in CR; the view wants its own line breaks.
QString displayText(const std::string &listing)
{
    QString text = QString::fromStdString(listing);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

std::unique_ptr<PreviewWindowController> PreviewWindowController::create(
    const std::filesystem::path &pathName, std::uint32_t fileType, std::uint32_t auxType,
    QWidget *parent)
{
    auto listing = core::PreviewListing::forFile(pathName, fileType, auxType);
    if (!listing)
        return nullptr;
    return std::unique_ptr<PreviewWindowController>(
        new PreviewWindowController(pathName, fileType, auxType, std::move(*listing), parent));
}

PreviewWindowController::PreviewWindowController(const std::filesystem::path &pathName,
    std::uint32_t fileType, std::uint32_t auxType, core::PreviewListing listing, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui_(std::make_unique<Ui::PreviewWindow>())
    , pathName_(pathName)
    , fileType_(fileType)
    , auxType_(auxType)
    , listing_(std::move(listing))
{
    ui_->setupUi(this);
    awakeFromNib();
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
    } else {
        // One listing only: no tabs, just the text in a bordered pane.
        ui_->tabView->removeTab(ui_->tabView->indexOf(ui_->hexTabViewItem));
        ui_->tabView->tabBar()->hide();
    }
    ui_->tabView->setCurrentIndex(0);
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
