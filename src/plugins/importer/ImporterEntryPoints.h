// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/plugin/PlugInInterfaces.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Holds the names of the two attributes the importer fills, the C functions a plug-in host calls,
// and a C++ way to read the same lists without a host.
inline constexpr const char *kItemNamesAttribute = "com_vantrelle_Quillane_ItemNames";
inline constexpr const char *kItemModDatesAttribute = "com_vantrelle_Quillane_ItemModDates";

extern "C" {
bool GetMetadataForFile(
    void *thisInterface, MDAttributes *attributes, const char *contentType, const char *path);

void *MetadataImporterPluginFactory(const void *allocator, quillane::plugin::UuidBytes typeID);
PlugInResult MetadataImporterQueryInterface(
    void *thisInstance, quillane::plugin::UuidBytes iid, void **ppv);
PlugInRefCount MetadataImporterPluginAddRef(void *thisInstance);
PlugInRefCount MetadataImporterPluginRelease(void *thisInstance);
}

namespace quillane::plugin::importer {

// The two parallel lists the importer reports, or nothing when the archive cannot be read.
struct ItemMetadata {
    // Entry i of both lists belongs to one item. A missing name or date is an empty string, and
    // the files of a disk image follow their record.
    std::vector<std::string> names;
    std::vector<std::string> modificationDates;
};
// The strings are copies, so the result outlives the archive.
std::optional<ItemMetadata> readItemMetadata(const std::filesystem::path &path);

} // namespace quillane::plugin::importer
