// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace quillane::document::edit {

// One line to the program's log (standard error, which the application points at its log
// file at launch).
void logLine(const std::string &line);

} // namespace quillane::document::edit
