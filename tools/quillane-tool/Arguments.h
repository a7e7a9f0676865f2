// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one option parser of quillane-tool's commands. Options and operands may come in any
// order; "--" ends the options (everything after it is an operand, even "-x"); a lone "-" is an
// operand. An option with a value takes it as "--name VALUE" or "--name=VALUE" (a short
// option as "-d VALUE").
#include "Command.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::tool {

struct OptionSpec {
    std::string_view name; // "--forks"
    bool takesValue = false;
    std::string_view shortName = {}; // "-d"
};

class ParsedArguments {
public:
    std::vector<std::string> operands;
    std::string problem; // not empty when the command line is wrong

    bool has(std::string_view option) const;
    // The last value given for the option.
    std::optional<std::string> value(std::string_view option) const;
    // Every value given, in order.
    std::vector<std::string> values(std::string_view option) const;

    void add(std::string_view option, std::string value);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> given_;
};

ParsedArguments parseArguments(const Arguments &args, const std::vector<OptionSpec> &options);

// The value of --compression: 0 to 7, or the "compressionFormat" setting when not given;
// nothing (with `problem` set) for anything else.
std::optional<int> compressionArgument(const ParsedArguments &parsed, std::string &problem);

// A hexadecimal option value (--type, --aux) no larger than `maximum`; nothing when the option
// was not given; `problem` set when its value is not such a number.
std::optional<std::uint32_t> hexOption(const ParsedArguments &parsed, std::string_view option,
    std::uint32_t maximum, std::string &problem);

} // namespace quillane::tool
