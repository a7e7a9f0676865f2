// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillane::plugin::preview {

// The non-empty components of a "/"-separated path.
std::vector<std::string> pathComponents(std::string_view path);
std::string lastPathComponent(std::string_view path);

} // namespace quillane::plugin::preview
