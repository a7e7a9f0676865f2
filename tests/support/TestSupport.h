// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell), optionally feeding stdin, and collects its output.
CommandResult run(const std::vector<std::string> &argv, const std::string &input = {});

// Whether a program can be found on PATH (e.g. "nulib2").
bool onPath(const std::string &program);

std::vector<unsigned char> readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const std::vector<unsigned char> &bytes);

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
