// SPDX-License-Identifier: Apache-2.0
#include "support/ToolTest.h"

namespace quillane::test {

// Prepends the built tool's path, because run expects the program as the first argument.
CommandResult runTool(std::vector<std::string> args)
{
    args.insert(args.begin(), binaryPath("quillane-tool").string());
    return run(args);
}

} // namespace quillane::test
