// SPDX-License-Identifier: Apache-2.0
// --compression, whose default is the window's setting: apart from Arguments.cpp, so that the
// reading commands' program (FrontMain.cpp) is built without the settings, i.e. without Qt.
#include "Arguments.h"

#include "document/Settings.h"

namespace quillane::tool {

std::optional<int> compressionArgument(const ParsedArguments &parsed, std::string &problem)
{
    const auto value = parsed.value("--compression");
    if (!value)
        return document::Settings().compressionFormat();
    if (value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '7') {
        problem = "--compression must be a number from 0 to 7, not \"" + *value + "\"";
        return std::nullopt;
    }
    return (*value)[0] - '0';
}

} // namespace quillane::tool
