// SPDX-License-Identifier: Apache-2.0
// The preview window's Image tab: which files get it and where, the Colour/Monochrome switch,
// whole-multiple scaling, Copy and Export Image..., and pictures previewed from an archive.
#include "app/support/AppFixtures.h"
#include "support/DiskImageBuilder.h"
#include "support/TestSupport.h"

#include "app/preview/PictureView.h"
#include "app/preview/PreviewWindowController.h"
#include "app/window/EntryCommands.h"
#include "app/window/NUWindowController.h"
#include "core/graphics/HiResScreen.h"
#include "core/graphics/PngFile.h"
#include "document/PackrillDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

namespace {

// Violet and orange halves; the FOT mode byte (offset 120) as given.
Bytes hiResPage(std::uint8_t mode = 0xFF)
{
    // Starts out black. The loop fills just the bytes that are displayed, which leaves the unused
    // bytes between groups of lines at zero.
    Bytes page(core::HiResScreen::kPageSize, 0);
    // Screen lines are not stored from top to bottom, so lineOffset() finds where line y starts;
    // its 40 bytes then lie side by side.
    for (std::uint32_t y = 0; y < 192; ++y) {
        // A byte holds seven dots, lowest bit first, so the pattern has to alternate to stay in
        // step. 0x55 lights dots 0, 2, 4 and 6, and 0x2A in the next byte lights 8, 10 and 12:
        // even columns, which is violet. 0xAA and 0xD5 light the odd columns and have the top bit
        // set, which turns them orange.
        for (std::uint32_t col = 0; col < 40; ++col)
            page[core::HiResScreen::lineOffset(y) + col]
                = y < 96 ? (col % 2 ? 0x2A : 0x55) : (col % 2 ? 0xD5 : 0xAA);
    }
    // The first 128 bytes hold three lines of 40 bytes, so offset 120 is the first byte after
    // them. It is not displayed, and setting it changes no dot.
    page[120] = mode;
    return page;
}

// A super hi-res screen of one colour ($0F80 orange-ish, palette 0 colour 1).
Bytes superHiResScreen()
{
    // A byte carries two pixels of four bits each, so 0x11 makes both of them colour 1.
    Bytes screen(32768, 0x11);
    std::fill(screen.begin() + 0x7D00, screen.begin() + 0x7E00, 0);
    std::fill(screen.begin() + 0x7E00, screen.end(), 0);
    // Colours are two bytes each, low byte first, so colour 1 lies at 0x7E02. 0x80 and 0x0F
    // together make $0F80: red 15, green 8, blue 0.
    screen[0x7E02] = 0x80;
    screen[0x7E03] = 0x0F;
    return screen;
}

// Turns a core image into a QImage for comparison. The constructor only wraps the pixel buffer, so
// copy() is needed for the result to outlive the image passed in, which may be a temporary. A line
// is width * 4 bytes, 1120 for a picture 280 wide.
QImage rgbaImage(const core::RgbaImage &image)
{
    return QImage(image.pixels.data(), static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<qsizetype>(image.width) * 4,
        QImage::Format_RGBA8888)
        .copy();
}

// Keeps the order of the tabs, so comparing the list checks their order as well as which ones are
// there.
QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

} // namespace

