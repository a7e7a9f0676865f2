// SPDX-License-Identifier: Apache-2.0
#pragma once

// quillane-tool run from tests as users and scripts run it.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

// This build's quillane-tool with the arguments (no shell).
CommandResult runTool(std::vector<std::string> args);

// A test of the tool's commands: a folder of its own, which is TMPDIR while the test runs, so
// that the tool's work area lands in it and goes with it.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { tmpdir_.emplace(dir_.path()); }
    void TearDown() override { tmpdir_.reset(); }

    static CommandResult tool(std::vector<std::string> args) { return runTool(std::move(args)); }

    TempDir dir_;

private:
    std::optional<TemporaryTmpdir> tmpdir_;
};

} // namespace quillane::test

// Skips the current test with a message when nulib2 is not on PATH.
#define QUILLANE_REQUIRE_NULIB2()                                                                  \
    do {                                                                                           \
        if (!quillane::test::onPath("nulib2"))                                                     \
            GTEST_SKIP() << "nulib2 is not installed";                                             \
    } while (0)
