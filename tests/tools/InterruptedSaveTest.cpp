// SPDX-License-Identifier: Apache-2.0
// A save stopped by SIGTERM or SIGINT removes its work files before it ends; one killed outright
// (SIGKILL) leaves them, and the next save of the archive removes them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onPath("nulib2"))
            GTEST_SKIP() << "nulib2 is not installed";
        // Forty files of random bytes: a save that takes long enough to be stopped midway.
        const fs::path files = dir_ / "files";
        fs::create_directories(files);
        std::mt19937 random(16);
        std::string names;
        for (int i = 0; i < 40; ++i) {
            std::vector<unsigned char> data(100000);
            for (auto &byte : data)
                byte = static_cast<unsigned char>(random());
            writeFile(files / ("F" + std::to_string(i)), data);
            names += " F" + std::to_string(i);
        }
        archive_ = dir_ / "a.shk";
        ASSERT_EQ(run({ "sh", "-c",
                          "cd '" + files.string() + "' && nulib2 -a '" + archive_.string() + "'"
                              + names })
                      .exitCode,
            0);
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        fs::create_directories(dir_ / "tmp");
        const auto opened = run({ tool_, "open", archive_.string() });
        unsetenv("TMPDIR");
        ASSERT_EQ(opened.exitCode, 0) << opened.err;
        mirror_ = opened.out.substr(0, opened.out.find('\n'));
        // Every file changed, so that the save writes every record again (unchanged ones
        // would be kept as they are, and the save over before a signal reached it).
        for (int i = 0; i < 40; ++i) {
            const fs::path file = fs::path(mirror_) / ("F" + std::to_string(i));
            auto bytes = readFile(file);
            bytes.push_back('!');
            writeFile(file, bytes);
        }
    }
    // What lies beside the archive besides the archive and the test's own folders.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_.path())) {
            const auto name = entry.path().filename().string();
            if (name != "a.shk" && name != "files" && name != "tmp")
                names.push_back(name);
        }
        return names;
    }
    // Starts a save of the mirror onto the archive and sends it `signal` after `delay`.
    int stoppedSave(int signal, std::chrono::microseconds delay)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(tool_.c_str(), tool_.c_str(), "save", mirror_.c_str(), archive_.c_str(),
                "--compression", "3", nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    TempDir dir_;
    std::string tool_ = binaryPath("quillane-tool").string();
    fs::path archive_;
    std::string mirror_;
};

TEST_F(InterruptedSave, TermAndIntLeaveNoWorkFiles)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run({ tool_, "save", mirror_, (dir_ / "tmp" / "timing.shk").string(), "--compression",
                      "3" })
                  .exitCode,
        0);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(3);
    int stoppedBySignal = 0;
    for (int round = 0; round < 12; ++round) {
        const int signal = round % 2 ? SIGINT : SIGTERM;
        const auto delay
            = std::chrono::microseconds(random() % static_cast<std::uint64_t>(full.count() + 1));
        const int status = stoppedSave(signal, delay);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal) << "round " << round;
            ++stoppedBySignal;
        }
        EXPECT_EQ(leftovers(), std::vector<std::string> {}) << "round " << round;
        EXPECT_EQ(run({ "nulib2", "-i", archive_.string() }).exitCode, 0) << "round " << round;
    }
    EXPECT_GT(stoppedBySignal, 0);
}

TEST_F(InterruptedSave, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    // Killed once the work file exists (a tenth of a second in), it stays behind.
    for (int attempt = 0; attempt < 20 && leftovers().empty(); ++attempt)
        stoppedSave(SIGKILL, std::chrono::milliseconds(50 + 20 * attempt));
    ASSERT_FALSE(leftovers().empty()) << "no kill landed while the save was writing";
    for (const auto &name : leftovers())
        EXPECT_EQ(name.rfind(".a.shk.saving-", 0), 0u) << name;
    const auto saved = run({ tool_, "save", mirror_, archive_.string() });
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

} // namespace
} // namespace quillane::test
