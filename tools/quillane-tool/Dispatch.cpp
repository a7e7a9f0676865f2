// SPDX-License-Identifier: Apache-2.0
#include "Command.h"

#include "QuillaneVersion.h"
#include "base/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <new>

namespace quillane::tool {

namespace {

// Keeps the table of commands and runs the one the command line names. Registration and
// Continuation objects fill two lists during static initialization; runCommandLine then answers
// version and help requests itself or finds the command and runs it. A command that returns
// kRunInFullProgram is carried on by its continuation if one is registered. Errors go through
// fail, which writes one line to stderr and returns 1.
constexpr const char *kProgram = "quillane-tool";

std::vector<Command> &registry()
{
    // Local to the function so that it is built on first use: Registration objects in other files
    // may be constructed before this file's own globals.
    static std::vector<Command> all;
    return all;
}

std::vector<Command> sortedCommands()
{
    // Sorts a copy, since the registration order depends on the order in which the files are
    // initialized, which C++ leaves open.
    std::vector<Command> sorted = registry();
    std::ranges::sort(sorted, {}, &Command::name);
    return sorted;
}

std::string usageText()
{
    std::string text
        = "usage: quillane-tool [--help | --version] COMMAND [ARGS]\n\n"
          "Reads and edits Apple II NuFX (ShrinkIt) archives the way the Quillane\n"
          "window does. \"--\" ends a command's options. \"quillane-tool help COMMAND\"\n"
          "or \"quillane-tool COMMAND --help\" tells more about one command.\n\n"
          "commands:\n";
    for (const Command &c : sortedCommands())
        text += "  " + std::string(c.usage) + '\n';
    return text;
}

int commandHelp(const Command &command)
{
    std::string text = "usage: quillane-tool " + std::string(command.usage) + '\n';
    if (!command.summary.empty())
        text += '\n' + std::string(command.summary) + '\n';
    return cli::printAndFinish(kProgram, text);
}

int unknownCommand(std::string_view name)
{
    return fail("unknown command \"" + std::string(name) + "\" (try \"quillane-tool help\")");
}

// "--help" among a command's options (not after "--") asks for its help.
bool asksForHelp(const Arguments &args)
{
    for (const std::string &arg : args) {
        // In "list -- --help" the "--help" is an operand, so the search ends here.
        if (arg == "--")
            return false;
        if (arg == "--help")
            return true;
    }
    return false;
}

using Run = std::function<int(const Arguments &)>;

std::vector<std::pair<std::string_view, Run>> &continuations()
{
    // Built on first use for the same reason as the registry. The names are views, so the text
    // given to Continuation must last as long as the program.
    static std::vector<std::pair<std::string_view, Run>> all;
    return all;
}

const Run *continuationOf(std::string_view name)
{
    for (const auto &[command, run] : continuations()) {
        if (command == name)
            return &run;
    }
    return nullptr;
}

} // namespace

Registration::Registration(Command command)
{
    registry().push_back(std::move(command));
}

Continuation::Continuation(std::string_view name, std::function<int(const Arguments &)> run)
{
    continuations().emplace_back(name, std::move(run));
}

const std::vector<Command> &commands()
{
    return registry();
}

const Command *findCommand(std::string_view name)
{
    const auto &all = registry();
    const auto found = std::ranges::find(all, name, &Command::name);
    // The pointer leads into the registry's vector, so a later Registration could make it dangle.
    return found == all.end() ? nullptr : &*found;
}

std::optional<std::uint32_t> parseHexArgument(std::string_view text)
{
    // One prefix is removed at most. "$0xfc" is refused, because from_chars knows no "0x" and
    // stops at the 'x'.
    if (text.starts_with("$"))
        text.remove_prefix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The end test refuses trailing text such as "12G", and ec reports a number over 32 bits such
    // as "100000000". "0xfc" passes as 15 * 16 + 12 = 252.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int fail(std::string_view message)
{
    std::cerr << kProgram << ": " << message << '\n';
    return 1;
}

int usageError(std::string_view usage, std::string_view problem)
{
    std::string line;
    if (!problem.empty())
        line = std::string(problem) + "; ";
    return fail(line + "usage: quillane-tool " + std::string(usage));
}

std::string_view commandName(int argc, char **argv)
{
    int first = 1;
    // Skips one leading "--" just as runCommandLine does; the two must agree on which argument is
    // the command.
    if (first < argc && std::string_view(argv[first]) == "--")
        ++first;
    return first < argc ? std::string_view(argv[first]) : std::string_view {};
}

int runCommandLine(int argc, char **argv)
{
    cli::reportBrokenPipes();
    Arguments args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--")
        args.erase(args.begin());
    if (args.empty()) {
        std::cerr << usageText();
        return 1;
    }
    const std::string name = args.front();
    args.erase(args.begin());
    // The built-in names are tested before the registry, so a command registered as "help" or
    // "version" would not be reached.
    if (name == "--version" || name == "version")
        return cli::printAndFinish(kProgram, cli::versionLine(kProgram, kVersion));
    if (name == "help" || name == "--help" || name == "-h") {
        if (args.empty())
            return cli::printAndFinish(kProgram, usageText());
        const Command *command = findCommand(args.front());
        return command ? commandHelp(*command) : unknownCommand(args.front());
    }
    const Command *command = findCommand(name);
    if (!command)
        return unknownCommand(name);
    if (asksForHelp(args))
        return commandHelp(*command);
    int status = 1;
    try {
        status = command->run(args);
        if (status == kRunInFullProgram) {
            const Run *rest = continuationOf(name);
            // Returned at once, past finishOutput, so that the caller can hand the same command
            // line to the full program.
            if (!rest)
                return kRunInFullProgram;
            // The continuation gets the same arguments, and its status replaces the marker.
            status = (*rest)(args);
        }
    } catch (const std::bad_alloc &) {
        status = fail("there is not enough memory to finish \"" + name + "\"");
    } catch (const std::exception &e) {
        status = fail(e.what());
    }
    // Reached after a normal return and after a caught exception alike, so the output is checked
    // in both cases.
    return cli::finishOutput(kProgram, status);
}

} // namespace quillane::tool
