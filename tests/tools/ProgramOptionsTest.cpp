// SPDX-License-Identifier: Apache-2.0
// What every program promises a script: --version and --help on standard output with exit 0
// (the window program's without a display), "--" ending the options, and a non-zero exit with
// a message when standard output cannot be written (a full disk, a reader that went away).
#include "support/TestSupport.h"
#include "support/ToolTest.h"

#include "document/WorkArea.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

fs::path buildRoot()
{
    // <build>/tools/quillane-tool/quillane-tool
    return binaryPath("quillane-tool").parent_path().parent_path().parent_path();
}

// A program of this build by name: quillane-tool, quillane, or one of the plug-in hosts.
std::optional<fs::path> program(const std::string &name)
{
    for (const fs::path &candidate : { buildRoot() / "tools" / name / name,
             buildRoot() / "src" / "app" / name, buildRoot() / "bin" / name }) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

const char *const kPrograms[] = { "quillane-tool", "quillane", "quillane-thumbnailer",
    "quillane-quicklook", "quillane-mdimport" };

// The project version, as CMake's project() line states it.
std::string projectVersion()
{
    std::ifstream in(fs::path(QUILLANE_SOURCE_DIR) / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string all = text.str();
    if (!std::regex_search(all, match, std::regex(R"(project\(Quillane VERSION ([0-9.]+))")))
        return {};
    return match[1];
}

// Runs argv with standard output the write end of a pipe whose read end is already closed, so
// that the first write fails with EPIPE. Gives the exit status (or 128 + signal) and stderr.
std::pair<int, std::string> runIntoClosedPipe(const std::vector<std::string> &argv)
{
    TempDir dir;
    const fs::path errFile = dir / "err";
    int p[2];
    if (::pipe(p) != 0)
        throw std::runtime_error("pipe failed");
    ::close(p[0]);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::optional<pid_t> pid = spawn(argv, { -1, p[1], err }, { p[1], err });
    ::close(p[1]);
    ::close(err);
    if (!pid)
        throw std::runtime_error("cannot start " + argv[0]);
    const int code = waitForExit(*pid);
    const auto bytes = readFile(errFile);
    return { code, std::string(bytes.begin(), bytes.end()) };
}

// Runs argv in a shell with standard output on /dev/full.
CommandResult runIntoFullDisk(const std::vector<std::string> &argv)
{
    std::vector<std::string> shell { "sh", "-c", "exec \"$@\" > /dev/full", "sh" };
    shell.insert(shell.end(), argv.begin(), argv.end());
    return run(shell);
}

// Without a display: the window program must not need one for --help and --version.
std::vector<std::string> withoutDisplay(std::vector<std::string> argv)
{
    argv.insert(
        argv.begin(), { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM" });
    return argv;
}

TEST(ProgramOptions, EveryProgramAnswersVersionAndHelpOnStandardOutput)
{
    const std::string version = projectVersion();
    ASSERT_FALSE(version.empty());
    for (const char *name : kPrograms) {
        SCOPED_TRACE(name);
        const auto path = program(name);
        if (!path) {
            ADD_FAILURE() << name << " is not built";
            continue;
        }
        const auto shown = run(withoutDisplay({ path->string(), "--version" }));
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, std::string(name) + " " + version + "\n");
        EXPECT_EQ(shown.err, "");

        const auto help = run(withoutDisplay({ path->string(), "--help" }));
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_NE(help.out.find("sage: " + std::string(name)), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST(ProgramOptions, HelpAndVersionThatCannotBeWrittenFail)
{
    for (const char *name : kPrograms) {
        const auto path = program(name);
        if (!path)
            continue;
        for (const char *option : { "--version", "--help" }) {
            SCOPED_TRACE(std::string(name) + " " + option);
            const auto full = runIntoFullDisk(withoutDisplay({ path->string(), option }));
            EXPECT_EQ(full.exitCode, 1);
            EXPECT_EQ(full.err,
                std::string(name)
                    + ": cannot write to standard output (No space left on device)\n");
            const auto [code, err] = runIntoClosedPipe(withoutDisplay({ path->string(), option }));
            EXPECT_EQ(code, 1);
            EXPECT_EQ(err, std::string(name) + ": cannot write to standard output (Broken pipe)\n");
        }
    }
}

TEST(ProgramOptions, DoubleDashEndsTheOptions)
{
    TempDir dir;
    // A file whose name looks like an option is an operand after "--".
    writeFile(dir / "--version", std::vector<unsigned char>(200, 'x'));
    const std::string tricky = (dir / "--version").string();
    const auto tool = binaryPath("quillane-tool").string();

    const auto listed = run({ "sh", "-c", "cd \"$1\" && exec \"$2\" list -- --version", "sh",
        dir.path().string(), tool });
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err.rfind("quillane-tool: --version: This is not a NuFX", 0), 0u)
        << listed.err;

    if (const auto mdimport = program("quillane-mdimport")) {
        const auto imported = run({ "sh", "-c", "cd \"$1\" && exec \"$2\" -- --version", "sh",
            dir.path().string(), mdimport->string() });
        EXPECT_EQ(imported.exitCode, 0) << imported.err; // not an archive: nothing to index
        EXPECT_EQ(nlohmann::json::parse(imported.out), nlohmann::json::object());
    }
    if (const auto quicklook = program("quillane-quicklook")) {
        const auto looked
            = run({ quicklook->string(), "-o", (dir / "out").string(), "--", tricky });
        EXPECT_EQ(looked.exitCode, 1); // no preview for what is not an archive, but no version
        EXPECT_EQ(looked.out, "");
    }
    if (const auto thumbnailer = program("quillane-thumbnailer")) {
        const auto drawn = run(
            { thumbnailer->string(), "-s", "128", "--", tricky, (dir / "thumb.png").string() });
        EXPECT_EQ(drawn.exitCode, 1);
        EXPECT_EQ(drawn.out, "");
    }
}

TEST(ProgramOptions, ListThatCannotBeWrittenFails)
{
    const auto sample = buildRoot() / "samples" / "Sample.shk";
    if (!fs::exists(sample))
        GTEST_SKIP() << "the sample archive is not built";
    const auto tool = binaryPath("quillane-tool").string();
    for (const std::vector<std::string> &args :
        { std::vector<std::string> { "list", sample.string() },
            { "list", "--json", sample.string() }, { "tree", "--json", sample.string() } }) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> argv { tool };
        argv.insert(argv.end(), args.begin(), args.end());
        const auto full = runIntoFullDisk(argv);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(
            full.err, "quillane-tool: cannot write to standard output (No space left on device)\n");
        const auto [code, err] = runIntoClosedPipe(argv);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(err, "quillane-tool: cannot write to standard output (Broken pipe)\n");
    }
}

TEST(ProgramOptions, MetadataImporterRefusesWhatItCannotRead)
{
    const auto mdimport = program("quillane-mdimport");
    if (!mdimport)
        GTEST_SKIP() << "quillane-mdimport is not built";
    TempDir dir;
    writeFile(dir / "locked.shk", std::vector<unsigned char>(200, 'x'));
    fs::permissions(dir / "locked.shk", fs::perms::none);
    struct Case {
        fs::path path;
        std::string reason;
    };
    std::vector<Case> cases { { dir / "missing.shk", "No such file or directory" },
        { dir.path(), "Is a directory" } };
    if (::geteuid() != 0) // root reads everything
        cases.push_back({ dir / "locked.shk", "Permission denied" });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto result = run({ mdimport->string(), c.path.string() });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::object());
        EXPECT_EQ(result.err.rfind("quillane-mdimport: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.path.string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(" + c.reason + ")"), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// `quillane --screenshot` opens the archive, saves the picture and quits at once, as a user
// quits with a window open: its mirror (3,000 files here) is removed without the quit waiting
// for it, and whatever the quit left is taken by the next start's sweep. The program must end
// (no hang on the way out, no crash while the removal may still run), and after the sweep the
// work area holds nothing.
TEST(ProgramOptions, QuittingWithALargeMirrorEndsAndTheNextSweepLeavesNothing)
{
    const auto window = program("quillane");
    if (!window)
        GTEST_SKIP() << "the window program is not built";
    TempDir dir;
    for (int folder = 0; folder < 30; ++folder) {
        fs::create_directories(dir / "in" / ("F" + std::to_string(folder)));
        for (int file = 0; file < 100; ++file)
            writeFile(dir / "in" / ("F" + std::to_string(folder)) / ("FILE" + std::to_string(file)),
                std::vector<unsigned char>(40, 'x'));
    }
    const fs::path archive = dir / "many.shk";
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    {
        TemporaryTmpdir inside(tmp);
        const auto added = runTool({ "add", archive.string(), (dir / "in").string() });
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    const fs::path picture = dir / "window.png";
    const auto pid
        = spawn({ "env", "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + tmp.string(),
                    "XDG_CONFIG_HOME=" + (dir / "config").string(),
                    "XDG_STATE_HOME=" + (dir / "state").string(),
                    "QUILLANE_INSTANCE_NAME=quillane-test-quit-" + std::to_string(::getpid()),
                    window->string(), "--screenshot", picture.string(), archive.string() },
            { -1, -1, -1 });
    ASSERT_TRUE(pid);
    // A guard against a hang only (generous for a loaded machine), not a speed check.
    int status = -1;
    for (int waited = 0; waited < 1200; ++waited) {
        const pid_t ended = ::waitpid(*pid, &status, WNOHANG);
        if (ended == *pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (::waitpid(*pid, &status, WNOHANG) == 0) {
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, &status, 0);
        FAIL() << "the window program did not end within two minutes of its start";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(picture));

    const fs::path area = tmp / "Quillane";
    std::size_t left = 0;
    if (fs::exists(area)) {
        for (const auto &entry : fs::directory_iterator(area)) {
            (void)entry;
            ++left;
        }
    }
    std::cout << "work area entries left at the quit: " << left << "\n";
    {
        TemporaryTmpdir inside(tmp);
        document::WorkArea::removeAbandonedWorkDirectories();
    }
    std::vector<std::string> remaining;
    if (fs::exists(area)) {
        for (const auto &entry : fs::directory_iterator(area))
            remaining.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(remaining.empty()) << remaining.size() << " entries, first " << remaining.front();
}

} // namespace
} // namespace quillane::test
