// SPDX-License-Identifier: Apache-2.0
#include "app/AppDelegate.h"
#include "app/DocumentController.h"
#include "app/QtMessages.h"
#include "app/ScreenshotMode.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"
#include "app/window/NUWindowController.h"

#include "QuillaneVersion.h"
#include "base/CommandLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>

#include <optional>
#include <string_view>

namespace {

constexpr const char *kHelp
    = "Usage: quillane [options] [--] [ARCHIVE...]\n"
      "Archive manager for Apple II NuFX (ShrinkIt) archives\n"
      "\n"
      "Options:\n"
      "  -h, --help          Displays help on commandline options.\n"
      "  --help-all          Displays help, including generic Qt options.\n"
      "  -v, --version       Displays version information.\n"
      "  --screenshot <FILE> Open ARCHIVE, open its first folder, save a PNG of the window\n"
      "                      to FILE and quit.\n"
      "  --                  End of options: every argument after it is an archive.\n"
      "\n"
      "Arguments:\n"
      "  archives            Archives to open.\n";

// --help and --version are answered before the application object exists, so that they work
// where there is no display (a terminal over ssh, a packaging script). Nothing after "--" is an
// option; the value of --screenshot is not one either.
std::optional<int> answerWithoutDisplay(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return std::nullopt;
        if (arg == "--screenshot" || arg == "-screenshot") {
            ++i;
        } else if (arg == "-h" || arg == "--help" || arg == "-?") {
            quillane::cli::reportBrokenPipes();
            return quillane::cli::printAndFinish("quillane", kHelp);
        } else if (arg == "--help-all") {
            return std::nullopt; // Qt's own options are Qt's to list, with a display
        } else if (arg == "-v" || arg == "--version") {
            quillane::cli::reportBrokenPipes();
            return quillane::cli::printAndFinish(
                "quillane", quillane::cli::versionLine("quillane", quillane::kVersion));
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace quillane::app;
    if (const auto answered = answerWithoutDisplay(argc, argv))
        return *answered;
    QApplication::setOrganizationName(QStringLiteral("Quillane"));
    QApplication::setApplicationName(QStringLiteral("Quillane"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.vantrelle.Quillane"));
    routeQtMessagesToTheLog(); // before the application, whose start-up may warn
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillane-128.png")));
    Translations::install();
    // The program stays up without archive windows; the launch window or Quit end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Archive manager for Apple II NuFX (ShrinkIt) archives"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QCoreApplication::translate("main",
            "Open ARCHIVE, open its first folder, save a PNG of the window to FILE and quit."),
        QCoreApplication::translate("main", "FILE"));
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("archives"),
        QCoreApplication::translate("main", "Archives to open."),
        QCoreApplication::translate("main", "[ARCHIVE...]"));
    parser.process(application);

    QStringList files;
    for (const QString &argument : parser.positionalArguments())
        files << QFileInfo(argument).absoluteFilePath();

    const bool screenshotMode = parser.isSet(screenshot);
    SingleInstance instance;
    if (!screenshotMode && instance.forwardToRunningInstance(files))
        return 0;

    AppDelegate delegate;
    if (!delegate.init())
        return 1;
    delegate.applicationWillFinishLaunching();
    if (!screenshotMode) {
        instance.listen();
        QObject::connect(&instance, &SingleInstance::filesRequested, &delegate,
            [&delegate](const QStringList &requested) {
                if (requested.isEmpty() && !delegate.documents()->windows().isEmpty()) {
                    NUWindowController *window = delegate.documents()->windows().last();
                    window->raise();
                    window->activateWindow();
                    return;
                }
                delegate.openFiles(requested);
            });
    }
    delegate.applicationDidFinishLaunching();

    ScreenshotMode *shooter = nullptr;
    if (screenshotMode) {
        shooter = new ScreenshotMode(
            parser.value(screenshot), [&delegate] { delegate.quit(); }, &delegate);
        QObject::connect(delegate.documents(), &DocumentController::documentOpened, shooter,
            &ScreenshotMode::windowOpened);
        QObject::connect(delegate.documents(), &DocumentController::openFailed, shooter,
            &ScreenshotMode::openFailed);
        delegate.documents()->setAlertsEnabled(false);
        if (files.isEmpty())
            return 2;
    }

    if (files.isEmpty())
        delegate.showLaunchWindow();
    else
        delegate.openFiles(files);

    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return shooter ? shooter->status() : status;
}
