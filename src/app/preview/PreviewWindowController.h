#pragma once

#include "core/viewers/PreviewListing.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QTabWidget;

namespace Ui {
class PreviewWindow;
}

namespace quillane::app {

// A window showing one mirror file as text: Apple II text, an Applesoft listing, or a
// disassembly with a second tab for the hex dump. The listing is made once, when the window is.
class PreviewWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontPointSize = 13;

    // Nothing when the file's type has no preview or its listing cannot be made; no window
    // is created then and the user is not told.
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

private:
    PreviewWindowController(const std::filesystem::path &pathName, std::uint32_t fileType,
        std::uint32_t auxType, core::PreviewListing listing, QWidget *parent);
    void awakeFromNib();

    std::unique_ptr<Ui::PreviewWindow> ui_;
    std::filesystem::path pathName_;
    std::uint32_t fileType_;
    std::uint32_t auxType_;
    core::PreviewListing listing_;
};

} // namespace quillane::app
