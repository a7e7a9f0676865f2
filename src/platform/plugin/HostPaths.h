// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string_view>

namespace quillane::plugin {

// The folder of the running program (from /proc/self/exe), so that a host finds plug-ins
// installed relative to itself wherever the tree was installed.
std::filesystem::path executableDirectory();

// A file URI ("file:///a%20b") or a plain path, as a path; empty for other URI schemes.
std::filesystem::path pathFromFileArgument(std::string_view argument);

} // namespace quillane::plugin
