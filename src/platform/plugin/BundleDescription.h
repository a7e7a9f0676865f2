// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "platform/plugin/Uuid.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillane::plugin {

// A plug-in bundle's description file, "Info.json" in the bundle folder: which library to load,
// which factory function makes objects for which type, and the content types it serves.
struct BundleDescription {
    std::string identifier; // "CFBundleIdentifier"
    std::string executable; // "CFBundleExecutable": the library, relative to the bundle folder
    std::map<Uuid, std::string> factories; // "CFPlugInFactories": factory ID -> function name
    std::map<Uuid, std::vector<Uuid>> types; // "CFPlugInTypes": type ID -> factory IDs
    std::vector<std::string> contentTypes; // "ContentTypes": MIME types

    static std::optional<BundleDescription> parse(std::string_view json, Error *error = nullptr);
    static std::optional<BundleDescription> load(
        const std::filesystem::path &file, Error *error = nullptr);
};

inline constexpr const char *kBundleDescriptionFileName = "Info.json";

} // namespace quillane::plugin
