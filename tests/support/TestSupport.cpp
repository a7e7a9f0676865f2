// SPDX-License-Identifier: Apache-2.0
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Gives the tests their surroundings: where the corpus and built programs are, temporary folders,
// file helpers and child processes. run() is the centre of the process part: it joins three pipes
// to a child made by spawn(), moves data through them until both outputs end, and only then
// collects the exit code with waitForExit(). Children get this process's environment as it is at
// that moment, so a TMPDIR set by TemporaryTmpdir reaches them too.
extern char **environ;

namespace fs = std::filesystem;

namespace quillane::test {

std::optional<fs::path> corpusDir()
{
    // A variable that is set decides alone: if it names no folder the answer is nothing, without
    // falling back to the compiled-in path.
    if (const char *env = std::getenv("QUILLANE_CORPUS_DIR"))
        return fs::is_directory(env) ? std::optional<fs::path>(env) : std::nullopt;
    const fs::path dir = QUILLANE_CORPUS_DIR;
    if (fs::is_directory(dir))
        return dir;
    return std::nullopt;
}

std::optional<fs::path> picturesDir()
{
    if (const char *env = std::getenv("QUILLANE_PICTURES_DIR"))
        return fs::is_directory(env) ? std::optional<fs::path>(env) : std::nullopt;
    // Sought beside the compiled-in corpus path, even when the environment moves the corpus
    // elsewhere.
    const fs::path dir = fs::path(QUILLANE_CORPUS_DIR).parent_path() / "pictures";
    if (fs::is_directory(dir))
        return dir;
    return std::nullopt;
}

std::vector<fs::path> corpusArchives()
{
    std::vector<fs::path> archives;
    const auto dir = corpusDir();
    if (!dir)
        return archives;
    for (const auto &entry : fs::recursive_directory_iterator(*dir)) {
        // Files directly in the corpus folder are passed over; archives are those in its
        // subfolders.
        if (!entry.is_regular_file() || entry.path().parent_path() == *dir)
            continue;
        archives.push_back(entry.path());
    }
    std::ranges::sort(archives);
    return archives;
}

fs::path testDataDir()
{
    return QUILLANE_TEST_DATA_DIR;
}

fs::path binaryPath(const std::string &name)
{
    // Programs live in a folder of their own name under tools/ or src/; tests run in parallel
    // and create files in the build tree, so no walk over the whole of it.
    const fs::path root = QUILLANE_BINARY_DIR;
    for (const fs::path &candidate :
        { root / "tools" / name / name, root / "src" / "app" / name, root / "samples" / name }) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    throw std::runtime_error("program not built: " + name);
}

TempDir::TempDir()
    : TempDir(fs::temp_directory_path())
{
}

TempDir::TempDir(const fs::path &base)
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("quillane-test-" + std::to_string(rd()));
        // False means the folder already exists, perhaps from a test running in parallel, so
        // another number is tried. Other errors throw.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // With an error code remove_all reports trouble there instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TemporaryTmpdir::TemporaryTmpdir(const fs::path &folder)
{
    // Remembers an unset TMPDIR apart from an empty one, so that the destructor can restore
    // either.
    if (const char *old = std::getenv("TMPDIR"))
        old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryTmpdir::~TemporaryTmpdir()
{
    if (old_)
        setenv("TMPDIR", old_->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A negative entry in fds leaves that stream as inherited. argv must hold at least the program's
// name, which is looked up on PATH.
std::optional<pid_t> spawn(const std::vector<std::string> &argv, const std::array<int, 3> &fds,
    const std::vector<int> &closeInChild)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int target = 0; target < 3; ++target) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    }
    // The actions run in the order added, so the closes must follow the dup2 calls that use the
    // same descriptors.
    for (int fd : closeInChild)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    return pid;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Death by a signal is reported as a shell does: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CommandResult run(const std::vector<std::string> &argv, const std::string &input)
{
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe))
        throw std::runtime_error("pipe failed");
    // The child closes all six pipe ends after the dup2 calls. If it kept the write end of its own
    // stdin, it would never see the end of its input.
    const std::optional<pid_t> pid = spawn(argv, { inPipe[0], outPipe[1], errPipe[1] },
        { inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1] });
    // While this process held the write ends of the output pipes, reading them would never reach
    // the end.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    CommandResult result;
    if (!pid) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " + argv[0];
        return result;
    }
    // Feed stdin and drain both outputs together so that neither side blocks.
    size_t written = 0;
    // With nothing to send, closing at once gives the child an end of input right away.
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        std::vector<pollfd> fds;
        if (outOpen)
            fds.push_back({ outPipe[0], POLLIN, 0 });
        if (errOpen)
            fds.push_back({ errPipe[0], POLLIN, 0 });
        if (inPipe[1] >= 0)
            fds.push_back({ inPipe[1], POLLOUT, 0 });
        poll(fds.data(), fds.size(), -1);
        for (const pollfd &p : fds) {
            if (p.fd == inPipe[1] && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
                if (n > 0)
                    written += size_t(n);
                // Closing the pipe after the last byte is what tells the child that its input is
                // over.
                if (n <= 0 || written == input.size()) {
                    close(inPipe[1]);
                    inPipe[1] = -1;
                }
            } else if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(p.fd, buf, sizeof buf);
                std::string &sink = p.fd == outPipe[0] ? result.out : result.err;
                // Output left in the pipe at a hang-up is still read; the stream counts as ended
                // only when a read brings nothing.
                if (n > 0)
                    sink.append(buf, size_t(n));
                else if (p.fd == outPipe[0])
                    outOpen = false;
                else
                    errOpen = false;
            }
        }
    }
    // Still open if the child closed both outputs before taking all its input.
    if (inPipe[1] >= 0)
        close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    // Comes after the draining, since a child blocked on a full pipe would never exit.
    result.exitCode = waitForExit(*pid);
    return result;
}

bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        // The last folder has no colon after it, so npos is brought down to the length. For
        // "/bin:/usr/bin" the ends are 4 and 13, and start = 14 then stops the loop.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<unsigned char> readFile(const fs::path &path)
{
    // A file that cannot be opened reads as empty, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Replaces what the file held. Its folder must exist already, and a failure is not reported.
void writeFile(const fs::path &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> entryNames(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list. Subfolders are named but not entered,
    // and the sort is needed because the iterator's order is unspecified.
    for (const auto &entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quillane::test
