// SPDX-License-Identifier: Apache-2.0
#pragma once

// Error values as the one line quillane-tool prints: a sentence a user understands, with
// NufxLib's own text in parentheses where the library said what went wrong.
#include "base/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillane::tool {

// "The archive is damaged: a record header is missing where one should be (NufxLib: Next
// record not found)".
std::string describeError(const Error &error);

// What is wrong with the file as one to read, for "PATH: " to precede ("There is no such file
// (No such file or directory)", "This is a folder, not an archive (Is a directory)"); empty
// when it is a readable file.
std::string unreadableFileProblem(const std::filesystem::path &file);

// "A, B, C" for a message, at most ten names and then "and N more".
std::string nameList(const std::vector<std::string> &names);

} // namespace quillane::tool
