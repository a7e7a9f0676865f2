// SPDX-License-Identifier: Apache-2.0
// quillane-tool is a small program that runs the reading commands itself and hands every other
// command line to quillane-tool-full. Users must not be able to tell: each command line gives
// the same output and exit status through either, and the reading ones load no Qt.
#include "support/ToolTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillane::test {
namespace {

namespace fs = std::filesystem;

class ToolFront : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        fs::create_directories(dir_ / "files");
        writeFile(dir_ / "files" / "NOTE", { 'h', 'e', 'l', 'l', 'o', '\n' });
        archive_ = (dir_ / "made.shk").string();
        const CommandResult made = tool({ "add", archive_, (dir_ / "files" / "NOTE").string() });
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // A file whose name and size say disk image: its tree takes the full program.
        fs::create_directories(dir_ / "image");
        writeFile(dir_ / "image" / "DISK.PO", std::vector<std::uint8_t>(3 * 512, 0));
        withImage_ = (dir_ / "image.shk").string();
        const CommandResult image
            = tool({ "add", withImage_, (dir_ / "image" / "DISK.PO").string() });
        ASSERT_EQ(image.exitCode, 0) << image.err;
        // The made archive cut off inside its record: damage, which the full program reports.
        const auto whole = fs::file_size(archive_);
        cutOff_ = (dir_ / "cut.shk").string();
        fs::copy_file(archive_, cutOff_);
        fs::resize_file(cutOff_, whole - 3);
    }

    static CommandResult through(const fs::path &program, std::vector<std::string> args,
        std::vector<std::string> environment = {})
    {
        std::vector<std::string> argv { "env" };
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(program.string());
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }

    std::string archive_;
    std::string withImage_;
    std::string cutOff_;
};

TEST_F(ToolFront, EveryCommandLineGivesWhatTheFullProgramGives)
{
    const fs::path front = binaryPath("quillane-tool");
    const fs::path full = QUILLANE_TOOL_FULL;
    ASSERT_TRUE(fs::exists(full)) << full;
    const std::string missing = (dir_ / "missing.shk").string();
    const std::string notArchive = (dir_ / "files" / "NOTE").string();
    const std::vector<std::vector<std::string>> lines {
        {}, // the usage, on stderr
        { "--version" },
        { "version" },
        { "--help" },
        { "-h" },
        { "help" },
        { "help", "list" },
        { "help", "nonsense" },
        { "nonsense" },
        { "--", "nonsense" },
        { "list", archive_ },
        { "--", "list", "--json", archive_ },
        { "list", "--help" },
        { "list" },
        { "list", "--bogus", archive_ },
        { "list", missing },
        { "list", notArchive },
        { "tree", archive_ },
        { "tree", "--json", archive_ },
        { "--", "tree", "--", archive_ },
        { "tree", "--test", archive_ },
        { "tree", "--json", "--test", archive_ },
        { "tree", withImage_ },
        { "tree", "--json", withImage_ },
        { "tree", cutOff_ },
        { "tree", missing },
        { "tree", notArchive },
        { "tree" },
        { "tree", "--bogus", archive_ },
        { "tree", "--help" },
        { "help", "tree" },
        { "test", archive_ },
        { "describe", "04", "0000" },
        { "extract", "-d", (dir_ / "out").string(), archive_ },
    };
    for (const auto &args : lines) {
        std::string shown;
        for (const std::string &arg : args)
            shown += " " + arg;
        SCOPED_TRACE("quillane-tool" + shown);
        const CommandResult expected = through(full, args);
        fs::remove_all(dir_ / "out");
        const CommandResult got = through(front, args);
        fs::remove_all(dir_ / "out");
        EXPECT_EQ(got.exitCode, expected.exitCode);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
    }
}

// How many programs the dynamic loader started for one command line (it says so on stderr under
// LD_DEBUG, once for each program, and names every library it loads).
std::size_t programsStarted(const std::string &loaderLog)
{
    std::size_t count = 0;
    for (std::size_t at = loaderLog.find("transferring control:"); at != std::string::npos;
         at = loaderLog.find("transferring control:", at + 1))
        ++count;
    return count;
}

TEST_F(ToolFront, ReadingCommandsRunInOneProgramWithoutQtAndTheRestAreHandedOn)
{
    const fs::path front = binaryPath("quillane-tool");
    for (const std::vector<std::string> &args : { std::vector<std::string> { "list", archive_ },
             { "list", "--json", archive_ }, { "--version" }, { "list", "--help" },
             { "tree", archive_ }, { "tree", "--json", archive_ }, { "tree", "--help" } }) {
        SCOPED_TRACE(args.front());
        const CommandResult done = through(front, args, { "LD_DEBUG=files" });
        EXPECT_EQ(done.exitCode, 0) << done.err;
        EXPECT_EQ(programsStarted(done.err), 1u) << done.err;
        EXPECT_EQ(done.err.find("libQt6Core"), std::string::npos) << done.err;
    }
    // A tree that needs tree objects is handed on before anything is written.
    for (const std::vector<std::string> &args :
        { std::vector<std::string> { "test", archive_ }, { "help" }, { "nonsense" },
            { "tree", "--test", archive_ }, { "tree", withImage_ }, { "tree", cutOff_ } }) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const CommandResult done = through(front, args, { "LD_DEBUG=files" });
        EXPECT_EQ(programsStarted(done.err), 2u) << done.err;
    }
}

} // namespace
} // namespace quillane::test