// Builds small pictures in memory, stores them as mirror files and checks what the preview makes
// of them. A preview is made either directly with PreviewWindowController::create() or through
// EntryCommands::previewDocument() on an archive window, which needs the document's tree rebuilt
// first. The rendering then flows from the picture to the PictureView, the clipboard and the
// exported file, and the tests compare these with each other. The clipboard and the hook for the
// save location are shared by the whole process, so tests that look at the clipboard for a key's
// effect clear it first.
class PreviewImageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imageTabFirst_data()
    {
        QTest::addColumn<uint>("fileType");
        QTest::addColumn<uint>("auxType");
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<QStringList>("tabs");
        // Tells whether the Colour and Monochrome buttons are visible. They are expected to exist
        // in both cases.
        QTest::addColumn<bool>("switchShown");
        QTest::addColumn<bool>("monochromeFirst");
        const QStringList all { "Image", "Text", "Hex" };
        const QStringList image { "Image" };
        QTest::newRow("hi-res BIN keeps its disassembly")
            << 0x06u << 0x2000u << hiResPage() << all << true << false;
        QTest::newRow("FOT in colour")
            << 0x08u << 0x0000u << hiResPage(1) << image << true << false;
        // Differs from the row above only in the mode byte, 0 in place of 1, so that byte alone
        // decides the first rendering.
        QTest::newRow("FOT asking for black and white")
            << 0x08u << 0x0000u << hiResPage(0) << image << true << true;
        QTest::newRow("super hi-res PIC, no switch")
            << 0xC1u << 0x0000u << superHiResScreen() << image << false << false;
        // Three bytes are far too short for a screen, so the type and address that suit a picture
        // are not enough to get the tab.
        QTest::newRow("BIN that is not a picture: no Image tab")
            << 0x06u << 0x2000u << test::bytes({ 0xA9, 0x00, 0x60 })
            << QStringList { "Text", "Hex" } << false << false;
    }

    void imageTabFirst()
    {
        QFETCH(uint, fileType);
        QFETCH(uint, auxType);
        QFETCH(Bytes, data);
        QFETCH(QStringList, tabs);
        QFETCH(bool, switchShown);
        QFETCH(bool, monochromeFirst);
        test::TempDir dir;
        const fs::path file = dir / "PICTURE";
        test::writeMirrorFile(file, { data, fileType, auxType });
        // The types are passed in as well as stored, as create() takes them from its caller.
        auto preview = PreviewWindowController::create(file, fileType, auxType);
        QVERIFY(preview);
        QCOMPARE(tabTitles(preview->tabView()), tabs);
        QCOMPARE(preview->tabView()->currentIndex(), 0);
        // The window has not been shown yet, so isVisible() would be false in either case.
        // isHidden() tells whether the bar itself was hidden.
        QCOMPARE(preview->tabView()->tabBar()->isHidden(), tabs.size() == 1);
        if (!tabs.contains("Image")) {
            QVERIFY(!preview->picture());
            QVERIFY(!preview->imageTab());
            // The remaining checks need a picture, which this row does not have.
            return;
        }
        QVERIFY(preview->picture());
        // Must come before the isVisible() checks and the scale, as both depend on a window that
        // is shown and laid out.
        preview->show();
        auto *colour = preview->findChild<QRadioButton *>("colourButton");
        auto *mono = preview->findChild<QRadioButton *>("monochromeButton");
        QVERIFY(colour && mono);
        QCOMPARE(colour->isVisible(), switchShown);
        QCOMPARE(mono->isVisible(), switchShown);
        QCOMPARE(mono->isChecked(), monochromeFirst);
        QCOMPARE(preview->rendering(),
            monochromeFirst ? core::PictureRendering::Monochrome : core::PictureRendering::Colour);
        auto *view = preview->findChild<PictureView *>("pictureView");
        QVERIFY(view);
        // Compares the displayed image pixel for pixel with the picture's own rendering, so a
        // wrong initial choice fails here even if the buttons look right.
        QCOMPARE(view->image(), rgbaImage(preview->picture()->image(preview->rendering())));
        // The window opens large enough for the picture at twice its size (it is small).
        QCOMPARE(view->scale(), 2);
    }

    void switchingRendering()
    {
        test::TempDir dir;
        const fs::path file = dir / "PAGE";
        test::writeMirrorFile(file, { hiResPage(), 0x06, 0x2000 });
        auto preview = PreviewWindowController::create(file, 0x06, 0x2000);
        QVERIFY(preview);
        preview->show();
        auto *view = preview->findChild<PictureView *>("pictureView");
        const QImage colourImage = view->image();
        QCOMPARE(colourImage.pixelColor(10, 10), QColor(0xDD, 0x22, 0xDD)); // violet
        preview->findChild<QRadioButton *>("monochromeButton")->click();
        QCOMPARE(preview->rendering(), core::PictureRendering::Monochrome);
        QCOMPARE(view->image(), rgbaImage(*preview->picture()->monochrome));
        // Dot 11 is in an odd column, which the violet half leaves unlit. The colour rendering is
        // not asked here, only monochrome, where dots stand for themselves.
        QCOMPARE(view->image().pixelColor(11, 10), QColor(Qt::black));
        preview->findChild<QRadioButton *>("colourButton")->click();
        QCOMPARE(view->image(), colourImage);
        // The Image tab's buttons are the same when the file is in another tab's hands.
        preview->setRendering(core::PictureRendering::Monochrome);
        QVERIFY(preview->findChild<QRadioButton *>("monochromeButton")->isChecked());
    }

    void scalesByWholeMultiples_data()
    {
        QTest::addColumn<QSize>("viewSize");
        // A positive scale n draws each pixel n times as large; a negative one, -n, draws the
        // picture at one nth of its size.
        QTest::addColumn<int>("scale");
        QTest::addColumn<QRect>("drawn");
        // The picture is 280 by 192, so twice its size is exactly 560 by 384 and no border
        // remains.
        QTest::newRow("exactly twice") << QSize(560, 384) << 2 << QRect(0, 0, 560, 384);
        // Three times would need a width of 840, one more than there is. The spare space is halved
        // and rounded down: (839 - 560) / 2 = 139 and (600 - 384) / 2 = 108.
        QTest::newRow("almost three times: twice, centred")
            << QSize(839, 600) << 2 << QRect(139, 108, 560, 384);
        // The width would allow seven times, but 400 / 192 gives only two, and the smaller factor
        // wins.
        QTest::newRow("wide: the height decides")
            << QSize(2000, 400) << 2 << QRect(720, 8, 560, 384);
        QTest::newRow("one to one") << QSize(300, 200) << 1 << QRect(10, 4, 280, 192);
        QTest::newRow("too small: half") << QSize(200, 100) << -2 << QRect(30, 2, 140, 96);
        // Half size would be 96 high and does not fit in 64. A third of 280 is cut down to 93, and
        // (100 - 93) / 2 gives the left edge at 3.
        QTest::newRow("much too small: a third") << QSize(100, 64) << -3 << QRect(3, 0, 93, 64);
    }

    void scalesByWholeMultiples()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, scale);
        QFETCH(QRect, drawn);
        PictureView view;
        QImage image(280, 192, QImage::Format_RGBA8888);
        image.fill(Qt::white);
        // One red pixel in a white picture shows exactly where a single source pixel ends after
        // scaling.
        image.setPixelColor(0, 0, Qt::red);
        view.setImage(image);
        view.resize(viewSize);
        QCOMPARE(view.scale(), scale);
        QCOMPARE(view.pictureRect(), drawn);
        // Below full size several source pixels share one on screen, so there is no sharp corner
        // to look for.
        if (scale < 1)
            return;
        // Nearest neighbour: the corner pixel is a sharp square of the scale's size.
        const QImage shown = view.grab().toImage();
        const QPoint at = drawn.topLeft();
        // At scale 2 the red square covers offsets 0 and 1, so (1, 1) is still red and (2, 0) is
        // already white. Smooth scaling would blend the two.
        QCOMPARE(shown.pixelColor(at), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(at + QPoint(scale - 1, scale - 1)), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(at + QPoint(scale, 0)), QColor(Qt::white));
    }

    void copyAndExport()
    {
        test::TempDir dir;
        const fs::path file = dir / "PAGE";
        test::writeMirrorFile(file, { hiResPage(), 0x06, 0x2000 });
        auto preview = PreviewWindowController::create(file, 0x06, 0x2000);
        QVERIFY(preview);
        preview->show();

        preview->findChild<QPushButton *>("copyButton")->click();
        // The clipboard may hand the image back in another format, and QImage compares formats as
        // well as pixels, so it is converted first.
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888),
            preview->currentImage());

        // Switched away from colour so that the file can show whether the export follows the
        // current rendering.
        preview->setRendering(core::PictureRendering::Monochrome);
        QString suggested;
        const fs::path target = dir / "out.png";
        // Answers in place of a save dialog, which would wait for a user. It notes the suggested
        // path and returns the target.
        PreviewWindowController::setImageSaveLocation([&](QWidget *, const QString &s) {
            suggested = s;
            return QString::fromStdString(target.string());
        });
        preview->findChild<QPushButton *>("exportButton")->click();
        QVERIFY(suggested.endsWith("/PAGE.png"));
        // Read back and decoded, so the comparison is of pixels and does not depend on how the
        // file was compressed.
        const auto png = core::PngFile::decode(test::readFile(target));
        QVERIFY(png);
        QVERIFY(*png == *preview->picture()->monochrome); // what is shown is what is saved

        // Cancelled: nothing written.
        fs::remove(target);
        // An empty path means the user cancelled. This hook captures nothing, so it can stay set
        // after the function ends, unlike the first one, which refers to local variables.
        PreviewWindowController::setImageSaveLocation(
            [](QWidget *, const QString &) { return QString(); });
        preview->findChild<QPushButton *>("exportButton")->click();
        QVERIFY(!fs::exists(target));

        // A folder that is not there: an error the window shows, nothing written.
        Error error;
        // Called directly so that the error can be read here. The missing folder must not be
        // created on the way.
        QVERIFY(!preview->exportImage(dir / "missing" / "out.png", &error));
        QVERIFY(QString::fromStdString(error.message()).contains("out.png"));
        QVERIFY(!fs::exists(dir / "missing"));
    }

    void previewFromTheArchiveWindow()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        // The path is taken and the files are written before the document is moved into the
        // window, after which this pointer is null.
        const fs::path mirror = document->archiveInSituPath();
        test::writeMirrorFile(mirror / "SCREEN", { superHiResScreen(), 0xC1, 0x0000 });
        test::writeMirrorFile(mirror / "BROKEN", { test::bytes({ 1, 2, 3 }), 0xC0, 0x0001 });
        // The files were written straight to the disk, so the tree has to be rebuilt before they
        // can be found by path.
        document->rebuildTree();
        NUWindowController window(std::move(document));
        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("SCREEN")));
        // The window is looked up by its title, which is the file's name.
        PreviewWindowController *preview = window.previewWindowTitled(QStringLiteral("SCREEN"));
        QVERIFY(preview);
        QCOMPARE(preview->currentImage().size(), QSize(320, 200));
        // Each four-bit part of $0F80 is repeated to fill eight bits: F becomes FF, 8 becomes 88
        // and 0 stays 00.
        QCOMPARE(preview->currentImage().pixelColor(0, 0), QColor(0xFF, 0x88, 0x00));
        // A damaged picture has nothing to show: no window, as for other files without one.
        QVERIFY(!EntryCommands::previewDocument(window, QStringLiteral("BROKEN")));
        // Still only the first window, so the failed attempt left nothing in the list.
        QCOMPARE(window.previewWindows().size(), 1);
    }

    // An Image tab alone has no text view to take the keys: Ctrl+C and Escape must still work.
    void keyboardInAnImageOnlyPreview()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        test::writeMirrorFile(fs::path(document->archiveInSituPath()) / "SCREEN",
            { superHiResScreen(), 0xC1, 0x0000 });
        document->rebuildTree();
        NUWindowController window(std::move(document));
        window.show();
        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("SCREEN")));
        // A QPointer turns null when its object is deleted, which lets the end of the test see
        // that Escape deleted the preview and did not merely hide it.
        QPointer<PreviewWindowController> preview
            = window.previewWindowTitled(QStringLiteral("SCREEN"));
        QVERIFY(preview);
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        // Emptied so that a picture copied by an earlier test cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        // Sent to the preview window itself, as it is the window that has to handle the key here.
        QTest::keySequence(preview, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888),
            preview->currentImage());
        QTest::keySequence(preview, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(preview.isNull());
        // The archive window keeps a list of its previews, and a closed one must leave it.
        QVERIFY(window.previewWindows().isEmpty());
    }

    // With Text and Hex tabs beside it, Ctrl+C copies the picture only from its own tab.
    void copyKeyBelongsToTheImageTab()
    {
        test::TempDir dir;
        const fs::path file = dir / "PAGE";
        test::writeMirrorFile(file, { hiResPage(), 0x06, 0x2000 });
        auto preview = PreviewWindowController::create(file, 0x06, 0x2000);
        QVERIFY(preview);
        preview->show();
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview.get()));
        // Index 1 is the Text tab, since Image comes first.
        preview->tabView()->setCurrentIndex(1);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(preview.get(), QKeySequence::Copy);
        // The clipboard was cleared just before, so an image here could only come from the key
        // press.
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        preview->tabView()->setCurrentIndex(0);
        QTest::keySequence(preview.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888),
            preview->currentImage());
    }

    // Pictures on a ProDOS disk image inside the archive preview as those in the archive do.
    void picturesInsideADiskImage()
    {
        // The name of the volume becomes a folder level in the paths below: image file, volume,
        // then file, as in ART.PO/ART/SCREEN.
        test::ProdosImageBuilder builder("ART", 280);
        builder.addFile(0, { "SCREEN", 0xC1, 0x0000, 0xC3, superHiResScreen() });
        builder.addFile(0, { "PAGE", 0x08, 0x0000, 0xC3, hiResPage(0) });
        // Filled in by field name; the fields not set here keep their defaults.
        test::MirrorFile image;
        image.data = builder.build();
        image.fileType = 0xE0;
        image.auxType = 0x0005;
        auto document = std::make_unique<document::PackrillDocument>();
        test::writeMirrorFile(fs::path(document->archiveInSituPath()) / "ART.PO", image);
        document->rebuildTree();
        NUWindowController window(std::move(document));

        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("ART.PO/ART/SCREEN")));
        PreviewWindowController *screen = window.previewWindowTitled(QStringLiteral("SCREEN"));
        QVERIFY(screen);
        QCOMPARE(tabTitles(screen->tabView()), QStringList { "Image" });
        // The bottom right pixel comes from the end of the pixel data, so it shows that the file
        // was taken out of the disk image in full.
        QCOMPARE(screen->currentImage().pixelColor(319, 199), QColor(0xFF, 0x88, 0x00));

        QVERIFY(EntryCommands::previewDocument(window, QStringLiteral("ART.PO/ART/PAGE")));
        PreviewWindowController *page = window.previewWindowTitled(QStringLiteral("PAGE"));
        QVERIFY(page);
        // The FOT mode byte travelled with the file: black and white first.
        QCOMPARE(page->rendering(), core::PictureRendering::Monochrome);
        QCOMPARE(page->currentImage().size(), QSize(280, 192));
    }
};

QTEST_MAIN(PreviewImageTest)
#include "PreviewImageTest.moc"
