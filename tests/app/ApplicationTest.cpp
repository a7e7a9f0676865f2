// SPDX-License-Identifier: Apache-2.0
// The application level: New's rules, the version check, help, single-instance forwarding,
// opening archives in windows with progress, text files and double-click export.
#include "app/support/AppFixtures.h"
#include "support/TestSupport.h"

#include "app/AppDelegate.h"
#include "app/BackgroundTask.h"
#include "app/DocumentController.h"
#include "app/ErrorAlert.h"
#include "app/LaunchWindow.h"
#include "app/RecentDocuments.h"
#include "app/SingleInstance.h"
#include "app/prefs/PreferencesWindowController.h"
#include "app/window/ArchiveTreeModel.h"
#include "app/window/EntryCommands.h"
#include "app/window/NUWindowController.h"
#include "app/window/TextFiles.h"
#include "core/viewers/PreviewFileCheck.h"
#include "document/ArchiveNames.h"
#include "document/PackrillDocument.h"
#include "document/Settings.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>

using namespace quillane;
using namespace quillane::app;
namespace fs = std::filesystem;

namespace {
// Binary mode keeps the bytes as given, and a file already there is replaced. The stream is a
// temporary that closes at the end of the statement, so the text can be read back right after the
// call.
void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A missing or unreadable file gives an empty string, so comparing the result with a non-empty
// text also proves that the file exists.
std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// Runs the program's parts inside one process, against a single AppDelegate that initTestCase
// makes and cleanupTestCase destroys. Qt Test calls the slots in the order they are declared, and
// a slot ending in _data fills the rows for the test of the same name. The delegate, the stored
// settings and the recent list outlive a single test, so a test that changes them sets them back
// or sets them before use. Windows do not carry over: cleanup deletes them, which is why tests can
// expect a window count of exactly 1.
class ApplicationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppDelegate> delegate_;

    // Goes through the stored settings, where the value stays after the test. A test that depends
    // on it therefore sets it first, whatever ran before.
    static void setAutoOverWrite(bool on)
    {
        document::Settings settings;
        settings.setAutoOverWrite(on);
        settings.sync();
    }

    // Deletes the windows outright instead of calling close(). Tests that do call close() wait on
    // a QPointer until the window is gone.
    void closeAllWindows()
    {
        for (NUWindowController *window : delegate_->documents()->windows())
            delete window;
    }

private Q_SLOTS:
    // Brings the delegate only as far as applicationWillFinishLaunching(). The last step of
    // launching is left to startUpMakesTheProcessWideObjects, which checks the state before and
    // after it.
    void initTestCase()
    {
        // Values stored by an earlier run would change what the tests see, so they are removed
        // before the delegate is created.
        QSettings(QStringLiteral("Quillane"), QStringLiteral("Quillane")).clear();
        delegate_ = std::make_unique<AppDelegate>();
        QVERIFY(delegate_->init());
        delegate_->applicationWillFinishLaunching();
        // A failed opening is observed through the openFailed signal here, not through a message
        // box.
        delegate_->documents()->setAlertsEnabled(false);
    }

    // Qt Test calls this after each test function and after each data row, also when a check in it
    // failed.
    void cleanup() { closeAllWindows(); }

    // The windows go first because closeAllWindows() reaches them through delegate_.
    void cleanupTestCase()
    {
        closeAllWindows();
        delegate_.reset();
    }

