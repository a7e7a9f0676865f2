// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quillane::test {

// ../shared/corpus beside the checkout, or nothing when it is absent (as on users' machines).
std::optional<std::filesystem::path> corpusDir();

// ../shared/pictures beside the checkout (real Apple II pictures, named NAME#ttaaaa), or
// QUILLANE_PICTURES_DIR; nothing when absent.
std::optional<std::filesystem::path> picturesDir();

// Every archive file of the corpus, sorted by path (MANIFEST and listings left out).
std::vector<std::filesystem::path> corpusArchives();

// tests/data in the source tree.
std::filesystem::path testDataDir();

// A built program of this project, e.g. binaryPath("quillane-tool").
std::filesystem::path binaryPath(const std::string &name);

// A fresh folder that is removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::filesystem::path &base); // in base rather than TMPDIR
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Points TMPDIR at a folder for as long as it lives, so that mirrors and the tool's work area
// land in <folder>/Quillane; then the old value comes back. A fixture member declared after its
// folder and before any document.
class TemporaryTmpdir {
public:
    explicit TemporaryTmpdir(const std::filesystem::path &folder);
    ~TemporaryTmpdir();
    TemporaryTmpdir(const TemporaryTmpdir &) = delete;
    TemporaryTmpdir &operator=(const TemporaryTmpdir &) = delete;

private:
    std::optional<std::string> old_;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell), optionally feeding stdin, and collects its output.
CommandResult run(const std::vector<std::string> &argv, const std::string &input = {});

// Starts a program (looked up on PATH) with fds as its standard input, output and error (-1
// keeps the test's own), closing closeInChild in it; nothing when it cannot start.
std::optional<pid_t> spawn(const std::vector<std::string> &argv, const std::array<int, 3> &fds,
    const std::vector<int> &closeInChild = {});

// Waits for a started program: its exit status, or 128 + the signal that ended it.
int waitForExit(pid_t pid);

// Whether a program can be found on PATH (e.g. "nulib2").
bool onPath(const std::string &program);

std::vector<unsigned char> readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::vector<unsigned char> &bytes);
// The names in a folder (hidden ones too), sorted; none when it does not exist.
std::vector<std::string> entryNames(const std::filesystem::path &folder);

} // namespace quillane::test

// Skips the current test with a message when the pictures folder is missing.
#define QUILLANE_REQUIRE_PICTURES()                                                                \
    do {                                                                                           \
        if (!quillane::test::picturesDir())                                                        \
            GTEST_SKIP() << "../shared/pictures is not present; picture tests skipped";            \
    } while (0)

// Skips the current test with a message when the corpus is missing.
#define QUILLANE_REQUIRE_CORPUS()                                                                  \
    do {                                                                                           \
        if (!quillane::test::corpusDir())                                                          \
            GTEST_SKIP() << "../shared/corpus is not present; corpus tests skipped";               \
    } while (0)
