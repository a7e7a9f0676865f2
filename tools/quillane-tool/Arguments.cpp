// SPDX-License-Identifier: Apache-2.0
#include "Arguments.h"

#include <algorithm>
#include <cstdio>

namespace quillane::tool {

// Sorts a command line into operands and options, then reads the option values back.
// parseArguments looks each option up in the command's OptionSpec list, stores it with add and
// stops at the first error with problem set, so callers must test problem before they use the
// rest. has, value and values go by the long name; hexOption builds on value and adds a number and
// range check.
bool ParsedArguments::has(std::string_view option) const
{
    return given_.find(option) != given_.end();
}

std::optional<std::string> ParsedArguments::value(std::string_view option) const
{
    const auto found = given_.find(option);
    if (found == given_.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedArguments::values(std::string_view option) const
{
    const auto found = given_.find(option);
    return found == given_.end() ? std::vector<std::string> {} : found->second;
}

void ParsedArguments::add(std::string_view option, std::string value)
{
    given_[std::string(option)].push_back(std::move(value));
}

ParsedArguments parseArguments(const Arguments &args, const std::vector<OptionSpec> &options)
{
    ParsedArguments parsed;
    const auto lookup = [&](std::string_view name) -> const OptionSpec * {
        const auto found = std::ranges::find_if(options, [&](const OptionSpec &spec) {
            return spec.name == name || (!spec.shortName.empty() && spec.shortName == name);
        });
        return found == options.end() ? nullptr : &*found;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        // The split is at the first '=', so "--name=a=b" gives "a=b" and "--name=" an empty value.
        // A single-dash option is not split: "-d=5" is looked up whole.
        if (const auto equals = arg.find('=');
            arg.starts_with("--") && equals != std::string::npos) {
            name = std::string_view(arg).substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const OptionSpec *spec = lookup(name);
        if (!spec) {
            parsed.problem = "unknown option " + std::string(name);
            return parsed;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                parsed.problem = std::string(spec->name) + " takes no value";
                return parsed;
            }
            // The empty value is what lets has find a flag. Storing under spec->name makes an
            // option given by its short name answer to the long one.
            parsed.add(spec->name, {});
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                parsed.problem = std::string(name) + " needs a value";
                return parsed;
            }
            // The next argument is the value whatever it looks like, even "--" or "-x"; ++i keeps
            // the loop from reading it again.
            inlineValue = args[++i];
        }
        parsed.add(spec->name, std::move(*inlineValue));
    }
    return parsed;
}

std::optional<std::uint32_t> hexOption(const ParsedArguments &parsed, std::string_view option,
    std::uint32_t maximum, std::string &problem)
{
    const auto text = parsed.value(option);
    if (!text)
        return std::nullopt;
    const auto value = parseHexArgument(*text);
    // With maximum 0xFF, "$100" parses to 256 and is refused with "from 0 to FF". An absent option
    // also returns nothing but leaves problem alone, which is how a caller tells the two apart.
    if (!value || *value > maximum) {
        char limit[16];
        std::snprintf(limit, sizeof limit, "%X", static_cast<unsigned>(maximum));
        problem = std::string(option) + " must be a hexadecimal number from 0 to " + limit
            + ", not \"" + *text + "\"";
        return std::nullopt;
    }
    return value;
}

} // namespace quillane::tool
