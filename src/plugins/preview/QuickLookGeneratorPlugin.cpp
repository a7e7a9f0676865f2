// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/GeneratorEntryPoints.h"
#include "plugins/preview/PreviewPlugInIDs.h"

#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlatformIds.h"

#include <new>

#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

using quillane::plugin::Uuid;
using quillane::plugin::UuidBytes;

// The host holds a pointer to the first field.
struct QuickLookGeneratorPluginType {
    QLGeneratorInterfaceStruct *conduitInterface;
    Uuid *factoryID;
    PlugInRefCount refCount;
};

namespace {

// Entries 4 to 7 stay empty until the host asks for the generator interface.
const QLGeneratorInterfaceStruct myInterfaceFtbl = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

QUILLANE_EXPORT QuickLookGeneratorPluginType *AllocQuickLookGeneratorPluginType(
    const Uuid *inFactoryID)
{
    auto *instance = new (std::nothrow) QuickLookGeneratorPluginType;
    if (!instance)
        return nullptr;
    instance->conduitInterface = new (std::nothrow) QLGeneratorInterfaceStruct(myInterfaceFtbl);
    if (!instance->conduitInterface) {
        delete instance;
        return nullptr;
    }
    instance->factoryID = new Uuid(*inFactoryID);
    quillane::plugin::addInstanceForFactory(*inFactoryID);
    instance->refCount = 1;
    return instance;
}

QUILLANE_EXPORT void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPluginType *instance)
{
    Uuid *factoryID = instance->factoryID;
    delete instance->conduitInterface;
    delete instance;
    if (factoryID) {
        quillane::plugin::removeInstanceForFactory(*factoryID);
        delete factoryID;
    }
}

QUILLANE_EXPORT PlugInResult QuickLookGeneratorQueryInterface(
    void *thisInstance, UuidBytes iid, void **ppv)
{
    const Uuid interfaceID = Uuid::fromBytes(iid);
    auto *instance = static_cast<QuickLookGeneratorPluginType *>(thisInstance);
    if (interfaceID == quillane::plugin::kQLGeneratorCallbacksInterfaceID) {
        QLGeneratorInterfaceStruct *table = instance->conduitInterface;
        table->GenerateThumbnailForURL = GenerateThumbnailForURL;
        table->CancelThumbnailGeneration = CancelThumbnailGeneration;
        table->GeneratePreviewForURL = GeneratePreviewForURL;
        table->CancelPreviewGeneration = CancelPreviewGeneration;
        table->AddRef(thisInstance);
        *ppv = thisInstance;
        return kPlugInOK;
    }
    *ppv = nullptr;
    return kPlugInNoInterface;
}

QUILLANE_EXPORT PlugInRefCount QuickLookGeneratorPluginAddRef(void *thisInstance)
{
    auto *instance = static_cast<QuickLookGeneratorPluginType *>(thisInstance);
    return ++instance->refCount;
}

QUILLANE_EXPORT PlugInRefCount QuickLookGeneratorPluginRelease(void *thisInstance)
{
    auto *instance = static_cast<QuickLookGeneratorPluginType *>(thisInstance);
    if (instance->refCount == 0)
        return 0;
    const PlugInRefCount count = --instance->refCount;
    if (count == 0)
        DeallocQuickLookGeneratorPluginType(instance);
    return count;
}

QUILLANE_EXPORT void *QuickLookGeneratorPluginFactory(const void *, UuidBytes typeID)
{
    if (Uuid::fromBytes(typeID) != quillane::plugin::kQLGeneratorTypeID)
        return nullptr;
    const auto factoryID = Uuid::fromString(QUILLANE_PREVIEW_FACTORY_ID);
    return AllocQuickLookGeneratorPluginType(&*factoryID);
}
