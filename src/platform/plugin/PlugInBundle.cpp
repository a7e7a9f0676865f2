// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/PlugInBundle.h"

#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlugInInterfaces.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sstream>

namespace quillane::plugin {

namespace {

// Loads plug-in bundles and calls the objects they make. PlugInBundle::load reads the description
// first, then opens the library it names; createInstance later turns a factory ID into a function
// name and looks that up in the open library. The free functions need no bundle, since they reach
// an object through its own function table. On destruction the bundle asks the factory registry
// whether objects still live, so objects must be registered under the IDs in the description for
// the library to stay loaded.
Error loadError(std::string reason)
{
    return Error { "QuillanePlugInDomain", 2, "The plug-in cannot be loaded.", std::move(reason),
        {}, {} };
}

// The object's first field points to its table, so one dereference finds it. The cast suits the
// other interfaces too, as their tables begin with the same four fields.
const IUnknownVTbl *table(void *instance)
{
    return instance ? *static_cast<IUnknownVTbl **>(instance) : nullptr;
}

} // namespace

std::unique_ptr<PlugInBundle> PlugInBundle::load(
    const std::filesystem::path &bundleDirectory, Error *error)
{
    auto description = BundleDescription::load(bundleDirectory / kBundleDescriptionFileName, error);
    if (!description)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it. handle_ stays null until
    // dlopen succeeds, which lets the destructor run after a failed load.
    std::unique_ptr<PlugInBundle> bundle(new PlugInBundle);
    bundle->directory_ = bundleDirectory;
    bundle->description_ = std::move(*description);
    const std::filesystem::path library = bundleDirectory / bundle->description_.executable;
    // RTLD_NOW makes unresolved functions fail here instead of at a first call; RTLD_LOCAL keeps
    // the plug-in's symbols from serving libraries loaded later.
    bundle->handle_ = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!bundle->handle_) {
        const char *reason = ::dlerror();
        setError(error, loadError(reason ? reason : library.string()));
        return nullptr;
    }
    return bundle;
}

PlugInBundle::~PlugInBundle()
{
    if (!handle_)
        return;
    // An object still alive would be left pointing into an unloaded library.
    for (const auto &[factory, name] : description_.factories) {
        if (instanceCountForFactory(factory) > 0)
            return;
    }
    ::dlclose(handle_);
}

std::vector<Uuid> PlugInBundle::factoriesForType(const Uuid &typeID) const
{
    const auto found = description_.types.find(typeID);
    return found == description_.types.end() ? std::vector<Uuid> {} : found->second;
}

void *PlugInBundle::createInstance(const Uuid &factoryID, const Uuid &typeID) const
{
    const auto found = description_.factories.find(factoryID);
    if (found == description_.factories.end())
        return nullptr;
    void *symbol = ::dlsym(handle_, found->second.c_str());
    if (!symbol)
        return nullptr;
    const auto factory = reinterpret_cast<PlugInFactoryFunction>(symbol);
    return factory(nullptr, typeID.toBytes());
}

void *PlugInBundle::createInstanceForType(const Uuid &typeID) const
{
    // Tries the factories in description order, passing over those that are unknown, lack their
    // function or return null.
    for (const Uuid &factory : factoriesForType(typeID)) {
        if (void *instance = createInstance(factory, typeID))
            return instance;
    }
    return nullptr;
}

void *queryInterface(void *instance, const Uuid &interfaceID, PlugInResult *result)
{
    const IUnknownVTbl *functions = table(instance);
    void *answer = nullptr;
    // A null object or an empty table entry is reported as kPlugInNoInterface, just like an object
    // that refuses.
    const PlugInResult status = functions && functions->QueryInterface
        ? functions->QueryInterface(instance, interfaceID.toBytes(), &answer)
        : kPlugInNoInterface;
    if (result)
        *result = status;
    // The status decides: a pointer left in answer by a failed query is not passed on.
    return status == kPlugInOK ? answer : nullptr;
}

PlugInRefCount addRef(void *instance)
{
    const IUnknownVTbl *functions = table(instance);
    return functions && functions->AddRef ? functions->AddRef(instance) : 0;
}

PlugInRefCount release(void *instance)
{
    const IUnknownVTbl *functions = table(instance);
    return functions && functions->Release ? functions->Release(instance) : 0;
}

std::filesystem::path findBundle(
    const std::string &bundleName, const std::filesystem::path &installedPlugInDirectory)
{
    std::error_code error;
    if (const char *searchPath = std::getenv("QUILLANE_PLUGIN_PATH")) {
        std::stringstream folders(searchPath);
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            // "/a::/b" yields an empty piece between the colons; joined with the name it would
            // mean the current directory.
            if (folder.empty())
                continue;
            const std::filesystem::path candidate = std::filesystem::path(folder) / bundleName;
            // Looks for the description file, so a bare folder of the same name does not hide a
            // later bundle. Passing error makes a failed lookup count as not found instead of
            // throwing.
            if (std::filesystem::exists(candidate / kBundleDescriptionFileName, error))
                return candidate;
        }
    }
    // Returned without a check; if no bundle is there, PlugInBundle::load fails when it opens the
    // description.
    return installedPlugInDirectory / bundleName;
}

} // namespace quillane::plugin
