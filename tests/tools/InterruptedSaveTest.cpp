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
        changeEveryFile();
    }
    // Every file changed, so that the next save writes every record again (unchanged ones
    // would be kept as they are, and the save over before a signal reached it).
    void changeEveryFile()
    {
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
    bool workFileExists() const
    {
        for (const auto &name : leftovers()) {
            if (name.rfind(".a.shk.saving-", 0) == 0)
                return true;
        }
        return false;
    }
    struct StoppedSave {
        int status = 0;
        bool whileWriting = false; // the signal was sent while the work file was there
    };
    // Starts a save of the mirror onto the archive and, once its work file lies beside the
    // archive, sends it `signal` after `delay`. A save that is over before its work file is
    // seen gets no signal. Waiting for the work file, rather than timing from the start, keeps
    // a busy machine (a slow start, a quick save) from sending every signal too late.
    StoppedSave stoppedSave(int signal, std::chrono::microseconds delay)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(tool_.c_str(), tool_.c_str(), "save", mirror_.c_str(), archive_.c_str(),
                "--compression", "3", nullptr);
            ::_exit(127);
        }
        StoppedSave stopped;
        while (!workFileExists()) {
            if (::waitpid(pid, &stopped.status, WNOHANG) == pid)
                return stopped;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(delay);
        stopped.whileWriting = true;
        ::kill(pid, signal);
        ::waitpid(pid, &stopped.status, 0);
        return stopped;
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
    // Twelve rounds at random moments of the save, then, should none of them have stopped a
    // save while it was writing (a machine busy in bursts), up to forty more that signal it as
    // soon as its work file shows.
    for (int round = 0; round < 12 + 40 && (round < 12 || stoppedBySignal == 0); ++round) {
        const int signal = round % 2 ? SIGINT : SIGTERM;
        const auto delay = round < 12
            ? std::chrono::microseconds(random() % static_cast<std::uint64_t>(full.count() + 1))
            : std::chrono::microseconds(0);
        const StoppedSave stopped = stoppedSave(signal, delay);
        if (WIFSIGNALED(stopped.status)) {
            EXPECT_EQ(WTERMSIG(stopped.status), signal) << "round " << round;
            EXPECT_TRUE(stopped.whileWriting) << "round " << round;
            ++stoppedBySignal;
        } else {
            EXPECT_TRUE(WIFEXITED(stopped.status) && WEXITSTATUS(stopped.status) == 0)
                << "round " << round << ": status " << stopped.status;
        }
        EXPECT_EQ(leftovers(), std::vector<std::string> {}) << "round " << round;
        EXPECT_EQ(run({ "nulib2", "-i", archive_.string() }).exitCode, 0) << "round " << round;
        changeEveryFile(); // a save that ended wrote them all; the next one must do it again
    }
    EXPECT_GT(stoppedBySignal, 0);
}

TEST_F(InterruptedSave, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    // Killed while its work file exists, it stays behind. A save that ended first wrote every
    // record: the files change again, and the next kill comes sooner.
    for (int attempt = 0; attempt < 20 && leftovers().empty(); ++attempt) {
        if (attempt > 0)
            changeEveryFile();
        stoppedSave(SIGKILL, std::chrono::microseconds(50'000 >> attempt));
    }
    ASSERT_FALSE(leftovers().empty()) << "no kill landed while the save was writing";
    for (const auto &name : leftovers())
        EXPECT_EQ(name.rfind(".a.shk.saving-", 0), 0u) << name;
    const auto saved = run({ tool_, "save", mirror_, archive_.string() });
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

} // namespace
} // namespace quillane::test
