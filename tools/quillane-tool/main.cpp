#include "Command.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace quillane::tool {

namespace {
std::vector<Command> &registry()
{
    static std::vector<Command> all;
    return all;
}

int printUsage(std::ostream &out)
{
    std::vector<Command> sorted = registry();
    std::ranges::sort(sorted, {}, &Command::name);
    out << "usage: quillane-tool COMMAND [ARGS]\n\ncommands:\n";
    for (const Command &c : sorted)
        out << "  " << c.usage << '\n';
    return 0;
}
} // namespace

Registration::Registration(Command command)
{
    registry().push_back(std::move(command));
}

const std::vector<Command> &commands()
{
    return registry();
}

std::optional<std::uint32_t> parseHexArgument(std::string_view text)
{
    if (text.starts_with("$"))
        text.remove_prefix(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int fail(std::string_view message)
{
    std::cerr << "quillane-tool: " << message << '\n';
    return 1;
}

} // namespace quillane::tool

int main(int argc, char **argv)
{
    using namespace quillane::tool;
    if (argc < 2) {
        printUsage(std::cerr);
        return 1;
    }
    const std::string_view name = argv[1];
    if (name == "help" || name == "--help" || name == "-h")
        return printUsage(std::cout);
    for (const Command &c : commands()) {
        if (c.name == name) {
            try {
                return c.run(Arguments(argv + 2, argv + argc));
            } catch (const std::exception &e) {
                return fail(e.what());
            }
        }
    }
    fail("unknown command \"" + std::string(name) + "\" (try \"quillane-tool help\")");
    return 1;
}
