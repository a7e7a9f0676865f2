// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "core/graphics/Picture.h"
#include "core/viewers/PreviewListing.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QTabWidget;

namespace Ui {
class PreviewWindow;
}

namespace quillane::app {

// A window showing one mirror file as text: Apple II text, an Applesoft listing, or a
// disassembly with a second tab for the hex dump. A picture (core/graphics/Picture.h) gets an
// Image tab, first: a hi-res picture saved as BIN also keeps its disassembly and hex tabs, a
// FOT, PIC or PNT file has the Image tab alone. The listing and the picture are made once, when
// the window is.
class PreviewWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontPointSize = 13;

    // Nothing when the file's type has no preview or its listing cannot be made; no window
    // is created then and the user is not told.
    using SaveLocationFn = std::function<QString(QWidget *parent, const QString &suggested)>;

    static std::unique_ptr<PreviewWindowController> create(const std::filesystem::path &pathName,
        std::uint32_t fileType, std::uint32_t auxType, QWidget *parent = nullptr);
    ~PreviewWindowController() override;

    // The last path component: one preview per file name.
    static QString windowTitleForPath(const std::filesystem::path &pathName);

    const std::filesystem::path &pathName() const { return pathName_; }
    const std::string &txtListing() const { return listing_.txtListing; }
    const std::optional<std::string> &hexListing() const { return listing_.hexListing; }
    bool hasHexDump() const { return listing_.hasHexDump; }
    std::uint32_t fileType() const { return fileType_; }
    std::uint32_t auxType() const { return auxType_; }

    QTabWidget *tabView() const;
    QPlainTextEdit *txtView() const;
    QPlainTextEdit *hexView() const;

    // The Image tab.
    const std::optional<core::Picture> &picture() const { return picture_; }
    core::PictureRendering rendering() const { return rendering_; }
    void setRendering(core::PictureRendering rendering);
    // The picture as shown, at its own size.
    QImage currentImage() const;
    QWidget *imageTab() const;
    void copyImage() const;
    // Writes the picture as shown to a PNG file (as quillane-tool view --image does).
    bool exportImage(const std::filesystem::path &target, Error *error) const;
    // Export Image...: asks where, writes, and tells the user when it fails.
    void chooseAndExportImage();
    // Where Export Image... asks to save; tests answer without a dialog.
    static void setImageSaveLocation(SaveLocationFn fn);

private:
    PreviewWindowController(const std::filesystem::path &pathName, std::uint32_t fileType,
        std::uint32_t auxType, std::optional<core::PreviewListing> listing,
        std::optional<core::Picture> picture, QWidget *parent);
    void awakeFromNib();
    void setUpImageTab();

    std::unique_ptr<Ui::PreviewWindow> ui_;
    std::filesystem::path pathName_;
    std::uint32_t fileType_;
    std::uint32_t auxType_;
    core::PreviewListing listing_;
    std::optional<core::Picture> picture_;
    core::PictureRendering rendering_ = core::PictureRendering::Colour;
};

} // namespace quillane::app
