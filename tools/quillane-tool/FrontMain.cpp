// SPDX-License-Identifier: Apache-2.0
// quillane-tool as users start it. The commands built into this program (list, and tree from
// the record headers) and --version run here; this program loads neither Qt nor the editing
// code, so that a listing starts about as fast as nulib2 does. Every other command line (help
// and unknown commands included, and a tree that needs tree objects) is handed unchanged to
// the program with every command, quillane-tool-full, which replaces this process: its output,
// exit status and process id are the command's own.
#include "Command.h"

#include "platform/plugin/HostPaths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool runsHere(int argc, char **argv)
{
    const std::string_view name = quillane::tool::commandName(argc, argv);
    return name == "--version" || name == "version"
        || (!name.empty() && quillane::tool::findCommand(name) != nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace quillane;
    if (runsHere(argc, argv)) {
        if (const int status = tool::runCommandLine(argc, argv); status != tool::kRunInFullProgram)
            return status;
    }
    // Found beside this program the way it is installed: never relative to the working folder.
    const std::filesystem::path here = plugin::executableDirectory();
    if (here.empty())
        return tool::fail("cannot find where quillane-tool is installed (is /proc mounted?)");
    const std::filesystem::path full = (here / QUILLANE_TOOL_FULL_FROM_BIN).lexically_normal();
    ::execv(full.c_str(), argv);
    return tool::fail("cannot start " + full.string() + ": " + std::strerror(errno));
}
