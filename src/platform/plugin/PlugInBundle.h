// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "platform/plugin/BundleDescription.h"
#include "platform/plugin/PlugInInterfaces.h"
#include "platform/plugin/Uuid.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quillane::plugin {

// A loaded plug-in bundle, as a desktop service holds it: the library is opened with dlopen and
// its factories are reached by the names in the description. The library stays loaded while
// any object made by one of its factories is registered as living.
class PlugInBundle {
public:
    static std::unique_ptr<PlugInBundle> load(
        const std::filesystem::path &bundleDirectory, Error *error = nullptr);
    ~PlugInBundle();
    PlugInBundle(const PlugInBundle &) = delete;
    PlugInBundle &operator=(const PlugInBundle &) = delete;

    const BundleDescription &description() const { return description_; }
    const std::filesystem::path &directory() const { return directory_; }

    // The factories that make objects of this type, as the description lists them.
    std::vector<Uuid> factoriesForType(const Uuid &typeID) const;
    // Calls the factory's function with the type; nothing when the factory is unknown, its
    // function is missing or it refuses the type. The caller releases the object.
    void *createInstance(const Uuid &factoryID, const Uuid &typeID) const;
    // The first object any factory for the type makes.
    void *createInstanceForType(const Uuid &typeID) const;

private:
    PlugInBundle() = default;
    std::filesystem::path directory_;
    BundleDescription description_;
    void *handle_ = nullptr;
};

// Asks the object for an interface; on success the answer holds one more reference.
void *queryInterface(void *instance, const Uuid &interfaceID, PlugInResult *result = nullptr);
PlugInRefCount addRef(void *instance);
PlugInRefCount release(void *instance);

// Where a host finds a bundle by its folder name: each folder of $QUILLANE_PLUGIN_PATH (colon
// separated), then the plug-in folder installed beside the host program.
std::filesystem::path findBundle(
    const std::string &bundleName, const std::filesystem::path &installedPlugInDirectory);

} // namespace quillane::plugin
