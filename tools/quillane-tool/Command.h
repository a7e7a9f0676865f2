// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::tool {

using Arguments = std::vector<std::string>;

// One sub-command of quillane-tool. A command returns the process exit status and writes
// its errors as one line on stderr. Every command is one *Command.cpp file that registers
// itself; runCommandLine (Dispatch.cpp) dispatches by name, answers "help COMMAND" and
// "COMMAND --help" from usage and summary, and checks standard output once the command returns.
struct Command {
    std::string_view name;
    std::string_view usage; // "list [--json] ARCHIVE", shown by "quillane-tool help"
    std::function<int(const Arguments &)> run;
    std::string_view summary = {}; // what the command does, for "quillane-tool help COMMAND"
};

// Commands register themselves from their own files:
//   static const quillane::tool::Registration reg{{"list", "list [--json] ARCHIVE", runList}};
struct Registration {
    explicit Registration(Command command);
};

// What a command returns when this program lacks what the command line needs (the front
// program has no tree objects, for one): the full program runs the command line instead, and
// there the command's continuation goes on from where the command stopped.
inline constexpr int kRunInFullProgram = -1;

// Registers, in the full program only, what a command that returned kRunInFullProgram goes on
// with (the same arguments):
//   static const quillane::tool::Continuation more{"tree", runTreeOfObjects};
struct Continuation {
    Continuation(std::string_view name, std::function<int(const Arguments &)> run);
};

const std::vector<Command> &commands();
// The registered command of that name, or nothing.
const Command *findCommand(std::string_view name);

// What main() does with its arguments: runs the command they name (or help, --version, the
// usage) and returns the exit status, or kRunInFullProgram (nothing written) when the command
// needs the full program and this is not it.
int runCommandLine(int argc, char **argv);
// The command's name in main()'s arguments (after a leading "--"); empty when there is none.
std::string_view commandName(int argc, char **argv);

// A number given in hexadecimal: "fc", "$FC" or "0xfc"; nothing for anything else.
std::optional<std::uint32_t> parseHexArgument(std::string_view text);

// Writes "quillane-tool: MESSAGE" on stderr and returns 1, for the common error exit.
int fail(std::string_view message);

// "quillane-tool: usage: quillane-tool USAGE" on stderr; returns 2, the exit status of a
// command line that cannot be run as given.
int usageError(std::string_view usage, std::string_view problem = {});

} // namespace quillane::tool
