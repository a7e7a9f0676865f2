// SPDX-License-Identifier: Apache-2.0
#include "plugins/importer/ImporterEntryPoints.h"
#include "plugins/importer/ImporterPlugInIDs.h"

#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlatformIds.h"

#include <new>

#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

using quillane::plugin::Uuid;
using quillane::plugin::UuidBytes;

// The host holds a pointer to the first field.
struct MetadataImporterPluginType {
    const MDImporterInterfaceStruct *conduitInterface;
    Uuid *factoryID;
    PlugInRefCount refCount;
};

namespace {

// Complete from the start and shared by every object.
const MDImporterInterfaceStruct testInterfaceFtbl = {
    nullptr,
    MetadataImporterQueryInterface,
    MetadataImporterPluginAddRef,
    MetadataImporterPluginRelease,
    GetMetadataForFile,
};

} // namespace

QUILLANE_EXPORT MetadataImporterPluginType *AllocMetadataImporterPluginType(const Uuid *inFactoryID)
{
    auto *instance = new (std::nothrow) MetadataImporterPluginType;
    if (!instance)
        return nullptr;
    instance->conduitInterface = &testInterfaceFtbl;
    instance->factoryID = new Uuid(*inFactoryID);
    quillane::plugin::addInstanceForFactory(*inFactoryID);
    instance->refCount = 1;
    return instance;
}

QUILLANE_EXPORT void DeallocMetadataImporterPluginType(MetadataImporterPluginType *instance)
{
    Uuid *factoryID = instance->factoryID;
    delete instance;
    if (factoryID) {
        quillane::plugin::removeInstanceForFactory(*factoryID);
        delete factoryID;
    }
}

QUILLANE_EXPORT PlugInResult MetadataImporterQueryInterface(
    void *thisInstance, UuidBytes iid, void **ppv)
{
    const Uuid interfaceID = Uuid::fromBytes(iid);
    if (interfaceID == quillane::plugin::kMDImporterInterfaceID
        || interfaceID == quillane::plugin::kIUnknownUUID) {
        MetadataImporterPluginAddRef(thisInstance);
        *ppv = thisInstance;
        return kPlugInOK;
    }
    *ppv = nullptr;
    return kPlugInNoInterface;
}

QUILLANE_EXPORT PlugInRefCount MetadataImporterPluginAddRef(void *thisInstance)
{
    auto *instance = static_cast<MetadataImporterPluginType *>(thisInstance);
    return ++instance->refCount;
}

QUILLANE_EXPORT PlugInRefCount MetadataImporterPluginRelease(void *thisInstance)
{
    auto *instance = static_cast<MetadataImporterPluginType *>(thisInstance);
    if (instance->refCount == 0)
        return 0;
    const PlugInRefCount count = --instance->refCount;
    if (count == 0)
        DeallocMetadataImporterPluginType(instance);
    return count;
}

QUILLANE_EXPORT void *MetadataImporterPluginFactory(const void *, UuidBytes typeID)
{
    if (Uuid::fromBytes(typeID) != quillane::plugin::kMDImporterTypeID)
        return nullptr;
    const auto factoryID = Uuid::fromString(QUILLANE_IMPORTER_FACTORY_ID);
    return AllocMetadataImporterPluginType(&*factoryID);
}
