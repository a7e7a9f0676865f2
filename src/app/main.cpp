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

using namespace quillane::app;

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

// Set before the application object, whose start-up reads them, as the settings do later.
void setApplicationIdentity()
{
    QApplication::setOrganizationName(QStringLiteral("Quillane"));
    QApplication::setApplicationName(QStringLiteral("Quillane"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.vantrelle.Quillane"));
}

struct Arguments {
    QStringList files; // absolute
    std::optional<QString> screenshot;
};

Arguments parseArguments(const QApplication &application)
{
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

    Arguments arguments;
    for (const QString &argument : parser.positionalArguments())
        arguments.files << QFileInfo(argument).absoluteFilePath();
    if (parser.isSet(screenshot))
        arguments.screenshot = parser.value(screenshot);
    return arguments;
}

// A later start hands its archives to this process: they open here, and a start without any
// brings the last window forward.
void answerLaterStarts(SingleInstance &instance, AppDelegate &delegate)
{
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

// The screenshot waits for the archive's window; with alerts off, a failed open ends the run
// instead of waiting on a dialog.
ScreenshotMode *startScreenshotMode(const QString &outputPath, AppDelegate &delegate)
{
    auto *shooter = new ScreenshotMode(
        outputPath, [&delegate] { delegate.quit(); }, &delegate);
    QObject::connect(delegate.documents(), &DocumentController::documentOpened, shooter,
        &ScreenshotMode::windowOpened);
    QObject::connect(delegate.documents(), &DocumentController::openFailed, shooter,
        &ScreenshotMode::openFailed);
    delegate.documents()->setAlertsEnabled(false);
    return shooter;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto answered = answerWithoutDisplay(argc, argv))
        return *answered;
    setApplicationIdentity();
    routeQtMessagesToTheLog(); // before the application, whose start-up may warn
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quillane-128.png")));
    Translations::install();
    // The program stays up without archive windows; the launch window or Quit end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const Arguments arguments = parseArguments(application);

    SingleInstance instance;
    if (!arguments.screenshot && instance.forwardToRunningInstance(arguments.files))
        return 0;

    AppDelegate delegate;
    if (!delegate.init())
        return 1;
    delegate.applicationWillFinishLaunching();
    if (!arguments.screenshot)
        answerLaterStarts(instance, delegate);
    delegate.applicationDidFinishLaunching();

    ScreenshotMode *shooter = nullptr;
    if (arguments.screenshot) {
        shooter = startScreenshotMode(*arguments.screenshot, delegate);
        if (arguments.files.isEmpty())
            return 2;
    }

    if (arguments.files.isEmpty())
        delegate.showLaunchWindow();
    else
        delegate.openFiles(arguments.files);

    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return shooter ? shooter->status() : status;
}