    // The rows lie on both sides of 6.4.0. 5.15.8 has a minor number above 4, so it is refused
    // only if the major number is compared first.
    void qtVersionCheck_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("supported");
        QTest::newRow("too old") << QStringLiteral("6.3.2") << false;
        QTest::newRow("Qt 5") << QStringLiteral("5.15.8") << false;
        QTest::newRow("the minimum") << QStringLiteral("6.4.0") << true;
        QTest::newRow("newer") << QStringLiteral("6.8.1") << true;
        // Ties the check to the library the test runs with: the version text that Qt itself
        // reports must be readable and accepted.
        QTest::newRow("the running one") << QString::fromLatin1(qVersion()) << true;
    }

    void qtVersionCheck()
    {
        QFETCH(QString, version);
        QFETCH(bool, supported);
        QCOMPARE(AppDelegate::qtVersionIsSupported(version.toLatin1().constData()), supported);
    }

    // Needs the half-launched state that initTestCase leaves. As the delegate is shared, the call
    // to applicationDidFinishLaunching() also holds for the tests declared after this one.
    void startUpMakesTheProcessWideObjects()
    {
        QVERIFY(delegate_->preferencesController());
        QVERIFY(!delegate_->appleFTypes()); // loaded when launching has finished
        delegate_->applicationDidFinishLaunching();
        QVERIFY(delegate_->appleFTypes());
        QCOMPARE(AppDelegate::instance(), delegate_.get());
    }

    // The target is the chosen name with its extension replaced, added or kept: Disk.2mg becomes
    // Disk.nxa, Notes becomes Notes.nxa, and Box.nxa stays as it is.
    void newTargetsGetTheNxaExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        QTest::newRow("other extension")
            << QStringLiteral("Disk.2mg") << QStringLiteral("Disk.nxa");
        QTest::newRow("no extension") << QStringLiteral("Notes") << QStringLiteral("Notes.nxa");
        QTest::newRow("already nxa") << QStringLiteral("Box.nxa") << QStringLiteral("Box.nxa");
    }

    void newTargetsGetTheNxaExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        // With overwriting off, a target that already existed would be refused. The new folder
        // made for each row rules that out.
        setAutoOverWrite(false);
        test::TempDir dir;
        Error error;
        QVERIFY(delegate_->newDocumentAtPath(dir / chosen.toStdString(), &error));
        QCOMPARE(delegate_->documents()->windows().size(), 1);
        NUWindowController *window = delegate_->documents()->windows().first();
        QCOMPARE(QString::fromStdString(window->archivePath().filename().string()), target);
        // The [*] is Qt's placeholder for the mark of unsaved changes. windowTitle() returns it as
        // set, so it belongs in the expected text.
        QCOMPARE(window->windowTitle(), target + QStringLiteral("[*] — Quillane"));
        // Nothing is written before the first save, and a window closed unchanged writes nothing.
        QVERIFY(!fs::exists(dir / target.toStdString()));
        // The pointer turns null when the window is destroyed. QTRY_VERIFY keeps the event loop
        // running meanwhile, so a deletion put off until later can take place.
        QPointer<NUWindowController> guard(window);
        window->close();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!fs::exists(dir / target.toStdString()));
    }

    // The chosen name is Archive.shk, which does not exist, while Archive.nxa does. The refusal
    // thus shows that the check looks at the target after its extension was changed, not at the
    // name as chosen.
    void newRefusesAnExistingFileUnlessAllowed()
    {
        test::TempDir dir;
        const fs::path existing = dir / "Archive.nxa";
        writeText(existing, "keep me");

        setAutoOverWrite(false);
        Error error;
        QVERIFY(!delegate_->newDocumentAtPath(dir / "Archive.shk", &error));
        QCOMPARE(QString::fromStdString(error.description),
            QStringLiteral("The file already exists at the selected destination."));
        QCOMPARE(QString::fromStdString(error.recoverySuggestion),
            QStringLiteral("Your preference is not to overwrite existing files.Use the General "
                           "Preferences Window to change it."));
        QCOMPARE(error.code, 512);
        QCOMPARE(QString::fromStdString(error.domain), QStringLiteral("NSCocoaErrorDomain"));
        // A refusal must leave no half-made window behind.
        QVERIFY(delegate_->documents()->windows().isEmpty());

        setAutoOverWrite(true);
        QVERIFY(delegate_->newDocumentAtPath(dir / "Archive.shk", &error));
        QCOMPARE(delegate_->documents()->windows().size(), 1);
        // The window stands for the existing file's path although .shk was asked for.
        QCOMPARE(delegate_->documents()->windows().first()->archivePath(), existing);
        QCOMPARE(readText(existing), std::string("keep me")); // untouched until the first save
        // The preference outlives this test, so it goes back to refusing.
        setAutoOverWrite(false);
    }

    void newRefusesAReadOnlyFolder()
    {
        test::TempDir dir;
        fs::path folder = dir / "locked";
        fs::create_directories(folder);
        // Mode 0555 lets the folder be entered and listed but not written to. access() then tells
        // whether that really binds the user running the test.
        chmod(folder.c_str(), 0555);
        if (access(folder.c_str(), W_OK) == 0) {
            // Root writes anywhere a mode allows nothing; a read-only mount still refuses it.
            folder = "/proc/sys";
            if (access(folder.c_str(), W_OK) == 0)
                QSKIP("no folder here refuses writing");
        }
        Error error;
        QVERIFY(!delegate_->newDocumentAtPath(folder / "New.nxa", &error));
        QCOMPARE(QString::fromStdString(error.description),
            QStringLiteral("The file couldn’t be saved because the volume is read-only."));
        QCOMPARE(QString::fromStdString(error.recoverySuggestion),
            QStringLiteral("Try saving the file to a writable volume."));
        QCOMPARE(error.code, 512);
        QVERIFY(delegate_->documents()->windows().isEmpty());
        // Gives the temporary folder its write permission back. The path is spelled out because
        // folder may name /proc/sys by now.
        chmod((dir / "locked").c_str(), 0755);
    }

    // The column which picks the error (0 read-only archive, 1 existing file, 2 read-only volume)
    // and heading is what the caller passes in. Without a heading, the description is the box's
    // text and the suggestion its informative text. With one, the heading is the text, and
    // description and suggestion follow in the informative text, joined by a line break.
    void alertsShowTheErrorTexts_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::newRow("read-only archive")
            << 0 << QString() << QStringLiteral("The file resides on a volume that is read only.")
            << QStringLiteral("Copy the file to a writable volume and try again.");
        QTest::newRow("existing file")
            << 1 << QString()
            << QStringLiteral("The file already exists at the selected destination.")
            << QStringLiteral("Your preference is not to overwrite existing files.Use the "
                              "General Preferences Window to change it.");
        QTest::newRow("read-only volume")
            << 2 << QString()
            << QStringLiteral("The file couldn’t be saved because the volume is read-only.")
            << QStringLiteral("Try saving the file to a writable volume.");
        // Opening names the archive first; the error's texts all follow.
        const QString opening = DocumentController::openFailureHeading(
            QStringLiteral("/x/A.shk"), document::readOnlyArchiveError());
        QTest::newRow("read-only archive, opening")
            << 0 << opening << QStringLiteral("The archive “A.shk” could not be opened")
            << QStringLiteral("The file resides on a volume that is read only.\n"
                              "Copy the file to a writable volume and try again.");
        QTest::newRow("read-only volume, with a heading")
            << 2 << opening << opening
            << QStringLiteral("The file couldn’t be saved because the volume is read-only.\n"
                              "Try saving the file to a writable volume.");
    }

    // A description that already says which archive could not be opened makes the heading empty,
    // so the alert does not say it twice. Otherwise the heading is built from the file name alone:
    // /x/A.shk gives “A.shk”.
    void openFailureHeadingIsLeftOutWhenTheErrorNamesTheArchive()
    {
        Error named;
        named.description = "The archive “A.shk” could not be opened completely";
        QVERIFY(
            DocumentController::openFailureHeading(QStringLiteral("/x/A.shk"), named).isEmpty());
        Error plain;
        plain.description = "Nufx Error:Next record not found";
        QCOMPARE(DocumentController::openFailureHeading(QStringLiteral("/x/A.shk"), plain),
            QStringLiteral("The archive “A.shk” could not be opened"));
    }

    void alertsShowTheErrorTexts()
    {
        QFETCH(int, which);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        // Follows the numbering of the which column; a value other than 0 or 1 gives the read-only
        // volume error.
        const Error error = which == 0 ? document::readOnlyArchiveError()
            : which == 1               ? document::fileExistsError()
                                       : document::readOnlyVolumeError();
        // The box has no parent widget to delete it, so the test owns it.
        std::unique_ptr<QMessageBox> box(ErrorAlert::make(nullptr, error, heading));
        QCOMPARE(box->text(), text);
        QCOMPARE(box->informativeText(), informative);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
    }

    // Checks both directions: the launch window stays out of sight while an archive window is up,
    // and appears once the last one has closed.
    void withoutArchivesTheLaunchWindowShows()
    {
        test::TempDir dir;
        Error error;
        QVERIFY(delegate_->newDocumentAtPath(dir / "One.nxa", &error));
        NUWindowController *window = delegate_->documents()->windows().first();
        // The launch window may not have been made yet at this point, so it is checked only if
        // there is one. After the close below it must exist.
        if (delegate_->launchWindow())
            QVERIFY(!delegate_->launchWindow()->isVisible()); // an archive window is up
        QPointer<NUWindowController> guard(window);
        window->close();
        QTRY_VERIFY(guard.isNull());
        // The program keeps running, with its menus in the launch window.
        QVERIFY(delegate_->launchWindow());
        QVERIFY(delegate_->launchWindow()->isVisible());
        QVERIFY(!delegate_->isQuitting());
        // cleanup() deletes archive windows only, so this one is put away here.
        delegate_->launchWindow()->hide();
    }

    // Adds A0 up to A(kMaximum + 2), three more than fit, so the three oldest drop out and the
    // list runs from A(kMaximum + 2) down to A3. A5 is then still listed, and adding it again has
    // to move it: the list keeps its size and holds A5 once. The list is cleared before and after
    // because it is shared by the whole process.
    void recentDocumentsNewestFirst()
    {
        RecentDocuments::clear();
        for (int i = 0; i < RecentDocuments::kMaximum + 3; ++i)
            RecentDocuments::add(QStringLiteral("/archives/A%1.shk").arg(i));
        QStringList paths = RecentDocuments::paths();
        QCOMPARE(paths.size(), RecentDocuments::kMaximum);
        QCOMPARE(
            paths.first(), QStringLiteral("/archives/A%1.shk").arg(RecentDocuments::kMaximum + 2));
        // Opening one again moves it to the front without a duplicate.
        RecentDocuments::add(QStringLiteral("/archives/A5.shk"));
        paths = RecentDocuments::paths();
        QCOMPARE(paths.first(), QStringLiteral("/archives/A5.shk"));
        QCOMPARE(paths.count(QStringLiteral("/archives/A5.shk")), 1);
        QCOMPARE(paths.size(), RecentDocuments::kMaximum);
        RecentDocuments::clear();
        QVERIFY(RecentDocuments::paths().isEmpty());
    }

    // Looks for a few landmarks in the written page instead of comparing it whole, so its wording
    // can change without breaking the test.
    void helpDocumentIsWrittenForTheViewer()
    {
        const auto path = AppDelegate::writeHelpDocument();
        QVERIFY(path);
        const std::string html = readText(*path);
        QVERIFY(html.find("<title>Quillane Help</title>") != std::string::npos);
        QVERIFY(html.find("messages.log") != std::string::npos);
        QVERIFY(html.find("Preferences") != std::string::npos);
    }

    void secondLaunchForwardsItsFiles()
    {
        // The process number keeps this server apart from other test runs at the same time.
        const QString name = QStringLiteral("quillane-test-forward-%1").arg(getpid());
        SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy requested(&first, &SingleInstance::filesRequested);

        // The space and the capital extension must arrive exactly as sent.
        const QStringList files { QStringLiteral("/tmp/A.shk"),
            QStringLiteral("/tmp/with space/B.SHK") };
        // The empty list is sent too: a second launch without files must still reach the first and
        // raise the signal.
        for (const QStringList &sent : { files, QStringList() }) {
            // Set in the second thread and read in this one. The thread refers to this variable
            // and to sent, so it has to finish before the round ends.
            std::atomic<bool> forwarded = false;
            // The second launch blocks on its socket, so it runs beside this event loop.
            QThread *second = QThread::create(
                [&] { forwarded = SingleInstance(name).forwardToRunningInstance(sent, 5000); });
            second->start();
            // Waits longer than the 5000 given to the forwarding, so an attempt that gives up
            // still ends in time and shows as false below.
            QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), 10000);
            delete second;
            QVERIFY(forwarded);
            // takeFirst() empties the spy again, so the count is 1 in both rounds.
            QCOMPARE(requested.count(), 1);
            QCOMPARE(requested.takeFirst().first().toStringList(), sent);
        }
        // With no server listening under the name, forwarding must report failure, which tells a
        // launch that it is the first.
        QVERIFY(
            !SingleInstance(name + QStringLiteral("-nobody")).forwardToRunningInstance(files, 200));
    }

    // Linux desktops mostly name no Preferences key; the menu item still has one.
    void preferencesHaveAKey()
    {
        test::TempDir dir;
        Error error;
        QVERIFY(delegate_->newDocumentAtPath(dir / "Keys.nxa", &error));
        NUWindowController *window = delegate_->documents()->windows().first();
        auto *item = window->findChild<QAction *>(QStringLiteral("preferencesItem"));
        QVERIFY(item);
        QVERIFY(!item->shortcut().isEmpty());
        window->show();
        window->activateWindow();
        // Shortcuts work in the active window, so the key is sent only after the window has become
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, item->shortcut());
        QTRY_VERIFY(delegate_->preferencesController()->isVisible());
        // The preferences window belongs to the shared delegate and would stay open for later
        // tests.
        delegate_->preferencesController()->close();
        QPointer<NUWindowController> guard(window);
        window->close();
        QTRY_VERIFY(guard.isNull());
    }

    // One program per user and display: launches on two displays do not meet.
    void instanceNamePerDisplay()
    {
        // qgetenv() gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. The isNull() test below relies on that difference to restore
        // both cases.
        const QByteArray saved[]
            = { qgetenv("QUILLANE_INSTANCE_NAME"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY") };
        // Both variables affect the name, so they are removed before DISPLAY is tried alone.
        qunsetenv("QUILLANE_INSTANCE_NAME");
        qunsetenv("WAYLAND_DISPLAY");
        // Leaves DISPLAY set after the call; the next call replaces it, and it is removed before
        // the name without a display is taken.
        const auto nameOn = [](const char *display) {
            qputenv("DISPLAY", display);
            return SingleInstance::defaultServerName();
        };
        const QString first = nameOn(":55");
        const QString again = nameOn(":55");
        const QString other = nameOn(":0");
        const QString remote = nameOn("host/unix:1.0");
        qunsetenv("DISPLAY");
        const QString none = SingleInstance::defaultServerName();
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        const QString wayland = SingleInstance::defaultServerName();
        // WAYLAND_DISPLAY is still set here, so this also shows that the chosen name wins over the
        // display. It is used as it stands, without the user prefix.
        qputenv("QUILLANE_INSTANCE_NAME", "chosen");
        const QString chosen = SingleInstance::defaultServerName();
        // Same order as saved. The environment is restored before the first check because a
        // failing QCOMPARE leaves the function at once and would skip anything after it.
        const char *names[] = { "QUILLANE_INSTANCE_NAME", "DISPLAY", "WAYLAND_DISPLAY" };
        for (int i = 0; i < 3; ++i) {
            if (saved[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved[i]);
        }

        const QString user = QStringLiteral("quillane-%1").arg(getuid());
        QCOMPARE(none, user);
        QCOMPARE(first, again);
        QVERIFY(first.startsWith(user + QLatin1Char('-')));
        QVERIFY(first != other);
        QVERIFY(!remote.contains(QLatin1Char('/'))); // a socket name, not a path
        QCOMPARE(wayland, user + QStringLiteral("-wayland-0"));
        QCOMPARE(chosen, QStringLiteral("chosen"));
    }

    // The work loops until release is set, so it cannot end before the dialog has been seen. The
    // flag is atomic because the work runs beside this thread, and the last wait keeps it alive
    // until the work no longer reads it.
    void longWorkShowsProgress()
    {
        std::atomic<bool> release = false;
        QWidget parent;
        BackgroundTask *task = BackgroundTask::run(&parent, QStringLiteral("Working"),
            [&] {
                while (!release)
                    QThread::msleep(5);
            },
            {});
        QSignalSpy shown(task, &BackgroundTask::progressShown);
        QSignalSpy finished(task, &BackgroundTask::finished);
        QVERIFY(shown.wait(5000)); // the work outlasts the delay
        QVERIFY(task->progressDialog());
        QCOMPARE(task->progressDialog()->labelText(), QStringLiteral("Working"));
        release = true;
        QVERIFY(finished.wait(5000));
    }

    // With a cancel function the dialog has a Cancel button; pressing it calls the function
    // once, says the work is being cancelled, and done() still comes. What the work reports
    // shows as the dialog's part done.
    void longWorkCanBeCancelledAndShowsItsPart()
    {
        // Atomic because the work reads it while the cancel function sets it. The work touches
        // neither cancels nor done, so those are plain variables.
        std::atomic<bool> stop = false;
        int cancels = 0;
        bool done = false;
        // Shared between the task and the work, which reports through it.
        auto progress = std::make_shared<BackgroundTask::Progress>();
        QWidget parent;
        BackgroundTask *task = BackgroundTask::run(
            &parent, QStringLiteral("Working"),
            [&] {
                progress->report(3, 12);
                progress->report(1, 12); // another thread behind: the largest part stays
                while (!stop)
                    QThread::msleep(5);
            },
            [&] { done = true; },
            [&] {
                ++cancels;
                stop = true;
            },
            progress);
        QSignalSpy shown(task, &BackgroundTask::progressShown);
        QVERIFY(shown.wait(5000));
        QProgressDialog *dialog = task->progressDialog();
        QVERIFY(dialog);
        // The dialog counts in thousandths: 3 of 12 is 3 * 1000 / 12 = 250. The later report of 1
        // of 12 would be 83 and must not lower it. The value may arrive after the dialog shows,
        // hence the retry.
        QTRY_COMPARE(dialog->value(), 250);
        QCOMPARE(dialog->maximum(), 1000);
        QPushButton *button = nullptr;
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            // Buttons that exist but are hidden do not count, as the user could not press them.
            if (candidate->isVisible() && candidate->text() == QStringLiteral("Cancel"))
                button = candidate;
        }
        QVERIFY2(button, "the dialog has a Cancel button");
        QTest::mouseClick(button, Qt::LeftButton);
        // The click sets stop through the cancel function, the work's loop ends, and then done()
        // runs. Waiting for it also keeps the captured variables alive as long as they are used.
        QTRY_VERIFY(done);
        QCOMPARE(cancels, 1);
    }

    // Without one, no button: the work cannot be stopped half-way.
    void workWithoutCancelHasNoButton()
    {
        std::atomic<bool> release = false;
        BackgroundTask *task = BackgroundTask::run(nullptr, QStringLiteral("Working"),
            [&] {
                while (!release)
                    QThread::msleep(5);
            },
            {});
        QSignalSpy shown(task, &BackgroundTask::progressShown);
        QSignalSpy finished(task, &BackgroundTask::finished);
        QVERIFY(shown.wait(5000));
        // Any visible button would be wrong here, whatever its text, so the label is not looked
        // at.
        bool anyButton = false;
        for (QPushButton *candidate : task->progressDialog()->findChildren<QPushButton *>())
            anyButton = anyButton || candidate->isVisible();
        QVERIFY(!anyButton);
        QCOMPARE(task->progressDialog()->maximum(), 0); // busy: nothing known of the part
        release = true;
        QVERIFY(finished.wait(5000));
    }

    void shortWorkShowsNoProgress()
    {
        bool done = false;
        BackgroundTask *task = BackgroundTask::run(
            nullptr, QStringLiteral("Quick"), [] {}, [&] { done = true; });
        QSignalSpy shown(task, &BackgroundTask::progressShown);
        QTRY_VERIFY(done);
        // Waits 100 ms beyond the delay after which progress would appear. A timer left running by
        // the finished task would show up in that time.
        QTest::qWait(BackgroundTask::kProgressDelayMs + 100);
        QCOMPARE(shown.count(), 0);
    }

    void openingArchivesInWindows_data() { test::addDirHelloRows(); }

    // Opening happens in the background, so each outcome is awaited through a signal of the shared
    // controller: documentOpened for an archive, openFailed for a file that is not one.
    void openingArchivesInWindows()
    {
        QFETCH(QString, name);
        test::TempDir dir;
        std::optional<fs::path> archive;
        QUILLANE_QREQUIRE_ARCHIVE(name.toStdString(), dir.path(), archive);
        DocumentController *documents = delegate_->documents();
        QSignalSpy opened(documents, &DocumentController::documentOpened);
        documents->openDocument(QString::fromStdString(archive->string()));
        QVERIFY(opened.wait(20000));
        QCOMPARE(documents->windows().size(), 1);
        NUWindowController *window = documents->windows().first();
        QVERIFY(window->isVisible());
        QVERIFY(window->treeModel()->rowCount() > 0);
        QCOMPARE(window->windowTitle(), QStringLiteral("dirhello.shk[*] — Quillane"));

        // The same archive again only comes to the front.
        documents->openDocument(QString::fromStdString(archive->string()));
        // Nothing is signalled when an open archive is asked for again, so the test gives a wrong
        // second opening some time to show itself.
        QTest::qWait(200);
        QCOMPARE(documents->windows().size(), 1);
        QCOMPARE(opened.count(), 1);

        // Something that is not an archive gives an error and no window.
        const fs::path bogus = dir / "bogus.shk";
        writeText(bogus, "this is not a NuFX archive at all");
        QSignalSpy failed(documents, &DocumentController::openFailed);
        documents->openDocument(QString::fromStdString(bogus.string()));
        QVERIFY(failed.wait(20000));
        // The signal's second argument is the text that tells what went wrong; it must not be
        // empty.
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        QCOMPARE(documents->windows().size(), 1);
    }

    // Text follows from the type codes or from the name, and each text row is browsable as well.
    // Type $50 counts only with the auxiliary type $5445, while the endings .txt, .Docs and .TEXT
    // win over any type: X.TEXT is text although $C1 alone is a picture. The auxiliary type also
    // divides pictures: $C1 with 0 is browsable, with 2 it is not.
    void textAndBrowsableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("fileType");
        QTest::addColumn<uint>("auxType");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("browsable");
        QTest::newRow("TXT") << "A" << 0x04u << 0u << true << true;
        QTest::newRow("SRC") << "A" << 0xB0u << 0u << true << true;
        QTest::newRow("GWP with $5445") << "A" << 0x50u << 0x5445u << true << true;
        QTest::newRow("GWP otherwise") << "A" << 0x50u << 0x8010u << false << false;
        QTest::newRow(".txt whatever the type") << "notes.txt" << 0x06u << 0x2000u << true << true;
        QTest::newRow(".Docs") << "READ.Docs" << 0x00u << 0u << true << true;
        QTest::newRow(".TEXT") << "X.TEXT" << 0xC1u << 0u << true << true;
        QTest::newRow("BIN") << "A" << 0x06u << 0x2000u << false << true;
        QTest::newRow("BAS") << "A" << 0xFCu << 0x0801u << false << true;
        QTest::newRow("SYS") << "A" << 0xFFu << 0x2000u << false << true;
        QTest::newRow("PIC picture") << "A" << 0xC1u << 0u << false << true;
        QTest::newRow("packed PNT picture") << "A" << 0xC0u << 1u << false << true;
        QTest::newRow("FOT picture") << "A" << 0x08u << 0x4000u << false << true;
        QTest::newRow("Paintworks PNT") << "A" << 0xC0u << 0u << false << true;
        QTest::newRow("PIC of another kind") << "A" << 0xC1u << 2u << false << false;
    }

    void textAndBrowsableFiles()
    {
        QFETCH(QString, name);
        QFETCH(uint, fileType);
        QFETCH(uint, auxType);
        QFETCH(bool, text);
        QFETCH(bool, browsable);
        test::TempDir dir;
        const fs::path path = dir / name.toStdString();
        // The content is the same single byte in each row, so the differing answers come from the
        // name and the type codes.
        test::writeMirrorFile(path, { test::bytes({ 0xC1 }), fileType, auxType });
        QCOMPARE(TextFiles::isTextFile(path), text);
        QCOMPARE(TextFiles::isBrowsable(path), browsable);
        // A path with no file behind it is neither, even where the row's own file is both.
        QVERIFY(!TextFiles::isTextFile(dir / "missing"));
        QVERIFY(!TextFiles::isBrowsable(dir / "missing"));
    }

    // Replaces the save panel and the opener with functions that record their calls, so the export
    // runs without a user and each step can be counted.
    void doubleClickExport()
    {
        auto document = std::make_unique<document::PackrillDocument>();
        const fs::path mirror = document->archiveInSituPath();
        test::writeMirrorFile(mirror / "HELLO", { test::bytes({ 0xC8, 0xC9, 0x8D }), 0x04, 0 });
        test::writeMirrorFile(mirror / "high.txt", { test::bytes({ 0xC8, 0x49 }), 0x06, 0x2000 });
        test::writeMirrorFile(mirror / "PROG", { test::bytes({ 0x60 }), 0x06, 0x2000 });
        // The files were put into the mirror folder directly, so the tree has to be rebuilt before
        // the window takes the document over.
        document->rebuildTree();
        NUWindowController window(std::move(document));
        test::TempDir out;
        int asked = 0;
        QStringList opened;
        // Keeps the suggested file name and changes only the folder, so the names checked below
        // are the ones the export suggested.
        EntryCommands::setSaveLocationProvider([&](QWidget *, const QString &suggested) {
            ++asked;
            return QString::fromStdString(
                (out / QFileInfo(suggested).fileName().toStdString()).string());
        });
        EntryCommands::setFileOpener([&](const QString &path) { opened << path; });

        EntryCommands::exportTextFile(window, QStringLiteral("HELLO"));
        // $C8 $C9 $8D without their top bits are $48 $49 $0D, which is HI and a carriage return.
        QCOMPARE(readText(out / "HELLO"), std::string("HI\r")); // bit 7 cleared
        EntryCommands::exportTextFile(window, QStringLiteral("high.txt"));
        QCOMPARE(readText(out / "high.txt"), std::string("\xC8I")); // text by name only: unchanged
        QCOMPARE(asked, 2);
        QCOMPARE(opened.size(), 2);
        // A binary is not a text document: no panel, nothing written.
        EntryCommands::exportTextFile(window, QStringLiteral("PROG"));
        QCOMPARE(asked, 2);
        QVERIFY(!fs::exists(out / "PROG"));
        // A cancelled panel writes nothing.
        EntryCommands::setSaveLocationProvider(
            [](QWidget *, const QString &) { return QString(); });
        // The first export left this file, and it would hide whether the cancelled one wrote
        // anything.
        fs::remove(out / "HELLO");
        EntryCommands::exportTextFile(window, QStringLiteral("HELLO"));
        QVERIFY(!fs::exists(out / "HELLO"));
        QCOMPARE(opened.size(), 2);
    }

    // Type and auxiliary type come back through the references. They start at 99, a value neither
    // file gives, so a call that leaves them alone is noticed. For a missing file both are set to
    // 0 and do not keep the $FC and $0801 of the call before.
    void fileTypesComeFromTheHostCodes()
    {
        test::TempDir dir;
        test::writeMirrorFile(dir / "F", { test::bytes({ 1 }), 0xFC, 0x0801 });
        std::uint32_t type = 99, aux = 99;
        QVERIFY(core::checkFileAtPath(dir / "F", type, aux));
        QCOMPARE(type, 0xFCu);
        QCOMPARE(aux, 0x0801u);
        QVERIFY(!core::checkFileAtPath(dir / "missing", type, aux));
        QCOMPARE(type, 0u);
        QCOMPARE(aux, 0u);
    }
};

// Supplies main() with a QApplication, which the widgets in these tests need. The moc output is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
